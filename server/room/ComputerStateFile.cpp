#include "server/room/ComputerStateFile.h"

#include "common/AnsiText.h"
#include "server/room/ComputerList.h"

#include <QDir>
#include <QFile>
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

void fillRows(ComputerList& computers, const QStringList& lines, int recordLines)
{
    computers.beginUpdate();
    for (qsizetype first = 0; first < lines.size(); first += recordLines) {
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
    if (computers.count() > 0 && computers.at(computers.count() - 1).name.isEmpty()) {
        computers.removeAt(computers.count() - 1);
    }
    computers.touch();
    computers.endUpdate();
}

bool readFile(const QString& path, ComputerList& computers, int recordLines, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString());
        }
        return false;
    }
    computers.clear();
    fillRows(computers, readLines(file), recordLines);
    return true;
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

bool ComputerStateFile::load(ComputerList& computers, const QString& dataFolder, QString* error)
{
    const QDir folder(dataFolder);
    if (QFile::exists(folder.filePath(legacyFileName()))) {
        if (!readFile(folder.filePath(legacyFileName()), computers, LegacyRecordLines, error)) {
            return false;
        }
        QFile::remove(folder.filePath(legacyFileName()));
        return save(computers, dataFolder, error);
    }
    if (QFile::exists(folder.filePath(fileName()))) {
        return readFile(folder.filePath(fileName()), computers, RecordLines, error);
    }
    return true;
}

void ComputerStateFile::removeLegacy(const QString& dataFolder)
{
    QFile::remove(QDir(dataFolder).filePath(legacyFileName()));
}

} // namespace brenvik
