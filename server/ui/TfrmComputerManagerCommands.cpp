// The handlers of the main window's commands (see ComputerManagerCommands):
// each asks the operator what it must and calls the core.
#include "common/dialogs/Dialogs.h"
#include "common/platform/Launcher.h"
#include "server/core/ServerCore.h"
#include "server/room/Checkout.h"
#include "server/room/ComputerList.h"
#include "server/ui/TfrmAtt.h"
#include "server/ui/TfrmAttList.h"
#include "server/ui/TfrmClientHis.h"
#include "server/ui/TfrmComputerManager.h"
#include "server/ui/TfrmData.h"
#include "server/ui/TfrmFujia.h"
#include "server/ui/TfrmGet.h"
#include "server/ui/TfrmLog.h"
#include "server/ui/TfrmMember.h"
#include "server/ui/TfrmSJDetail.h"
#include "server/ui/TfrmStart.h"
#include "server/ui/TfrmView.h"
#include "ui_TfrmComputerManager.h"

#include <QApplication>
#include <QDir>

namespace brenvik {

// Passes every selected name, in list order, to the start dialog; an empty selection is passed on
// as it is.
void TfrmComputerManager::startClick()
{
    m_start->startSession(selectedNames());
}

// Checks every selected row before any checkout begins. A single row not in session stops the
// whole batch with a warning naming that row, so a mixed selection checks out none of them.
void TfrmComputerManager::checkoutClick()
{
    const std::vector<const ComputerEntry*> selected = selectedEntries();
    if (selected.empty()) {
        return;
    }
    for (const ComputerEntry* row : selected) {
        if (row != nullptr && !row->inSession()) {
            m_services.dialogs.message(QStringLiteral("你选择的计算机\"") + row->name +
                                           QStringLiteral("\"没有人使用，请另选计算机。"),
                                       QStringLiteral("Mimbo告诉你"), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
            return;
        }
    }
    // The names are copied from the rows first; the checkout loop below works only from these
    // copies.
    QStringList names;
    for (const ComputerEntry* row : selected) {
        if (row != nullptr) {
            names.append(row->name);
        }
    }
    for (const QString& name : names) {
        m_get->checkout(name);
    }
    // The list is refreshed once, after all the checkouts, rather than after each one.
    m_core.refreshComputers();
}

void TfrmComputerManager::memberClick()
{
    m_members->showMembers();
}

void TfrmComputerManager::usageClick()
{
    m_usage->showUsage();
}

// Made on first use and kept for the window's lifetime. It is handed `*m_erns`, so `m_erns` must
// already exist when this is first called.
TfrmData& TfrmComputerManager::dataWindow()
{
    if (!m_data) {
        m_data = std::make_unique<TfrmData>(
            m_core, TfrmData::Services{m_services.dialogs, m_services.launcher, m_services.printer, {}}, *m_erns, this);
    }
    return *m_data;
}

// Show, raise and activate bring the window to the front whether it was just made or already open.
void TfrmComputerManager::statisticsClick()
{
    TfrmData& window = dataWindow();
    window.show();
    window.raise();
    window.activateWindow();
}

void TfrmComputerManager::incomeClick()
{
    m_viewWindow->showIncome();
}

void TfrmComputerManager::historyClick()
{
    // Made fresh for each click and run modally; it is destroyed when `exec` returns.
    TfrmClientHis history(m_core, m_services.dialogs, this);
    history.exec();
}

void TfrmComputerManager::localLogClick()
{
    m_log->showLog();
}

void TfrmComputerManager::salesListClick()
{
    m_sales->showSales();
}

void TfrmComputerManager::openWantedCheckouts()
{
    // One dialog at a time, and never on top of another one: what is left
    // stays queued for the next try (each tick asks again).
    while (!m_get->isOpen() && QApplication::activeModalWidget() == nullptr) {
        // `takeWanted` removes the name from the queue, so each name is handed to the checkout
        // dialog once. An empty name means the queue is empty.
        const QString computer = m_core.checkout().takeWanted();
        if (computer.isEmpty()) {
            return;
        }
        m_get->checkout(computer);
    }
}

void TfrmComputerManager::refreshClick()
{
    m_core.refreshComputers();
}

void TfrmComputerManager::virtualClick()
{
    // The default answer is "0". The text goes to the core unparsed, and the core's error explains
    // any refusal.
    const QString answer = m_services.dialogs.inputBox(
        QStringLiteral("虚拟计算机"), QStringLiteral("请输入要虚拟的计算机数量:"), QStringLiteral("0"));
    // A cancelled input box is recognised by comparing its answer with `Dialogs::cancelledText()`.
    if (answer == Dialogs::cancelledText()) {
        return;
    }
    if (const Result<> added = m_core.addVirtualComputers(answer); !added) {
        m_services.dialogs.message(added.error(), QStringLiteral("错误"), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
    }
}

void TfrmComputerManager::deleteClick()
{
    const QStringList names = selectedNames();
    if (names.isEmpty()) {
        return;
    }
    // The core's check comes before the confirmation, so the operator is never asked about a
    // deletion the core would refuse.
    if (const Result<> allowed = m_core.canDeleteComputers(names); !allowed) {
        m_services.dialogs.message(allowed.error(), QStringLiteral("Mimbo告诉你"), Dialogs::Icon::Warning,
                                   Dialogs::Buttons::Ok);
        return;
    }
    if (m_services.dialogs.question(QStringLiteral("是否真要删除选中计算机?"), QStringLiteral("询问"))) {
        m_core.deleteComputers(names);
    }
}

void TfrmComputerManager::exportEnrolmentClick()
{
    // A new PC is not in the list yet (it is heard only once enrolled): its
    // name is asked for.
    QString pc = selectedNames().size() == 1 ? selectedNames().constFirst() : QString();
    if (pc.isEmpty()) {
        pc =
            m_services.dialogs.inputBox(QStringLiteral("导出登记文件"), QStringLiteral("要登记的计算机名："), QString())
                .trimmed();
        // The typed name is trimmed, so an answer of only spaces ends the command like a cancel.
        if (pc.isEmpty() || pc == Dialogs::cancelledText()) {
            return;
        }
    }
    const QString file =
        m_services.dialogs.saveFileName(QStringLiteral("导出%1的登记文件").arg(pc),
                                        QDir(QDir::homePath()).filePath(pc + QStringLiteral("-enrolment.key")));
    if (file.isEmpty() || file == Dialogs::cancelledText()) {
        return;
    }
    // The warning is shown only when the PC is in the list and in session. A name with no row goes
    // straight to the export.
    const ComputerEntry* row = m_core.computers().find(pc);
    if (row != nullptr && row->inSession() &&
        !m_services.dialogs.question(
            QStringLiteral("%1正在计费。重新登记后，它要用新的登记文件才能再和服务器通信。是否继续?").arg(pc),
            QStringLiteral("询问"))) {
        return;
    }
    if (const Result<> written = m_core.exportEnrolment(pc, file); !written) {
        m_services.dialogs.message(written.error(), QStringLiteral("提示"), Dialogs::Icon::Warning,
                                   Dialogs::Buttons::Ok);
        return;
    }
    m_services.dialogs.message(QStringLiteral("%1的登记文件已写入 %2。请在%1上运行 setwell --import 导入它；"
                                              "它原来的登记文件已作废。")
                                   .arg(pc, QDir::toNativeSeparators(file)),
                               QStringLiteral("信息"), Dialogs::Icon::Information, Dialogs::Buttons::Ok);
}

void TfrmComputerManager::revokeEnrolmentClick()
{
    // Only the first selected row, in list order, is revoked, and only after the operator
    // confirms.
    const QString pc = selectedNames().value(0);
    if (pc.isEmpty() || !m_services.dialogs.question(
                            QStringLiteral("吊销%1的登记后，服务器不再接受它发来的任何请求。是否真要吊销?").arg(pc),
                            QStringLiteral("询问"))) {
        return;
    }
    if (const Result<> revoked = m_core.revokeEnrolment(pc); !revoked) {
        m_services.dialogs.message(revoked.error(), QStringLiteral("提示"), Dialogs::Icon::Warning,
                                   Dialogs::Buttons::Ok);
    }
}

void TfrmComputerManager::changeTimeClick()
{
    // The first selected name is used, or an empty string when nothing is selected; the start
    // dialog decides what to do with it.
    m_start->changeSession(selectedNames().value(0));
}

void TfrmComputerManager::reopenClick()
{
    m_start->reopenSession(selectedNames().value(0));
}

void TfrmComputerManager::attachClick()
{
    // The panel is updated after the bill dialog returns, so it shows what the bill changed.
    if (const QString pc = selectedNames().value(0); !pc.isEmpty()) {
        TfrmAtt::openBill(m_core.dataFolder(), pc, m_core.priceList(), m_services.dialogs, this);
        updateInfoPanel();
    }
}

void TfrmComputerManager::priceListClick()
{
    m_priceList->exec();
}

void TfrmComputerManager::settingsClick()
{
    // The settings belong to the main bar; this window only signals for them, as the change of
    // operator and the counter lock below do.
    Q_EMIT settingsRequested();
}

void TfrmComputerManager::shiftClick()
{
    Q_EMIT shiftRequested();
}

void TfrmComputerManager::lockCounterClick()
{
    Q_EMIT lockCounterRequested();
}

void TfrmComputerManager::backupClick()
{
    // Only a failure to start the backup is reported here.
    if (const Result<> started = m_core.startBackup(); !started) {
        m_services.dialogs.message(started.error(), QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
    }
}

void TfrmComputerManager::aboutClick()
{
    m_services.dialogs.about(QStringLiteral("Quorlix专业版服务端"));
}

void TfrmComputerManager::faqClick()
{
    // The FAQ text file is looked up in the core's data folder and opened through the launcher.
    m_services.launcher.openDocument(QDir(m_core.dataFolder()).filePath(QStringLiteral("常见问题解答.txt")));
}

void TfrmComputerManager::selectAll()
{
    // Selects the rows of the details view `lvComputers` only, not those of `lvComputersIcons`.
    ui->lvComputers->selectAll();
}

void TfrmComputerManager::exitClick()
{
    // `close()` goes through `closeEvent`, where the close guard can keep the window open.
    close();
}

} // namespace brenvik
