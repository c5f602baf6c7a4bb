// The viewer of Client's history log "历史记录": the history password in
// front of it, the lines of Event.Log, refreshing and clearing.
#include "client/ui/TfrmHis.h"

#include "client/ClientCore.h"
#include "client/HistoryLog.h"
#include "common/AnsiText.h"
#include "common/PasswordHash.h"
#include "common/RegistryKeys.h"
#include "common/Scramble.h"
#include "common/ShellServices.h"
#include "common/dialogs/ColorRef.h"
#include "tests/client/ClientRig.h"
#include "tests/support/FormControls.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// The registry value name, under the client key, that holds the history password.
const QString HistoryPassword = QStringLiteral("历史记录密码");

class TfrmHisTest : public ::testing::Test
{
protected:
    // Every test starts from a set-up rig that is not enrolled, which is enough for create() to
    // succeed.
    TfrmHisTest() { rig.setUp(false); }

    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
    // returning void.
    ClientCore& start()
    {
        ClientCore& core = rig.makeCore();
        EXPECT_TRUE(core.create());
        return core;
    }
    // Event.Log as another writer left it: GB18030, CR LF.
    void writeLog(const QStringList& lines)
    {
        QFile file(QDir(rig.path).filePath(QStringLiteral("Event.Log")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(AnsiText::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
    // The texts of ListBox1, top to bottom.
    static QStringList rows(QWidget* viewer)
    {
        QStringList result;
        auto* list = test::child<QListWidget>(viewer, "ListBox1");
        for (int row = 0; row < list->count(); ++row) {
            result.append(list->item(row)->text());
        }
        return result;
    }

    test::ClientRig rig;
};

} // namespace

TEST_F(TfrmHisTest, TheHistoryPasswordKeepsTheViewerClosedUnlessItIsTyped)
{
    struct Case
    {
        const char* stored; // nullptr: none set
        bool hashed;        // stored as a hash, else as an older version did (scrambled)
        const char* answer; // nullptr: not asked
        bool opens;
    };
    // Together the cases cover: no value or an empty one opens without a prompt; a hashed value
    // opens only on the exact answer, not on a prefix or an empty answer; a scrambled value
    // compares case-sensitively, so "OLD" fails.
    const Case cases[] = {
        {nullptr, true, nullptr, true}, {"", true, nullptr, true},     {"秘密1", true, "放弃", false},
        {"秘密1", true, "秘密", false}, {"秘密1", true, "", false},    {"秘密1", true, "秘密1", true},
        {"old", false, "OLD", false},   {"old", false, "放弃", false}, {"old", false, "old", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + '/' + (c.answer ? c.answer : "-"));
        // The value is removed first so that one case's stored password, or its upgraded hash,
        // cannot leak into the next.
        rig.registry.deleteValue(RegistryKeys::client(), HistoryPassword);
        if (c.stored != nullptr) {
            const QString password = QString::fromUtf8(c.stored);
            // An empty password is stored as an empty string, not hashed.
            rig.registry.writeText(RegistryKeys::client(), HistoryPassword,
                                   password.isEmpty() ? QString()
                                   : c.hashed         ? PasswordHash::hash(password)
                                                      : Scramble(password, rig.clock));
        }
        const QString before = rig.registry.readText(RegistryKeys::client(), HistoryPassword, QString());
        ClientCore& core = start();
        // Start-up may show boxes, so they are cleared to leave only the password prompt.
        rig.dialogs.clear();
        if (c.answer != nullptr) {
            rig.dialogs.answerText(QString::fromUtf8(c.answer));
        }
        // The viewer closes itself at once when it opens; nothing else may open.
        bool viewerShown = false;
        // The driver handles each modal that opens: it notes whether it was the viewer and rejects
        // it, so run() returns instead of blocking.
        test::ModalDriver driver({[&](QWidget* modal) {
            viewerShown = modal->objectName() == QStringLiteral("TfrmHis");
            qobject_cast<QDialog*>(modal)->reject();
        }});
        EXPECT_EQ(TfrmHis::run(core, nullptr), c.opens);
        EXPECT_EQ(viewerShown, c.opens);
        EXPECT_TRUE(rig.dialogs.problems().isEmpty()) << rig.dialogs.problems().join(u'\n').toStdString();
        if (c.answer != nullptr) {
            ASSERT_EQ(rig.dialogs.shown().size(), 1);
            EXPECT_EQ(rig.dialogs.shown().first().text, QStringLiteral("请输入密码"));
            EXPECT_EQ(rig.dialogs.shown().first().inputMode, Dialogs::InputMode::Password);
        } else {
            EXPECT_TRUE(rig.dialogs.shown().isEmpty());
        }
        // An older value that matched is now its hash; anything else stays.
        const QString after = rig.registry.readText(RegistryKeys::client(), HistoryPassword, QString());
        // A matching scrambled value is rewritten as a hash of the same password; failures and
        // hashed values leave the registry untouched.
        if (c.opens && !c.hashed) {
            EXPECT_TRUE(PasswordHash::verify(after, QString::fromUtf8(c.stored)).matches);
            EXPECT_TRUE(PasswordHash::isHash(after));
        } else {
            EXPECT_EQ(after, before);
        }
        core.shutdown();
    }
}

TEST_F(TfrmHisTest, TheViewerShowsTheLogOfTheDataFolderWhateverTheCurrentFolder)
{
    const QStringList lines{QStringLiteral("2026-05-31 21:04:10     开始执行客户端"),
                            QStringLiteral("2026-05-31 21:30:02     使用\"浏览器\""),
                            QStringLiteral("2026-05-31 23:59:59     客户端正常退出")};
    writeLog(lines);
    ClientCore& core = start();
    // A program started from the start menu made another folder, with a log
    // of its own, the current one.
    test::TempDir elsewhere;
    elsewhere.write(QStringLiteral("Event.Log"),
                    AnsiText::encode(QStringLiteral("2026-01-01 00:00:00     别的日志\r\n")));
    const QString current = QDir::currentPath();
    // The viewer is built and shown while the other folder is current; a right result proves it
    // reads Event.Log from rig.path, not from a relative path.
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));

    TfrmHis viewer(core);
    viewer.show();
    // The current folder is restored straight after show(), before any check that could fail, so
    // later tests are unaffected.
    QDir::setCurrent(current);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("历史记录"));
    EXPECT_EQ(test::text(&viewer, "btnRefresh"), QStringLiteral("刷新"));
    EXPECT_EQ(test::text(&viewer, "btnClear"), QStringLiteral("清空"));
    EXPECT_EQ(test::text(&viewer, "lblHeader"),
              QStringLiteral(
                  " \u3000\u3000\u3000时间\u3000\u3000 \u3000|\u3000\u3000\u3000\u3000\u3000\u3000\u3000 具体动作"));
    // The log as it was, and the line of this start.
    ASSERT_EQ(rows(&viewer).size(), 4);
    EXPECT_EQ(rows(&viewer).mid(0, 3), lines);
    // start() appended its own start line, timed by the rig's clock, after the three lines written
    // before it.
    EXPECT_EQ(rows(&viewer).at(3), QStringLiteral("2026-06-01 20:15:00     开始执行客户端"));

    // The lines are 16 pixels high; the selected one is drawn on its own colours.
    auto* list = test::child<QListWidget>(&viewer, "ListBox1");
    list->setCurrentRow(1);
    const QRect row = list->visualItemRect(list->item(1));
    EXPECT_EQ(row.height(), 16);
    const QImage image = list->viewport()->grab().toImage();
    // On the selected row the top pixel line and the line below it are drawn in two different
    // fixed colours, while an unselected row keeps the palette's Base colour.
    EXPECT_EQ(image.pixelColor(row.center().x(), row.top() + 1), fromColorRef(0x50B7FC));
    EXPECT_EQ(image.pixelColor(row.center().x(), row.top()), fromColorRef(0x48FEC));
    const QRect other = list->visualItemRect(list->item(2));
    EXPECT_EQ(image.pixelColor(other.right() - 1, other.center().y()), list->palette().color(QPalette::Base));
}

TEST_F(TfrmHisTest, RefreshReadsTheLogAgainAndClearingDeletesItAfterAYes)
{
    writeLog({QStringLiteral("2026-05-31 21:04:10     开始执行客户端")});
    ClientCore& core = start();
    TfrmHis viewer(core);
    viewer.show();
    const QStringList first = rows(&viewer);

    // SaveEventLog appends to the file; the list changes only after Refresh rereads it.
    core.shell().SaveEventLog(QStringLiteral("客户端锁定计算机"));
    test::click(&viewer, "btnRefresh");
    ASSERT_EQ(rows(&viewer).size(), first.size() + 1);
    EXPECT_TRUE(rows(&viewer).constLast().endsWith(QStringLiteral("     客户端锁定计算机")));

    const QString log = QDir(rig.path).filePath(QStringLiteral("Event.Log"));
    // With No as the answer the file and the list are both left as they were.
    rig.dialogs.answerMessage(Dialogs::Button::No);
    test::click(&viewer, "btnClear");
    EXPECT_EQ(rows(&viewer).size(), first.size() + 1);
    EXPECT_TRUE(QFile::exists(log));

    // The devices are cleared so that only the controls around the deletion are recorded: the pair
    // also seen at shutdown, then two more.
    rig.devices.clear();
    rig.dialogs.answerMessage(Dialogs::Button::Yes);
    test::click(&viewer, "btnClear");
    EXPECT_TRUE(rows(&viewer).isEmpty());
    EXPECT_FALSE(QFile::exists(log));
    const QString disk = QStringLiteral("Quelvar.vxd");
    EXPECT_EQ(rig.devices.recorded(), (QList<DeviceChannel::Control>{{disk, 5}, {disk, 8}, {disk, 6}, {disk, 7}}));
    // Both boxes, the refused one and the accepted one, have the same text, title and Yes/No
    // buttons.
    for (const FakeDialogs::ShownBox& box : rig.dialogs.shown()) {
        EXPECT_EQ(box.text, QStringLiteral("是否真要清空数据？如果这样做，所有的数据将不复存在．"));
        EXPECT_EQ(box.title, QStringLiteral("网络管理客户端"));
        EXPECT_EQ(box.buttons, Dialogs::Buttons::YesNo);
    }

    // No log at all: an empty list.
    test::click(&viewer, "btnRefresh");
    EXPECT_TRUE(rows(&viewer).isEmpty());
    EXPECT_TRUE(HistoryLog(core).lines().isEmpty());
}
