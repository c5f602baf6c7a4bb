// The statistics printout laid out on pages, in printer units: x = 100 for
// every line; the title at y = 100, the period at h + 116, the heading at
// 2h + 132 and the list from 3h + 148 on, h + 8 apart (h: the height of the
// font's text); "打印时间：" h + 16 below the list. A list too long for one
// page goes on over the next pages, each starting at y = 100.
#pragma once

#include "server/records/UsageStatistics.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace brenvik {

struct StatisticsSheet
{
    struct Line
    {
        int y = 0;
        QString text;
    };
    static constexpr int X = 100;
    static constexpr int Top = 100;

    QString barName;
    UsageLog::Period period;
    QList<StatisticsLine> lines;
    QDateTime printedAt;

    // The text of one list line: the caption padded to 12 bytes and each
    // cell to 10.
    static QString lineText(const StatisticsLine& line);
    // The pages for a text height and the page's height.
    QList<QList<Line>> pages(int textHeight, int pageHeight) const;
};

} // namespace brenvik
