/*
 * Lays out the statistics printout. lineText pads a StatisticsLine into fixed byte columns.
 * pages() stacks the title, the period, the heading, the list lines and the print time down the
 * page, and opens a new page whenever the next line would pass pageHeight.
 */
#include "server/records/StatisticsSheet.h"

#include "common/AnsiText.h"
#include "common/DateTime.h"

namespace brenvik {

QString StatisticsSheet::lineText(const StatisticsLine& line)
{
    QString text = AnsiText::pad(line.caption, 12);
    for (const QString& cell : line.cells) {
        text += AnsiText::pad(cell, 10);
    }
    return text;
}

QList<QList<StatisticsSheet::Line>> StatisticsSheet::pages(int textHeight, int pageHeight) const
{
    const int h = textHeight;
    // The layout starts with one page, so the fixed top lines always have a page to go on.
    QList<QList<Line>> pages(1);
    pages.last() << Line{Top, barName + QStringLiteral("费用统计信息")}
                 << Line{h + 116, DateTime::shortDate(period.start.date()) + u' ' +
                                      DateTime::longTime(period.start.time()) + QStringLiteral(" — ") +
                                      DateTime::shortDate(period.end.date()) + u' ' +
                                      DateTime::longTime(period.end.time())}
                 << Line{2 * h + 132, QStringLiteral("计算机名  上机次数     应收金额     实收金额")};
    int y = 3 * h + 148;
    // For example, with h = 20 the first list line sits at 208 and lines are 28 apart; a line that
    // would end past pageHeight moves to a new page at Top, unless y is already at Top.
    const auto place = [&](int height) {
        // A page holds at least one line, however small it is.
        if (y + height > pageHeight && !pages.last().isEmpty() && y > Top) {
            pages.append(QList<Line>());
            y = Top;
        }
    };
    for (const StatisticsLine& line : lines) {
        place(h);
        pages.last().append({y, lineText(line)});
        y += h + 8;
    }
    // If place() breaks the page here, the gap is dropped and the print time starts at Top.
    y += h + 16;
    place(h);
    pages.last().append({y, QStringLiteral("打印时间：") + DateTime::dateTimeText(printedAt)});
    return pages;
}

} // namespace brenvik
