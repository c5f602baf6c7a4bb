// The barcode control THUBarcode39: its properties as forms set them by
// name, the size it takes, and the picture it draws.
#include "server/ui/THUBarcode39.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace brenvik;

namespace {

// The row of the image from x as runs of (bar colour or not, length).
std::vector<std::pair<bool, int>> runs(const QImage& image, int x, int width, int y, QColor bar)
{
    // Each run is a pair of whether the pixels match the bar colour and how many of them there are
    // in a row, read from left to right.
    std::vector<std::pair<bool, int>> found;
    for (int i = x; i < x + width; ++i) {
        const bool isBar = image.pixelColor(i, y) == bar;
        // The first pixel opens a run, and so does every change between bar colour and any other
        // colour.
        if (found.empty() || found.back().first != isBar) {
            found.emplace_back(isBar, 0);
        }
        ++found.back().second;
    }
    return found;
}

} // namespace

TEST(BarcodeWidgetTest, PropertiesHaveTheirNamesDefaultsAndRanges)
{
    THUBarcode39 bar;
    // The names are the ones forms use to set the properties, so the test reads them through
    // property() rather than through the getters.
    const std::vector<std::pair<const char*, QVariant>> defaults = {
        {"BarStr", QString()},  {"HeadStr", QString()},
        {"HeadStrHeight", 1},   {"BarcodeHeight", 3},
        {"ShowBarStr", true},   {"CheckWord", false},
        {"AutoSize", true},     {"PrintRate", 1},
        {"Transparent", false}, {"BarcodeColor", QColor(Qt::black)},
    };
    for (const auto& [name, value] : defaults) {
        EXPECT_EQ(bar.property(name), value) << name;
    }
    // A BarcodeHeight unit is 12 pixels high, so the default of 3 gives 36 pixels and 5 gives 60.
    EXPECT_EQ(bar.barPixels(), 36);

    struct Range
    {
        const char* name;
        int set;
        int kept;
    };
    // Values out of range are clamped, not refused: HeadStrHeight and BarcodeHeight keep 1 to 5
    // and PrintRate keeps 1 to 5, so 0 becomes 1 and 9 becomes 5.
    const Range ranges[] = {
        {"HeadStrHeight", 0, 1}, {"HeadStrHeight", 4, 4}, {"HeadStrHeight", 9, 5}, {"BarcodeHeight", 0, 1},
        {"BarcodeHeight", 5, 5}, {"BarcodeHeight", 6, 5}, {"PrintRate", 0, 1},     {"PrintRate", 7, 5},
    };
    for (const Range& r : ranges) {
        // setProperty reports success even when the value it keeps is not the value it was given.
        EXPECT_TRUE(bar.setProperty(r.name, r.set));
        EXPECT_EQ(bar.property(r.name).toInt(), r.kept) << r.name << " set to " << r.set;
    }
    bar.setProperty("BarcodeHeight", 5);
    EXPECT_EQ(bar.barPixels(), 60);
}

TEST(BarcodeWidgetTest, AutoSizeFollowsTheCharactersTheBarsAndTheTexts)
{
    THUBarcode39 bar;
    bar.setBarcodeHeight(2);
    bar.setBarStr(QStringLiteral("C080"));
    const QSize withText = bar.size();
    // "C080" between two stars is 6 characters of 23 units each, plus 7.
    EXPECT_EQ(withText.width(), 6 * 23 + 7);
    bar.setShowBarStr(false);
    // 2 BarcodeHeight units give 24 pixels of bars, plus 10.
    EXPECT_EQ(bar.size(), QSize(145, 24 + 10));
    // The height of the text line is not fixed by the test. It is measured as the height that
    // hiding the text takes away.
    const int line = withText.height() - bar.height();
    EXPECT_GT(line, 0);

    bar.setHeadStr(QStringLiteral("星光网吧"));
    EXPECT_EQ(bar.height(), 34) << "no caption without the text line";
    bar.setShowBarStr(true);
    bar.setHeadStrHeight(3);
    // The caption takes HeadStrHeight text lines above the bars, and the text takes one more line.
    EXPECT_EQ(bar.height(), 24 + 3 * line + line + 10);
    bar.setCheckWord(true);
    // The check character K is added inside the stars, so the width grows to 7 characters.
    EXPECT_EQ(bar.width(), 7 * 23 + 7);
    EXPECT_EQ(bar.symbol(), QStringLiteral("*C080K*"));
    EXPECT_EQ(bar.pictureSize(4), bar.size() * 4);
    // The string passed in is measured the way the current settings would draw it: "C0801" plus
    // the stars and the check character is 8 characters.
    EXPECT_EQ(bar.pictureSize(QStringLiteral("C0801"), 1).width(), 8 * 23 + 7);

    bar.setAutoSize(false);
    bar.resize(50, 20);
    bar.setBarStr(QStringLiteral("C0801234"));
    EXPECT_EQ(bar.size(), QSize(50, 20));
}

// "**" at scale 2, placed at (7, 3): a white picture, the bars 5 units in.
TEST(BarcodeWidgetTest, RenderDrawsTheModulesScaledWhereItIsTold)
{
    THUBarcode39 bar;
    bar.setBarcodeHeight(1);
    bar.setShowBarStr(false);
    bar.setBarcodeColor(Qt::blue);
    const QSize picture = bar.pictureSize(2);
    // "**" is 2 characters, so (2*23+7)*2 = 106 pixels wide and (12+10)*2 = 44 pixels high.
    ASSERT_EQ(picture, QSize((2 * 23 + 7) * 2, (12 + 10) * 2));

    QImage image(150, 80, QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        bar.render(painter, QPoint(7, 3), 2);
    }
    const QColor blue(Qt::blue);
    const std::vector<std::pair<bool, int>> star = {{true, 2},  {false, 8}, {true, 2},  {false, 4}, {true, 8},
                                                    {false, 4}, {true, 8},  {false, 4}, {true, 2}};
    // The row starts with 5 blank units, which are 10 pixels at scale 2. There are 4 pixels
    // between the characters and 8 at the end, so the row adds up to 10+42+4+42+8 = 106 pixels.
    std::vector<std::pair<bool, int>> expected = {{false, 10}};
    expected.insert(expected.end(), star.begin(), star.end());
    expected.emplace_back(false, 4);
    expected.insert(expected.end(), star.begin(), star.end());
    expected.emplace_back(false, 8);
    for (const int y : {3 + 10, 3 + 10 + 23}) {
        EXPECT_EQ(runs(image, 7, picture.width(), y, blue), expected) << "row " << y;
    }
    // Rows above the bars, rows below them and the last row of the picture carry no bar pixels.
    // Their background is white even though Transparent is off.
    for (const int y : {3, 3 + 9, 3 + 10 + 24, 3 + picture.height() - 1}) {
        EXPECT_EQ(runs(image, 7, picture.width(), y, blue), (std::vector<std::pair<bool, int>>{{false, 106}}))
            << "row " << y;
        EXPECT_EQ(image.pixelColor(7, y), QColor(Qt::white)) << "row " << y;
    }
    // Pixels just outside the picture keep the gray fill, so render paints nothing beyond
    // pictureSize at the given point.
    EXPECT_EQ(image.pixelColor(6, 3), QColor(Qt::gray));
    EXPECT_EQ(image.pixelColor(7, 2), QColor(Qt::gray));
    EXPECT_EQ(image.pixelColor(7 + picture.width(), 3), QColor(Qt::gray));
    EXPECT_EQ(image.pixelColor(7, 3 + picture.height()), QColor(Qt::gray));
}
