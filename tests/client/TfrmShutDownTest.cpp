// The shut-down dialog "关闭 Windows" and what its choices do: powering off,
// restarting, and paying first, which powers off only once Server has ended
// the session.
#include "client/ui/TfrmShutDown.h"

#include "client/ClientCore.h"
#include "client/ShutDownChoice.h"
#include "client/ui/LockBackground.h"
#include "common/net/Protocol.h"
#include "server/room/ClientRequestHandler.h"
#include "tests/client/ClientRig.h"
#include "tests/client/ClientRoom.h"
#include "tests/support/FormControls.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <gtest/gtest.h>
#include <optional>

using namespace brenvik;

namespace {

const QString Pc = QStringLiteral("PC07");
// The session mode text of a PC with no session.
const QString NotStarted = QStringLiteral("没开始");

// Server's counter, checking a member out at once when asked: it ends the
// session with "命令：立刻下机", and notes whether the PC had powered off before.
class CheckoutCounter final : public ClientRequestHandler
{
public:
    // Holds references to the server and the FakePower; the test removes it as handler before it
    // goes out of scope.
    CheckoutCounter(ServerMain& server, const FakePower& power)
        : m_server(server)
        , m_power(power)
    {}

    void checkoutRequested(const QString& computer) override
    {
        checkouts.append(computer);
        // Snapshots the power-off count on arrival; the test expects 0, proving the PC had not
        // powered off before its checkout was handled.
        powerOffsBefore = m_power.exits().size();
        m_server.sendCommand(computer, Protocol::commandLines(Protocol::Command::EndSession));
    }
    void changeToInternetRequested(const QString&) override {}
    void billRequested(const QString&) override {}
    void memberLogOnRequested(const QString&, const QString&, const QString&, const QString&) override {}
    void cardPasswordChangeRequested(const QString&, const QString&, const QString&) override {}

    QStringList checkouts;
    // Stays -1 unless a checkout arrived.
    qsizetype powerOffsBefore = -1;

private:
    ServerMain& m_server;
    const FakePower& m_power;
};

// The first visible top-level widget named "shutDownCover", or nullptr when none is shown.
QWidget* visibleCover()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("shutDownCover") && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

// A room with PC07 in an internet session.
class ShutDownInSessionTest : public ::testing::Test
{
protected:
    ShutDownInSessionTest()
        : core(room.start(Pc))
        , rig(room.rig(Pc))
    {
        // Starts a net session from the server and waits until the PC shows "net" and is unlocked.
        // Only then is requestMade connected, so requests holds only what the test triggers.
        room.server->sendCommand(Pc, Protocol::startSession(Protocol::SessionMode::Net));
        EXPECT_TRUE(test::waitUntil([&] { return core.sessionMode() == QStringLiteral("net") && !core.LockActive(); }));
        QObject::connect(&core, &ClientCore::requestMade, [this](const QString& text) {
            requests.append(text);
            // Records how many power-offs had happened when each request went out.
            powerOffsAtRequest = rig.power.exits().size();
        });
    }

    // Opens the dialog, notes what it shows, and says "是(&Y)" to the choice it starts with.
    void acceptPresetChoice(int checkoutWaitMs = PayAndPowerOff::DefaultWaitMs)
    {
        // While the modal is up, notes whether rbPay is preset and whether a disabled cover spans
        // the modal's whole screen, then clicks Button1. After run() the cover must be gone.
        test::ModalDriver driver({[&](QWidget* modal) {
            payPreset = test::child<QRadioButton>(modal, "rbPay")->isChecked();
            const QWidget* cover = visibleCover();
            coverOverScreen =
                cover != nullptr && cover->geometry() == modal->screen()->geometry() && !cover->isEnabled();
            test::click(modal, "Button1");
        }});
        TfrmShutDown::run(core, rig.dialogs, nullptr, checkoutWaitMs);
        EXPECT_TRUE(driver.finished());
        EXPECT_EQ(visibleCover(), nullptr);
    }

    test::ClientRoom room{{Pc}};
    ClientCore& core;
    test::ClientRig& rig;
    QStringList requests;
    qsizetype powerOffsAtRequest = -1;
    bool payPreset = false;
    bool coverOverScreen = false;
};

} // namespace

TEST_F(ShutDownInSessionTest, PayingIsPresetAndThePcPowersOffOnlyAfterServerEndedTheSession)
{
    CheckoutCounter counter(*room.server, rig.power);
    room.server->setRequestHandler(&counter);

    acceptPresetChoice();
    EXPECT_TRUE(payPreset);
    EXPECT_TRUE(coverOverScreen);
    EXPECT_EQ(requests, QStringList{QStringLiteral("down")});
    // "down" went out before any power-off.
    EXPECT_EQ(powerOffsAtRequest, 0);
    EXPECT_TRUE(rig.power.exits().isEmpty());
    // run() has returned, but the override cursor stays until the server answers.
    EXPECT_NE(QApplication::overrideCursor(), nullptr); // waiting for Server

    // The power-off comes only after the server's EndSession has been processed.
    ASSERT_TRUE(test::waitUntil([&] { return !rig.power.exits().isEmpty(); }));
    EXPECT_EQ(counter.checkouts, QStringList{Pc});
    EXPECT_EQ(counter.powerOffsBefore, 0);
    // The same exit value as the plain power-off in the table further down.
    EXPECT_EQ(rig.power.exits(), QList<int>{13});
    EXPECT_EQ(core.sessionMode(), NotStarted);
    // Ending the session locks the PC and restores the cursor, without any box.
    EXPECT_TRUE(core.LockActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(rig.dialogs.shown().isEmpty());
    room.server->setRequestHandler(nullptr);
}

TEST_F(ShutDownInSessionTest, WithoutServersEndThePcStaysOnAndTheUserIsSentToTheCounter)
{
    // Server hears "down" and does nothing (a cash customer pays at the counter).
    acceptPresetChoice(100);
    EXPECT_TRUE(payPreset);
    EXPECT_EQ(requests, QStringList{QStringLiteral("down")});

    ASSERT_TRUE(test::waitUntil([&] { return !rig.dialogs.shown().isEmpty(); }));
    const FakeDialogs::ShownBox box = rig.dialogs.shown().first();
    EXPECT_EQ(box.text, QStringLiteral("请到服务台结账"));
    EXPECT_EQ(box.title, QStringLiteral("网络管理客户端"));
    EXPECT_EQ(box.icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(rig.power.exits().isEmpty());
    EXPECT_EQ(core.sessionMode(), QStringLiteral("net"));
    EXPECT_FALSE(core.LockActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Server's end arriving late powers nothing off any more.
    room.server->sendCommand(Pc, Protocol::commandLines(Protocol::Command::EndSession));
    ASSERT_TRUE(test::waitUntil([&] { return core.sessionMode() == NotStarted; }));
    test::pump(20);
    EXPECT_TRUE(rig.power.exits().isEmpty());
}

TEST(TfrmShutDownTest, EachChoiceEndsThePcAsItSaysAndACancelDoesNothing)
{
    struct Case
    {
        const char* mode;
        const char* choice; // the radio button clicked; nullptr: the preset one
        const char* button;
        bool payPreset;
        QList<int> exits;
        const char* message; // nullptr: none
    };
    // Without a session ("没开始") power-off is preset, and choosing to pay powers off at once. With
    // a session, paying is preset. Button2 cancels, with no exit and no box.
    const Case cases[] = {
        {"没开始", nullptr, "Button1", false, {13}, nullptr},
        {"没开始", "rbRestart", "Button1", false, {6}, nullptr},
        {"没开始", "rbRestart", "Button2", false, {}, nullptr},
        // No session: nothing to pay, the PC powers off at once.
        {"没开始", "rbPay", "Button1", false, {13}, nullptr},
        // A session but no network: Server cannot hear the checkout.
        {"game", nullptr, "Button1", true, {}, "请到服务台结账"},
        {"game", "rbShutDown", "Button1", true, {13}, nullptr},
        {"nolim", nullptr, "Button2", true, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + '/' + (c.choice ? c.choice : "preset") + '/' + c.button);
        test::ClientRig rig;
        rig.setUp(false);
        ClientCore& core = rig.makeCore();
        ASSERT_TRUE(core.create());
        // The mode is set directly on a standalone core; no server takes part.
        core.setSessionMode(QString::fromUtf8(c.mode));
        std::optional<QRect> placed;
        QRect screen;
        bool logOffEnabled = true;
        test::ModalDriver driver({[&](QWidget* modal) {
            EXPECT_EQ(test::child<QRadioButton>(modal, "rbPay")->isChecked(), c.payPreset);
            EXPECT_EQ(test::child<QRadioButton>(modal, "rbShutDown")->isChecked(), !c.payPreset);
            logOffEnabled = test::child<QRadioButton>(modal, "rbLogOff")->isEnabled();
            placed = modal->frameGeometry();
            screen = modal->screen()->geometry();
            // The help button must neither close the dialog nor trigger any choice.
            test::click(modal, "Button3"); // help: nothing
            if (c.choice != nullptr) {
                test::child<QAbstractButton>(modal, c.choice)->click();
            }
            test::click(modal, c.button);
        }});
        // A 1000 ms checkout wait; in the "game" case it expires and the counter box is shown.
        TfrmShutDown::run(core, rig.dialogs, nullptr, 1000);
        EXPECT_TRUE(driver.finished());
        EXPECT_FALSE(logOffEnabled);
        ASSERT_TRUE(placed.has_value());
        // Horizontally centred within one pixel of rounding. Vertically centred, then raised 40: a
        // 200-high dialog on a 1080-high screen at top 0 sits at 440 − 40 = 400.
        EXPECT_LE(std::abs(placed->center().x() - screen.center().x()), 1);
        EXPECT_EQ(placed->top(), screen.top() + (screen.height() - placed->height()) / 2 - 40);

        // Waits only when something is expected, then pumps 20 ms so any extra exit or box would
        // show up.
        if (!c.exits.isEmpty() || c.message != nullptr) {
            ASSERT_TRUE(
                test::waitUntil([&] { return !rig.power.exits().isEmpty() || !rig.dialogs.shown().isEmpty(); }));
        }
        test::pump(20);
        EXPECT_EQ(rig.power.exits(), c.exits);
        EXPECT_EQ(rig.dialogs.shownTexts(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The core is shut down before this iteration's rig is destroyed.
        core.shutdown();
    }
}

TEST(ShutDownChoiceTest, TheResultsMapToTheForcedExits)
{
    // Results 1000, 2000 and 3000 map to exit values; 0, 1 and Pay map to none.
    const std::pair<int, std::optional<int>> cases[] = {
        {1000, 13}, {2000, 6}, {3000, 4}, {0, std::nullopt}, {1, std::nullopt},
    };
    EXPECT_EQ(ShutDownChoice::exitFlags(ShutDownChoice::Pay), std::nullopt);
    for (const auto& [result, flags] : cases) {
        SCOPED_TRACE(result);
        EXPECT_EQ(ShutDownChoice::exitFlags(result), flags);
        test::ClientRig rig;
        rig.setUp(false);
        ClientCore& core = rig.makeCore();
        ASSERT_TRUE(core.create());
        // carryOut returns nullptr for each result, and performs exactly the mapped exit or none
        // at all.
        EXPECT_EQ(ShutDownChoice::carryOut(core, result), nullptr);
        EXPECT_EQ(rig.power.exits(), flags ? QList<int>{*flags} : QList<int>{});
    }
}
