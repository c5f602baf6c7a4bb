/*
 * Viewer for client history. m_currentFile starts as the history file in the core's data folder;
 * "刷新" loads it into ClientHistoryModel, and "打开" switches to another file and loads it at once.
 * "清空" empties the model and deletes only the core's own file, whichever file is shown. A heading
 * click sorts the model by that column, always ascending.
 */
#include "server/ui/TfrmClientHis.h"

#include "common/dialogs/Dialogs.h"
#include "common/dialogs/WaitCursor.h"
#include "server/core/ServerCore.h"
#include "server/members/ClientHistoryFile.h"
#include "server/records/ClientHistoryModel.h"
#include "ui_TfrmClientHis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>

namespace brenvik {

// m_currentFile is set through ownFile(), which reads m_core; m_core is declared first, so it is
// initialized by then.
TfrmClientHis::TfrmClientHis(ServerCore& core, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
    , m_dialogs(dialogs)
    , ui(std::make_unique<Ui::TfrmClientHis>())
    , m_currentFile(ownFile())
{
    ui->setupUi(this);
    m_model = new ClientHistoryModel(this);
    ui->lvHistory->setModel(m_model);
    ui->lvHistory->verticalHeader()->hide();
    QHeaderView* header = ui->lvHistory->horizontalHeader();
    header->setSectionsClickable(true);
    header->setStretchLastSection(true);
    ui->lvHistory->setColumnWidth(ClientHistoryModel::Received, 150);
    ui->lvHistory->setColumnWidth(ClientHistoryModel::Event, 360);
    connect(header, &QHeaderView::sectionClicked, this, &TfrmClientHis::sortByColumn);
    connect(ui->btnRefresh, &QPushButton::clicked, this, &TfrmClientHis::refreshClick);
    connect(ui->FlatSpeedButton1, &QPushButton::clicked, this, &TfrmClientHis::openClick);
    connect(ui->c, &QPushButton::clicked, this, &TfrmClientHis::clearClick);
}

TfrmClientHis::~TfrmClientHis() = default;

QString TfrmClientHis::ownFile() const
{
    return QDir(m_core.dataFolder()).filePath(ClientHistoryFile::fileName());
}

void TfrmClientHis::refreshClick()
{
    WaitCursor wait;
    // A fresh load comes in file order, so any previous sort indicator would be wrong.
    ui->lvHistory->horizontalHeader()->setSortIndicatorShown(false);
    if (!m_model->load(m_currentFile)) {
        // The wait cursor is released before the error message so the operator sees a normal
        // cursor in the dialog.
        wait.release();
        m_dialogs.message(QStringLiteral("无法读取文件\"%1\"。").arg(QDir::toNativeSeparators(m_currentFile)),
                          QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
    }
}

void TfrmClientHis::openClick()
{
    const QString chosen =
        m_dialogs.openFileName(QStringLiteral("打开"), QFileInfo(m_currentFile).absolutePath(),
                               {QStringLiteral("记录文件(*.net)"), QStringLiteral("历史记录备份文件(*.cbk)")});
    // Cancelling, or choosing nothing, keeps the current file and leaves the list as it was.
    if (chosen == Dialogs::cancelledText() || chosen.isEmpty()) {
        return;
    }
    // The chosen file stays the one "刷新" reads until another file is opened.
    m_currentFile = chosen;
    refreshClick();
}

void TfrmClientHis::clearClick()
{
    if (!m_dialogs.question(QStringLiteral("是否真要清空数据？如果这样做，所有的数据将不复存在．"),
                            QStringLiteral("Tessu问问你"))) {
        return;
    }
    // The list is emptied even when the file cannot be deleted afterwards. m_currentFile is not
    // changed, so an opened file is never removed here.
    m_model->clear();
    QFile own(ownFile());
    // A missing file is not an error; only a file that exists and cannot be removed is reported.
    if (own.exists() && !own.remove()) {
        m_dialogs.message(
            QStringLiteral("无法删除文件\"%1\"：%2").arg(QDir::toNativeSeparators(own.fileName()), own.errorString()),
            QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
    }
}

void TfrmClientHis::sortByColumn(int column)
{
    const WaitCursor wait;
    // Sorting is always ascending, so clicking the same heading again does not reverse it.
    m_model->sort(column, Qt::AscendingOrder);
    QHeaderView* header = ui->lvHistory->horizontalHeader();
    header->setSortIndicator(column, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
}

} // namespace brenvik
