/*
 * Reads and sets the output volume by running pactl, and falls back to amixer when pactl fails or
 * shows no percentage. Both commands take and print percentages. levelToPercent and percentToLevel
 * convert to and from the caller's level, and averagePercent turns the channel figures of either
 * output into one number.
 */
#include "common/platform/LinuxVolume.h"

#include "common/platform/CommandRunner.h"
#include "common/platform/PlatformLog.h"

#include <QRegularExpression>

namespace brenvik {

namespace {

constexpr int mixerTimeoutMs = 5000;

QString defaultSink()
{
    return QStringLiteral("@DEFAULT_SINK@");
}

QString alsaControl()
{
    return QStringLiteral("Master");
}

std::optional<int> averagePercent(const QString& text, const QRegularExpression& pattern)
{
    int sum = 0;
    int count = 0;
    for (const QRegularExpressionMatch& match : pattern.globalMatch(text)) {
        sum += match.captured(1).toInt();
        ++count;
    }
    if (count == 0) {
        return std::nullopt;
    }
    // This averages with rounding half up: 50% and 51% give (101 + 1) / 2 = 51, and three channels
    // at 50, 50 and 51 give (151 + 1) / 3 = 50.
    return (sum + count / 2) / count;
}

} // namespace

LinuxVolume::LinuxVolume(CommandRunner& runner)
    : m_runner(runner)
{}

PlatformResult LinuxVolume::setVolume(int level)
{
    const QString percent = QString::number(levelToPercent(level)) + u'%';
    qCInfo(lcPlatform).noquote() << "setting the volume to" << percent;
    const CommandResult pactl = m_runner.run(
        QStringLiteral("pactl"), {QStringLiteral("set-sink-volume"), defaultSink(), percent}, mixerTimeoutMs);
    if (pactl.succeeded()) {
        return PlatformResult::success();
    }
    // This is reached only when pactl failed, and the failure text keeps the reasons from both
    // commands.
    const CommandResult amixer =
        m_runner.run(QStringLiteral("amixer"), {QStringLiteral("-q"), QStringLiteral("sset"), alsaControl(), percent},
                     mixerTimeoutMs);
    if (amixer.succeeded()) {
        return PlatformResult::success();
    }
    return PlatformResult::failure(QStringLiteral("could not set the volume to %1 (pactl: %2; amixer: %3)")
                                       .arg(percent, pactl.failureText(), amixer.failureText()));
}

std::optional<int> LinuxVolume::volume()
{
    const CommandResult pactl =
        m_runner.run(QStringLiteral("pactl"), {QStringLiteral("get-sink-volume"), defaultSink()}, mixerTimeoutMs);
    if (pactl.succeeded()) {
        if (const auto percent = percentFromPactl(pactl.standardOutput)) {
            return percentToLevel(*percent);
        }
    }
    // This is also reached when pactl succeeded but printed no percentage.
    const CommandResult amixer =
        m_runner.run(QStringLiteral("amixer"), {QStringLiteral("sget"), alsaControl()}, mixerTimeoutMs);
    if (amixer.succeeded()) {
        if (const auto percent = percentFromAmixer(amixer.standardOutput)) {
            return percentToLevel(*percent);
        }
    }
    qCWarning(lcPlatform) << "could not read the volume";
    return std::nullopt;
}

std::optional<int> LinuxVolume::percentFromPactl(const QString& output)
{
    // "Volume: front-left: 32768 /  50% / -18.06 dB,   front-right: ..."
    // and a balance line without percentages.
    static const QRegularExpression pattern(QStringLiteral("(\\d+)%"));
    // Every percentage in the output counts, so two channels at 50% and 60% give 55.
    return averagePercent(output, pattern);
}

std::optional<int> LinuxVolume::percentFromAmixer(const QString& output)
{
    // "  Front Left: Playback 65536 [100%] [on]"; the limits line has no brackets.
    static const QRegularExpression pattern(QStringLiteral("\\[(\\d+)%\\]"));
    return averagePercent(output, pattern);
}

} // namespace brenvik
