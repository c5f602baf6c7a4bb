/*
 * Reads and writes the list of computer names in the data folder. load decodes the file through
 * AnsiText, trims each line and keeps the non-empty ones. save encodes each name followed by CR LF
 * and replaces the file through QSaveFile, or removes the file when the list is empty.
 */
#include "server/settings/PayOffList.h"

#include "common/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcPayOffList, "brenvik.server.payoff")

namespace brenvik {

namespace {

QString filePath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(PayOffList::fileName());
}

} // namespace

QString PayOffList::fileName()
{
    return QStringLiteral("PayOffCom.lst");
}

QStringList PayOffList::load(const QString& dataFolder)
{
    QFile file(filePath(dataFolder));
    // A missing or unreadable file gives the same empty list as no names.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList names;
    // Splitting on LF alone is enough because trimmed() below drops the CR of each CR LF line.
    const QStringList lines = AnsiText::decode(file.readAll()).split(u'\n');
    for (const QString& line : lines) {
        const QString name = line.trimmed();
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    return names;
}

bool PayOffList::save(const QString& dataFolder, const QStringList& names)
{
    const QString path = filePath(dataFolder);
    // An empty list means no file; an absent file counts as success.
    if (names.isEmpty()) {
        QFile file(path);
        if (file.exists() && !file.remove()) {
            qCWarning(lcPayOffList) << "could not remove" << path << file.errorString();
            return false;
        }
        return true;
    }
    QByteArray bytes;
    for (const QString& name : names) {
        bytes += AnsiText::encode(name) + "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the old one only on commit, so a failed
    // write leaves the previous list in place.
    QSaveFile out(path);
    // A short write also counts as failure.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        qCWarning(lcPayOffList) << "could not write" << path << out.errorString();
        return false;
    }
    return true;
}

} // namespace brenvik
