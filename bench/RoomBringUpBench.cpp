// A whole room starting at once, against the real Server. brenvik-server runs
// as a child process (offscreen, its own temporary data folder, loopback),
// brenvik-roomsim plays N PCs that all announce themselves in the same moment
// once they know Server's time. For each room size it reports:
//
//   bring-up   from the room's announcements until Server has written
//              "peer+" for the last PC that appeared, and Server's CPU time
//              meanwhile (user + system, from /proc/<pid>/stat);
//   appeared   PCs Server wrote "peer+" for (the rest were lost);
//   refresh    one status poll of the whole room ("命令：返回状态", sealed
//              and signed with Server's keys and sent from here, as Server
//              sends it): wall time until Server's console says every row is
//              locked, and Server's CPU time for it;
//   memory     Server's resident memory with the room up.
//
// Server and the room are ended after each size: the room with "quit",
// Server with SIGTERM to its process id (killed after 15 s).
//
//   room_bringup_bench [--count N]… [--server PATH] [--roomsim PATH] [--timeout S]
#include "bench/support/FreePort.h"
#include "bench/support/RoomRun.h"
#include "bench/support/RoomsimProcess.h"
#include "common/AnsiText.h"
#include "common/Clock.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/net/Envelope.h"
#include "common/net/IPX.h"
#include "common/net/Protocol.h"
#include "common/net/RoomKeys.h"
#include "common/net/SealedLink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <csignal>
#include <unistd.h>

using namespace brenvik;
using namespace brenvik::bench;

namespace {

const QString ServerName = QStringLiteral("COUNTER");

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// User + system CPU time of a process in ms, from /proc/<pid>/stat; -1 when
// it cannot be read.
double processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray line = stat.readAll();
    // Fields after the command name, which may hold blanks: state is field 3,
    // utime 14 and stime 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return -1;
    }
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

QString siblingProgram(const QString& given, const QString& name, const QString& built)
{
    if (!given.isEmpty()) {
        return given;
    }
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return QFileInfo(beside).isExecutable() ? beside : built;
}

// Server as a child process, its console lines counted as they come.
class ServerProcess
{
public:
    ServerProcess()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_output += m_process.readAllStandardOutput();
            qsizetype newline = 0;
            while ((newline = m_output.indexOf('\n')) >= 0) {
                take(QString::fromUtf8(m_output.left(newline)));
                m_output.remove(0, newline + 1);
            }
        });
    }
    ~ServerProcess() { end(); }

    QString start(const QString& program, const QString& folder)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("BRENVIK_BROADCAST"), QStringLiteral("127.255.255.255"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folder).filePath(QStringLiteral("config")));
        m_process.setProcessEnvironment(environment);
        m_process.start(program, {QStringLiteral("--data-dir"), folder, QStringLiteral("--name"), ServerName});
        if (!m_process.waitForStarted(10'000)) {
            return QStringLiteral("cannot start ") + program + QStringLiteral(": ") + m_process.errorString();
        }
        if (!runUntil([this] { return m_ready || !running(); }, 60'000) || !m_ready) {
            return QStringLiteral("Server did not say it was ready");
        }
        return {};
    }

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }
    int peers() const { return m_peers; }
    qint64 lastPeerMs() const { return m_lastPeerMs; }
    int locked() const { return m_locked; }
    QElapsedTimer& clock() { return m_clock; }

    // SIGTERM to Server's process id; killed when it has not ended in 15 s.
    void end()
    {
        if (!running()) {
            return;
        }
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!runUntil([this] { return !running(); }, 15'000)) {
            out() << "Server did not end; killing process " << m_process.processId() << Qt::endl;
            m_process.kill();
            m_process.waitForFinished(5'000);
        }
    }

private:
    void take(const QString& line)
    {
        static const QRegularExpression computers(QStringLiteral("^computers (\\d+) locked (\\d+) "));
        if (line.startsWith(QStringLiteral("ready "))) {
            m_ready = true;
            m_clock.start();
        } else if (line.startsWith(QStringLiteral("peer+ "))) {
            ++m_peers;
            m_lastPeerMs = m_clock.elapsed();
        } else if (const QRegularExpressionMatch match = computers.match(line); match.hasMatch()) {
            m_locked = match.captured(2).toInt();
        }
    }

    QProcess m_process;
    QByteArray m_output;
    QElapsedTimer m_clock;
    bool m_ready = false;
    int m_peers = 0;
    qint64 m_lastPeerMs = 0;
    int m_locked = -1;
};

struct Run
{
    int count = 0;
    int appeared = 0;
    double bringUpMs = 0;
    double bringUpCpuMs = 0;
    double refreshMs = -1;
    double refreshCpuMs = -1;
    double residentMiB = 0;
    QString problem;
};

Run runRoom(int count, const QString& serverProgram, const QString& roomsimProgram, qint64 timeoutMs)
{
    Run run;
    run.count = count;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        run.problem = QStringLiteral("no temporary folder");
        return run;
    }
    const QString serverFolder = folder.filePath(QStringLiteral("server"));
    const QString enrolment = folder.filePath(QStringLiteral("enrolment.key"));
    const quint16 port = freePort();
    {
        QDir().mkpath(serverFolder);
        Registry registry(QDir(serverFolder).filePath(QStringLiteral("registry.ini")));
        registry.writeInteger(RegistryKeys::server(), QStringLiteral("LPort"), port);
        registry.writeInteger(RegistryKeys::server(), QStringLiteral("RPort"), port);
    }
    // Each simulated PC is enrolled with its own key, named as the room
    // simulator names them.
    const QString names = folder.filePath(QStringLiteral("room.lst"));
    {
        QFile list(names);
        if (!list.open(QIODevice::WriteOnly)) {
            run.problem = QStringLiteral("the room's names could not be written");
            return run;
        }
        for (int i = 1; i <= count; ++i) {
            list.write(QStringLiteral("PC%1\n").arg(i, 4, 10, QLatin1Char('0')).toLatin1());
        }
    }
    if (QProcess::execute(serverProgram,
                          {QStringLiteral("--data-dir"), serverFolder, QStringLiteral("--export-enrolment"), enrolment,
                           QStringLiteral("--computer-list"), names}) != 0) {
        run.problem = QStringLiteral("the enrolment could not be exported");
        return run;
    }

    ServerProcess server;
    if (const QString error = server.start(serverProgram, serverFolder); !error.isEmpty()) {
        run.problem = error;
        return run;
    }
    runFor(1'000); // Server's start-up traffic and first paint are over

    qint64 announcedMs = -1;
    RoomsimProcess roomsim([&](const QString& line) {
        if (line.startsWith(QStringLiteral("ready "))) {
            announcedMs = server.clock().elapsed(); // the room announces itself as it says so
        }
    });
    const double cpuBefore = processCpuMs(server.pid());
    if (const QString error = roomsim.start(roomsimProgram, count, enrolment, port); !error.isEmpty()) {
        run.problem = error;
        return run;
    }
    // Done when every PC appeared, or when Server has been idle for 5 s
    // with no new PC for as long (the rest were lost).
    QElapsedTimer sinceChange;
    sinceChange.start();
    int lastPeers = 0;
    double lastCpu = cpuBefore;
    QElapsedTimer overall;
    overall.start();
    while (server.running() && server.peers() < count && overall.elapsed() < timeoutMs) {
        runFor(500);
        const double cpu = processCpuMs(server.pid());
        if (server.peers() != lastPeers || cpu - lastCpu > 50) {
            sinceChange.restart();
        }
        lastPeers = server.peers();
        lastCpu = cpu;
        if (announcedMs >= 0 && sinceChange.elapsed() >= 5'000) {
            break;
        }
    }
    run.appeared = server.peers();
    run.bringUpMs = announcedMs >= 0 ? static_cast<double>(server.lastPeerMs() - announcedMs) : -1;
    runFor(300);
    const double cpuUp = processCpuMs(server.pid());
    run.bringUpCpuMs = cpuUp - cpuBefore;
    if (server.peers() < count && overall.elapsed() >= timeoutMs) {
        run.problem = QStringLiteral("timed out after %1 s").arg(timeoutMs / 1000);
    }

    // One status poll, sealed and signed with Server's keys as Server sends it.
    if (server.running() && run.appeared > 0) {
        SystemClock clock;
        const RoomKeys::Loaded keys = RoomKeys::loadOrCreateServerKeys(serverFolder);
        SealedLink link(SealedLink::Role::Server, keys.valueOr(RoomKeys()), clock);
        IPX socket;
        socket.setLocalSocketNumber(freePort());
        socket.setRemoteSocketNumber(port);
        socket.setBroadcastAddress(QHostAddress(QStringLiteral("127.255.255.255")));
        try {
            socket.Open();
            const QByteArray poll =
                link.seal(AnsiText::encode(Envelope::broadcastText(ServerName, Protocol::statusPoll())));
            const double cpuStart = processCpuMs(server.pid());
            QElapsedTimer wall;
            wall.start();
            socket.SendBuffer(poll.constData(), static_cast<int>(poll.size()));
            if (runUntil([&] { return server.locked() >= run.appeared || !server.running(); }, 60'000)) {
                run.refreshMs = static_cast<double>(wall.elapsed());
                runFor(200);
                run.refreshCpuMs = processCpuMs(server.pid()) - cpuStart;
            }
            socket.Close();
        } catch (const ESocketError& error) {
            run.problem = QStringLiteral("the poll could not be sent: ") + error.message();
        }
    }
    run.residentMiB = residentMiB(server.pid());
    roomsim.end();
    server.end();
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("room_bringup_bench"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A whole room announcing itself at once to the real Server."));
    parser.addHelpOption();
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("PCs in the room (repeatable)."),
                                         QStringLiteral("N"));
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("brenvik-server to run."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption roomsimOption(QStringLiteral("roomsim"), QStringLiteral("The room simulator."),
                                           QStringLiteral("PATH"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("Seconds a room may take to come up."), QStringLiteral("S"),
                                           QStringLiteral("300"));
    parser.addOptions({countOption, serverOption, roomsimOption, timeoutOption});
    parser.process(app);

    QList<int> counts;
    for (const QString& value : parser.values(countOption)) {
        counts.append(std::clamp(value.toInt(), 1, 20'000));
    }
    if (counts.isEmpty()) {
        counts = {1'000, 3'000, 5'000};
    }
    const QString serverProgram = siblingProgram(parser.value(serverOption), QStringLiteral("brenvik-server"),
                                                 QString::fromUtf8(BRENVIK_SERVER_PATH));
    const QString roomsimProgram = roomsimPath(parser.value(roomsimOption), QString::fromUtf8(BRENVIK_ROOMSIM_PATH));
    const qint64 timeoutMs = std::max(10, parser.value(timeoutOption).toInt()) * qint64{1000};
    out() << "Server " << serverProgram << Qt::endl;

    int failures = 0;
    for (const int count : std::as_const(counts)) {
        const Run run = runRoom(count, serverProgram, roomsimProgram, timeoutMs);
        out() << QStringLiteral("%1 PCs: appeared %2 (lost %3), bring-up %4 ms, Server CPU %5 ms; refresh %6 ms, "
                                "Server CPU %7 ms; resident %8 MiB%9")
                     .arg(count)
                     .arg(run.appeared)
                     .arg(count - run.appeared)
                     .arg(run.bringUpMs, 0, 'f', 0)
                     .arg(run.bringUpCpuMs, 0, 'f', 0)
                     .arg(run.refreshMs, 0, 'f', 0)
                     .arg(run.refreshCpuMs, 0, 'f', 0)
                     .arg(run.residentMiB, 0, 'f', 1)
                     .arg(run.problem.isEmpty() ? QString() : QStringLiteral(" (") + run.problem + u')')
              << Qt::endl;
        failures += run.problem.isEmpty() ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
