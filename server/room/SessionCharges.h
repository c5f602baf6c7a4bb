// What a running session owes at a moment: the minutes so far, the time fee
// and the bill of goods, each of which may fail to be read. An unreadable
// part is shown as such, never counted as 0.
#pragma once

#include "common/Money.h"
#include "common/Result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace brenvik {

struct ComputerEntry;
struct FeeInputs;

struct SessionCharges
{
    qint64 minutes = 0;            // since the start; 0 when the start cannot be read
    Result<Money> fee = Money();   // the time fee
    Result<Money> goods = Money(); // the additional charges (the ".att" bill)

    // The row's charges at `now`; its bill lies in dataFolder.
    static SessionCharges of(const ComputerEntry& row, const FeeInputs& inputs, const QStringList& payOffComputers,
                             const QString& dataFolder, const QDateTime& now);

    // Time fee and goods, or the first error.
    Result<Money> total() const;

    // For the information panel: "总共1小时5分钟, \n上机费用:4元\n附加费3元\n\n共7元";
    // a part that cannot be read is named with its error instead of a sum.
    QString detailText() const;
};

} // namespace brenvik
