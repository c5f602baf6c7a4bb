/*
 * Builds the lock screen's background pictures and paints them. patternTile draws a faint padlock.
 * patternedDesktop captures the screen, or a gradient when that fails, darkens it with a veil and
 * stamps the tile over it through drawPattern. paintEvent scales whatever picture setPicture
 * stored so that it covers the widget, cropping the overflow equally on both sides.
 */
#include "client/ui/LockBackground.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace brenvik {

LockBackground::LockBackground(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent fills every pixel, with either the picture or a solid colour, so Qt does not have
    // to clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LockBackground::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

QPixmap LockBackground::patternTile()
{
    QPixmap tile(TileSize, TileSize);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(255, 255, 255, 34);

    QPen pen(ink, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(12.5, 16.0);
    shackle.lineTo(12.5, 12.5);
    // The arc starts at 180° and sweeps -180° (clockwise) over the top of the 8×9 rect, joining
    // the legs at x 12.5 and 20.5 into the shackle.
    shackle.arcTo(QRectF(12.5, 8.0, 8.0, 9.0), 180.0, -180.0);
    shackle.lineTo(20.5, 16.0);
    painter.drawPath(shackle);

    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(10.0, 15.5, 13.0, 10.5), 2.2, 2.2);
    // The keyhole is cut out of the body.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawEllipse(QPointF(16.5, 19.8), 1.5, 1.5);
    painter.drawRect(QRectF(16.0, 20.5, 1.0, 3.0));
    return tile;
}

void LockBackground::drawPattern(QPixmap& picture, const QPixmap& tile)
{
    QPainter painter(&picture);
    // Positions are counted in device-independent pixels, so on a pixmap with a device pixel ratio
    // of 2 the tile still lands every 64 logical pixels.
    const QSize size = picture.deviceIndependentSize().toSize();
    for (int y = 0; y < size.height(); y += TileStep) {
        for (int x = 0; x < size.width(); x += TileStep) {
            painter.drawPixmap(x, y, tile);
        }
    }
}

QPixmap LockBackground::patternedDesktop(QScreen* screen, const QPixmap& tile)
{
    const QSize size = screen ? screen->geometry().size() : QSize(1024, 768);
    // Without a screen, or when the capture comes back null, the gradient below is used. The size
    // then falls back to 1024×768.
    const QPixmap desktop = screen ? screen->grabWindow(0) : QPixmap();

    QPixmap picture(size);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        const QRect area(QPoint(0, 0), size);
        if (desktop.isNull()) {
            QLinearGradient ground(area.topLeft(), area.bottomRight());
            ground.setColorAt(0.0, QColor(38, 60, 92));
            ground.setColorAt(1.0, QColor(14, 22, 36));
            painter.fillRect(area, ground);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(area, desktop);
        }
        // The desktop stays recognisable but clearly out of reach.
        QLinearGradient veil(area.topLeft(), area.bottomLeft());
        veil.setColorAt(0.0, QColor(16, 30, 52, 150));
        veil.setColorAt(1.0, QColor(6, 10, 20, 190));
        painter.fillRect(area, veil);
    }
    drawPattern(picture, tile);
    return picture;
}

void LockBackground::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), QColor(14, 22, 36));
        return;
    }
    // Cover the whole window; a picture of another shape is cropped evenly.
    const QSizeF target = m_picture.deviceIndependentSize().scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    // Example: a 1600×900 picture in a 1280×1024 window expands to about 1820×1024, so dest.x is
    // about -270 and roughly 270 px are cut from each side.
    const QRectF dest(QPointF((width() - target.width()) / 2.0, (height() - target.height()) / 2.0), target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(dest, m_picture, QRectF(m_picture.rect()));
}

} // namespace brenvik
