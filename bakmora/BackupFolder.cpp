// The folder of the back-ups; see BackupFolder.h.
#include "bakmora/BackupFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace brenvik {

namespace {

// Every back-up name begins with this text; entries() filters on it, and parseName's pattern
// spells the same text.
const QString NamePrefix = QStringLiteral("brenvik-");
// The stamp has a resolution of one second. It is used both to write names in newFile and to read
// them back in parseName, so two back-ups made in one second share a stem and need a sequence
// number.
const QString StampFormat = QStringLiteral("yyyyMMdd-HHmmss");

// What a back-up's name says about it.
struct NameParts
{
    QDateTime time;
    int sequence = 0;
};

// Splits a name such as "brenvik-<stamp>-before-restore-2.db" into its time and the sequence 2. A
// name without "-N" gets sequence 0, because toInt of the empty capture is 0. Returns nothing when
// the pattern, the extension (compared case-sensitively) or the stamp fails.
std::optional<NameParts> parseName(const QString& fileName, const QString& extension)
{
    static const QRegularExpression pattern(
        QStringLiteral("^brenvik-(\\d{8}-\\d{6})(?:-before-restore)?(?:-(\\d+))?\\.([A-Za-z]+)$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch() || match.captured(3) != extension) {
        return std::nullopt;
    }
    NameParts parts;
    parts.time = QDateTime::fromString(match.captured(1), StampFormat);
    // The pattern checks only the number of digits, so a stamp with month 13 gets this far and is
    // rejected by the date parse.
    if (!parts.time.isValid()) {
        return std::nullopt;
    }
    parts.sequence = match.captured(2).toInt();
    return parts;
}

} // namespace

BackupFolder::BackupFolder(const QString& dataFolder)
    : m_path(QDir(dataFolder).absoluteFilePath(folderName()))
{}

QString BackupFolder::prepare() const
{
    const QFileInfo info(m_path);
    if (info.exists() && !info.isDir()) {
        return QStringLiteral("备份文件夹 %1 不是文件夹。").arg(QDir::toNativeSeparators(m_path));
    }
    if (!info.exists() && !QDir().mkpath(m_path)) {
        return QStringLiteral("无法创建备份文件夹 %1。").arg(QDir::toNativeSeparators(m_path));
    }
    return {};
}

QString BackupFolder::newFile(const QDateTime& time, const QString& extension, const QString& suffix) const
{
    const QDir dir(m_path);
    const QString stem = NamePrefix + time.toString(StampFormat) + suffix;
    // Tries the stem, then stem-1, stem-2 and so on, and ends only at a free name. A name also
    // counts as taken while its ".part" file exists, so a back-up that is still being written is
    // never chosen again.
    for (int sequence = 0;; ++sequence) {
        const QString name = (sequence == 0 ? stem : stem + u'-' + QString::number(sequence)) + u'.' + extension;
        QString path = dir.filePath(name);
        if (!QFileInfo::exists(path) && !QFileInfo::exists(path + partSuffix())) {
            return path;
        }
    }
}

QList<BackupFolder::Entry> BackupFolder::entries(const QString& extension) const
{
    struct Found
    {
        Entry entry;
        int sequence = 0;
    };
    QList<Found> found;
    const QFileInfoList files =
        QDir(m_path).entryInfoList({NamePrefix + QStringLiteral("*.") + extension}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        Found item;
        item.entry.filePath = file.absoluteFilePath();
        item.entry.fileName = file.fileName();
        item.entry.size = file.size();
        // A name that passes the wildcard filter but not parseName is still listed. It is dated by
        // the file's modification time and keeps sequence 0.
        if (const auto parts = parseName(file.fileName(), extension)) {
            item.entry.time = parts->time;
            item.sequence = parts->sequence;
        } else {
            item.entry.time = file.lastModified();
        }
        found.append(item);
    }
    // Newest first; of back-ups made in one second the later has the higher number.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.entry.time != b.entry.time) {
            return a.entry.time > b.entry.time;
        }
        if (a.sequence != b.sequence) {
            return a.sequence > b.sequence;
        }
        // Last tie-break. A safety copy and a plain back-up made in one second both have sequence
        // 0; "brenvik-<stamp>.db" sorts before "brenvik-<stamp>-before-restore.db" because '.' is
        // greater than '-'.
        return a.entry.fileName > b.entry.fileName;
    });
    QList<Entry> result;
    result.reserve(found.size());
    for (const Found& item : std::as_const(found)) {
        result.append(item.entry);
    }
    return result;
}

} // namespace brenvik
