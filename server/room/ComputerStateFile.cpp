#include "server/room/ComputerStateFile.h"

#include "common/AnsiText.h"
#include "common/DateTime.h"
#include "common/net/Protocol.h"
#include "server/room/ComputerList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace brenvik {

namespace {

constexpr int RecordLines = 11;
constexpr int LegacyRecordLines = 8;

QStringList readLines(QFile& file)
{
    const QByteArray bytes = file.readAll();
    QStringList lines = AnsiText::decode(bytes).split(u'\n');
    // A file ending in a line break has no line after it.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
    }
    return lines;
}

// Whether the lines from `first` can be a record: a name, the two empty
// lines where the used time and the fee were never written, and a session
// that is whole (a start time of day with a stamp that is a day count and a
// known type) or absent (every session field empty but the last rate). A record cut short by the end of the file is
// judged by the lines it has, where a record is due (aligned).
bool readableRecord(const QStringList& lines, qsizetype first, int recordLines, bool aligned)
{
    const auto field = [&](int index) {
        return first + index < lines.size() ? lines.at(first + index) : QString();
    };
    if (field(0).trimmed().isEmpty()) {
        return false;
    }
    const QString startTime = field(1);
    const QString type = field(6);
    const QString stamp = field(7);
    if ((!stamp.isEmpty() && !DateTime::parseDayCount(stamp)) ||
        (!type.isEmpty() && !Protocol::parseSessionType(type))) {
        return false;
    }
    if (first + recordLines > lines.size()) {
        return aligned;
    }
    if (recordLines == RecordLines && (!field(8).isEmpty() || !field(9).isEmpty())) {
        return false;
    }
    if (startTime.isEmpty()) {
        // An idle computer: every session field empty but the rate, which
        // stays from its last session until the next one starts.
        for (int index = 1; index <= 7; ++index) {
            if (index != 2 && !field(index).isEmpty()) {
                return false;
            }
        }
        return true;
    }
    // A running session: a start of day (with its time), a stamp and a type.
    return startTime.contains(u':') && !stamp.isEmpty() && !type.isEmpty();
}

void addRow(ComputerList& computers, const QStringList& lines, qsizetype first, int recordLines)
{
    const auto field = [&](int index) {
        return first + index < lines.size() ? lines.at(first + index) : QString();
    };
    ComputerEntry& row = computers.add(field(0));
    row.startTime = field(1);
    row.setRateSpec(field(2));
    row.setDeposit(field(3));
    row.setLimitMinutes(field(4));
    row.cardId = field(5);
    row.sessionType = field(6);
    row.setStartStamp(field(7));
    row.usedTime.clear();
    row.feeText.clear();
    row.memo = recordLines == RecordLines ? field(10) : QString();
    computers.setState(row, ComputerState::Unreachable);
}

// Fills the list from the records; a line that belongs to no readable
// record is passed over (and counted unless it is blank), so that one
// damaged record never shifts the records after it.
int fillRows(ComputerList& computers, const QStringList& lines, int recordLines)
{
    int unreadable = 0;
    qsizetype due = 0; // where the next record begins when nothing is damaged
    computers.beginUpdate();
    for (qsizetype first = 0; first < lines.size();) {
        if (readableRecord(lines, first, recordLines, first == due)) {
            addRow(computers, lines, first, recordLines);
            first += recordLines;
            due = first;
        } else {
            unreadable += lines.at(first).trimmed().isEmpty() ? 0 : 1;
            ++first;
        }
    }
    computers.touch();
    computers.endUpdate();
    return unreadable;
}

Result<QStringList> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Result<QStringList>::failure(
            QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    return readLines(file);
}

// "<path>.damaged-<stamp>", with "-2", "-3" … after it when a copy of that
// second lies there already: no copy is ever overwritten.
QString damagedName(const QString& path, const QDateTime& now)
{
    const QString base = path + QStringLiteral(".damaged-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n) {
        name = base + u'-' + QString::number(n);
    }
    return name;
}

} // namespace

bool ComputerStateFile::save(const ComputerList& computers, const QString& dataFolder, QString* error)
{
    if (computers.count() == 0) {
        return true;
    }
    QString text;
    for (int i = 0; i < computers.count(); ++i) {
        const ComputerEntry& row = computers.at(i);
        for (const QString* line : {&row.name, &row.startTime, &row.rateSpec(), &row.deposit(), &row.limitMinutes(),
                                    &row.cardId, &row.sessionType, &row.startStamp()}) {
            text += *line + QStringLiteral("\r\n");
        }
        text += QStringLiteral("\r\n\r\n") + row.memo + QStringLiteral("\r\n");
    }
    QSaveFile file(QDir(dataFolder).filePath(fileName()));
    // The room's sessions and member cards are the owner's only (0600), an
    // older file with looser modes included: the replacement takes this mode.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(AnsiText::encode(text)) < 0 || !file.commit()) {
        if (error) {
            *error = QStringLiteral("无法写入文件“%1”：%2")
                         .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
        }
        return false;
    }
    return true;
}

Result<ComputerStateFile::Restored> ComputerStateFile::load(ComputerList& computers, const QString& dataFolder,
                                                            const QDateTime& now)
{
    const QDir folder(dataFolder);
    const bool legacy = QFile::exists(folder.filePath(legacyFileName()));
    const QString path = folder.filePath(legacy ? legacyFileName() : fileName());
    Restored restored;
    if (!QFile::exists(path)) {
        return restored;
    }
    const Result<QStringList> lines = readFile(path);
    if (!lines) {
        // What cannot be read now may be read later, by hand: it is moved
        // aside so that no save writes over it.
        const QString aside = damagedName(path, now);
        if (QFile::rename(path, aside)) {
            return Result<Restored>::failure(QStringLiteral("%1\n该文件已改名为“%2”，请核对正在计费的计算机。")
                                                 .arg(lines.error(), QDir::toNativeSeparators(aside)));
        }
        return Result<Restored>::failure(
            QStringLiteral("%1\n该文件也无法改名，计算机状态在它被修复或移走之前不会保存。").arg(lines.error()));
    }
    computers.clear();
    restored.unreadableLines = fillRows(computers, *lines, legacy ? LegacyRecordLines : RecordLines);
    restored.rows = computers.count();
    if (restored.unreadableLines > 0) {
        // The file as it was stays beside it: the next save rewrites
        // CompStat.VSL from what could be read.
        restored.damagedCopy = damagedName(path, now);
        if (!QFile::copy(path, restored.damagedCopy)) {
            return Result<Restored>::failure(
                QStringLiteral("计算机状态文件“%1”已损坏，且无法保存它的副本。").arg(QDir::toNativeSeparators(path)));
        }
    }
    if (legacy) {
        QString error;
        if (!save(computers, dataFolder, &error)) {
            return Result<Restored>::failure(error);
        }
        QFile::remove(path);
    }
    return restored;
}

QString ComputerStateFile::Restored::report() const
{
    if (damagedCopy.isEmpty()) {
        return {};
    }
    return QStringLiteral("计算机状态文件有 %1 行无法读取，已恢复 %2 台计算机的状态。损坏的文件已另存为“%3”，"
                          "请核对正在计费的计算机。")
        .arg(unreadableLines)
        .arg(rows)
        .arg(QDir::toNativeSeparators(damagedCopy));
}

void ComputerStateFile::removeLegacy(const QString& dataFolder)
{
    QFile::remove(QDir(dataFolder).filePath(legacyFileName()));
}

} // namespace brenvik
