/*
 * Keeps backslash-separated keys and named values in an INI file through QSettings, mapping each
 * key to a chain of nested groups. Names are escaped so that slashes, backslashes and percent
 * signs survive. Names are matched without regard to case against what is already stored. A key
 * with nothing in it keeps a marker entry so that it still exists. Every write ends in
 * finishWrite(), which saves at once unless a Batch is open. The constructor either opens the
 * file, sets a corrupt one aside, or falls back to a store with no file that refuses writes.
 */
#include "common/Registry.h"

#include "common/DataFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcRegistry, "brenvik.registry")

namespace brenvik {

namespace {

// Marks a key that holds no value, so that it keeps existing.
const QString KeyMarker = QStringLiteral("%key");

// QSettings splits names at slashes and backslashes; names keep them, and the
// percent sign, through an escape of our own (which also keeps every real
// name apart from the key marker).
QString encodeName(const QString& name)
{
    // Decoding replaces the three escapes one by one, so encoding a name and then decoding it
    // gives the same name; a real "%key" becomes "%25key" and can never equal the marker.
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'%') {
            out += QStringLiteral("%25");
        } else if (c == u'/') {
            out += QStringLiteral("%2F");
        } else if (c == u'\\') {
            out += QStringLiteral("%5C");
        } else {
            out += c;
        }
    }
    return out;
}

QString decodeName(const QString& name)
{
    QString out = name;
    out.replace(QStringLiteral("%2F"), QStringLiteral("/"));
    out.replace(QStringLiteral("%5C"), QStringLiteral("\\"));
    out.replace(QStringLiteral("%25"), QStringLiteral("%"));
    return out;
}

QStringList keySegments(const QString& key)
{
    // Empty segments are dropped, so "\A\\B\" and "A\B" resolve alike, and a key of nothing but
    // backslashes is the root.
    return key.split(u'\\', Qt::SkipEmptyParts);
}

QString join(const QString& group, const QString& child)
{
    return group.isEmpty() ? child : group + u'/' + child;
}

bool lessName(const QString& a, const QString& b)
{
    // When two names differ only in case, the case-sensitive compare decides, so "abc" and "ABC"
    // always sort the same way.
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// Finds among the stored (encoded) names the one that matches the wanted name
// without regard to case.
std::optional<QString> findName(const QStringList& stored, const QString& wanted)
{
    // The exact encoded spelling is tried first; otherwise the first stored name equal to the
    // wanted one without regard to case is used, in the order QSettings lists them.
    const QString encoded = encodeName(wanted);
    if (stored.contains(encoded)) {
        return encoded;
    }
    for (const QString& name : stored) {
        if (QString::compare(decodeName(name), wanted, Qt::CaseInsensitive) == 0) {
            return name;
        }
    }
    return std::nullopt;
}

QString dayCountText(double value)
{
    // Seventeen significant digits bring a double back exactly when it is read again, so a stored
    // time of day loses nothing.
    return QString::number(value, 'g', 17);
}

} // namespace

Registry::Registry(const QString& filePath)
    : m_filePath(filePath)
{
    QFile file(filePath);
    // A file that exists but cannot be opened is left untouched: writes are refused so that the
    // defaults are never saved over it.
    if (file.exists() && !file.open(QIODevice::ReadOnly)) {
        m_status = Status::Unreadable;
        m_refuseWrites = true;
        m_problem = QStringLiteral("无法读取设置文件 %1（%2）。程序使用默认设置运行，设置的修改不会被保存。")
                        .arg(QFileInfo(filePath).absoluteFilePath(), file.errorString());
        qCWarning(lcRegistry).noquote() << "cannot read" << filePath << ':' << file.errorString();
        // An in-memory store of the same format, so that reads still work.
        m_settings = std::make_unique<QSettings>(QString(), QSettings::IniFormat);
        // Clearing makes sure that the store with no file name starts empty.
        m_settings->clear();
        return;
    }
    file.close();
    if (file.exists()) {
        // Tightens an existing file to mode 0600 before QSettings reads or replaces it.
        keepPrivate();
    }

    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    // The file is parsed on first use; its status is known only after that.
    m_settings->childGroups();
    if (m_settings->status() == QSettings::FormatError) {
        m_settings.reset();
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = filePath + QStringLiteral(".corrupt-") + stamp;
        // When the stamped name is taken, a counter is appended, "-1", "-2" and so on, until a
        // free name is found.
        for (int n = 1; QFile::exists(aside); ++n) {
            aside = filePath + QStringLiteral(".corrupt-") + stamp + u'-' + QString::number(n);
        }
        const bool moved = QFile::rename(filePath, aside);
        m_status = Status::Recovered;
        if (moved) {
            m_problem = QStringLiteral("设置文件 %1 已损坏，已改名为 %2 保存。程序使用默认设置运行。")
                            .arg(QFileInfo(filePath).absoluteFilePath(), QFileInfo(aside).fileName());
        } else {
            m_refuseWrites = true;
            m_problem =
                QStringLiteral("设置文件 %1 已损坏，且无法改名保存。程序使用默认设置运行，设置的修改不会被保存。")
                    .arg(QFileInfo(filePath).absoluteFilePath());
        }
        qCWarning(lcRegistry).noquote() << "corrupt settings file" << filePath << (moved ? "moved to" : "not moved")
                                        << aside;
        // After the move the same path no longer exists, so the store starts empty and the next
        // write creates a new file; without the move, the store has no file name and writes stay
        // refused.
        m_settings = std::make_unique<QSettings>(moved ? filePath : QString(), QSettings::IniFormat);
        if (!moved) {
            m_settings->clear();
        }
    }
}

Registry::~Registry()
{
    // Writes made outside a Batch are already saved; this saves whatever an unfinished Batch left
    // in memory.
    if (m_settings && !m_refuseWrites) {
        m_settings->sync();
    }
}

QStringList Registry::childGroups(const QString& group) const
{
    // beginGroup and endGroup change the shared QSettings state, which is why this const method
    // works on the pointed-to object; each call is paired so that every later path is from the
    // root.
    m_settings->beginGroup(group);
    QStringList groups = m_settings->childGroups();
    m_settings->endGroup();
    return groups;
}

QStringList Registry::childKeys(const QString& group) const
{
    m_settings->beginGroup(group);
    QStringList keys = m_settings->childKeys();
    m_settings->endGroup();
    return keys;
}

bool Registry::groupHasEntries(const QString& group) const
{
    return !childKeys(group).isEmpty() || !childGroups(group).isEmpty();
}

QString Registry::resolveKey(const QString& key, bool* exists) const
{
    QString group;
    bool found = true;
    // After the first segment that is not found, no more lookups are made: the rest is appended in
    // its escaped spelling, so that a write creates it. For example, "\Software\New" with a stored
    // group "SOFTWARE" gives "SOFTWARE/New" and reports that the key does not exist.
    for (const QString& segment : keySegments(key)) {
        std::optional<QString> match;
        if (found) {
            match = findName(childGroups(group), segment);
        }
        found = found && match.has_value();
        // match.value_or evaluates encodeName eagerly, but its result is used only when nothing
        // was found.
        group = join(group, match.value_or(encodeName(segment)));
    }
    if (exists != nullptr) {
        *exists = found;
    }
    return group;
}

QString Registry::resolveValue(const QString& group, const QString& name, bool* exists) const
{
    const auto match = findName(childKeys(group), name);
    if (exists != nullptr) {
        *exists = match.has_value();
    }
    return join(group, match.value_or(encodeName(name)));
}

bool Registry::keyExists(const QString& key) const
{
    bool exists = false;
    resolveKey(key, &exists);
    return exists;
}

void Registry::markKey(const QString& group)
{
    // The marker is written only into an empty group, so a key that already holds values or
    // subkeys gets none.
    if (!group.isEmpty() && !groupHasEntries(group)) {
        m_settings->setValue(join(group, KeyMarker), QString());
    }
}

bool Registry::createKey(const QString& key)
{
    if (m_refuseWrites) {
        return false;
    }
    bool exists = false;
    const QString group = resolveKey(key, &exists);
    if (exists) {
        return true;
    }
    // Writing the marker at the deepest group also makes every group above it exist, since
    // QSettings keeps them in the path.
    markKey(group);
    return finishWrite();
}

bool Registry::deleteKey(const QString& key)
{
    if (m_refuseWrites) {
        return false;
    }
    bool exists = false;
    const QString group = resolveKey(key, &exists);
    if (!exists) {
        return true;
    }
    // The root is the empty group; removing it means clearing the whole store.
    if (group.isEmpty()) {
        m_settings->clear();
    } else {
        m_settings->remove(group);
        // The key above keeps existing even when this was all it held.
        markKey(group.section(u'/', 0, -2));
    }
    return finishWrite();
}

QStringList Registry::subkeys(const QString& key) const
{
    bool exists = false;
    const QString group = resolveKey(key, &exists);
    QStringList names;
    if (exists) {
        for (const QString& name : childGroups(group)) {
            names.append(decodeName(name));
        }
    }
    // Sorted here because QSettings gives no order this code relies on; see lessName for the
    // order.
    std::sort(names.begin(), names.end(), lessName);
    return names;
}

QStringList Registry::valueNames(const QString& key) const
{
    bool exists = false;
    const QString group = resolveKey(key, &exists);
    QStringList names;
    if (exists) {
        for (const QString& name : childKeys(group)) {
            // The marker is an entry of the group but no value of the key, so it is hidden from
            // the listing.
            if (name != KeyMarker) {
                names.append(decodeName(name));
            }
        }
    }
    std::sort(names.begin(), names.end(), lessName);
    return names;
}

bool Registry::valueExists(const QString& key, const QString& name) const
{
    return rawValue(key, name).has_value();
}

bool Registry::deleteValue(const QString& key, const QString& name)
{
    if (m_refuseWrites) {
        return false;
    }
    bool keyFound = false;
    const QString group = resolveKey(key, &keyFound);
    if (!keyFound) {
        return true;
    }
    bool found = false;
    const QString path = resolveValue(group, name, &found);
    if (!found) {
        return true;
    }
    m_settings->remove(path);
    // Removing the last value would otherwise make the key vanish; markKey keeps it existing.
    markKey(group);
    return finishWrite();
}

std::optional<QString> Registry::rawValue(const QString& key, const QString& name) const
{
    bool keyFound = false;
    const QString group = resolveKey(key, &keyFound);
    if (!keyFound) {
        return std::nullopt;
    }
    bool found = false;
    const QString path = resolveValue(group, name, &found);
    if (!found) {
        return std::nullopt;
    }
    const QVariant value = m_settings->value(path);
    // An unquoted text with commas, as somebody may type it by hand, reads as
    // a list; it is still one text.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QStringLiteral(", "));
    }
    return value.toString();
}

bool Registry::writeRaw(const QString& key, const QString& name, const QString& value)
{
    if (m_refuseWrites) {
        return false;
    }
    const QString group = resolveKey(key);
    // The root key cannot hold values, so a key path that is empty or made only of backslashes is
    // rejected.
    if (group.isEmpty()) {
        return false;
    }
    const QString path = resolveValue(group, name);
    m_settings->setValue(path, value);
    // Once the key holds a value, the marker is no longer needed to keep it existing.
    m_settings->remove(join(group, KeyMarker));
    return finishWrite();
}

bool Registry::finishWrite()
{
    // Inside a Batch a write counts as done; whether it was saved is known only when the last
    // Batch commits.
    return m_batchDepth > 0 ? true : sync();
}

void Registry::keepPrivate()
{
    // An empty file of mode 0600 before the first write: the atomic
    // replacement keeps the mode of the file it replaces.
    const Result<> made = DataFolder::preparePrivateFile(m_filePath);
    m_private = made.ok();
    // A failure is logged only when the folder exists; a missing folder is expected before the
    // first write and is handled in sync().
    if (!made && QFileInfo(m_filePath).absoluteDir().exists()) {
        qCWarning(lcRegistry).noquote() << made.error();
    }
}

bool Registry::sync()
{
    if (m_refuseWrites) {
        return false;
    }
    if (!m_private) {
        // Creating the empty 0600 file first matters because the atomic replacement keeps that
        // file's mode.
        keepPrivate();
    }
    m_settings->sync();
    // On failure the status becomes WriteFailed and the in-memory values stay as they are, so a
    // later sync() can still save them.
    if (m_settings->status() != QSettings::NoError) {
        m_status = Status::WriteFailed;
        m_problem = QStringLiteral("无法保存设置文件 %1。请检查数据文件夹是否可写。")
                        .arg(QFileInfo(m_filePath).absoluteFilePath());
        qCWarning(lcRegistry).noquote() << "cannot write" << m_filePath;
        return false;
    }
    if (!m_private) {
        keepPrivate(); // the settings made the missing folder and the file
    }
    // Only a write failure is cleared by a later success; Recovered keeps its message for the
    // operator.
    if (m_status == Status::WriteFailed) {
        m_status = Status::Ok;
        m_problem.clear();
    }
    return true;
}

std::optional<qint32> Registry::readInteger(const QString& key, const QString& name) const
{
    const auto raw = rawValue(key, name);
    if (!raw) {
        return std::nullopt;
    }
    bool ok = false;
    // Base 10 after trimming: " 12 " reads as 12, while "12abc", "0x10" and values outside 32 bits
    // give nothing.
    const int value = raw->trimmed().toInt(&ok, 10);
    return ok ? std::optional<qint32>(value) : std::nullopt;
}

std::optional<bool> Registry::readBool(const QString& key, const QString& name) const
{
    const auto raw = rawValue(key, name);
    if (!raw) {
        return std::nullopt;
    }
    const QString text = raw->trimmed();
    bool ok = false;
    // A number is tried first, so "2" and "-1" read as yes and "0" as no; only then are the words
    // true and false accepted, in any case.
    const qlonglong number = text.toLongLong(&ok, 10);
    if (ok) {
        return number != 0;
    }
    if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    return std::nullopt;
}

std::optional<QString> Registry::readText(const QString& key, const QString& name) const
{
    return rawValue(key, name);
}

std::optional<Money> Registry::readMoney(const QString& key, const QString& name) const
{
    const auto raw = rawValue(key, name);
    if (!raw) {
        return std::nullopt;
    }
    bool ok = false;
    // The stored text is the raw count of ten-thousandths, so "65000" is 6.5 yuan, while a decimal
    // text such as "6.5" gives nothing.
    const qlonglong count = raw->trimmed().toLongLong(&ok, 10);
    return ok ? std::optional(Money::fromCount(count)) : std::nullopt;
}

std::optional<double> Registry::readDateTime(const QString& key, const QString& name) const
{
    const auto raw = rawValue(key, name);
    if (!raw) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = raw->trimmed().toDouble(&ok);
    // Infinity and NaN parse as doubles but are refused, matching writeDateTime, which never
    // stores them.
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

qint32 Registry::readInteger(const QString& key, const QString& name, qint32 fallback) const
{
    return readInteger(key, name).value_or(fallback);
}

bool Registry::readBool(const QString& key, const QString& name, bool fallback) const
{
    return readBool(key, name).value_or(fallback);
}

QString Registry::readText(const QString& key, const QString& name, const QString& fallback) const
{
    return readText(key, name).value_or(fallback);
}

Money Registry::readMoney(const QString& key, const QString& name, Money fallback) const
{
    return readMoney(key, name).value_or(fallback);
}

double Registry::readDateTime(const QString& key, const QString& name, double fallback) const
{
    return readDateTime(key, name).value_or(fallback);
}

bool Registry::writeInteger(const QString& key, const QString& name, qint32 value)
{
    return writeRaw(key, name, QString::number(value));
}

bool Registry::writeBool(const QString& key, const QString& name, bool value)
{
    // Yes/no is stored as 1 or 0, which readBool reads back through its number branch.
    return writeRaw(key, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool Registry::writeText(const QString& key, const QString& name, const QString& value)
{
    return writeRaw(key, name, value);
}

bool Registry::writeMoney(const QString& key, const QString& name, Money value)
{
    return writeRaw(key, name, QString::number(value.count()));
}

bool Registry::writeDateTime(const QString& key, const QString& name, double dayCount)
{
    if (!std::isfinite(dayCount)) {
        return false;
    }
    return writeRaw(key, name, dayCountText(dayCount));
}

Registry::Batch::Batch(Registry& registry)
    : m_registry(registry)
{
    // Batches nest through this depth counter; writes save at once again only once it is back to
    // zero.
    ++m_registry.m_batchDepth;
}

Registry::Batch::~Batch()
{
    commit();
}

bool Registry::Batch::commit()
{
    // A second commit, or the destructor after an explicit commit, saves nothing more and only
    // reports whether the last save failed.
    if (m_done) {
        return m_registry.m_status != Status::WriteFailed;
    }
    m_done = true;
    --m_registry.m_batchDepth;
    // Only the outermost Batch saves; an inner one returns true and leaves the writes to it.
    return m_registry.m_batchDepth > 0 ? true : m_registry.sync();
}

} // namespace brenvik
