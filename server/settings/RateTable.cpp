/*
 * Converts between the stored three-slot rate table and the settings dialog's rows. The stored
 * slots are filled from the end: with fewer periods the dialog's rows land in the last slots, and
 * toRows reads them back from there.
 */
#include "server/settings/RateTable.h"

namespace brenvik {

RateTable RateTable::fromRows(const Rows& rows)
{
    RateTable table;
    const auto put = [&table](int value, const Row& row) {
        const auto i = static_cast<size_t>(value);
        table.netRates[i] = row.net;
        table.memberRates[i] = row.member;
        table.gameRates[i] = row.game;
        table.memberGameRates[i] = row.memberGame;
    };
    if (rows.row3Visible()) {
        table.periodCount = 3;
        // Example: hour1 8 and hour2 18 give starts {0, 480, 1080}.
        table.periodStarts = {0, rows.hour1 * 60, rows.hour2 * 60};
        put(0, rows.rows[0]);
        put(1, rows.rows[1]);
        put(2, rows.rows[2]);
    } else if (rows.row2Visible()) {
        table.periodCount = 2;
        // Example: hour1 8 gives {0, 0, 480}. Slot 0 keeps zero prices, slot 1 starts at midnight
        // and slot 2 at 08:00.
        table.periodStarts = {0, 0, rows.hour1 * 60};
        put(0, Row{});
        put(1, rows.rows[0]);
        put(2, rows.rows[1]);
    } else {
        table.periodCount = 1;
        table.periodStarts = {0, 0, 0};
        // One row repeats its prices in all three slots, so any slot read for any time gives the
        // same price.
        put(0, rows.rows[0]);
        put(1, rows.rows[0]);
        put(2, rows.rows[0]);
    }
    return table;
}

RateTable::Rows RateTable::toRows() const
{
    const auto row = [this](int value) {
        const auto i = static_cast<size_t>(value);
        return Row{netRates[i], memberRates[i], gameRates[i], memberGameRates[i]};
    };
    Rows rows;
    switch (periodCount) {
    case 3:
        // Integer division drops minutes: a stored start of 510 shows as hour 8.
        rows.hour1 = periodStarts[1] / 60;
        rows.hour2 = periodStarts[2] / 60;
        rows.rows = {row(0), row(1), row(2)};
        break;
    case 2:
        rows.hour1 = periodStarts[2] / 60;
        rows.rows = {row(1), row(2), Row{}};
        break;
    // Covers one period, and also 0 or any other count. Both hours stay 0, so the dialog shows a
    // single row taken from slot 2.
    default:
        rows.rows = {row(2), Row{}, Row{}};
        break;
    }
    return rows;
}

} // namespace brenvik
