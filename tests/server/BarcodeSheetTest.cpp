// Barcodes on paper: how many go on a page, how many pages a list takes,
// where each goes, and the width of a printed module.
#include "server/members/BarcodeSheet.h"

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

struct Sheet
{
    int pageHeight;
    int spacing;
    int pictureHeight;
    int rows;
    int perPage;
    int pages;
};

const Sheet Sheets[] = {
    {6600, 260, 48, 25, 25, 1}, // not an empty second page
    {6600, 260, 48, 50, 25, 2},  {6600, 260, 48, 51, 25, 3}, {6600, 260, 48, 0, 25, 0},
    {6600, 260, 48, 1, 25, 1},   {6600, 1, 48, 200, 113, 2}, // the pictures touch, and no more
    {6600, 0, 48, 200, 113, 2},                              // no division by zero
    {6600, -5, 48, 200, 113, 2},                             // nor a negative step
    {6600, 9000, 48, 3, 1, 3},                               // a spacing taller than the page: one a page
    {6600, 260, 576, 51, 11, 5},                             // pictures taller than the spacing push the next ones down
    {400, 260, 576, 2, 1, 2},                                // a picture taller than the page still prints
};

} // namespace

TEST(BarcodeSheetTest, PagesTakeWhatFitsAndTheListWhatItNeeds)
{
    for (const Sheet& s : Sheets) {
        SCOPED_TRACE(::testing::Message() << "page " << s.pageHeight << ", spacing " << s.spacing << ", picture "
                                          << s.pictureHeight << ", rows " << s.rows);
        const BarcodeSheet sheet(s.pageHeight, s.spacing, s.pictureHeight);
        EXPECT_EQ(sheet.perPage(), s.perPage);
        EXPECT_EQ(sheet.pageCount(s.rows), s.pages);

        int printed = 0;
        for (int page = 0; page < s.pages; ++page) {
            const int count = sheet.rowsOn(page, s.rows);
            EXPECT_EQ(sheet.firstRow(page), printed);
            EXPECT_GE(count, 1) << "page " << page;
            EXPECT_EQ(sheet.y(0), BarcodeSheet::Top);
            for (int i = 1; i < count; ++i) {
                EXPECT_GE(sheet.y(i), sheet.y(i - 1) + s.pictureHeight) << "overlap on page " << page;
            }
            if (count > 1) {
                EXPECT_LE(sheet.y(count - 1) + s.pictureHeight, s.pageHeight) << "past the end of page " << page;
            }
            printed += count;
        }
        EXPECT_EQ(printed, s.rows);
        EXPECT_EQ(sheet.rowsOn(s.pages, s.rows), 0);
    }
}

TEST(BarcodeSheetTest, AModuleIsThePrintRateButAtLeastAQuarterMillimetre)
{
    struct Case
    {
        int printRate;
        int dotsPerInch;
        int pixels;
    };
    const Case cases[] = {
        {1, 96, 1},  {3, 96, 3},    {1, 300, 3},   {5, 300, 5}, {1, 600, 6},
        {5, 600, 6}, {1, 1200, 12}, {5, 1200, 12}, {1, 0, 1},
    };
    for (const Case& c : cases) {
        const int pixels = BarcodeSheet::moduleScale(c.printRate, c.dotsPerInch);
        EXPECT_EQ(pixels, c.pixels) << c.printRate << " at " << c.dotsPerInch << " dpi";
        if (c.dotsPerInch > 0) {
            EXPECT_GE(pixels * 25.4 / c.dotsPerInch, 0.25) << c.dotsPerInch << " dpi";
        }
    }
}
