/*
 * Runs the session record window: it loads the records of the chosen period from the core's
 * database into a SessionRecordModel and lets the user sort, print, save, export or delete them,
 * or work out statistics. refreshClick is the single path that reloads the list; showing the
 * window, a header click, the date checkbox and the refresh button all end in it, and hiding the
 * window empties the model. Every database use goes through guardDataSource with the core's error
 * reporter, and database() throws when no source is open. At most one StatisticsRun lives in
 * m_run; its progress drives pbStat, and its end signals all meet in statisticsEnded, which hands
 * a finished sheet to TfrmErns.
 */
#include "server/ui/TfrmData.h"

#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/Crc16.h"
#include "common/DateTime.h"
#include "common/db/DataSourceErrorReporter.h"
#include "common/db/Database.h"
#include "common/db/EDataSourceError.h"
#include "common/db/ValueBinding.h"
#include "common/dialogs/Dialogs.h"
#include "common/dialogs/WaitCursor.h"
#include "common/excel/ExportGuard.h"
#include "common/excel/TOLEExcel.h"
#include "server/core/ServerCore.h"
#include "server/records/StatisticsSheet.h"
#include "server/records/UsageStatistics.h"
#include "server/settings/ServerSettings.h"
#include "server/ui/PasswordStep.h"
#include "server/ui/TfrmErns.h"
#include "server/ui/TicketPrinter.h"
#include "ui_TfrmData.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLibrary>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTimeEdit>

namespace brenvik {

namespace {

const QString AppTitle = QStringLiteral("Brenvik网管软件服务器端");
const QString ErrorTitle = QStringLiteral("错误");
const QString TessuTitle = QStringLiteral("Tessu告诉您");

// Gives the period as "start — end", used in the event text written after deleting the records of
// a period.
QString periodText(const UsageLog::Period& period)
{
    return QStringLiteral("%1 — %2").arg(DateTime::dateTimeText(period.start), DateTime::dateTimeText(period.end));
}

} // namespace

// The first period shown is the whole of today by the core's clock, from 00:00:00 to 23:59:59; the
// progress bar and the cancel button stay hidden until a statistics run starts.
TfrmData::TfrmData(ServerCore& core, Services services, TfrmErns& erns, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_services(std::move(services))
    , m_erns(erns)
    , ui(std::make_unique<Ui::TfrmData>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::Window);
    m_model = new SessionRecordModel(this);
    ui->lvRec->setModel(m_model);
    ui->lvRec->verticalHeader()->hide();
    ui->lvRec->horizontalHeader()->setSectionsClickable(true);
    const QDate today = core.clock().now().date();
    ui->dtpStartDate->setDate(today);
    ui->dtpEndDate->setDate(today);
    ui->dtpTime1->setTime(QTime(0, 0, 0));
    ui->dtpTime2->setTime(QTime(23, 59, 59));
    ui->pbStat->hide();
    ui->btnCancelStat->hide();
    // A header click sorts by querying the database again in the new order, not by sorting the
    // loaded rows.
    connect(ui->lvRec->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmData::sortByColumn);
    connect(ui->cbShowDate, &QCheckBox::toggled, this, &TfrmData::refreshClick);
    connect(ui->btnRefresh, &QPushButton::clicked, this, &TfrmData::refreshClick);
    connect(ui->btnArray, &QPushButton::clicked, this, &TfrmData::statisticsClick);
    connect(ui->btnClear, &QPushButton::clicked, this, &TfrmData::clearClick);
    connect(ui->SpeedButton4, &QPushButton::clicked, this, &TfrmData::deleteClick);
    connect(ui->SpeedButton1, &QPushButton::clicked, this, &TfrmData::printClick);
    connect(ui->SpeedButton2, &QPushButton::clicked, this, &TfrmData::chartClick);
    connect(ui->SpeedButton6, &QPushButton::clicked, this, &TfrmData::analysisClick);
    connect(ui->SpeedButton5, &QPushButton::clicked, this, &TfrmData::saveClick);
    connect(ui->SpeedButton3, &QPushButton::clicked, this, &TfrmData::exportClick);
    // Cancelling only asks the run to stop; the run then ends through its cancelled signal, which
    // leads to statisticsEnded.
    connect(ui->btnCancelStat, &QPushButton::clicked, this, [this] {
        if (m_run) {
            m_run->cancel();
        }
    });
}

TfrmData::~TfrmData() = default;

UsageLog::Period TfrmData::period() const
{
    const auto [start, end] = ValueBinding::period(ui->dtpStartDate->date(), ui->dtpTime1->time(),
                                                   ui->dtpEndDate->date(), ui->dtpTime2->time());
    return {start, end};
}

// Every caller in this class calls it inside a guardDataSource lambda, so the thrown error reaches
// the core's data source error reporter instead of leaving the slot.
Database& TfrmData::database()
{
    Database* database = m_core.database();
    if (database == nullptr) {
        throw EDataSourceError({QStringLiteral("数据源没有打开")});
    }
    return *database;
}

// An empty programFolder falls back to the directory of the running executable.
QString TfrmData::programFolder() const
{
    return m_services.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_services.programFolder;
}

void TfrmData::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    refreshClick();
}

void TfrmData::hideEvent(QHideEvent* event)
{
    // A closed window keeps nothing of the records.
    m_model->clear();
    QDialog::hideEvent(event);
}

// The date checkbox goes to the model before the query; if database() throws, setRecords is never
// reached and the list keeps what it showed before.
void TfrmData::refreshClick()
{
    const WaitCursor wait;
    m_model->setShowDate(ui->cbShowDate->isChecked());
    guardDataSource(m_core.dataSourceErrors(),
                    [&] { m_model->setRecords(UsageLog::records(database(), period(), m_sort)); });
}

void TfrmData::sortByColumn(int column)
{
    // A column with no sort order keeps the previous m_sort, yet the list is still reloaded.
    if (const std::optional<SessionSort> sort = UsageLog::sortOfColumn(column)) {
        m_sort = *sort;
    }
    refreshClick();
}

// While a run lives, the buttons that reload or delete records are disabled so the records under
// count stay as they are.
void TfrmData::setRunning(bool running)
{
    for (QPushButton* button : {ui->btnRefresh, ui->btnArray, ui->btnClear, ui->SpeedButton4}) {
        button->setEnabled(!running);
    }
    ui->pbStat->setVisible(running);
    ui->btnCancelStat->setVisible(running);
    ui->pbStat->setRange(0, 0); // busy until the first part is in
}

void TfrmData::statisticsClick()
{
    // Only one run at a time: a second click is ignored while m_run is set.
    if (m_run) {
        return;
    }
    Database* source = nullptr;
    if (!guardDataSource(m_core.dataSourceErrors(), [&] { source = &database(); })) {
        return;
    }
    // The run takes the database's settings and the period as they are at the moment of the click.
    m_run = std::make_unique<StatisticsRun>(source->settings(), period());
    connect(m_run.get(), &StatisticsRun::progress, this, [this](int done, int parts) {
        ui->pbStat->setRange(0, parts);
        ui->pbStat->setValue(done);
    });
    // All three end signals go to statisticsEnded; only finished passes true, so only a completed
    // run can show a sheet.
    connect(m_run.get(), &StatisticsRun::finished, this, [this] { statisticsEnded(true); });
    connect(m_run.get(), &StatisticsRun::cancelled, this, [this] { statisticsEnded(false); });
    connect(m_run.get(), &StatisticsRun::failed, this, [this] { statisticsEnded(false); });
    setRunning(true);
    m_run->start();
}

// Clearing m_run at once lets statisticsClick start a new run; the object itself lives until the
// event loop deletes it, so its errors and result can still be read below.
void TfrmData::statisticsEnded(bool finished)
{
    // Deleted later: this runs inside one of the run's signals.
    StatisticsRun* run = m_run.release();
    run->deleteLater();
    setRunning(false);
    // Errors come first: they are reported and no sheet is shown, even when the run finished.
    if (!run->errors().isEmpty()) {
        m_core.dataSourceErrors().report(EDataSourceError(run->errors()));
        return;
    }
    if (!finished) {
        return;
    }
    // The sheet carries the cafe name, the period, the result lines and the current time, and
    // TfrmErns shows it modally.
    m_erns.setStatistics(
        StatisticsSheet{m_core.settings().cafeName, period(), run->result().lines(), m_core.clock().now()});
    m_erns.exec();
}

// The data-operation password is asked first, then a confirmation; a refusal at either step leaves
// every record in place. wholePeriod true deletes only within the shown period; false passes no
// period, which deletes all records.
void TfrmData::remove(bool wholePeriod)
{
    if (!passwordGranted(m_core, m_services.dialogs, &ServerSettings::dataDeletionPassword,
                         QStringLiteral("请输入数据操作密码:"))) {
        return;
    }
    const QString question = wholePeriod ? QStringLiteral("是否真要删除当前选中日期内的所有上机记录?")
                                         : QStringLiteral("是否真要删除所有历史记录?");
    if (!m_services.dialogs.question(question, AppTitle)) {
        return;
    }
    // The period is read once, so the event text names exactly the range that was deleted.
    const UsageLog::Period shown = period();
    int removed = 0;
    if (!guardDataSource(m_core.dataSourceErrors(), [&] {
            removed = UsageLog::remove(database(), wholePeriod ? std::optional<UsageLog::Period>(shown) : std::nullopt);
        })) {
        return;
    }
    // A trace of what went; no report counts this event.
    m_core.writeEvent(
        QStringLiteral("删除上机记录"),
        (wholePeriod ? periodText(shown) : QStringLiteral("全部")) + QStringLiteral(", %1 条").arg(removed), Money());
    refreshClick();
}

void TfrmData::clearClick()
{
    remove(false);
}

void TfrmData::deleteClick()
{
    remove(true);
}

UsageListText TfrmData::listText() const
{
    return {m_core.settings().cafeName, period(), m_core.OperatorName(), m_core.clock().now(), m_model->showDate()};
}

// Prints the rows the model holds now, as the lines listText builds, once the user agrees; a null
// printer in Services means the default printer.
void TfrmData::printClick()
{
    if (!m_services.dialogs.question(
            QStringLiteral("现在要开始打印您的详细上机数据,请准备好打印机.如果不想打印了,请单击\"取消\"."),
            QStringLiteral("Mimbo告诉您"))) {
        return;
    }
    WaitCursor wait;
    const QStringList lines = listText().printLines(m_model->records());
    // The wait cursor is dropped before printing, so any dialog that printOrSay opens shows the
    // normal cursor.
    wait.release();
    TicketPrinter::printOrSay(m_services.printer, QStringLiteral("上机记录详细清单"), lines, m_services.dialogs, 12);
}

void TfrmData::information(const QString& text, const QString& title, bool error)
{
    m_services.dialogs.message(text, title, error ? Dialogs::Icon::Error : Dialogs::Icon::Information,
                               Dialogs::Buttons::Ok);
}

void TfrmData::saveClick()
{
    QString file = m_services.dialogs.saveFileName(QStringLiteral("历史记录备份"),
                                                   QDir(QDir::homePath()).filePath(QStringLiteral("上机记录.txt")));
    // An empty name and the dialogs' cancelled text both mean that no file was chosen.
    if (file.isEmpty() || file == Dialogs::cancelledText()) {
        return;
    }
    // A name without a suffix gets ".txt", so "记录" becomes "记录.txt", while "a.csv" stays as it is.
    if (QFileInfo(file).suffix().isEmpty()) {
        file += QStringLiteral(".txt");
    }
    QByteArray bytes;
    for (const QString& line : listText().saveLines(m_model->records())) {
        // Each line is encoded by AnsiText and ended with CR LF before anything is written.
        bytes += AnsiText::encode(line) + "\r\n";
    }
    // Written whole or not at all: an old file of that name stays as it was
    // when something fails.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        information(QStringLiteral("无法写入文件 %1：%2").arg(file, out.errorString()), ErrorTitle, true);
        return;
    }
    // The codes are those of the file as it lies on disk.
    QFile written(file);
    if (!written.open(QIODevice::ReadOnly)) {
        information(QStringLiteral("校验输出文件出错"), ErrorTitle, true);
        return;
    }
    const QByteArray saved = written.readAll();
    // Two CRC-16 variants of the same bytes are shown as decimal numbers.
    information(QStringLiteral("输出结束，此次输出校验码如下，请您用笔记下来。\n\n校验码1=") +
                    QString::number(Crc16::arc(saved)) + QStringLiteral("\n校验码2=") +
                    QString::number(Crc16::xmodem(saved)),
                QStringLiteral("输出结束"), false);
}

// Copies the model's cells into Excel after a confirmation; the model cell at row 0, column 0 goes
// to cell (1, 1), because setCell takes column first and counts from 1. When Excel does not
// connect, the lambda returns without a message of its own, and the workbook is only made visible
// after every cell is filled.
void TfrmData::exportClick()
{
    if (!m_services.dialogs.question(QStringLiteral("使用这个功能将把显示出来的上机详细记录导出到 "
                                                    "Excel中，但是，您必须安装了Excel才能使用这个功能。是否继续？"),
                                     AppTitle)) {
        return;
    }
    guardExport(m_services.dialogs, [&] {
        TOLEExcel excel(m_core.dataFolder(), m_core.clock(), m_services.launcher);
        excel.start();
        if (!excel.connected()) {
            return;
        }
        for (int row = 0; row < m_model->rowCount(); ++row) {
            for (int column = 0; column < SessionRecordModel::ColumnCount; ++column) {
                excel.setCell(column + 1, row + 1, m_model->text(row, column));
            }
        }
        excel.setVisible(true);
    });
}

// Loads the chart library from the program folder and calls its ExecDll entry point; a missing
// file, a failed load and a missing symbol each get their own message.
void TfrmData::chartClick()
{
    const QString path = QDir(programFolder()).filePath(chartLibraryName());
    if (!QFileInfo::exists(path)) {
        m_services.dialogs.message(
            QStringLiteral("画分析曲线图不是一个默认组件,如果您确实需要这个功能,请您到Velmora主页去免费下载,"
                           "至于怎样使用,主页上都有详细说明. 主页地址请见\"关于\""),
            TessuTitle, Dialogs::Icon::Information, Dialogs::Buttons::Ok);
        return;
    }
    // The library stays loaded: windows it made may still have work queued.
    QLibrary library(path);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        m_services.dialogs.message(QStringLiteral("装载分析曲线图库失败"), TessuTitle, Dialogs::Icon::Error,
                                   Dialogs::Buttons::Ok);
        return;
    }
    using ExecDll = void (*)();
    // The entry point takes no arguments and returns nothing.
    const auto exec = reinterpret_cast<ExecDll>(library.resolve("ExecDll"));
    if (exec == nullptr) {
        m_services.dialogs.message(QStringLiteral("曲线图库连接不正确.也许是图库被损坏了,请重新下载"),
                                   QStringLiteral("装载错误"), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        return;
    }
    exec();
}

void TfrmData::analysisClick()
{
    // Starts the analysis program detached, so Server neither waits for it nor ends it; a missing
    // file, a file that is not executable and a failed start all give the same message.
    const QString path = QDir(programFolder()).filePath(analysisProgramName());
    const QFileInfo program(path);
    if (!program.isFile() || !program.isExecutable() || !QProcess::startDetached(path, {})) {
        m_services.dialogs.message(QStringLiteral("无法打开高级统计功能"), ErrorTitle, Dialogs::Icon::Error,
                                   Dialogs::Buttons::Ok);
    }
}

} // namespace brenvik
