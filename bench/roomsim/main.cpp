// A room full of client PCs in one process, for trying Server with many
// computers on one machine: every simulated PC announces itself, answers
// Server's polls and takes its commands as a Client does, all through one
// datagram socket. Each PC speaks with its own computer key: FILE is the
// enrolment file Server wrote for all of them at once
// (brenvik-server --export-enrolment FILE --computer-list LIST).
//
//   brenvik-roomsim --enrolment FILE [--count N | --names FILE] [--port P]
//                   [--broadcast ADDR] [--status-wait client|none] [--unlocked]
//                   [--ask-billing] [--quiet] [--exit-on-eof]
//
// Commands on standard input, one a line:
//   request PC TEXT…          the PC broadcasts TEXT as its request
//   logon PC DIGIT CARD PASS  member log-on ("up" DIGIT CARD "~" PASS)
//   checkout PC               "down"
//   billing PC                "我在计费吗?"
//   announce | withdraw       every PC sends StartNow | EndNow
//   stats                     counters of datagrams and drops
//   quit                      withdraw, print the counters and end
// PC is a simulated computer's name or its number (1 = the first).
#include "bench/roomsim/Room.h"
#include "common/Clock.h"
#include "common/TerminationSignals.h"
#include "common/net/BroadcastAddress.h"
#include "common/net/ESocketError.h"
#include "common/net/Protocol.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QSocketNotifier>
#include <QTextStream>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>

using namespace brenvik;

namespace {

// One stdout stream shared by every line the tool writes, built on first use as a function-local
// static.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The stderr counterpart of out(), used for usage errors and refusals, so stdout carries only the
// room's report lines.
QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Connected to Room::report and used for command replies; every call writes exactly one line.
void printLine(const QString& line)
{
    out() << line << Qt::endl; // endl flushes: tests read the lines as they come
}

// The first word of text and the rest after the blanks that follow it.
std::pair<QString, QString> splitWord(const QString& text)
{
    // Trimming first keeps leading blanks from yielding an empty word: "  logon PC3 1 C P " gives
    // end 5, so ("logon", "PC3 1 C P").
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed.at(end).isSpace()) {
        ++end;
    }
    return {trimmed.left(end), trimmed.mid(end).trimmed()};
}

// Returns the names in file order, or nullopt with error set when the file cannot be opened or
// holds no non-blank line.
std::optional<QStringList> readNames(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QStringList names;
    // Lines are split at '\n' only; trimmed() also drops a '\r' that a CRLF file leaves at the end
    // of each line.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString name = line.trimmed();
        if (name.isEmpty()) {
            continue;
        }
        // This check is case-sensitive, so "PC1" and "pc1" are both kept, although the enrolment
        // check below matches names case-insensitively.
        if (names.contains(name)) {
            err() << "name " << name << " appears twice; the second is ignored" << Qt::endl;
            continue;
        }
        names.append(name);
    }
    if (names.isEmpty()) {
        error = QStringLiteral("%1 holds no names").arg(path);
        return std::nullopt;
    }
    return names;
}

} // namespace

// Validates every option before anything is opened; each refusal returns exit code 2 through fail.
// It then builds the Room, hooks up stop signals and standard input, starts the room's socket and
// runs the event loop until finish calls exit.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brenvik-roomsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulates a room of client PCs on one socket (loopback only)."));
    parser.addHelpOption();
    const QCommandLineOption countOption(QStringLiteral("count"), QStringLiteral("Number of PCs (PC0001 …)."),
                                         QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption namesOption(QStringLiteral("names"), QStringLiteral("File with one PC name a line."),
                                         QStringLiteral("FILE"));
    const QCommandLineOption enrolmentOption(
        QStringLiteral("enrolment"), QStringLiteral("Server's enrolment file (required)."), QStringLiteral("FILE"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Datagram port."), QStringLiteral("P"),
                                        QStringLiteral("11011"));
    const QCommandLineOption broadcastOption(QStringLiteral("broadcast"),
                                             QStringLiteral("Where to send (within 127.0.0.0/8)."),
                                             QStringLiteral("ADDR"), QStringLiteral("127.255.255.255"));
    const QCommandLineOption statusWaitOption(QStringLiteral("status-wait"),
                                              QStringLiteral("client: wait before status replies as Clients do; "
                                                             "none: reply at once."),
                                              QStringLiteral("client|none"), QStringLiteral("client"));
    const QCommandLineOption unlockedOption(QStringLiteral("unlocked"), QStringLiteral("PCs start unlocked."));
    const QCommandLineOption askBillingOption(QStringLiteral("ask-billing"),
                                              QStringLiteral("Every PC asks whether it is billed after announcing."));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("No line for each status poll."));
    const QCommandLineOption exitOnEofOption(QStringLiteral("exit-on-eof"),
                                             QStringLiteral("End (as with quit) when standard input ends."));
    parser.addOptions({countOption, namesOption, enrolmentOption, portOption, broadcastOption, statusWaitOption,
                       unlockedOption, askBillingOption, quietOption, exitOnEofOption});
    parser.process(app);

    // Returns 2 so that each check can end main with a single "return fail(...)".
    const auto fail = [](const QString& message) {
        err() << "brenvik-roomsim: " << message << Qt::endl;
        return 2;
    };

    Room::Options options;
    // When --names is given, --count is ignored even though it has a default of 10.
    if (parser.isSet(namesOption)) {
        QString error;
        const auto names = readNames(parser.value(namesOption), error);
        if (!names) {
            return fail(error);
        }
        options.names = *names;
    } else {
        bool ok = false;
        const int count = parser.value(countOption).toInt(&ok);
        // toInt fails on text such as "ten", leaving ok false. Padding is to at least four digits:
        // 7 gives "PC0007", 12345 gives "PC12345". These match BenchServer::pcName.
        if (!ok || count < 1 || count > 99'999) {
            return fail(QStringLiteral("--count must be a number from 1 to 99999"));
        }
        for (int i = 1; i <= count; ++i) {
            options.names.append(QStringLiteral("PC%1").arg(i, 4, 10, QLatin1Char('0')));
        }
    }
    if (!parser.isSet(enrolmentOption)) {
        return fail(QStringLiteral("--enrolment FILE is required (Server's enrolment file)"));
    }
    // The loaded keys are tested as a boolean; on failure error() carries the message that fail
    // prints.
    const RoomKeys::Loaded keys = RoomKeys::load(parser.value(enrolmentOption));
    if (!keys) {
        return fail(keys.error());
    }
    // Names are lowered on both sides, so "pc0001" in the list matches a key for "PC0001". Any
    // simulated PC without a key ends the run before the socket opens.
    QSet<QString> enrolled;
    for (const ComputerKey& computer : keys->computers()) {
        enrolled.insert(computer.name.toLower());
    }
    for (const QString& name : std::as_const(options.names)) {
        if (!enrolled.contains(name.toLower())) {
            return fail(QStringLiteral("%1 has no computer key in %2: write the file with brenvik-server "
                                       "--export-enrolment FILE --computer-list LIST, LIST naming every PC")
                            .arg(name, parser.value(enrolmentOption)));
        }
    }
    // toUInt rejects signs and text; the range check then refuses 0 and anything above 65535
    // before the narrowing cast below.
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port == 0 || port > 65535) {
        return fail(QStringLiteral("--port must be a number from 1 to 65535"));
    }
    options.port = static_cast<quint16>(port);
    const auto broadcast = BroadcastAddress::parse(parser.value(broadcastOption));
    if (!broadcast || (broadcast->toIPv4Address() >> 24) != 127) {
        return fail(QStringLiteral("--broadcast must be an address in 127.0.0.0/8 (this is a test tool)"));
    }
    options.broadcast = *broadcast;
    const QString statusWait = parser.value(statusWaitOption);
    if (statusWait != QStringLiteral("client") && statusWait != QStringLiteral("none")) {
        return fail(QStringLiteral("--status-wait is client or none"));
    }
    // Only "client" turns the wait on; "none" is the only other value left after the check above.
    options.statusWait = statusWait == QStringLiteral("client");
    options.startLocked = !parser.isSet(unlockedOption);
    options.askBilling = parser.isSet(askBillingOption);
    options.quiet = parser.isSet(quietOption);
    const bool exitOnEof = parser.isSet(exitOnEofOption);

    SystemClock clock;
    Room room(*keys, clock, options);
    QObject::connect(&room, &Room::report, &printLine);

    // finishing makes finish run once, whether "quit", a stop signal or end of input asks first.
    // handleCommand also drops every command once it is set. The counters are printed after
    // room.stop so they include the withdrawal.
    bool finishing = false;
    const auto finish = [&] {
        if (finishing) {
            return;
        }
        finishing = true;
        room.stop();
        printLine(room.statsLine());
        QCoreApplication::exit(0);
    };

    // Signals end the room as "quit" does.
    TerminationSignals stopSignals;
    // Refused here, before the room's socket is opened, so a run that could not be stopped by a
    // signal never starts.
    if (!stopSignals.valid()) {
        return fail(QStringLiteral("cannot catch the stop signals"));
    }
    QObject::connect(&stopSignals, &TerminationSignals::received, &app, [&] { finish(); });

    // Resolves the first word of rest with room.find, which takes a name or a 1-based number. A
    // negative index means no such PC, and the action is skipped. The action receives the index
    // and the text after that word.
    const auto withPc = [&](const QString& rest, const auto& action) {
        const auto [pcText, arguments] = splitWord(rest);
        const int pc = room.find(pcText);
        if (pc < 0) {
            err() << "no such PC: " << pcText << Qt::endl;
            return;
        }
        action(pc, arguments);
    };
    // The checks run in order: empty text, room not yet ready (Server's time unknown), then the
    // room's own refusal. Only a request that was sent is echoed on stdout as "sent NAME TEXT".
    const auto sendRequest = [&](int pc, const QString& text) {
        if (text.isEmpty()) {
            err() << "nothing to send" << Qt::endl;
        } else if (!room.ready()) {
            err() << "not ready: Server's time is not known yet" << Qt::endl;
        } else if (room.request(pc, text)) {
            printLine(QStringLiteral("sent ") + room.nameAt(pc) + u' ' + text);
        } else {
            err() << "not sent: " << text << Qt::endl;
        }
    };
    // Blank lines are ignored. Command words are compared case-sensitively, so "Quit" is reported
    // as unknown.
    const auto handleCommand = [&](const QString& line) {
        const auto [command, rest] = splitWord(line);
        if (command.isEmpty() || finishing) {
            return;
        }
        if (command == QStringLiteral("request")) {
            withPc(rest, [&](int pc, const QString& text) { sendRequest(pc, text); });
        } else if (command == QStringLiteral("logon")) {
            withPc(rest, [&](int pc, const QString& arguments) {
                // The arguments must be exactly three words, and logOnType must accept the first.
                // "logon PC2 1 1234 pw" gives words ["1", "1234", "pw"], the session type from
                // "1", card "1234" and password "pw".
                const QStringList words = arguments.split(u' ', Qt::SkipEmptyParts);
                const std::optional<Protocol::SessionType> type =
                    words.size() == 3 ? Protocol::logOnType(words.at(0)) : std::nullopt;
                if (!type) {
                    err() << "usage: logon PC 1|2|3 CARD PASSWORD" << Qt::endl;
                    return;
                }
                sendRequest(pc, Protocol::requestText(Protocol::Request::memberLogOn(*type, words.at(1), words.at(2))));
            });
        } else if (command == QStringLiteral("checkout")) {
            withPc(rest, [&](int pc, const QString&) {
                sendRequest(pc, Protocol::requestText(Protocol::Request::simple(Protocol::Request::Kind::Checkout)));
            });
        } else if (command == QStringLiteral("billing")) {
            withPc(rest, [&](int pc, const QString&) {
                sendRequest(pc,
                            Protocol::requestText(Protocol::Request::simple(Protocol::Request::Kind::SessionQuestion)));
            });
        } else if (command == QStringLiteral("announce")) {
            // The printed count is the number of simulated PCs, not of datagrams known to have
            // gone out.
            room.announceAll();
            printLine(QStringLiteral("announced %1").arg(room.count()));
        } else if (command == QStringLiteral("withdraw")) {
            room.withdrawAll();
            printLine(QStringLiteral("withdrawn %1").arg(room.count()));
        } else if (command == QStringLiteral("stats")) {
            printLine(room.statsLine());
        } else if (command == QStringLiteral("quit")) {
            finish();
        } else {
            err() << "unknown command: " << command << Qt::endl;
        }
    };

    // Standard input, read as it comes; a pipe, a terminal or a file.
    std::unique_ptr<QSocketNotifier> inputNotifier;
    // Holds the bytes after the last newline between reads, so a line split across two read calls
    // is joined before it is handled.
    QByteArray pending;
    // F_GETFD fails only when descriptor 0 is not open. Then no notifier is made, and with
    // --exit-on-eof the run is refused, since the end of input it waits for could never be seen.
    if (::fcntl(STDIN_FILENO, F_GETFD) != -1) {
        inputNotifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(inputNotifier.get(), &QSocketNotifier::activated, &app, [&] {
            char buffer[4096];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // EAGAIN and EINTR mean no data this time; the notifier fires again when input
            // arrives.
            if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
                return;
            }
            // Zero is end of input and a negative count any other read error; both count as end of
            // input. The notifier is disabled so it does not fire again on a descriptor that stays
            // readable at EOF.
            if (got <= 0) {
                inputNotifier->setEnabled(false);
                if (!pending.isEmpty()) {
                    // A last line without a newline is still run as a command; std::exchange
                    // empties pending first.
                    handleCommand(QString::fromUtf8(std::exchange(pending, {})));
                }
                if (exitOnEof) {
                    finish();
                }
                return;
            }
            pending.append(buffer, got);
            qsizetype newline = 0;
            // Handles each complete line in order and keeps the tail: pending "stats\nreq" runs
            // "stats" and leaves "req" for the next read.
            while ((newline = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(newline);
                pending.remove(0, newline + 1);
                handleCommand(QString::fromUtf8(line));
            }
        });
    } else if (exitOnEof) {
        return fail(QStringLiteral("standard input is closed"));
    }

    // room.start throws ESocketError when the port cannot be opened; that ends the run with code 2
    // before the event loop starts.
    try {
        room.start();
    } catch (const ESocketError& error) {
        return fail(QStringLiteral("cannot open port %1: %2").arg(options.port).arg(error.message()));
    }
    // Returns the 0 that finish passes to exit.
    return QCoreApplication::exec();
}
