// The window of Bakmora; see TfrmBakmora.h.
#include "bakmora/TfrmBakmora.h"

#include "common/Clock.h"
#include "common/dialogs/Dialogs.h"
#include "ui_TfrmBakmora.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

#include <algorithm>

namespace brenvik {

namespace {

// Caption of the confirmation dialog shown before a restore.
const QString Title = QStringLiteral("数据备份");
// The bar always counts from 0 to 1000, so a database of any page count maps onto it; showProgress
// does the scaling.
constexpr int ProgressSteps = 1000;

// The column order of lvBackups.
enum Column
{
    ColumnFile,
    ColumnSize,
    ColumnTime
};

QString sourceText(const DataSourceSettings& settings)
{
    switch (settings.engine) {
    case DataSourceSettings::Engine::SQLite:
        return QStringLiteral("数据源：SQLite 数据库 %1").arg(settings.describe());
    case DataSourceSettings::Engine::PostgreSQL:
        return QStringLiteral("数据源：PostgreSQL 数据库 %1").arg(settings.describe());
    case DataSourceSettings::Engine::ODBC:
        return QStringLiteral("数据源：ODBC 数据源 %1").arg(settings.describe());
    }
    // Reached only with an engine value outside the three cases.
    return {};
}

} // namespace

// m_job serves only the list and the supported check on the GUI thread. Each back-up or restore
// runs on its own BackupJob in a worker thread.
TfrmBakmora::TfrmBakmora(DataSourceSettings settings, const QString& dataFolder, const Clock& clock, Dialogs& dialogs,
                         QWidget* parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
    , m_dataFolder(dataFolder)
    , m_clock(clock)
    , m_dialogs(dialogs)
    , m_job(m_settings, dataFolder, clock)
    , ui(std::make_unique<Ui::TfrmBakmora>())
{
    ui->setupUi(this);
    // The window starts with the notice label hidden.
    setNotice(QString());
    ui->lblSource->setText(sourceText(m_settings));
    ui->pbProgress->setRange(0, ProgressSteps);
    QHeaderView* header = ui->lvBackups->header();
    header->setSectionResizeMode(ColumnFile, QHeaderView::Stretch);
    header->setSectionResizeMode(ColumnSize, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ColumnTime, QHeaderView::ResizeToContents);

    connect(ui->btnBackup, &QPushButton::clicked, this, &TfrmBakmora::startBackup);
    connect(ui->btnRestore, &QPushButton::clicked, this, &TfrmBakmora::startRestore);
    connect(ui->lvBackups, &QTreeWidget::itemSelectionChanged, this, &TfrmBakmora::updateButtons);

    // For an unsupported source the reason stays in the result label. refreshList then shows no
    // back-ups, and updateButtons disables both buttons.
    if (!m_job.supported()) {
        ui->lblResult->setText(m_job.unsupportedMessage());
    }
    refreshList();
}

// Waiting blocks the GUI until the running job returns.
TfrmBakmora::~TfrmBakmora()
{
    // A back-up or restore is never cut off half way.
    if (m_worker) {
        m_worker->wait();
    }
}

void TfrmBakmora::setNotice(const QString& notice)
{
    ui->lblNotice->setText(notice);
    ui->lblNotice->setVisible(!notice.isEmpty());
}

void TfrmBakmora::refreshList()
{
    // The selection is remembered by path so it survives the rebuild of the list.
    const QString selected = selectedFile();
    ui->lvBackups->clear();
    const QLocale locale = QLocale::c();
    for (const BackupFolder::Entry& entry : m_job.backups()) {
        auto* item = new QTreeWidgetItem(ui->lvBackups);
        item->setText(ColumnFile, entry.fileName);
        item->setData(ColumnFile, Qt::UserRole, entry.filePath);
        item->setToolTip(ColumnFile, QDir::toNativeSeparators(entry.filePath));
        // Uses the C locale, one decimal and powers of 1024, so 1536 bytes shows as "1.5 KB".
        item->setText(ColumnSize, locale.formattedDataSize(entry.size, 1, QLocale::DataSizeTraditionalFormat));
        item->setTextAlignment(ColumnSize, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(ColumnTime, entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (entry.filePath == selected) {
            item->setSelected(true);
        }
    }
    // The rebuild may have dropped the selection, which changes whether a restore is allowed.
    updateButtons();
}

QString TfrmBakmora::selectedFile() const
{
    const QList<QTreeWidgetItem*> items = ui->lvBackups->selectedItems();
    // The full path is kept in the file column's user data; an empty result means nothing is
    // selected.
    return items.isEmpty() ? QString() : items.first()->data(ColumnFile, Qt::UserRole).toString();
}

void TfrmBakmora::updateButtons()
{
    const bool idle = !isBusy() && m_job.supported();
    ui->btnBackup->setEnabled(idle);
    ui->btnRestore->setEnabled(idle && !selectedFile().isEmpty());
}

void TfrmBakmora::startBackup()
{
    // The slot checks again what updateButtons already enforces, so a stray call while busy does
    // nothing.
    if (isBusy() || !m_job.supported()) {
        return;
    }
    ui->lblResult->setText(QStringLiteral("正在备份……"));
    run(Kind::Backup, [](BackupJob& job) { return job.backup(); });
}

void TfrmBakmora::startRestore()
{
    const QString file = selectedFile();
    if (isBusy() || !m_job.supported() || file.isEmpty()) {
        return;
    }
    // Nothing starts unless the operator confirms.
    if (!m_dialogs.question(QStringLiteral("恢复将用所选备份替换当前数据，是否继续？"), Title)) {
        return;
    }
    ui->lblResult->setText(QStringLiteral("正在恢复 %1……").arg(QFileInfo(file).fileName()));
    run(Kind::Restore, [file](BackupJob& job) { return job.restore(file); });
}

void TfrmBakmora::run(Kind kind, std::function<BackupJob::Result(BackupJob&)> work)
{
    // Resets a bar that the previous job left indeterminate or full.
    ui->pbProgress->setRange(0, ProgressSteps);
    ui->pbProgress->setValue(0);
    // The thread has a job of its own; it reports back through queued calls,
    // which die with the window (the destructor waits for the thread first).
    m_worker.reset(QThread::create(
        [this, kind, work = std::move(work), settings = m_settings, folder = m_dataFolder, &clock = m_clock] {
            // The lambda works on copies of the settings and the data folder and builds its own
            // job, so it reads no member of the window. Only the clock is shared, by reference.
            BackupJob job(settings, folder, clock);
            // Progress is posted to the GUI thread instead of being drawn from the worker.
            job.setProgress([this](qint64 done, qint64 total) {
                QMetaObject::invokeMethod(
                    this, [this, done, total] { showProgress(done, total); }, Qt::QueuedConnection);
            });
            const BackupJob::Result result = work(job);
            // The result is copied into the queued call, so finish() runs on the GUI thread after
            // the work has returned.
            QMetaObject::invokeMethod(
                this, [this, kind, result] { finish(kind, result); }, Qt::QueuedConnection);
        }));
    // m_worker already holds the new thread when the buttons are updated, and the thread has not
    // started yet.
    updateButtons();
    m_worker->start();
}

void TfrmBakmora::showProgress(qint64 done, qint64 total)
{
    // A total of 0 switches to a busy bar that shows no amount, as with pg_dump's report(0, 0).
    if (total <= 0) {
        ui->pbProgress->setRange(0, 0);
        return;
    }
    ui->pbProgress->setRange(0, ProgressSteps);
    // Example: 64 of 3000 pages gives 64*1000/3000 = 21. qint64 keeps the product from
    // overflowing, and the clamp keeps odd reports inside 0..1000.
    ui->pbProgress->setValue(static_cast<int>(std::clamp<qint64>(done * ProgressSteps / total, 0, ProgressSteps)));
}

void TfrmBakmora::finish(Kind kind, const BackupJob::Result& result)
{
    if (m_worker) {
        // The finish call is queued from inside the thread's function, which may not have returned
        // yet. Waiting first makes it allowed to delete the QThread.
        m_worker->wait();
        m_worker.reset();
    }
    m_lastResult = result;
    ui->pbProgress->setRange(0, ProgressSteps);
    // Success fills the bar; failure empties it.
    ui->pbProgress->setValue(result.ok ? ProgressSteps : 0);
    QString text;
    if (kind == Kind::Backup) {
        text = result.ok ? QStringLiteral("备份完成：%1").arg(QDir::toNativeSeparators(result.file))
                         : QStringLiteral("备份失败：%1").arg(result.error);
    } else if (result.ok) {
        text = QStringLiteral("恢复完成：已用 %1 恢复数据。").arg(QFileInfo(result.file).fileName());
        if (!result.safetyFile.isEmpty()) {
            text += QStringLiteral("恢复前的数据保存在 %1。").arg(QDir::toNativeSeparators(result.safetyFile));
        }
    } else {
        text = QStringLiteral("恢复失败：%1").arg(result.error);
        if (!result.safetyFile.isEmpty()) {
            // A failed restore still names the safety copy, on a line of its own.
            text += QStringLiteral("\n恢复前的数据保存在 %1。").arg(QDir::toNativeSeparators(result.safetyFile));
        }
    }
    ui->lblResult->setText(text);
    // The rebuilt list shows the new back-up or safety copy and re-enables the buttons.
    refreshList();
    // Emitted last, after the window shows the outcome.
    Q_EMIT jobFinished();
}

} // namespace brenvik
