#include "server/members/ClientHistoryFile.h"

#include "common/AnsiText.h"
#include "common/DateTime.h"
#include "common/net/Envelope.h"
#include "common/net/Protocol.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcHistory, "brenvik.server.history")

namespace brenvik {

ClientHistoryFile::ClientHistoryFile(QString filePath)
    : m_path(std::move(filePath))
{}

bool ClientHistoryFile::append(const QDateTime& received, const QString& event, const QString& computer)
{
    // Texts from the network never split a record: a line break inside
    // would forge the lines of another one.
    const QByteArray record =
        AnsiText::encode(DateTime::dateTimeText(received) + QStringLiteral("\r\n") + Protocol::oneLine(event) +
                         QStringLiteral("\r\n") + Protocol::oneLine(computer) + QStringLiteral("\r\n"));
    const QByteArray path = QFile::encodeName(m_path);
    // O_APPEND puts the whole buffer at the end in one step, even with other
    // writers; fdatasync makes it survive a power cut.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcHistory).noquote()
            << QStringLiteral("cannot open %1: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // A file from before that others could read is the owner's only from now.
    struct stat status
    {};
    if (::fstat(fd, &status) == 0 && (status.st_mode & 07777) != 0600) {
        [[maybe_unused]] const int tightened = ::fchmod(fd, 0600);
    }
    const ssize_t written = ::write(fd, record.constData(), static_cast<size_t>(record.size()));
    const bool ok = written == record.size() && ::fdatasync(fd) == 0;
    if (written >= 0 && written != record.size()) {
        // A short write (disk full): take the partial record back out.
        const off_t end = ::lseek(fd, 0, SEEK_END);
        if (end >= written) {
            [[maybe_unused]] const int truncated = ::ftruncate(fd, end - written);
        }
    }
    ::close(fd);
    if (!ok) {
        qCWarning(lcHistory).noquote() << QStringLiteral("cannot write %1").arg(m_path);
    }
    return ok;
}

QList<ClientHistoryFile::Record> ClientHistoryFile::read() const
{
    QList<Record> records;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return records;
    }
    const QStringList lines = Envelope::splitLines(AnsiText::decode(file.readAll()));
    for (qsizetype i = 0; i < lines.size(); i += 3) {
        Record record;
        record.received = lines.at(i);
        record.event = i + 1 < lines.size() ? lines.at(i + 1) : QString();
        record.computer = i + 2 < lines.size() ? lines.at(i + 2) : QString();
        records.append(record);
    }
    return records;
}

} // namespace brenvik
