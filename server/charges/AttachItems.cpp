/*
 * Reads, checks and writes the price list of additional charges, two text lines per item. load
 * returns an empty list when the file is absent and otherwise hands the bytes to parse, which uses
 * splitLines and pairs the lines as name and price. save refuses any name or price with a line
 * break, then writes what format produces through QSaveFile. nameProblem and refusal give the
 * operator's editor the reason an item may not be saved; save itself checks only line breaks.
 */
#include "server/charges/AttachItems.h"

#include "common/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringList>

Q_LOGGING_CATEGORY(lcAttachItems, "brenvik.server.charges")

namespace brenvik {

QString AttachItems::filePath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(fileName());
}

Result<AttachPriceList> AttachItems::load(const QString& dataFolder)
{
    const QString path = filePath(dataFolder);
    QFile file(path);
    // A missing file is an empty list, not an error; only a file that exists but cannot be opened
    // fails.
    if (!file.exists()) {
        return AttachPriceList();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcAttachItems) << "could not read" << path << file.errorString();
        return Result<AttachPriceList>::failure(
            QStringLiteral("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    return parse(file.readAll());
}

Result<> AttachItems::save(const QString& dataFolder, const AttachPriceList& items)
{
    for (const AttachPriceItem& item : items) {
        if (hasLineBreak(item.name) || hasLineBreak(item.price)) {
            return Result<>::failure(
                QStringLiteral("收费项目“%1”的名称或费用包含换行，无法保存。").arg(item.name.simplified()));
        }
    }
    const QString path = filePath(dataFolder);
    const QByteArray bytes = format(items);
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a failed
    // open, a short write or a failed commit leaves the old list in place.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        qCWarning(lcAttachItems) << "could not write" << path << out.errorString();
        return Result<>::failure(
            QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), out.errorString()));
    }
    return Result<>::success();
}

AttachPriceList AttachItems::parse(const QByteArray& bytes)
{
    QStringList lines = splitLines(bytes);
    // Only trailing blank lines go: "Tea\r\n2\r\n\r\n" splits to "Tea", "2", "" and keeps the
    // first two. A blank line in the middle stays and shifts every later pair.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) {
        lines.removeLast();
    }
    AttachPriceList items;
    // Lines are taken two at a time; an odd count such as "Tea", "2", "Ink" gives Tea at 2 and Ink
    // with an empty price.
    for (qsizetype first = 0; first < lines.size(); first += 2) {
        items.append({lines.at(first), first + 1 < lines.size() ? lines.at(first + 1) : QString()});
    }
    return items;
}

QByteArray AttachItems::format(const AttachPriceList& items)
{
    QByteArray bytes;
    for (const AttachPriceItem& item : items) {
        // Every line, the last one too, ends in CR LF; an empty list gives no bytes.
        bytes += AnsiText::encode(item.name) + "\r\n" + AnsiText::encode(item.price) + "\r\n";
    }
    return bytes;
}

QString AttachItems::nameProblem(const QString& name)
{
    if (hasLineBreak(name)) {
        return QStringLiteral("收费项目的名称不能包含换行，请把它写在一行之内。");
    }
    if (name.contains(QStringLiteral("{F}"))) {
        return QStringLiteral("收费项目的名称不能包含“{F}”，它是从其他计算机转来的上机费的标记。");
    }
    return {};
}

std::optional<AttachItems::Refusal> AttachItems::refusal(const AttachPriceList& items)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        QString problem = nameProblem(items.at(i).name);
        // The blank-name reason is used only when nameProblem found none, so a line break or "{F}"
        // is reported first.
        if (problem.isEmpty() && items.at(i).name.trimmed().isEmpty()) {
            problem = QStringLiteral("收费项目的名称不能为空。");
        }
        if (!problem.isEmpty()) {
            // The index stays zero-based while the text counts from one: index 0 reads "第 1 个".
            return Refusal{i, QStringLiteral("第 %1 个收费项目无法保存：%2").arg(i + 1).arg(problem)};
        }
    }
    return std::nullopt;
}

QStringList AttachItems::splitLines(const QByteArray& bytes)
{
    QStringList lines;
    const QString text = AnsiText::decode(bytes);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n') {
            continue;
        }
        lines.append(text.mid(start, i - start));
        // A CR directly followed by LF is one break; any other CR or LF is a break of its own, so
        // "a\r\rb" gives "a", "" and "b".
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    // Text after the last break is the last line; a break at the very end adds no empty line.
    if (start < text.size()) {
        lines.append(text.mid(start));
    }
    return lines;
}

bool AttachItems::hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace brenvik
