// The main bar's commands on the computer list: refresh, virtual computers,
// deleting rows, the state file and the note pad's file.
#include "common/AnsiText.h"
#include "common/dialogs/Dialogs.h"
#include "server/room/ComputerList.h"
#include "server/room/ComputerStateFile.h"
#include "server/ui/TfrmComputerManager.h"
#include "server/ui/TfrmServerMain.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_DECLARE_LOGGING_CATEGORY(lcMainBar)

namespace brenvik {

namespace {

QString memoFileName()
{
    return QStringLiteral("Memo.txt");
}

QString virtualName(int number)
{
    return QStringLiteral("vCom") + QString::number(number);
}

} // namespace

void TfrmServerMain::refreshComputers()
{
    int sessions = 0;
    m_computers.beginUpdate();
    for (int i = 0; i < m_computers.count(); ++i) {
        ComputerEntry& row = m_computers.at(i);
        m_computers.setState(row, ComputerState::Unreachable);
        sessions += row.inSession() ? 1 : 0;
    }
    m_computers.endUpdate();
    const int rows = m_computers.count();
    m_mainWindow.setStatusText(2, QStringLiteral("计算机共 ") + QString::number(rows) + QStringLiteral(" 台, 其中 ") +
                                      QString::number(sessions) + QStringLiteral(" 台正在计费, 剩余 ") +
                                      QString::number(rows - sessions) + QStringLiteral(" 台"));
    // The clients get a moment before they are asked; the window stays
    // responsive meanwhile. Refreshes within the wait are answered by the
    // one request.
    if (!m_statusRequest.isActive()) {
        m_statusRequest.start();
    }
}

void TfrmServerMain::addVirtualComputers()
{
    const QString answer = m_services.dialogs.inputBox(
        QStringLiteral("虚拟计算机"), QStringLiteral("请输入要虚拟的计算机数量:"), QStringLiteral("0"));
    if (answer == Dialogs::cancelledText() || answer.isEmpty() || answer == u"0") {
        return;
    }
    bool isNumber = false;
    const int count = answer.trimmed().toInt(&isNumber);
    if (!isNumber) {
        m_services.dialogs.message(QStringLiteral("输入计算机数量错误."), QStringLiteral("错误"),
                                   Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        return;
    }
    if (count < 1) {
        m_services.dialogs.message(QStringLiteral("虚拟计算机的数量至少是1台."), QStringLiteral("错误"),
                                   Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
        return;
    }
    m_computers.beginUpdate();
    for (int number = 1; number <= count; ++number) {
        const QString name = virtualName(number);
        if (m_computers.find(name) == nullptr) {
            m_computers.add(name);
        }
    }
    m_computers.endUpdate();
}

void TfrmServerMain::deleteSelectedComputers()
{
    const QStringList names = m_mainWindow.selectedNames();
    if (names.isEmpty()) {
        return;
    }
    for (const QString& name : names) {
        const ComputerEntry* row = m_computers.find(name);
        if (row != nullptr && row->inSession()) {
            m_services.dialogs.message(
                QStringLiteral("你选择的计算机\"") + name +
                    QStringLiteral("\"已经在计时状态,不能删除,如果要删除,请到他下机以后再删除。"),
                QStringLiteral("Mimbo告诉你"), Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
            return;
        }
    }
    if (!m_services.dialogs.question(QStringLiteral("是否真要删除选中计算机?"), QStringLiteral("询问"))) {
        return;
    }
    m_computers.beginUpdate();
    for (const QString& name : names) {
        const int index = m_computers.indexOf(name);
        if (index >= 0) {
            m_computers.removeAt(index);
        }
    }
    m_computers.endUpdate();
}

bool TfrmServerMain::saveComputerStates()
{
    QString error;
    if (ComputerStateFile::save(m_computers, m_paths.dataFolder, &error)) {
        return true;
    }
    m_services.dialogs.message(error, QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
    return false;
}

void TfrmServerMain::loadMemo()
{
    QFile file(QDir(m_paths.dataFolder).filePath(memoFileName()));
    if (!file.exists()) {
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcMainBar) << "the note pad could not be read:" << file.errorString();
        return;
    }
    QString text = AnsiText::decode(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Every line of the file ends in a line break; the pad's last does not.
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    m_mainWindow.setMemoText(text);
    m_mainWindow.setMemoShown(!text.isEmpty());
}

bool TfrmServerMain::writeMemo(const QString& text)
{
    QString lines;
    if (!text.isEmpty()) {
        lines =
            QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n")) +
            QStringLiteral("\r\n");
    }
    QSaveFile file(QDir(m_paths.dataFolder).filePath(memoFileName()));
    if (!file.open(QIODevice::WriteOnly) || file.write(AnsiText::encode(lines)) < 0 || !file.commit()) {
        m_services.dialogs.message(
            QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString()),
            QStringLiteral("错误"), Dialogs::Icon::Error, Dialogs::Buttons::Ok);
        return false;
    }
    m_mainWindow.setMemoModified(false);
    return true;
}

void TfrmServerMain::saveMemoIfModified()
{
    if (m_mainWindow.memoModified()) {
        writeMemo(m_mainWindow.memoText());
    }
}

void TfrmServerMain::saveStatesForExit()
{
    bool anySession = false;
    for (int i = 0; i < m_computers.count() && !anySession; ++i) {
        anySession = m_computers.at(i).inSession();
    }
    if (anySession) {
        saveComputerStates();
        return;
    }
    ComputerStateFile::removeLegacy(m_paths.dataFolder);
    const QString memo = m_mainWindow.memoText();
    if (!memo.trimmed().isEmpty()) {
        writeMemo(memo);
    } else {
        QFile::remove(QDir(m_paths.dataFolder).filePath(memoFileName()));
    }
}

} // namespace brenvik
