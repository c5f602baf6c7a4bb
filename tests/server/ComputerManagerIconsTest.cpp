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
