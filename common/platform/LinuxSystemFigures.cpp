/*
 * Gathers the machine's free disk space, memory figures, Samba workgroup and DNS domain. Memory
 * and workgroup read a text file whose path the constructor takes and pass it to a static parser,
 * so the parsers can be fed any text. An unreadable file reaches them as empty text, which gives
 * zero memory figures or an empty workgroup.
 */
#include "common/platform/LinuxSystemFigures.h"

#include <QFile>
#include <QHostInfo>
#include <QStorageInfo>

#include <algorithm>
#include <limits>

namespace brenvik {

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

} // namespace

LinuxSystemFigures::LinuxSystemFigures(QString meminfoPath, QString smbConfPath)
    : m_meminfoPath(std::move(meminfoPath))
    , m_smbConfPath(std::move(smbConfPath))
{}

QList<SystemFigures::FileSystem> LinuxSystemFigures::fileSystems() const
{
    QList<FileSystem> result;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        // Volumes that are not valid or not ready, or that report a negative free size, are left
        // out of the list.
        if (!storage.isValid() || !storage.isReady()) {
            continue;
        }
        const qint64 available = storage.bytesAvailable();
        if (available < 0) {
            continue;
        }
        result.append({storage.rootPath(), available});
    }
    return result;
}

SystemFigures::Memory LinuxSystemFigures::memory() const
{
    return parseMeminfo(readFile(m_meminfoPath));
}

SystemFigures::Memory LinuxSystemFigures::parseMeminfo(const QByteArray& contents)
{
    quint64 total = 0;
    quint64 available = 0;
    quint64 free = 0;
    bool haveAvailable = false;
    Memory memory;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const qsizetype colon = rawLine.indexOf(':');
        if (colon <= 0) {
            continue;
        }
        const QByteArray name = rawLine.left(colon).trimmed();
        // "MemTotal:       24683572 kB"
        const QList<QByteArray> fields = rawLine.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        quint64 value = fields.isEmpty() ? 0 : fields.first().toULongLong(&ok);
        if (!ok) {
            continue;
        }
        if (fields.size() > 1 && fields.at(1).compare("kB", Qt::CaseInsensitive) == 0) {
            // Multiplying by 1024 saturates at the largest quint64 instead of wrapping.
            value =
                value > std::numeric_limits<quint64>::max() / 1024 ? std::numeric_limits<quint64>::max() : value * 1024;
        }
        if (name == "MemTotal") {
            total = value;
        } else if (name == "MemAvailable") {
            available = value;
            haveAvailable = true;
        } else if (name == "MemFree") {
            free = value;
        } else if (name == "SwapTotal") {
            memory.totalSwap = value;
        } else if (name == "SwapFree") {
            memory.freeSwap = value;
        }
    }
    // Kernels before 3.14 have no MemAvailable: free memory is the best figure then.
    memory.totalPhysical = total;
    // Clamping keeps total - availablePhysical from wrapping below zero when a reading exceeds the
    // total. With no MemTotal line the total stays 0, and loadPercent keeps its default.
    memory.availablePhysical = std::min(haveAvailable ? available : free, total);
    memory.freeSwap = std::min(memory.freeSwap, memory.totalSwap);
    if (total > 0) {
        memory.loadPercent = static_cast<int>(percent(total - memory.availablePhysical, total));
    }
    return memory;
}

QString LinuxSystemFigures::workgroup() const
{
    return parseWorkgroup(readFile(m_smbConfPath));
}

QString LinuxSystemFigures::parseWorkgroup(const QByteArray& contents)
{
    bool inGlobal = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) {
            continue;
        }
        if (line.startsWith('[')) {
            const qsizetype end = line.indexOf(']');
            // A section header sets inGlobal for the lines that follow it. The name inside the
            // brackets is matched without case or surrounding blanks, so [ Global ] counts, and a
            // header with no closing bracket switches it off.
            inGlobal = end > 0 && line.mid(1, end - 1).trimmed().compare("global", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inGlobal || equals <= 0) {
            continue;
        }
        // Samba ignores blanks and case in parameter names.
        QByteArray name = line.left(equals);
        // Example: work group = SALES yields the name workgroup and the value SALES. The first
        // matching line in [global] wins, and a line that starts with = is skipped.
        name.replace(' ', QByteArray());
        name.replace('\t', QByteArray());
        if (name.compare("workgroup", Qt::CaseInsensitive) == 0) {
            return QString::fromUtf8(line.mid(equals + 1).trimmed());
        }
    }
    return {};
}

QString LinuxSystemFigures::domain() const
{
    return QHostInfo::localDomainName();
}

} // namespace brenvik
