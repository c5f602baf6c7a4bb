// Member log-ons at opening time: while 100 members' card passwords are
// verified (Argon2id, 100–150 ms each), does Server still refresh a room and
// keep its event loop turning? Server's network side, its log-on handling and
// an SQLite data source with 100 cards run in this process; brenvik-roomsim
// plays 100 PCs as a child process.
//
// Each round marks every row Unreachable, hands Server 100 log-on requests at
// once (as one wake-up of its socket delivers them) and broadcasts
// "命令：返回状态" in the same moment. It reports when the refresh was
// complete (every row answered), when every log-on was answered (its session
// started), and the longest gap between two ticks of a 5 ms timer meanwhile:
// how long the counter's window would have stood still.
//
// --mode worker (the default) is Server's own handling (ClientRequests, the
// passwords verified on worker threads); --mode gui verifies each password on
// the GUI thread before answering, as Server did before.
//
//   logon_bench [--rounds R] [--mode worker|gui] [--roomsim PATH]
#include "bench/support/BenchServer.h"
#include "bench/support/RoomRun.h"
#include "bench/support/RoomsimProcess.h"
#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/PasswordHash.h"
#include "common/db/Database.h"
#include "common/db/EDataSourceError.h"
#include "common/db/Query.h"
#include "common/net/Envelope.h"
#include "common/net/Protocol.h"
#include "server/members/MemberCard.h"
#include "server/room/ClientRequests.h"
#include "server/room/ComputerList.h"
#include "server/shell/ServerMain.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace brenvik;
using namespace brenvik::bench;

namespace {

constexpr int Members = 100;
constexpr qint64 StartTimeoutMs = 60'000;
constexpr qint64 RoundTimeoutMs = 300'000;
const QString Password = QStringLiteral("opening-time");

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QString cardOf(int member)
{
    return QStringLiteral("M%1").arg(member, 4, 10, QLatin1Char('0'));
}

// Server's log-on handling as it was: the card checked, its password
// verified, the session started, all on the GUI thread.
class GuiThreadLogOns final : public ClientRequestHandler
{
public:
    GuiThreadLogOns(MemberCard& cards, ComputerList& computers, ServerMain& server)
        : m_cards(cards)
        , m_computers(computers)
        , m_server(server)
    {}

    void checkoutRequested(const QString&) override {}
    void changeToInternetRequested(const QString&) override {}
    void billRequested(const QString&) override {}
    void cardPasswordChangeRequested(const QString&, const QString&, const QString&) override {}
    void memberLogOnRequested(const QString& computer, const QString&, const QString& card,
                              const QString& password) override
    {
        const QString verdict = m_cards.CheckMemberCard(card, password, true, MemberCard::Origin::Client, computer);
        if (verdict != MemberCard::ok()) {
            m_server.sendErrorReply(computer, verdict);
            return;
        }
        ComputerEntry* row = m_computers.find(computer);
        if (row == nullptr || row->inSession()) {
            return;
        }
        m_computers.beginUpdate();
        row->startTime = QStringLiteral("09:00:00");
        row->cardId = card;
        row->sessionType = Protocol::sessionTypeText(Protocol::SessionType::Net);
        m_computers.touch();
        m_computers.endUpdate();
        m_server.sendCommand(computer, Protocol::startSession(Protocol::SessionMode::Net));
    }

private:
    MemberCard& m_cards;
    ComputerList& m_computers;
    ServerMain& m_server;
};

struct Round
{
    double refreshMs = -1; // every row answered the poll
    double logOnsMs = -1;  // every log-on answered
    double longestGapMs = 0;
    int lost = 0; // rows that did not answer
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("logon_bench"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A room refresh while 100 member log-ons are verified."));
    parser.addHelpOption();
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds."), QStringLiteral("R"),
                                          QStringLiteral("3"));
    const QCommandLineOption modeOption(QStringLiteral("mode"),
                                        QStringLiteral("worker: Server's handling; gui: verified on the GUI thread."),
                                        QStringLiteral("MODE"), QStringLiteral("worker"));
    const QCommandLineOption roomsimOption(QStringLiteral("roomsim"), QStringLiteral("The room simulator."),
                                           QStringLiteral("PATH"));
    parser.addOptions({roundsOption, modeOption, roomsimOption});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const bool onGuiThread = parser.value(modeOption) == QStringLiteral("gui");

    BenchServer counter;
    if (const QString error = counter.start(Members); !error.isEmpty()) {
        out() << error << Qt::endl;
        return 1;
    }
    ServerMain& server = counter.server();
    ComputerList& computers = counter.computers();

    // 100 cards; one hash for all (making 100 would take as long as the test).
    QTemporaryDir folder;
    DataSourceSettings source;
    source.engine = DataSourceSettings::Engine::SQLite;
    source.sqliteFile = folder.filePath(QStringLiteral("brenvik.db"));
    Database database(source);
    SystemClock clock;
    ServerSettings settings;
    try {
        database.open();
        const QString hash = PasswordHash::hash(Password);
        database.transaction([&] {
            Query& q = database.query();
            for (int member = 1; member <= Members; ++member) {
                q.setText(QStringLiteral("INSERT INTO userlist(UserName,AccountDate,CardId,remain,password,status,"
                                         "tmemo,zhekou,jishi,vail,jingban) VALUES(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k)"));
                q.bindText(QStringLiteral(":a"), QStringLiteral("会员"));
                q.bindDateTime(QStringLiteral(":b"), clock.now());
                q.bindText(QStringLiteral(":c"), cardOf(member));
                q.bindMoney(QStringLiteral(":d"), Money::fromYuan(50));
                q.bindText(QStringLiteral(":e"), hash);
                q.bindText(QStringLiteral(":f"), QStringLiteral("正常"));
                q.bindText(QStringLiteral(":g"), QStringLiteral(" "));
                q.bindFloat(QStringLiteral(":h"), 100);
                q.bindInteger(QStringLiteral(":i"), 600);
                q.bindDateTime(QStringLiteral(":j"), QDateTime());
                q.bindText(QStringLiteral(":k"), QStringLiteral("张三"));
                q.execute();
            }
            q.clear();
        });
    } catch (const EDataSourceError& error) {
        out() << "data source: " << error.message() << Qt::endl;
        return 1;
    }
    MemberCard cards(&database, settings, clock);
    const QStringList payOff;
    ClientRequests requests({computers, settings, cards, clock, folder.path(), counter.core(), payOff});
    GuiThreadLogOns guiThreadLogOns(cards, computers, server);
    server.setRequestHandler(onGuiThread ? static_cast<ClientRequestHandler*>(&guiThreadLogOns) : &requests);

    RoomsimProcess roomsim;
    const QString program = roomsimPath(parser.value(roomsimOption), QString::fromUtf8(BRENVIK_ROOMSIM_PATH));
    if (const QString error = roomsim.start(program, Members, counter.enrolment(), counter.port()); !error.isEmpty()) {
        out() << error << Qt::endl;
        return 1;
    }
    if (!runUntil([&] { return (roomsim.ready() && server.PeerList().size() >= Members) || !roomsim.running(); },
                  StartTimeoutMs) ||
        !roomsim.running()) {
        out() << "the room did not come up: peers " << server.PeerList().size() << Qt::endl;
        return 1;
    }
    runFor(300);
    out() << "mode " << (onGuiThread ? "gui" : "worker") << ": " << Members << " PCs, " << Members << " log-ons a round"
          << Qt::endl;

    int answered = 0;
    bool measuring = false;
    QObject::connect(&computers, &ComputerList::changed, [&] {
        if (measuring) {
            ++answered;
        }
    });

    std::vector<double> refresh;
    std::vector<double> logOns;
    std::vector<double> gaps;
    for (int r = 1; r <= rounds; ++r) {
        // Every session of the last round ends; every row waits for its answer.
        computers.beginUpdate();
        for (int i = 0; i < computers.count(); ++i) {
            ComputerEntry& row = computers.at(i);
            row.startTime.clear();
            row.cardId.clear();
            row.sessionType.clear();
            computers.setState(row, ComputerState::Unreachable);
        }
        computers.touch();
        computers.endUpdate();
        runFor(200);

        const auto unanswered = [&] {
            int count = 0;
            for (int i = 0; i < computers.count(); ++i) {
                count += computers.at(i).state == ComputerState::Unreachable ? 1 : 0;
            }
            return count;
        };
        const auto sessions = [&] {
            int count = 0;
            for (int i = 0; i < computers.count(); ++i) {
                count += computers.at(i).inSession() ? 1 : 0;
            }
            return count;
        };

        Round round;
        QElapsedTimer wall;
        qint64 lastTick = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = wall.nsecsElapsed();
            round.longestGapMs = std::max(round.longestGapMs, static_cast<double>(now - lastTick) / 1e6);
            lastTick = now;
        });
        measuring = true;
        answered = 0;
        wall.start();
        ticker.start(5);
        QTimer::singleShot(0, [&] {
            // One wake-up of Server's socket: the log-ons and then the poll.
            for (int i = 0; i < Members; ++i) {
                const QString text = Envelope::broadcastText(computers.at(i).name,
                                                             Protocol::requestText(Protocol::Request::memberLogOn(
                                                                 Protocol::SessionType::Net, cardOf(i + 1), Password)));
                const QByteArray bytes = AnsiText::encode(text);
                server.receiveEnvelope(bytes.constData(), static_cast<int>(bytes.size()));
            }
            server.BroadcastToAll(Protocol::statusPoll());
        });
        runUntil(
            [&] {
                const qint64 now = wall.elapsed();
                if (round.refreshMs < 0 && unanswered() == 0) {
                    round.refreshMs = static_cast<double>(now);
                }
                if (round.logOnsMs < 0 && sessions() == Members) {
                    round.logOnsMs = static_cast<double>(now);
                }
                return round.refreshMs >= 0 && round.logOnsMs >= 0;
            },
            RoundTimeoutMs);
        ticker.stop();
        measuring = false;
        round.lost = unanswered();
        out() << QStringLiteral("round %1: refresh complete after %2 ms (lost %3), log-ons answered after %4 ms, "
                                "longest event-loop gap %5 ms")
                     .arg(r)
                     .arg(round.refreshMs, 0, 'f', 0)
                     .arg(round.lost)
                     .arg(round.logOnsMs, 0, 'f', 0)
                     .arg(round.longestGapMs, 0, 'f', 1)
              << Qt::endl;
        refresh.push_back(round.refreshMs);
        logOns.push_back(round.logOnsMs);
        gaps.push_back(round.longestGapMs);
        runFor(500);
    }
    out() << QStringLiteral("median: refresh %1 ms, log-ons %2 ms, longest gap %3 ms")
                 .arg(median(refresh), 0, 'f', 0)
                 .arg(median(logOns), 0, 'f', 0)
                 .arg(median(gaps), 0, 'f', 1)
          << Qt::endl;
    roomsim.end();
    server.Withdraw();
    return 0;
}
