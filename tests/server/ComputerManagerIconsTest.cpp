#include "server/ui/ComputerManagerIcons.h"

#include <QFile>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

using Glyph = ComputerManagerIcons::Glyph;

// Every glyph: SeveralComputers is the last of the enumeration.
QList<Glyph> allGlyphs()
{
    QList<Glyph> glyphs;
    for (int g = 0; g <= static_cast<int>(Glyph::SeveralComputers); ++g) {
        glyphs.append(static_cast<Glyph>(g));
    }
    return glyphs;
}

// Pixels that are not fully transparent.
int paintedPixels(const QImage& picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    int painted = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            painted += qAlpha(argb.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return painted;
}

} // namespace

TEST(ComputerManagerIcons, EveryGlyphHasItsOwnPictureInTheProgramsResources)
{
    QSet<QString> paths;
    for (const Glyph glyph : allGlyphs()) {
        const QString path = ComputerManagerIcons::resourcePath(glyph);
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        paths.insert(path);
    }
    EXPECT_EQ(paths.size(), allGlyphs().size()) << "two glyphs share a picture";
}

TEST(ComputerManagerIcons, EveryGlyphRendersAtToolbarAndListSizes)
{
    for (const Glyph glyph : allGlyphs()) {
        const int index = static_cast<int>(glyph);
        const QIcon icon = ComputerManagerIcons::icon(glyph);
        ASSERT_FALSE(icon.isNull()) << index;
        for (const int size : {16, 32}) {
            // Through QIcon: needs the "svg" icon engine plugin at run time.
            const QImage fromIcon = icon.pixmap(size, size).toImage();
            EXPECT_EQ(fromIcon.size(), QSize(size, size)) << index;
            EXPECT_GE(paintedPixels(fromIcon), size * size / 20) << index << " at " << size << " px";
            // Straight from the renderer, as the panel and the splash take it.
            const QImage direct = ComputerManagerIcons::pixmap(glyph, size).toImage();
            EXPECT_EQ(direct.size(), QSize(size, size)) << index;
            EXPECT_GE(paintedPixels(direct), size * size / 20) << index << " at " << size << " px";
        }
    }
}

TEST(ComputerManagerIcons, EachRowStateHasItsComputerPicture)
{
    const std::pair<ComputerState, Glyph> cases[] = {
        {ComputerState::Normal, Glyph::ComputerNormal},
        {ComputerState::Unreachable, Glyph::ComputerUnreachable},
        {ComputerState::Locked, Glyph::ComputerLocked},
    };
    for (const auto& [state, glyph] : cases) {
        EXPECT_EQ(ComputerManagerIcons::stateGlyph(state), glyph);
        const QImage picture = ComputerManagerIcons::stateIcon(state).pixmap(16, 16).toImage();
        EXPECT_EQ(picture, ComputerManagerIcons::icon(glyph).pixmap(16, 16).toImage());
    }
}

namespace {

// Where the yellow of a volume wedge ends and where its white begins, by
// columns of the picture: yellowEnd is one past the last column holding
// yellow (0: none), whiteBegin the first holding white (the width: none).
struct VolumeColumns
{
    int yellowEnd = 0;
    int whiteBegin = 0;
};

VolumeColumns volumeColumns(const QImage& picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    VolumeColumns columns{0, argb.width()};
    for (int x = 0; x < argb.width(); ++x) {
        for (int y = 0; y < argb.height(); ++y) {
            const QRgb px = argb.pixel(x, y);
            if (qAlpha(px) < 128) {
                continue;
            }
            if (qRed(px) > 200 && qGreen(px) > 160 && qBlue(px) < 100) {
                columns.yellowEnd = x + 1;
            }
            if (qRed(px) > 235 && qGreen(px) > 235 && qBlue(px) > 235) {
                columns.whiteBegin = qMin(columns.whiteBegin, x);
            }
        }
    }
    return columns;
}

} // namespace

TEST(ComputerManagerIcons, TheVolumeWedgeIsYellowUpToItsLevel)
{
    // The wedge runs from x 1 to x 39 of the 40 × 14 picture.
    struct Case
    {
        int level;
        int yellowEndLowest, yellowEndHighest;
        int whiteBeginLowest, whiteBeginHighest;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 12},        // all white
        {32770, 17, 22, 17, 23}, // yellow up to the middle, white after it
        {65535, 38, 40, 40, 40}, // all yellow, no white left
        {-5, 0, 0, 0, 12},       // out of range: as silent
        {70000, 38, 40, 40, 40}, // out of range: as loudest
    };
    for (const Case& c : cases) {
        const QIcon icon = ComputerManagerIcons::volumeIcon(c.level);
        ASSERT_FALSE(icon.isNull()) << c.level;
        const QImage picture = icon.pixmap(QSize(40, 14)).toImage();
        ASSERT_EQ(picture.size(), QSize(40, 14)) << c.level;
        // The wedge spans the picture whatever the level.
        EXPECT_GE(paintedPixels(picture), 40 * 14 / 5) << c.level;
        const VolumeColumns columns = volumeColumns(picture);
        EXPECT_GE(columns.yellowEnd, c.yellowEndLowest) << c.level;
        EXPECT_LE(columns.yellowEnd, c.yellowEndHighest) << c.level;
        EXPECT_GE(columns.whiteBegin, c.whiteBeginLowest) << c.level;
        EXPECT_LE(columns.whiteBegin, c.whiteBeginHighest) << c.level;
    }
}

TEST(ComputerManagerIcons, TheGripIsAColumnOfSixDots)
{
    const QImage grip = ComputerManagerIcons::gripPixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(grip.size(), QSize(6, 27));
    EXPECT_GE(paintedPixels(grip), 6 * 4);
    // Down the dots' centre line, dark runs separated by lighter gaps: one per dot.
    int dots = 0;
    bool inDot = false;
    for (int y = 0; y < grip.height(); ++y) {
        const QRgb px = grip.pixel(2, y);
        const bool dark = qAlpha(px) > 128 && qGray(px) < 140;
        dots += dark && !inDot ? 1 : 0;
        inDot = dark;
    }
    EXPECT_EQ(dots, 6);
}
