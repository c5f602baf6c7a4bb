// Ending billed sessions: the operator's checkout (the dialog TfrmGet shows a
// bill made here and hands back what the operator decided), AutoCheckout of
// a member session without a dialog, and a member leaving at the PC ("down").
//
//   Checkout checkout({computers, settings, payOff, clock, room, cards, dataFolder, operatorName});
//   Result<CheckoutBill> bill = checkout.open("PC01");  // marks the row, locks the PC
//   checkout.confirm(choice) / checkout.cancel();       // settles it, or unlocks the PC
//   checkout.AutoCheckout("PC02");                      // a member's session, no dialog
//
// Money is written exactly once. Every row of one checkout (uselog, the
// card, the member record ulist, the Sales rows of the bill of goods) goes in
// one transaction with bound values; when it fails nothing is written and
// the session goes on. Before the transaction a journal ("Checkout.pending"
// in the data folder) names the session; it goes once the row is cleared
// and the state file saved. A Server that stopped in between finds the
// journal at its next start (recover()): a session whose usage record was
// committed is closed (its fee moved onto another PC if that was not done
// yet, its bill deleted), one whose record was not keeps running. Until the
// journal is resolved that PC is not told that its session runs.
//
// A row whose dialog is open is marked: AutoCheckout, the supervision and
// "down" leave it alone, and confirm() settles it only while it still holds
// the session the bill was made for (and a transfer only onto a PC that
// still holds the session it had when the dialog opened).
//
// When a checkout dialog is wanted without the operator asking (the
// supervision, "down" while "显示下机对话框" is on) the computer is queued and
// dialogWanted() is emitted; the window opens the dialogs one at a time
// (takeWanted()) when no other dialog is open.
//
// Data-source failures raise EDataSourceError from open(), confirm(),
// AutoCheckout() and recover(); nothing is written then.
#pragma once

#include "common/Money.h"
#include "common/Result.h"
#include "server/charges/AttachBill.h"
#include "server/members/MemberCard.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace brenvik {

class Clock;
class ComputerList;
class RoomServices;
struct ComputerEntry;
struct ServerSettings;

// What the client does after its checkout (cbNextDo, in its order).
enum class AfterCheckout
{
    Lock,     // "锁定计算机，不做任何操作": nothing more
    CloseAll, // "关闭所有客户端正在运行的程序": "cloall"
    Restart,  // "重新启动这台计算机"
    ShutDown, // "关闭这台计算机"
};

// The bill of a running session as the checkout dialog shows it.
struct CheckoutBill
{
    struct Target
    {
        QString computer;
        QString startStamp; // the session it held when the bill was made
    };

    QString computer;
    QString startStamp;        // the session this bill is for
    QString startTime;         // as the row shows it
    QDateTime start;           // the stamp as a date-time (uselog's Time1)
    QDateTime end;             // when the bill was made
    qint64 elapsedMinutes = 0; // E: "总上机时间"
    qint64 billedMinutes = 0;  // E raised to "最小计费单位" (Label17)
    QString cardId;
    // The member's card; nothing for a cash session or a card that is no
    // longer in the data source.
    std::optional<MemberCard::Info> card;
    Money timeFee; // the member's price when there is a card
    Money goods;   // AttachTotal
    Money moved;   // TransferredTotal: fees moved here from other computers
    Money due;     // goods + timeFee (Label4)
    QList<AttachItem> items;
    QString deposit;
    QString memo;
    QList<Target> targets;          // other computers with a session, in list order
    bool fromCardByDefault = false; // "刷卡" when there is a card and "结算方式" is card settlement

    // "卡中余额: 50元", "剩余机时: 600分钟(合   10.00小时)", "此卡还可以使用30天";
    // "非会员上机" three times without a card.
    QStringList cardLines(const QDateTime& now) const;
};

// What the operator decided in the dialog.
struct CheckoutChoice
{
    Money received;        // "实收金额"
    QString remark;        // "备注"
    bool fromCard = false; // "付款方式" "刷卡"
    QString transferTo;    // the bill goes onto this computer; empty: no transfer
    AfterCheckout then = AfterCheckout::Lock;
};

class Checkout : public QObject
{
    Q_OBJECT

public:
    struct Context
    {
        ComputerList& computers;
        const ServerSettings& settings;
        const QStringList& payOffComputers;
        const Clock& clock;
        RoomServices& room;
        MemberCard& cards; // and through it the data source
        QString dataFolder;
        const QString& operatorName;
    };

    // The points of a checkout at which a test may stop the program.
    enum class Step
    {
        JournalWritten, // before the transaction
        RowsWritten,    // every row written, not committed
        Committed,
        Transferred, // the fee is on the other computer's bill
        BillDeleted,
        StatesSaved,
    };

    static QString cashText() { return QStringLiteral("现金"); }
    static QString cardText() { return QStringLiteral("刷卡"); }
    static QString journalName() { return QStringLiteral("Checkout.pending"); }
    // ";扣除了其他人加在本机上的上机费"
    static QString movedNote();
    // "在客户端下机只对会员有效，请您到服务台去结账"
    static QString cashLeavesText();
    // "PC01的上机费{F}": the item a moved fee becomes on the other bill.
    static QString movedItemName(const QString& computer);
    // The operator's discount typed in tenths (8 = 80 %): due × tenths / 10
    // rounded to 0.1 yuan with halves to even.
    static Money discounted(Money due, Money tenths);

    explicit Checkout(Context context, QObject* parent = nullptr);
    ~Checkout() override;

    // --- The dialog --------------------------------------------------------

    // The bill of a row with a session, which is then marked as open and its
    // computer told to lock. An error (nothing done) when a dialog is open,
    // the row has no session, or its fee or its bill of goods cannot be read.
    Result<CheckoutBill> open(const QString& computer);
    bool dialogOpen() const { return m_open.has_value(); }
    // The computer whose dialog is open; empty when none is.
    QString openComputer() const;
    // The dialog was left: the computer is told to unlock, nothing else changes.
    void cancel();
    // The other computers with a session now, for a transfer.
    QList<CheckoutBill::Target> transferTargets() const;

    struct Refusal
    {
        QString text;
        bool closes = false; // the session is gone: the dialog has nothing left to settle
    };
    // Settles the open bill as the operator chose; nothing when it did. A
    // refusal (nothing written) when the received amount is negative, the
    // row no longer holds the session, or the transfer target is missing or
    // changed.
    std::optional<Refusal> confirm(const CheckoutChoice& choice);

    // --- Without a dialog ---------------------------------------------------

    // Settles a member session from the card: the usage record, the card
    // charged (balance and minutes), the member record. An error (nothing
    // done) for a row without a session or a card, whose dialog is open, or
    // whose fee cannot be computed.
    Result<> AutoCheckout(const QString& computer);
    // Ends a member's session that the member or the card ends: the dialog
    // is wanted when "显示下机对话框" is on; else AutoCheckout, followed (with
    // smodes) by the "smodes" command. An AutoCheckout that fails is
    // announced (once a session) and the dialog is wanted instead. A row
    // whose dialog is open is left to the operator.
    void endMemberSession(const QString& computer, bool smodes);
    // "down" from a computer whose row has a card.
    void memberLeaves(const QString& computer) { endMemberSession(computer, true); }

    // --- Dialogs wanted -----------------------------------------------------

    void wantDialog(const QString& computer);
    // The next queued computer that still has a session and no open dialog;
    // empty when there is none.
    QString takeWanted();
    bool hasWanted() const { return !m_wanted.isEmpty(); }
    // Emits dialogWanted() again while computers are queued (a dialog closed,
    // or the window could not open one before).
    void remindWanted();

    // --- After a stop ------------------------------------------------------

    // The session named by an unfinished checkout's journal, if any.
    struct Pending
    {
        QString computer;
        QString startStamp;
    };
    std::optional<Pending> pending() const;
    // Finishes or drops the unfinished checkout of the journal (see above).
    // Returns the computer whose session was closed, if any.
    std::optional<QString> recover();

    // Called at each step of every checkout (tests stop the program there).
    void setStepObserver(std::function<void(Step)> observer) { m_observer = std::move(observer); }

Q_SIGNALS:
    // A computer was queued for the checkout dialog.
    void dialogWanted();
    // A session was settled; member says whether a card was involved.
    void settled(const QString& computer, bool member);
    // Something went wrong after the money was written (the other computer's
    // bill, a bill that could not be deleted), or an AutoCheckout failed.
    void problem(const QString& text);

private:
    struct Settlement;
    struct Journal;

    Result<CheckoutBill> makeBill(const ComputerEntry& row, bool withCard);
    Result<> settle(const Settlement& settlement);
    void writeRows(const Settlement& settlement);
    void closeRow(const QString& computer);
    void step(Step reached) const;
    void writeJournal(const Journal& journal) const;
    std::optional<Journal> readJournal() const;
    void moveFee(const Journal& journal);
    void removeJournal() const;
    bool committed(const QString& computer, const QDateTime& start);
    Database& database() const;

    Context m_context;
    std::optional<CheckoutBill> m_open;
    QStringList m_failed; // "computer startStamp" of AutoCheckouts announced as failed
    QStringList m_wanted;
    std::function<void(Step)> m_observer;
};

} // namespace brenvik
