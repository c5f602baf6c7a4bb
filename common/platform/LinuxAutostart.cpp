/*
 * Writes and removes XDG autostart .desktop files in one folder. Each public setter first checks
 * the id, which becomes part of the file name, then builds an argument vector. writeEntry turns
 * that vector into an Exec line through execValue, which quotes each argument with
 * quoteExecArgument and escapes the joined line with escapeStringValue, and then writes the file.
 * Run-once and log-in entries use different file names for the same id, so neither replaces the
 * other. The two query methods only check whether the file is there.
 */
#include "common/platform/LinuxAutostart.h"

#include "common/platform/PlatformLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace brenvik {

namespace {

bool isUsableId(const QString& id)
{
    // The id becomes part of a file name: nothing that could leave the folder.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return pattern.match(id).hasMatch();
}

// One argument of an Exec line. Arguments holding a reserved character are
// put in double quotes, inside which '"', '`', '$' and '\' take a backslash.
// A literal '%' is written "%%" everywhere, since launchers expand field
// codes before they split the line.
QString quoteExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    static const QString escapedInQuotes = QStringLiteral("\"`$\\");
    // An empty argument is quoted as "" so that it still counts as an argument when the line is
    // split.
    const bool needsQuotes = argument.isEmpty() || std::any_of(argument.cbegin(), argument.cend(),
                                                               [](QChar c) { return reserved.contains(c); });
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'%') {
            quoted += QStringLiteral("%%");
            continue;
        }
        if (needsQuotes && escapedInQuotes.contains(c)) {
            quoted += u'\\';
        }
        quoted += c;
    }
    // For example, a b$ becomes "a b\$" because the blank forces quotes, plain-word stays as it
    // is, and 50% becomes 50%% with no quotes.
    return needsQuotes ? u'"' + quoted + u'"' : quoted;
}

// A desktop-file string value: backslashes and line breaks are escaped, a
// leading blank would otherwise be dropped.
QString escapeStringValue(const QString& value)
{
    QString escaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\') {
            escaped += QStringLiteral("\\\\");
        } else if (c == u'\n') {
            escaped += QStringLiteral("\\n");
        } else if (c == u'\t') {
            escaped += QStringLiteral("\\t");
        } else if (c == u'\r') {
            escaped += QStringLiteral("\\r");
        } else if (c == u' ' && i == 0) {
            escaped += QStringLiteral("\\s");
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

LinuxAutostart::LinuxAutostart(QString folder)
    : m_folder(std::move(folder))
{}

QString LinuxAutostart::defaultFolder()
{
    // GenericConfigLocation is $XDG_CONFIG_HOME when set, else ~/.config.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString LinuxAutostart::runOnceFile(const QString& id) const
{
    return m_folder + QStringLiteral("/brenvik-runonce-") + id + QStringLiteral(".desktop");
}

QString LinuxAutostart::sessionFile(const QString& id) const
{
    return m_folder + QStringLiteral("/brenvik-") + id + QStringLiteral(".desktop");
}

QString LinuxAutostart::execValue(const QStringList& argv)
{
    QStringList quoted;
    quoted.reserve(argv.size());
    for (const QString& argument : argv) {
        quoted.append(quoteExecArgument(argument));
    }
    // The backslashes added by the quoting are doubled again here, so the desktop-file reader
    // removes this layer before the Exec line is split into arguments.
    return escapeStringValue(quoted.join(u' '));
}

PlatformResult LinuxAutostart::setRunOnce(const QString& id, const QString& program, const QStringList& arguments)
{
    // Both checks run before any file name is formed, so an unusable id never reaches the folder.
    if (!isUsableId(id) || program.isEmpty()) {
        return PlatformResult::failure(QStringLiteral("unusable run-once entry \"%1\" for \"%2\"").arg(id, program));
    }
    const QString file = runOnceFile(id);
    // The shell gets the entry's own path as $0 and the program and its
    // arguments as $@: nothing of them is ever read as shell code.
    const QStringList argv = QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                         QStringLiteral("rm -f -- \"$0\"; exec \"$@\""), file, program} +
                             arguments;
    return writeEntry(id, file, argv);
}

PlatformResult LinuxAutostart::setStartWithSession(const QString& id, bool enabled, const QString& program,
                                                   const QStringList& arguments)
{
    // Disabling needs no program, so an empty program is accepted only when enabled is false.
    if (!isUsableId(id) || (enabled && program.isEmpty())) {
        return PlatformResult::failure(QStringLiteral("unusable log-in entry \"%1\" for \"%2\"").arg(id, program));
    }
    const QString file = sessionFile(id);
    if (enabled) {
        return writeEntry(id, file, QStringList{program} + arguments);
    }
    // exists() is checked first because remove() also fails for a file that is not there. Only a
    // file that exists but cannot be removed is reported as a failure.
    QFile existing(file);
    if (existing.exists() && !existing.remove()) {
        qCWarning(lcPlatform) << "could not remove" << file << existing.errorString();
        return PlatformResult::failure(QStringLiteral("could not remove %1: %2").arg(file, existing.errorString()));
    }
    qCInfo(lcPlatform) << "log-in entry" << id << "removed";
    return PlatformResult::success();
}

bool LinuxAutostart::isRunOnceSet(const QString& id) const
{
    // An unusable id never names a file, so it reads as not set without the disk being checked.
    return isUsableId(id) && QFile::exists(runOnceFile(id));
}

bool LinuxAutostart::startsWithSession(const QString& id) const
{
    return isUsableId(id) && QFile::exists(sessionFile(id));
}

PlatformResult LinuxAutostart::writeEntry(const QString& id, const QString& file, const QStringList& argv) const
{
    // mkpath also succeeds when the folder already exists, so this step runs harmlessly on every
    // write.
    if (!QDir().mkpath(m_folder)) {
        return PlatformResult::failure(QStringLiteral("could not create %1").arg(m_folder));
    }
    // The id goes into Name without escaping; the setters have already limited it to letters,
    // digits, '-' and '_'.
    const QString contents = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Brenvik %1\n"
                                            "Exec=%2\n"
                                            "Terminal=false\n"
                                            "NoDisplay=true\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(id, execValue(argv));
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any earlier entry unchanged.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(contents.toUtf8()) < 0 || !out.commit()) {
        qCWarning(lcPlatform) << "could not write" << file << out.errorString();
        return PlatformResult::failure(QStringLiteral("could not write %1: %2").arg(file, out.errorString()));
    }
    qCInfo(lcPlatform) << "log-in entry written:" << file;
    return PlatformResult::success();
}

} // namespace brenvik
