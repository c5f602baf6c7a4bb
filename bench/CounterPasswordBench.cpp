// A password checked at the counter (the operator's log-on, the settings or
// exit password, a member's card at the start dialog): how long does the
// counter's thread stand still meanwhile? A 5 ms timer ticks while each check
// runs; the longest gap between two ticks is how long the windows would not
// repaint and no PC would be answered.
//
// --mode aside (the default) checks as Server does (PasswordHash::verifyAside);
// --mode inplace verifies on the thread itself, as Server did before.
//
//   counter_password_bench [--rounds R] [--mode aside|inplace]
#include "common/PasswordHash.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace brenvik;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("rounds"), QStringLiteral("Checks to time."), QStringLiteral("R"), QStringLiteral("20")});
    parser.addOption(
        {QStringLiteral("mode"), QStringLiteral("aside or inplace."), QStringLiteral("MODE"), QStringLiteral("aside")});
    parser.process(app);
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());
    const bool aside = parser.value(QStringLiteral("mode")) != QStringLiteral("inplace");

    const QString stored = PasswordHash::hash(QStringLiteral("counter-password"));
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start(5);

    std::vector<qint64> checkMs;
    std::vector<qint64> gapMs;
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < rounds; ++i) {
            // Let the ticker settle, then time one check.
            const qint64 settle = clock.elapsed() + 20;
            while (clock.elapsed() < settle) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            lastTick = clock.elapsed();
            longestGap = 0;
            const qint64 start = clock.elapsed();
            const bool matches = aside ? PasswordHash::verifyAside(stored, QStringLiteral("counter-password")).matches
                                       : PasswordHash::verify(stored, QStringLiteral("counter-password")).matches;
            const qint64 end = clock.elapsed();
            longestGap = std::max(longestGap, end - lastTick);
            if (!matches) {
                QTextStream(stderr) << "the password did not match\n";
                QCoreApplication::exit(1);
                return;
            }
            checkMs.push_back(end - start);
            gapMs.push_back(longestGap);
        }
        QCoreApplication::exit(0);
    });
    const int code = QCoreApplication::exec();
    if (code != 0) {
        return code;
    }
    const auto median = [](std::vector<qint64> values) {
        std::sort(values.begin(), values.end());
        return values.at(values.size() / 2);
    };
    QTextStream(stdout) << "mode " << (aside ? "aside" : "inplace") << ", " << rounds << " checks: check median "
                        << median(checkMs) << " ms, longest gap of the 5 ms timer: median " << median(gapMs)
                        << " ms, worst " << *std::max_element(gapMs.begin(), gapMs.end()) << " ms\n";
    return 0;
}
