/*
 * Draws the main window's pictures from SVG files in the icons resource. Every path comes from
 * resourceFile(), which first makes sure the resource is registered. fileName() maps glyphs to
 * file stems. pixmap() and gripPixmap() render a file at a fixed size, icon() leaves the scaling
 * to QIcon, and volumeIcon() layers two files under a clip to show a level.
 */
#include "server/ui/ComputerManagerIcons.h"

#include <QPainter>
#include <QSvgRenderer>

#include <mutex>

// The resource is compiled into the static library server_ui: nothing refers to
// its registration, so the linker would leave it out without this call. It
// must stand outside any namespace.
static void initServerIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace brenvik {

namespace {

void ensureResource()
{
    static std::once_flag once;
    // call_once keeps registration to the first request even if several threads ask for a path at
    // once; later calls return at once.
    std::call_once(once, initServerIcons);
}

QString fileName(ComputerManagerIcons::Glyph glyph)
{
    using Glyph = ComputerManagerIcons::Glyph;
    // Each glyph names the SVG file with that stem under :/server/icons/; for example,
    // Glyph::SelectAll gives "select-all".
    switch (glyph) {
    case Glyph::Start:
        return QStringLiteral("start");
    case Glyph::Checkout:
        return QStringLiteral("checkout");
    case Glyph::Refresh:
        return QStringLiteral("refresh");
    case Glyph::Swap:
        return QStringLiteral("swap");
    case Glyph::Operate:
        return QStringLiteral("operate");
    case Glyph::Lock:
        return QStringLiteral("lock");
    case Glyph::Unlock:
        return QStringLiteral("unlock");
    case Glyph::Tasks:
        return QStringLiteral("tasks");
    case Glyph::Restart:
        return QStringLiteral("restart");
    case Glyph::ShutDown:
        return QStringLiteral("shutdown");
    case Glyph::SelectAll:
        return QStringLiteral("select-all");
    case Glyph::Virtual:
        return QStringLiteral("virtual");
    case Glyph::Message:
        return QStringLiteral("message");
    case Glyph::Receive:
        return QStringLiteral("receive");
    case Glyph::Member:
        return QStringLiteral("member");
    case Glyph::Statistics:
        return QStringLiteral("statistics");
    case Glyph::Attach:
        return QStringLiteral("attach");
    case Glyph::History:
        return QStringLiteral("history");
    case Glyph::Records:
        return QStringLiteral("records");
    case Glyph::Mail:
        return QStringLiteral("mail");
    case Glyph::Settings:
        return QStringLiteral("settings");
    case Glyph::Shift:
        return QStringLiteral("shift");
    case Glyph::View:
        return QStringLiteral("view");
    case Glyph::ComputerNormal:
        return QStringLiteral("computer-normal");
    case Glyph::ComputerUnreachable:
        return QStringLiteral("computer-unreachable");
    case Glyph::ComputerLocked:
        return QStringLiteral("computer-locked");
    case Glyph::Room:
        return QStringLiteral("room");
    case Glyph::SeveralComputers:
        return QStringLiteral("several-computers");
    }
    // Only a value outside the enumerators gets here, and it falls back to the normal computer
    // picture.
    return QStringLiteral("computer-normal");
}

QString resourceFile(const QString& name)
{
    ensureResource();
    return QStringLiteral(":/server/icons/") + name + QStringLiteral(".svg");
}

constexpr QSize VolumeSize(40, 14);
constexpr int LoudestLevel = 65535;
// Where the wedge starts and ends across volume-empty.svg and volume-full.svg.
constexpr qreal WedgeLeft = 1;
constexpr qreal WedgeRight = 39;

QPixmap volumePixmap(int level, qreal scale)
{
    // The pixmap is allocated in device pixels (80×28 at scale 2). The device pixel ratio lets the
    // painter keep to the 40×14 logical units that bounds and the wedge constants use.
    QPixmap picture(VolumeSize * scale);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), QSizeF(VolumeSize));
    QSvgRenderer(resourceFile(QStringLiteral("volume-empty"))).render(&p, bounds);
    // The level is clamped to 0…65535 and scaled to the 38-unit wedge in floating point. For
    // example, 32768 gives 38 × 32768 / 65535 ≈ 19.0, so the full picture shows from x 1 to about
    // 20. A level of −5 counts as 0, and 70000 counts as 65535.
    const qreal filled = (WedgeRight - WedgeLeft) * qBound(0, level, LoudestLevel) / LoudestLevel;
    // At level 0 only the empty wedge is drawn.
    if (filled > 0) {
        p.setClipRect(QRectF(WedgeLeft, 0, filled, VolumeSize.height()));
        QSvgRenderer(resourceFile(QStringLiteral("volume-full"))).render(&p, bounds);
    }
    return picture;
}

} // namespace

QString ComputerManagerIcons::resourcePath(Glyph glyph)
{
    return resourceFile(fileName(glyph));
}

QPixmap ComputerManagerIcons::pixmap(Glyph glyph, int size)
{
    // Filled transparent first, so areas the SVG leaves unpainted stay see-through.
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(glyph));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, size, size));
    return picture;
}

QIcon ComputerManagerIcons::icon(Glyph glyph)
{
    return QIcon(resourcePath(glyph));
}

ComputerManagerIcons::Glyph ComputerManagerIcons::stateGlyph(ComputerState state)
{
    switch (state) {
    case ComputerState::Normal:
        return Glyph::ComputerNormal;
    case ComputerState::Unreachable:
        return Glyph::ComputerUnreachable;
    case ComputerState::Locked:
        return Glyph::ComputerLocked;
    }
    return Glyph::ComputerNormal;
}

QIcon ComputerManagerIcons::stateIcon(ComputerState state)
{
    return icon(stateGlyph(state));
}

QIcon ComputerManagerIcons::volumeIcon(int level)
{
    // The level is drawn as a clip, which an SVG file cannot take as a
    // parameter: the icon holds pictures rendered for plain and doubled
    // screens.
    QIcon icon;
    icon.addPixmap(volumePixmap(level, 1));
    icon.addPixmap(volumePixmap(level, 2));
    return icon;
}

QPixmap ComputerManagerIcons::gripPixmap()
{
    // A fixed 6×27 picture at device pixel ratio 1, unlike volumeIcon(), which also supplies a
    // doubled one.
    QPixmap picture(6, 27);
    picture.fill(Qt::transparent);
    QSvgRenderer renderer(resourceFile(QStringLiteral("grip")));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, picture.width(), picture.height()));
    return picture;
}

} // namespace brenvik
