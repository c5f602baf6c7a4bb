// The member's card password dialog "修改会员卡密码": its checks in their
// order, the request that goes to Server, and its texts.
#include "client/ui/TfrmModPass.h"

#include "client/CardPasswordChange.h"
#include "client/ClientCore.h"
#include "common/AnsiText.h"
#include "server/room/ClientRequestHandler.h"
#include "tests/client/ClientRig.h"
#include "tests/client/ClientRoom.h"
#include "tests/support/FormControls.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// The three texts typed into Edit1, Edit2 and Edit3, in that order: the old password, the new one
// and its repetition.
struct Fields
{
    QString oldPassword;
    QString newPassword;
    QString repeated;
};

// Builds the fields from UTF-8 literals so the Chinese cases can be written as plain strings. The
// 32- and 33-character cases build Fields directly instead.
Fields typed(const char* oldPassword, const char* newPassword, const char* repeated)
{
    return {QString::fromUtf8(oldPassword), QString::fromUtf8(newPassword), QString::fromUtf8(repeated)};
}

// Types the fields and says "确认" (or "放弃").
test::ModalDriver::Step fillIn(const Fields& fields, const char* button = "btnOK")
{
    // Captures the fields and the button by value because the step runs later, once the
    // ModalDriver sees the modal dialog, after fillIn has returned.
    return [fields, button](QWidget* modal) {
        const std::pair<const char*, QString> typed[] = {
            {"Edit1", fields.oldPassword}, {"Edit2", fields.newPassword}, {"Edit3", fields.repeated}};
        // Each edit must be empty and in password echo mode before typing. A dialog that kept text
        // from an earlier show, or that shows the characters, fails here before the click.
        for (const auto& [name, text] : typed) {
            auto* edit = test::child<QLineEdit>(modal, name);
            EXPECT_TRUE(edit->text().isEmpty()) << name;
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << name;
            // insert() types at the cursor; because the edit was just checked empty, the field
            // ends up holding exactly this text.
            edit->insert(text);
        }
        test::click(modal, button);
    };
}

class TfrmModPassTest : public ::testing::Test
{
protected:
    // The rig is set up before any core is made from it.
    TfrmModPassTest() { rig.setUp(false); }

    // requestMade is connected before create(), so no request made while the core is created is
    // missed. The core is owned by the rig and returned by reference.
    ClientCore& start()
    {
        ClientCore& core = rig.makeCore();
        QObject::connect(&core, &ClientCore::requestMade, [this](const QString& text) { requests.append(text); });
        EXPECT_TRUE(core.create());
        return core;
    }

    test::ClientRig rig;
    QStringList requests;
};

// Server's side of the request, as it arrives.
class PasswordDesk final : public ClientRequestHandler
{
public:
    // The other requests are ignored here; only the password change is recorded.
    void checkoutRequested(const QString&) override {}
    void changeToInternetRequested(const QString&) override {}
    void billRequested(const QString&) override {}
    void memberLogOnRequested(const QString&, const QString&, const QString&, const QString&) override {}
    void cardPasswordChangeRequested(const QString& computer, const QString& oldPassword,
                                     const QString& newPassword) override
    {
        // One list per arriving request: computer, old password, new password. The test can then
        // compare the whole arrival at once.
        changes.append(QStringList{computer, oldPassword, newPassword});
    }

    QList<QStringList> changes;
};

} // namespace

TEST_F(TfrmModPassTest, TheFieldsAreCheckedInOrderAndOnlyAGoodChangeIsSent)
{
    // 32 characters is the longest password accepted; 33 draws the length warning.
    const QString max(32, u'p');
    const QString tooLong(33, u'p');
    struct Case
    {
        Fields fields;
        const char* warning; // nullptr: sent
        // The exact request text: "cpas", the old password, "~", the new one. For example, old
        // "old" with 32 'p's gives "cpasold~pppp…".
        QString request;
    };
    // The cases fix which check wins when several fail. An empty old password beats everything,
    // even an empty new one with a different repetition. An empty new one beats a mismatch. The
    // comparison is case- and space-sensitive ("new " differs). "~" is refused in either password,
    // since it separates them in the request. The length limit applies to either password.
    const Case cases[] = {
        {typed("", "", "x"), "原始密码不能为空。", {}},
        {typed("", "new", "new"), "原始密码不能为空。", {}},
        {typed("old", "", ""), "新密码不能为空。", {}},
        {typed("old", "", "new"), "新密码不能为空。", {}},
        {typed("old", "new", "New"), "新密码与校验密码不同。", {}},
        {typed("old", "new", "new "), "新密码与校验密码不同。", {}},
        {typed("o~ld", "new", "new"), "密码中不能含有“~”字符，请换一个密码。", {}},
        {typed("old", "n~ew", "n~ew"), "密码中不能含有“~”字符，请换一个密码。", {}},
        {{QStringLiteral("old"), tooLong, tooLong}, "密码不能超过32个字符。", {}},
        {{tooLong, QStringLiteral("new"), QStringLiteral("new")}, "密码不能超过32个字符。", {}},
        {{QStringLiteral("old"), max, max}, nullptr, QStringLiteral("cpasold~") + max},
        {typed("旧 密码", "新密码1", "新密码1"), nullptr, QStringLiteral("cpas旧 密码~新密码1")},
    };
    // One dialog serves every case, so fillIn's emptiness checks also prove that each show starts
    // with cleared fields.
    ClientCore& core = start();
    TfrmModPass dialog(core, rig.dialogs);
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringList({c.fields.oldPassword, c.fields.newPassword, c.fields.repeated}).join(u'/').toStdString());
        // Both lists are cleared per case so the counts below belong to this case only.
        rig.dialogs.clear();
        requests.clear();
        test::ModalDriver driver({fillIn(c.fields)});
        // Whether a warning was shown or the change was sent, execute() is expected to return
        // Accepted and leave the dialog hidden.
        EXPECT_EQ(dialog.execute(), QDialog::Accepted);
        EXPECT_TRUE(driver.finished());
        EXPECT_FALSE(dialog.isVisible());
        if (c.warning != nullptr) {
            // A refused change shows exactly one box, with no title and a warning icon, and sends
            // nothing.
            ASSERT_EQ(rig.dialogs.shown().size(), 1);
            EXPECT_EQ(rig.dialogs.shown().first().text, QString::fromUtf8(c.warning));
            EXPECT_EQ(rig.dialogs.shown().first().title, QString());
            EXPECT_EQ(rig.dialogs.shown().first().icon, Dialogs::Icon::Warning);
            EXPECT_TRUE(requests.isEmpty());
        } else {
            EXPECT_TRUE(rig.dialogs.shown().isEmpty());
            EXPECT_EQ(requests, QStringList{c.request});
        }
    }

    // "放弃" sends nothing, and the next show starts empty again.
    requests.clear();
    rig.dialogs.clear();
    // One step per execute(). The second step types nothing but still checks that the fields were
    // emptied after "放弃" with text in them.
    test::ModalDriver driver({fillIn(typed("old", "new", "new"), "btnCancel"), fillIn(typed("", "", ""), "btnCancel")});
    EXPECT_EQ(dialog.execute(), QDialog::Rejected);
    EXPECT_EQ(dialog.execute(), QDialog::Rejected);
    EXPECT_TRUE(driver.finished());
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_TRUE(rig.dialogs.shown().isEmpty());
}

TEST_F(TfrmModPassTest, TheTextsComeFromTheLanguageEachTimeTheDialogIsShown)
{
    // default.ini is written into the rig's path before the core is created, ANSI-encoded with
    // CRLF lines under [NC], so the core's language reads these texts.
    QFile file(QDir(rig.path).filePath(QStringLiteral("default.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        AnsiText::encode(QStringLiteral("[NC]\r\nmodpcap=改卡密码\r\nopass=旧密码：\r\nnpass=新的：\r\n"
                                        "nfpass=再来一次：\r\nbtnOK=好\r\nbtnCancel=算了\r\ncomferr=两次不一样\r\n")));
    file.close();
    ClientCore& core = start();
    TfrmModPass dialog(core, rig.dialogs);
    QStringList shown;
    // Records the title, the three labels and both buttons in order, then types a repetition that
    // differs ("b" against "c"), so the mismatch warning must come from comferr.
    test::ModalDriver driver({[&](QWidget* modal) {
        shown << modal->windowTitle();
        for (const char* name : {"Label1", "Label2", "Label3", "btnOK", "btnCancel"}) {
            shown << test::text(modal, name);
        }
        fillIn(typed("a", "b", "c"))(modal);
    }});
    dialog.execute();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("改卡密码"), QStringLiteral("旧密码："), QStringLiteral("新的："),
                                  QStringLiteral("再来一次："), QStringLiteral("好"), QStringLiteral("算了")}));
    EXPECT_EQ(rig.dialogs.shownTexts(), QStringList{QStringLiteral("两次不一样")});
}

TEST(CardPasswordChangeTest, ServerReceivesTheOldAndTheNewPasswordFromThePc)
{
    const QString pc = QStringLiteral("PC07");
    test::ClientRoom room{{pc}};
    PasswordDesk desk;
    // desk is declared after room and is destroyed first, so the handler is reset at the end and
    // the server is not left pointing at it.
    room.server->setRequestHandler(&desk);
    ClientCore& core = room.start(pc);
    TfrmModPass dialog(core, room.rig(pc).dialogs);
    test::ModalDriver driver({fillIn(typed("旧密码", "new pass", "new pass"))});
    dialog.execute();
    // The request crosses the loopback network asynchronously, so the test polls until it arrives.
    ASSERT_TRUE(test::waitUntil([&] { return !desk.changes.isEmpty(); }));
    EXPECT_EQ(desk.changes,
              QList<QStringList>{(QStringList{pc, QStringLiteral("旧密码"), QStringLiteral("new pass")})});
    room.server->setRequestHandler(nullptr);
}
