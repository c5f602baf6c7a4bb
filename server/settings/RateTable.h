// The rate table: the day cut into at most three price periods, each with an
// internet, member, game and member-game price per hour. Stored as the
// settings always stored it ("时间段数", "时间段1…3" in minutes, four price
// kinds × three values); the settings dialog shows it as up to three rows
// whose boundaries are whole hours.
#pragma once

#include "common/Money.h"

#include <array>

namespace brenvik {

struct RateTable
{
    using Prices = std::array<Money, 3>;

    int periodCount = 0;               // "时间段数": 1 to 3, 0 when never set
    std::array<int, 3> periodStarts{}; // "时间段1…3": minutes after midnight
    Prices netRates{};                 // "费率1…3"
    Prices memberRates{};              // "会员费率1…3"
    Prices gameRates{};                // "游戏费率1…3"
    Prices memberGameRates{};          // "游戏会员费率1…3"

    // The dialog's price rows: row 1 from midnight to hour1, row 2 from hour1
    // to hour2, row 3 from hour2 to midnight; a row's four prices.
    struct Row
    {
        Money net;
        Money member;
        Money game;
        Money memberGame;
        bool operator==(const Row&) const = default;
    };
    struct Rows
    {
        int hour1 = 0; // cbTime1; 0: one row only
        int hour2 = 0; // cbTime2; 0: no third row
        std::array<Row, 3> rows{};
        bool row2Visible() const { return hour1 != 0; }
        bool row3Visible() const { return hour1 != 0 && hour2 != 0; }
    };

    // What the dialog stores: three visible rows give three periods, two rows
    // two (the first value of each kind left 0), one row its prices three times.
    static RateTable fromRows(const Rows& rows);
    // How the dialog shows the stored table.
    Rows toRows() const;

    bool operator==(const RateTable&) const = default;
};

} // namespace brenvik
