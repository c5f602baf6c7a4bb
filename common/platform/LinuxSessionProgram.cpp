/*
 * Writes, recognises and removes a ~/.xsession script that execs one program. script() builds the
 * exact bytes: a fixed header, then an exec line with the path in single quotes. isSessionProgram
 * compares the file byte for byte with that text for one program, while scriptIsOurs accepts a
 * file of the same shape for any program. setSessionProgram reads the file first and uses that
 * test to decide whether it may replace or remove it, so a file somebody else wrote or edited is
 * left untouched.
 */
#include "common/platform/LinuxSessionProgram.h"

#include "common/platform/PlatformLog.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace brenvik {

namespace {

// scriptIsOurs matches this text byte for byte, so changing it makes scripts written earlier look
// foreign, and they would no longer be replaced or removed.
const QByteArray Header =
    QByteArrayLiteral("#!/bin/sh\n"
                      "# The operator's session runs Brenvik Server only (set in its settings).\n");

// One sh word in single quotes: nothing inside is expanded; a quote itself is
// written as '\'' (close, escaped quote, reopen).
QByteArray quoted(const QByteArray& word)
{
    QByteArray out = "'";
    for (const char c : word) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

LinuxSessionProgram::LinuxSessionProgram(QString homeFolder)
    : m_home(std::move(homeFolder))
{}

QString LinuxSessionProgram::defaultHomeFolder()
{
    return QDir::homePath();
}

QString LinuxSessionProgram::scriptFile() const
{
    return m_home + QStringLiteral("/.xsession");
}

QByteArray LinuxSessionProgram::script(const QString& programPath)
{
    return Header + "exec " + quoted(QFile::encodeName(programPath)) + '\n';
}

bool LinuxSessionProgram::scriptIsOurs(const QByteArray& contents) const
{
    // Ours is the header and one exec line exactly as script() writes it; a
    // file somebody edited afterwards is theirs.
    const QByteArray prefix = Header + "exec '";
    if (!contents.startsWith(prefix) || !contents.endsWith("'\n")) {
        return false;
    }
    // The prefix ends in the opening quote, and stepping back one byte keeps that quote, so word
    // is the whole quoted word plus the newline that chop removes. Example: for the path it's,
    // word is 'it'\''s' and inner unescapes to it's. Quoting that again gives word back, while an
    // added line or an unescaped quote fails the round trip.
    QByteArray word = contents.mid(prefix.size() - 1);
    word.chop(1);
    QByteArray inner = word.mid(1, word.size() - 2);
    inner.replace("'\\''", "'");
    return quoted(inner) == word;
}

bool LinuxSessionProgram::isSessionProgram(const QString& programPath) const
{
    // An empty path never counts, and an unreadable file reads as empty bytes, which never equal a
    // script.
    return !programPath.isEmpty() && QFile::exists(scriptFile()) && readAll(scriptFile()) == script(programPath);
}

PlatformResult LinuxSessionProgram::setSessionProgram(bool enabled, const QString& programPath)
{
    const QString file = scriptFile();
    const bool exists = QFile::exists(file);
    const bool ours = exists && scriptIsOurs(readAll(file));
    if (!enabled) {
        if (!exists || !ours) {
            // Nothing of ours to undo; somebody else's session is theirs to keep.
            return PlatformResult::success();
        }
        QFile existing(file);
        if (!existing.remove()) {
            qCWarning(lcPlatform) << "could not remove" << file << existing.errorString();
            return PlatformResult::failure(QStringLiteral("could not remove %1: %2").arg(file, existing.errorString()));
        }
        qCInfo(lcPlatform) << "session program removed:" << file;
        return PlatformResult::success();
    }
    if (programPath.isEmpty()) {
        return PlatformResult::failure(QStringLiteral("no program given for %1").arg(file));
    }
    if (exists && !ours) {
        qCWarning(lcPlatform) << file << "was not written by us; left as it is";
        return PlatformResult::failure(
            QStringLiteral("%1 already holds another session; remove it first if Server should replace it").arg(file));
    }
    // This is reached when there is no file or when there is one we wrote, possibly for another
    // program, which is then replaced. QSaveFile writes a temporary file and renames it over
    // .xsession on commit, so a failed write leaves the old file as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(script(programPath)) < 0 || !out.commit()) {
        qCWarning(lcPlatform) << "could not write" << file << out.errorString();
        return PlatformResult::failure(QStringLiteral("could not write %1: %2").arg(file, out.errorString()));
    }
    // These permissions are rwxr-xr-x; the script is run as a program, so it has to be executable.
    const QFileDevice::Permissions executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther;
    if (!QFile::setPermissions(file, executable)) {
        return PlatformResult::failure(QStringLiteral("could not make %1 executable").arg(file));
    }
    qCInfo(lcPlatform) << "session program set:" << file << "runs" << programPath;
    return PlatformResult::success();
}

} // namespace brenvik
