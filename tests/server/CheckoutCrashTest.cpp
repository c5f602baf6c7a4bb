// Server stopped dead (SIGKILL) at every step of a checkout, then started
// again on the same data folder: every session is billed exactly once, the
// card is charged exactly once, the goods are sold once and a bill moved to
// another PC arrives there once.
//
// The Server that is stopped runs in a child process (fork), so that the
// stop is a real one: no destructor, no flush, the data source's file and
// the state file as the kernel has them.
#include "common/Clock.h"
#include "common/DateTime.h"
#include "common/db/Database.h"
#include "server/charges/AttachBill.h"
#include "server/core/ServerCore.h"
#include "server/room/Checkout.h"
#include "server/room/ComputerList.h"
#include "server/settings/ServerSettings.h"
#include "tests/fakes/FakeAutostart.h"
#include "tests/fakes/FakeDataSourceErrorReporter.h"
#include "tests/fakes/FakeHostName.h"
#include "tests/fakes/FakeLauncher.h"
#include "tests/fakes/FakeSessionProgram.h"
#include "tests/fakes/FakeSoundPlayer.h"
#include "tests/fakes/TestClock.h"
#include "tests/server/CoreFakes.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace brenvik;

namespace {

using Step = Checkout::Step;

// One Server on the folder, as the program starts it.
struct Server : test::CoreFakes
{
    explicit Server(const QString& folder)
        : core(platform(clock), {folder, QString(), {}, {}})
    {
        core.loadSettings();
        core.restoreComputerStates();
        core.openDataSource();
    }

    Database& database() { return *core.database(); }

    qint64 count(const QString& statement)
    {
        Query& q = database().query();
        q.setText(statement);
        q.open();
        const qint64 n = q.asInteger(0);
        q.clear();
        return n;
    }

    std::pair<Money, qint64> card()
    {
        Query& q = database().query();
        q.setText(QStringLiteral("SELECT remain,jishi FROM userlist WHERE cardid='C1'"));
        q.open();
        const std::pair<Money, qint64> balance{q.asMoney(0), q.asInteger(1)};
        q.clear();
        return balance;
    }

    TestClock clock{QDateTime(QDate(2026, 12, 13), QTime(21, 10))};
    ServerCore core; // last: built on the fakes above
};

class CheckoutCrashTest : public ::testing::TestWithParam<bool>
{
protected:
    // The room before the checkout: PC01 a member's session of 100 minutes
    // with a cola on its bill, PC02 a running session to move a bill onto.
    static void prepare(const QString& folder)
    {
        Server server(folder);
        Query& q = server.database().query();
        q.setText(QStringLiteral("INSERT INTO userlist(UserName,CardId,remain,password,status,tmemo,zhekou,jishi,"
                                 "jingban) VALUES('李四','C1',50,'','正常',' ',80,600,'张三')"));
        q.execute();
        q.clear();
        const QDateTime start(QDate(2026, 12, 13), QTime(19, 30));
        for (const char* name : {"PC01", "PC02"}) {
            ComputerEntry& row = server.core.computers().add(QString::fromUtf8(name));
            row.startTime = DateTime::dateTimeText(start);
            row.setStartStamp(DateTime::formatDayCount(DateTime::toDayCount(start)));
            row.setRateSpec(QStringLiteral("0,3,480,3,1200,4"));
            row.sessionType = QStringLiteral("普通");
            row.setLimitMinutes(QStringLiteral("0"));
        }
        server.core.computers().find(QStringLiteral("PC01"))->cardId = QStringLiteral("C1");
        ASSERT_TRUE(AppendAttachItem(folder, QStringLiteral("PC01"), QStringLiteral("可乐"), QStringLiteral("2.5"),
                                     QStringLiteral("2.5"), QStringLiteral("1")));
        ASSERT_TRUE(server.core.SaveComputerStates());
    }

    // Checks PC01 out, by AutoCheckout or (transfer) at the counter onto PC02.
    static void checkOut(Server& server, bool transfer)
    {
        Checkout& checkout = server.core.checkout();
        if (!transfer) {
            checkout.AutoCheckout(QStringLiteral("PC01"));
            return;
        }
        if (!checkout.open(QStringLiteral("PC01"))) {
            return;
        }
        CheckoutChoice choice;
        choice.received = Money::fromCount(77000);
        choice.transferTo = QStringLiteral("PC02");
        checkout.confirm(choice);
    }

    // Runs the checkout in a child that is killed when it reaches `stop`.
    // True when it was killed there.
    static bool killedAt(const QString& folder, std::optional<Step> stop, bool transfer)
    {
        const pid_t child = fork();
        if (child == 0) {
            {
                Server server(folder);
                server.core.checkout().setStepObserver([stop](Step reached) {
                    if (stop && reached == *stop) {
                        std::raise(SIGKILL);
                    }
                });
                checkOut(server, transfer);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

} // namespace

TEST_P(CheckoutCrashTest, AStopAtAnyStepBillsTheSessionExactlyOnce)
{
    const bool transfer = GetParam();
    const std::optional<Step> steps[] = {std::nullopt,      Step::JournalWritten, Step::RowsWritten, Step::Committed,
                                         Step::Transferred, Step::BillDeleted,    Step::StatesSaved};
    for (const std::optional<Step> stop : steps) {
        if (stop == Step::Transferred && !transfer) {
            continue;
        }
        SCOPED_TRACE(stop ? static_cast<int>(*stop) : -1);
        test::TempDir dir;
        prepare(dir.path());
        const bool killed = killedAt(dir.path(), stop, transfer);
        EXPECT_EQ(killed, stop.has_value());

        Server server(dir.path());
        const bool written = server.count(QStringLiteral("SELECT COUNT(*) FROM uselog")) == 1;
        EXPECT_EQ(written, !stop || *stop > Step::RowsWritten);
        EXPECT_FALSE(server.core.checkout().pending());
        const ComputerEntry* pc01 = server.core.computers().find(QStringLiteral("PC01"));
        ASSERT_NE(pc01, nullptr);
        EXPECT_EQ(pc01->inSession(), !written) << "a settled session is closed, an unsettled one runs on";
        if (!written) {
            EXPECT_EQ(server.count(QStringLiteral("SELECT COUNT(*) FROM Sales")), 0);
            EXPECT_EQ(server.card(), std::pair(Money::fromYuan(50), qint64(600)));
            EXPECT_EQ(AttachBill::read(dir.path(), QStringLiteral("PC01")).items.size(), 1);
            checkOut(server, transfer); // settled now, once
        }

        EXPECT_EQ(server.count(QStringLiteral("SELECT COUNT(*) FROM uselog")), 1);
        EXPECT_EQ(server.count(QStringLiteral("SELECT COUNT(*) FROM ulist")), 1);
        EXPECT_EQ(server.count(QStringLiteral("SELECT COUNT(*) FROM Sales")), 1);
        EXPECT_FALSE(AttachBill::exists(dir.path(), QStringLiteral("PC01")));
        EXPECT_FALSE(server.core.computers().find(QStringLiteral("PC01"))->inSession());
        // 100 minutes cost 6.50, 5.20 for the member, and the cola.
        const std::pair<Money, qint64> charged =
            transfer ? std::pair(Money::fromYuan(50), qint64(600)) : std::pair(Money::fromCount(423000), qint64(500));
        EXPECT_EQ(server.card(), charged);
        const QList<AttachItem> pc02 = AttachBill::read(dir.path(), QStringLiteral("PC02")).items;
        EXPECT_EQ(pc02.size(), transfer ? 1 : 0);
        EXPECT_TRUE(server.core.computers().find(QStringLiteral("PC02"))->inSession());
    }
}

namespace {

std::string checkoutName(const ::testing::TestParamInfo<bool>& param)
{
    return param.param ? "TransferAtTheCounter" : "AutoCheckout";
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Checkouts, CheckoutCrashTest, ::testing::Bool(), checkoutName);
