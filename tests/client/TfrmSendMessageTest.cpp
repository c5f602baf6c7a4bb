// Sending messages from a PC: the dialog "发送消息" on a room on loopback,
// what the other PCs (and the operator) receive, and the checks before
// anything goes out.
#include "client/ui/TfrmSendMessage.h"

#include "client/ClientCore.h"
#include "client/ClientMessenger.h"
#include "client/PeerMessage.h"
#include "client/ui/TfrmReceive.h"
#include "common/net/Envelope.h"
#include "tests/client/ClientRig.h"
#include "tests/client/ClientRoom.h"
#include "tests/support/FormControls.h"
#include "tests/support/RoomPeer.h"
#include "tests/support/Wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <memory>

using namespace brenvik;

namespace {

const QString Sender = QStringLiteral("PC07");
const QStringList Others{QStringLiteral("PC01"), QStringLiteral("PC02"), QStringLiteral("PC03")};

// The message part of an inbox entry: what follows the line of dashes.
QString messageOf(const QString& entry)
{
    // 44 dashes followed by CRLF. Without them the result is empty, so a malformed entry fails the
    // comparison instead of passing partly.
    const QString dashes = QString(44, u'-') + QStringLiteral("\r\n");
    const qsizetype at = entry.indexOf(dashes);
    return at < 0 ? QString() : entry.mid(at + dashes.size());
}

// The dialog on a PC of a room.
class SendMessageWindow
{
public:
    // inbox is declared before window, so it is built first; the window is given the inbox in its
    // constructor.
    SendMessageWindow(ClientCore& core, FakeDialogs& dialogs)
        : inbox(core)
        , window(core, dialogs, inbox)
    {}

    // Each row keeps the PC's name under Qt::UserRole. The display text can differ, as
    // "COUNTER（服务台）" does for the operator.
    QListWidget* list() { return test::child<QListWidget>(&window, "clbComputer"); }
    QPlainTextEdit* text() { return test::child<QPlainTextEdit>(&window, "mMsgCont"); }
    void check(const QString& name)
    {
        // Matches rows by the UserRole name, not the shown text. An absent name records a failure
        // instead of touching a null item.
        for (int row = 0; row < list()->count(); ++row) {
            if (list()->item(row)->data(Qt::UserRole).toString() == name) {
                list()->item(row)->setCheckState(Qt::Checked);
                return;
            }
        }
        ADD_FAILURE() << "no recipient " << name.toStdString();
    }
    void send() { test::click(&window, "Button1"); }

    TfrmReceive inbox;
    TfrmSendMessage window;
};

class TfrmSendMessageTest : public ::testing::Test
{
protected:
    // The sender first, so that it hears every other PC announce itself.
    void startRoom()
    {
        // Each spy is created right after its PC starts, so none of its messages are missed. The
        // dialog is made only once Sender knows all the others. The test then waits again, because
        // the list is filled on its own schedule.
        sender = &room.start(Sender);
        for (const QString& pc : Others) {
            room.start(pc);
            received[pc] = std::make_unique<QSignalSpy>(&room.core(pc), &ClientCore::messageReceived);
        }
        ASSERT_TRUE(test::waitUntil([&] { return room.knows(Sender, Others); }));
        dialog = std::make_unique<SendMessageWindow>(*sender, dialogs());
        dialog->window.showInFront();
        // The list may lag behind the room, so this waits until every other PC is listed.
        ASSERT_TRUE(test::waitUntil([&] {
            const QStringList listed = dialog->window.listedNames();
            return std::all_of(Others.cbegin(), Others.cend(), [&](const QString& pc) { return listed.contains(pc); });
        }));
    }
    FakeDialogs& dialogs() { return room.rig(Sender).dialogs; }

    // Four PCs on one room: PC07, then PC01 to PC03.
    test::ClientRoom room{QStringList{Sender} + Others};
    ClientCore* sender = nullptr;
    std::map<QString, std::unique_ptr<QSignalSpy>> received;
    std::unique_ptr<SendMessageWindow> dialog;
};

} // namespace

TEST_F(TfrmSendMessageTest, AMessageToThreeCheckedPcsArrivesAtAllThreeAsTheSameMessage)
{
    startRoom();
    // Spies on the server's inbox to show that a message only to PCs does not reach the operator.
    QSignalSpy atCounter(room.server.get(), &ServerMain::inboxMessage);
    // The typed LF comes out as CRLF in the received message.
    const QString typed = QStringLiteral("今晚十点关门\n请保存好文件");
    for (const QString& pc : Others) {
        dialog->check(pc);
    }
    dialog->text()->setPlainText(typed);
    dialog->send();

    for (const QString& pc : Others) {
        SCOPED_TRACE(pc.toStdString());
        ASSERT_TRUE(test::waitUntil([&] { return !received[pc]->isEmpty(); }));
        const QString entry = received[pc]->first().first().toString();
        // The header starts with the sender, four spaces and the send time.
        EXPECT_TRUE(entry.startsWith(QStringLiteral("发件人：PC07    发送时间："))) << entry.toStdString();
        EXPECT_EQ(messageOf(entry), QStringLiteral("今晚十点关门\r\n请保存好文件"));
    }
    // Sent: the text is gone and the dialog closed; the operator was not written to.
    EXPECT_TRUE(dialog->text()->toPlainText().isEmpty());
    EXPECT_FALSE(dialog->window.isVisible());
    // Pumps 50 ms so a duplicate delivery would show up before counting exactly one per PC.
    test::pump(50);
    for (const QString& pc : Others) {
        EXPECT_EQ(received[pc]->size(), 1) << pc.toStdString();
    }
    EXPECT_TRUE(atCounter.isEmpty());
    EXPECT_TRUE(dialogs().shown().isEmpty());
    // Server announced itself to PC07: it is listed once, as the operator.
    EXPECT_EQ(dialog->window.listedNames().count(test::ClientRoom::serverName()), 1);
}

TEST_F(TfrmSendMessageTest, WithNoRecipientCheckedItWarnsKeepsTheTextAndThenSendsExactlyThatText)
{
    startRoom();
    // Leading and trailing spaces and the blank line must survive; only LF becomes CRLF.
    const QString typed = QStringLiteral("  第二排的同学\n\n  请小声一点  ");
    dialog->text()->setPlainText(typed);
    dialog->send();

    ASSERT_EQ(dialogs().shown().size(), 1);
    const FakeDialogs::ShownBox warning = dialogs().shown().first();
    EXPECT_EQ(warning.text, QStringLiteral("请选择收件计算机"));
    EXPECT_EQ(warning.title, QStringLiteral("网络管理客户端"));
    EXPECT_EQ(warning.icon, Dialogs::Icon::Warning);
    EXPECT_EQ(dialog->text()->toPlainText(), typed);
    // After the warning the dialog stays open with the text untouched, so the next send can use
    // it.
    EXPECT_TRUE(dialog->window.isVisible());

    dialog->check(QStringLiteral("PC02"));
    dialog->send();
    ASSERT_TRUE(test::waitUntil([&] { return !received[QStringLiteral("PC02")]->isEmpty(); }));
    EXPECT_EQ(messageOf(received[QStringLiteral("PC02")]->first().first().toString()),
              QStringLiteral("  第二排的同学\r\n\r\n  请小声一点  "));
    test::pump(50);
    EXPECT_TRUE(received[QStringLiteral("PC01")]->isEmpty());
    EXPECT_TRUE(received[QStringLiteral("PC03")]->isEmpty());
    // Still the single earlier box: the second send drew no warning.
    EXPECT_EQ(dialogs().shown().size(), 1);
}

TEST_F(TfrmSendMessageTest, InChatModeTheDialogStaysOpenWithTheInboxAtItsLeft)
{
    startRoom();
    auto* chat = test::child<QCheckBox>(&dialog->window, "cbChat");
    chat->click();
    ASSERT_TRUE(chat->isChecked());

    // In chat mode the inbox fills the screen's left part. For a 1920×1080 screen and a
    // 400-pixel-wide dialog frame, the inbox is 1520×1052 at the screen's top-left, and the
    // dialog's left edge is 1520.
    const QRect screen = dialog->window.screen()->geometry();
    const QRect inbox = dialog->inbox.frameGeometry();
    EXPECT_TRUE(dialog->inbox.isVisible());
    EXPECT_EQ(inbox.topLeft(), screen.topLeft());
    EXPECT_EQ(inbox.width(), screen.width() - dialog->window.frameGeometry().width());
    EXPECT_EQ(inbox.height(), screen.height() - 28);
    EXPECT_EQ(dialog->window.frameGeometry().left(), inbox.right() + 1);

    dialog->check(QStringLiteral("PC01"));
    // Each send keeps the window open and clears the text for the next line.
    for (const char* line : {"在吗？", "好的"}) {
        dialog->text()->setPlainText(QString::fromUtf8(line));
        dialog->send();
        EXPECT_TRUE(dialog->window.isVisible());
        EXPECT_TRUE(dialog->text()->toPlainText().isEmpty());
    }
    ASSERT_TRUE(test::waitUntil([&] { return received[QStringLiteral("PC01")]->size() == 2; }));
    EXPECT_EQ(messageOf(received[QStringLiteral("PC01")]->at(1).first().toString()), QStringLiteral("好的"));
    EXPECT_TRUE(dialog->inbox.isVisible());
    // Sending does not move or resize the inbox.
    EXPECT_EQ(dialog->inbox.frameGeometry(), inbox);
}

TEST_F(TfrmSendMessageTest, TheListFollowsTheRoomAndKeepsTheCheckMarksOfThoseThatStay)
{
    startRoom();
    dialog->check(QStringLiteral("PC01"));
    dialog->check(QStringLiteral("PC02"));

    // PC02 leaves ("EndNow"), then comes back: unchecked, as a newcomer.
    room.core(QStringLiteral("PC02")).shutdown();
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->window.listedNames().contains(QStringLiteral("PC02")); }));
    EXPECT_EQ(dialog->window.checkedNames(), QStringList{QStringLiteral("PC01")});
    // When PC02 returns it is listed again but unchecked; its old mark was not remembered.
    room.start(QStringLiteral("PC02"));
    ASSERT_TRUE(test::waitUntil([&] { return dialog->window.listedNames().contains(QStringLiteral("PC02")); }));
    EXPECT_EQ(dialog->window.checkedNames(), QStringList{QStringLiteral("PC01")});
}

TEST_F(TfrmSendMessageTest, TheOperatorIsOfferedEvenWhenServerDidNotAnnounceItselfToThePcAndHearsTheMessage)
{
    // Server still counts PC07 present from before (it went down without
    // "EndNow"), so it does not announce itself again when PC07 comes back.
    test::RoomPeer earlier(room.enrolled().allPcs(), room.serverClock, room.port());
    earlier.request(Sender, QStringLiteral("StartNow"));
    ASSERT_TRUE(test::waitUntil([&] { return room.server->PeerList().contains(Sender); }));
    ClientCore& core = room.start(Sender);
    // After 100 ms the new core has still not heard the server, which proves the precondition of
    // this test.
    test::pump(100);
    ASSERT_FALSE(core.messenger().PeerList().contains(test::ClientRoom::serverName()));

    SendMessageWindow pc07(core, dialogs());
    pc07.window.showInFront();
    // Even so, the server's name is the only entry listed, shown as "COUNTER（服务台）".
    EXPECT_EQ(pc07.window.listedNames(), QStringList{test::ClientRoom::serverName()});
    EXPECT_EQ(pc07.list()->item(0)->text(), QStringLiteral("COUNTER（服务台）"));

    QSignalSpy atCounter(room.server.get(), &ServerMain::inboxMessage);
    pc07.check(test::ClientRoom::serverName());
    pc07.text()->setPlainText(QStringLiteral("打印机没纸了"));
    pc07.send();
    // Server takes it only sealed with PC07's own key.
    ASSERT_TRUE(test::waitUntil([&] { return !atCounter.isEmpty(); }));
    const QString entry = atCounter.first().first().toString();
    EXPECT_TRUE(entry.startsWith(QStringLiteral("发件人：PC07"))) << entry.toStdString();
    // The entry ends with the typed text after a line break.
    EXPECT_TRUE(entry.endsWith(QStringLiteral("\n打印机没纸了"))) << entry.toStdString();
}

TEST(PeerMessageTest, NothingGoesOutUnlessSomebodyIsListedAndCheckedAndThereIsText)
{
    test::ClientRig rig;
    rig.setUp(false);
    ClientCore& core = rig.makeCore();
    ASSERT_TRUE(core.create());
    using Outcome = PeerMessage::Outcome;
    const QStringList pcs{QStringLiteral("PC01"), QStringLiteral("PC02")};
    const QString huge(5000, u'满'); // 10,000 bytes: more than one datagram holds
    struct Case
    {
        QStringList listed;
        QStringList checked;
        QString text;
        Outcome outcome;
        const char* warning;
    };
    // The order of checks: no listed computer is reported first, even without text. Text comes
    // next, and whitespace alone counts as no text, even with nothing checked. Then a checked
    // recipient is required. Length is checked last.
    const Case cases[] = {
        {{}, {}, QStringLiteral("你好"), Outcome::NoComputers, "没有计算机在同一个网上，不能发送。"},
        {pcs, pcs, QStringLiteral(" \n\t "), Outcome::NoText,
         "请在“消息内容”中输入要发送的消息，如果要用常用消息，请选出来。然后单击向下的箭头。"},
        {{}, {}, QString(), Outcome::NoComputers, "没有计算机在同一个网上，不能发送。"},
        {pcs, {}, QStringLiteral("你好"), Outcome::NoneChecked, "请选择收件计算机"},
        {pcs,
         {},
         QString(),
         Outcome::NoText,
         "请在“消息内容”中输入要发送的消息，如果要用常用消息，请选出来。然后单击向下的箭头。"},
        {pcs, {QStringLiteral("PC02")}, huge, Outcome::TooLong, "消息太长，不能发送。请分几次发送。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        EXPECT_EQ(PeerMessage::send(core.messenger(), c.listed, c.checked, c.text), c.outcome);
        EXPECT_EQ(PeerMessage::warning(c.outcome, core.language()), QString::fromUtf8(c.warning));
    }
    // lines() splits at CRLF or LF and yields no empty entry for the final line break.
    EXPECT_EQ(PeerMessage::lines(QStringLiteral("a\r\nb\n")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}
