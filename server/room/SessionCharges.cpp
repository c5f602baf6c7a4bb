/*
 * Gathers a row's minutes, time fee and attach bill at a single moment, then combines them. The
 * two money parts are Results, and total() and detailText() carry a failure through rather than
 * counting it as zero.
 */
#include "server/room/SessionCharges.h"

#include "server/billing/TimeFee.h"
#include "server/charges/AttachBill.h"
#include "server/room/ComputerEntry.h"

#include <QStringBuilder>

namespace brenvik {

SessionCharges SessionCharges::of(const ComputerEntry& row, const FeeInputs& inputs, const QStringList& payOffComputers,
                                  const QString& dataFolder, const QDateTime& now)
{
    SessionCharges charges;
    charges.minutes = elapsedSessionMinutes(row.billed(), now).value_or(0);
    charges.fee = TimeFee(row.billed(), inputs, payOffComputers, now);
    const Result<Money> goods = AttachTotal(dataFolder, row.name);
    // The bill's own error is wrapped with the computer's name so the panel shows which row
    // failed.
    charges.goods =
        goods ? goods
              : Result<Money>::failure(QStringLiteral("计算机“%1”的附加费用无法读取：%2").arg(row.name, goods.error()));
    return charges;
}

Result<Money> SessionCharges::total() const
{
    // When both parts fail, total() reports the fee's error; detailText() still lists both errors.
    if (!fee) {
        return fee;
    }
    if (!goods) {
        return goods;
    }
    return *fee + *goods;
}

QString SessionCharges::detailText() const
{
    const auto amount = [](const Result<Money>& value) {
        return value ? value->toString() % QStringLiteral("元") : QStringLiteral("无法计算");
    };
    // Minutes are split into hours and remainder: 65 minutes gives "1小时5分钟".
    QString text = QStringLiteral("总共") % QString::number(minutes / 60) % QStringLiteral("小时") %
                   QString::number(minutes % 60) % QStringLiteral("分钟, \n上机费用:") % amount(fee) %
                   QStringLiteral("\n附加费") % amount(goods) % QStringLiteral("\n\n共") % amount(total());
    for (const Result<Money>* part : {&fee, &goods}) {
        if (!*part) {
            text += u'\n' + part->error();
        }
    }
    return text;
}

} // namespace brenvik
