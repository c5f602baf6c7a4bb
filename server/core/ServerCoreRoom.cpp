// The core's commands on the computer list: refresh, virtual computers,
// deleting rows, the state file, sessions started and ended outside the
// start dialog, what a row owes, and the note pad's file.
#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/db/DataSourceErrorReporter.h"
#include "common/db/EDataSourceError.h"
#include "common/net/Protocol.h"
#include "server/core/ServerCore.h"
#include "server/members/MemberCard.h"
#include "server/room/Checkout.h"
#include "server/room/ComputerList.h"
#include "server/room/ComputerStateFile.h"
#include "server/room/SessionStart.h"
#include "server/shell/ServerMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringBuilder>

Q_DECLARE_LOGGING_CATEGORY(lcCore)

namespace brenvik {

namespace {

QString memoPath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("Memo.txt"));
}

QString virtualName(int number)
{
    return QStringLiteral("vCom") + QString::number(number);
}

} // namespace

// Rows minus sessions gives the rest: 20 rows with 5 in session read "计算机共 20 台, 其中 5 台正在计费, 剩余 15
// 台".
QString ServerCore::refreshText(int rows, int sessions)
{
    return QStringLiteral("计算机共 ") + QString::number(rows) + QStringLiteral(" 台, 其中 ") +
           QString::number(sessions) + QStringLiteral(" 台正在计费, 剩余 ") + QString::number(rows - sessions) +
           QStringLiteral(" 台");
}

// The session count shown on panel 2 is taken after every row has been marked, so it counts rows
// in session whatever their reachability.
void ServerCore::refreshComputers()
{
    ComputerList& computers = *m_computers;
    computers.beginUpdate();
    for (int i = 0; i < computers.count(); ++i) {
        computers.setState(computers.at(i), ComputerState::Unreachable);
    }
    computers.endUpdate();
    Q_EMIT statusText(2, refreshText(computers.count(), computers.sessionCount()));
    // The clients get a moment before they are asked; refreshes within the
    // wait are answered by the one request.
    if (!m_statusRequest.isActive()) {
        m_statusRequest.start();
    }
}

// "" and "0" are caught before trimming, so " 0" reaches toInt and is refused as fewer than 1, as
// is "-2"; "abc" is refused as no number. "3" adds vCom1, vCom2 and vCom3.
Result<> ServerCore::addVirtualComputers(const QString& countText)
{
    if (countText.isEmpty() || countText == u"0") {
        return Result<>::success();
    }
    bool isNumber = false;
    const int count = countText.trimmed().toInt(&isNumber);
    if (!isNumber) {
        return Result<>::failure(QStringLiteral("输入计算机数量错误."));
    }
    if (count < 1) {
        return Result<>::failure(QStringLiteral("虚拟计算机的数量至少是1台."));
    }
    m_computers->beginUpdate();
    for (int number = 1; number <= count; ++number) {
        m_computers->add(virtualName(number));
    }
    m_computers->endUpdate();
    return Result<>::success();
}

// A name with no row is passed over rather than refused; the check stops at the first row in
// session and names only that one.
Result<> ServerCore::canDeleteComputers(const QStringList& names) const
{
    for (const QString& name : names) {
        const ComputerEntry* row = m_computers->find(name);
        if (row != nullptr && row->inSession()) {
            return Result<>::failure(QStringLiteral("你选择的计算机\"") + name +
                                     QStringLiteral("\"已经在计时状态,不能删除,如果要删除,请到他下机以后再删除。"));
        }
    }
    return Result<>::success();
}

// Checking again here keeps rows in session even when a caller skips canDeleteComputers; any such
// row means no row at all is removed.
void ServerCore::deleteComputers(const QStringList& names)
{
    if (!canDeleteComputers(names)) {
        return;
    }
    m_computers->beginUpdate();
    for (const QString& name : names) {
        m_computers->remove(name);
    }
    m_computers->endUpdate();
}

// m_stateFileHeld is set by restoreComputerStates when the state file could not be read yet still
// lies in the folder. Only the first refusal reaches the operator; later ones are logged. A failed
// write, by contrast, is announced every time.
bool ServerCore::SaveComputerStates()
{
    if (!m_stateFileHeld.isEmpty()) {
        qCWarning(lcCore).noquote() << "computer states not saved:" << m_stateFileHeld;
        if (!m_stateFileHeldTold) {
            m_stateFileHeldTold = true;
            Q_EMIT problem(QStringLiteral("错误"), m_stateFileHeld, true);
        }
        return false;
    }
    QString error;
    if (ComputerStateFile::save(*m_computers, m_options.dataFolder, &error)) {
        return true;
    }
    qCWarning(lcCore).noquote() << error;
    Q_EMIT problem(QStringLiteral("错误"), error, true);
    return false;
}

void ServerCore::SendToComputer(const QString& computer, const QStringList& lines)
{
    m_network->sendCommand(computer, lines);
}

void ServerCore::restoreComputerStates()
{
    const Result<ComputerStateFile::Restored> restored =
        ComputerStateFile::load(*m_computers, m_options.dataFolder, m_platform.clock.now());
    // The older file name is looked at first, then the current one; whichever exists holds every
    // later save back, so the unread file is not written over. When neither exists, saves go
    // ahead.
    if (!restored) {
        qCWarning(lcCore).noquote() << restored.error();
        Q_EMIT problem(QStringLiteral("错误"), restored.error(), true);
        const QDir folder(m_options.dataFolder);
        QString path = folder.filePath(ComputerStateFile::legacyFileName());
        if (!QFileInfo::exists(path)) {
            path = folder.filePath(ComputerStateFile::fileName());
        }
        if (QFileInfo::exists(path)) {
            m_stateFileHeld =
                QStringLiteral("计算机状态文件“%1”无法读取，也无法移走：请修复或移走它，然后重新启动服务器。")
                    .arg(QDir::toNativeSeparators(path));
        }
    } else if (const QString report = restored->report(); !report.isEmpty()) {
        qCWarning(lcCore).noquote() << report;
        Q_EMIT problem(QStringLiteral("计算机状态文件已损坏"), report, false);
    }
    // The clients learn again that their sessions run; a session that cannot
    // be billed is named now, not at checkout.
    // The PC whose checkout was under way hears once it is known whether
    // its session was settled.
    const std::optional<Checkout::Pending> settling = m_checkout->pending();
    // A row is skipped only when both name and start stamp match the pending checkout; a later
    // session on that computer has another stamp and is told as usual.
    for (const ComputerEntry* row : m_computers->sessions()) {
        if (!settling || settling->computer != row->name || settling->startStamp != row->startStamp()) {
            SessionStart::resend(*row, *this);
        }
        // A session that cannot be billed is only logged here; it still runs.
        if (const QString unbillable = billingProblem(row->billed()); !unbillable.isEmpty()) {
            qCWarning(lcCore).noquote() << unbillable;
        }
    }
}

std::optional<QString> ServerCore::startSessions(const QStringList& names, const SessionFields& fields)
{
    const SessionStart::Outcome outcome = m_sessions->start(names, fields);
    // A non-empty busy name means SessionStart opened nothing, so the caller gets that name and no
    // session was started.
    if (!outcome.busy.isEmpty()) {
        return outcome.busy;
    }
    return std::nullopt;
}

// The row must exist already and have no session, and the type must be one Protocol::changeable
// accepts. Of the session fields only the type is filled; the other four stay empty.
Result<> ServerCore::startCashSession(const QString& computer, const QString& sessionType)
{
    const ComputerEntry* row = m_computers->find(computer);
    if (row == nullptr) {
        return Result<>::failure(QStringLiteral("no computer %1 has announced itself").arg(computer));
    }
    const std::optional<Protocol::SessionType> type = Protocol::parseSessionType(sessionType);
    if (!type || !Protocol::changeable(*type)) {
        return Result<>::failure(QStringLiteral("%1 is not a session type the counter opens").arg(sessionType));
    }
    if (row->inSession()) {
        return Result<>::failure(QStringLiteral("%1 already has a session").arg(computer));
    }
    m_sessions->start({computer}, SessionFields{QString(), QString(), QString(), sessionType, QString()});
    return Result<>::success();
}

Result<Money> ServerCore::checkoutAtCounter(const QString& computer)
{
    const ComputerEntry* row = m_computers->find(computer);
    if (row == nullptr || !row->inSession()) {
        return Result<Money>::failure(QStringLiteral("%1 has no session").arg(computer));
    }
    // open and confirm can throw EDataSourceError; the catch, like a refusal, cancels the checkout
    // so it does not stay pending.
    try {
        const Result<CheckoutBill> bill = m_checkout->open(computer);
        if (!bill) {
            return Result<Money>::failure(bill.error());
        }
        CheckoutChoice choice;
        // Cash received equals the amount due and the bill's memo becomes the remark, so the
        // counter's "end" takes no change.
        choice.received = bill->due;
        choice.remark = bill->memo;
        if (const std::optional<Checkout::Refusal> refused = m_checkout->confirm(choice)) {
            m_checkout->cancel();
            return Result<Money>::failure(refused->text);
        }
        return bill->due;
    } catch (const EDataSourceError& error) {
        m_checkout->cancel();
        return Result<Money>::failure(error.message());
    }
}

// Each call takes the clock's now, so the amount grows between calls; the pay-off list and data
// folder are read afresh as well.
SessionCharges ServerCore::charges(const ComputerEntry& row) const
{
    return SessionCharges::of(row, FeeInputs::from(m_settings), m_payOff, m_options.dataFolder, m_platform.clock.now());
}

std::optional<MemberCardInfo> ServerCore::memberCardInfo(const QString& cardId)
{
    std::optional<MemberCard::Info> card;
    // A data source failure leaves card empty, so nothing is returned both for an unknown card and
    // for a failure, which dataSourceErrors reports.
    guardDataSource(m_platform.dataSourceErrors, [&] { card = m_memberCards->find(cardId); });
    if (!card) {
        return std::nullopt;
    }
    return MemberCardInfo{card->vail.date(), card->jishi, card->remain, card->status, card->memo};
}

// Without a session the text may hold only the card block, or be empty. Minutes are split by 60:
// 135 reads "2小时15分钟".
QString ServerCore::sessionDetail(const ComputerEntry& row)
{
    QString text;
    if (row.inSession()) {
        text = charges(row).detailText();
    }
    if (!row.cardId.isEmpty()) {
        if (const std::optional<MemberCardInfo> card = memberCardInfo(row.cardId)) {
            text += QStringLiteral("\n\n◇以下是会员卡信息:\n  有效期到:") % DateTime::shortDate(card->validUntil) %
                    QStringLiteral("\n  剩余机时:") % QString::number(card->minutes / 60) % QStringLiteral("小时") %
                    QString::number(card->minutes % 60) % QStringLiteral("分钟\n  卡上余额:") %
                    card->remain.toString() % QStringLiteral("\n  状    态:") % card->status %
                    QStringLiteral("\n  备    注:") % card->memo;
        }
    }
    return text;
}

// A missing or unreadable file gives empty text (the unreadable case is logged). Line breaks
// become "\n" and the one break ending the last line is dropped.
QString ServerCore::loadMemo() const
{
    QFile file(memoPath(m_options.dataFolder));
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCore) << "the note pad could not be read:" << file.errorString();
        return {};
    }
    QString text = AnsiText::decode(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Every line of the file ends in a line break; the pad's last does not.
    if (text.endsWith(u'\n')) {
        text.chop(1);
    }
    return text;
}

// Breaks are first made "\n" and then "\r\n", and one more "\r\n" ends the last line: "a\nb" is
// written as "a\r\nb\r\n", which loadMemo reads back as "a\nb". QSaveFile commits only a complete
// write, so a failure keeps the old Memo.txt.
Result<> ServerCore::saveMemo(const QString& text) const
{
    QString lines;
    if (!text.isEmpty()) {
        lines =
            QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n")) +
            QStringLiteral("\r\n");
    }
    QSaveFile file(memoPath(m_options.dataFolder));
    if (!file.open(QIODevice::WriteOnly) || file.write(AnsiText::encode(lines)) < 0 || !file.commit()) {
        return Result<>::failure(
            QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    }
    return Result<>::success();
}

void ServerCore::saveStatesForExit(const QString& memo)
{
    // With any session running the state file is written and the function returns there.
    if (m_computers->sessionCount() > 0) {
        SaveComputerStates();
        return;
    }
    // Without sessions there is no state to keep, and only the file under the older name is
    // removed.
    ComputerStateFile::removeLegacy(m_options.dataFolder);
    // A memo of blanks only deletes Memo.txt; any other is written, and a write failure is shown
    // as an error.
    if (memo.trimmed().isEmpty()) {
        QFile::remove(memoPath(m_options.dataFolder));
    } else if (const Result<> saved = saveMemo(memo); !saved) {
        Q_EMIT problem(QStringLiteral("错误"), saved.error(), true);
    }
}

} // namespace brenvik
