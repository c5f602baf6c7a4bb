#include "server/ui/ComputerManagerIcons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace brenvik {

namespace {

// Every glyph is drawn on a 24 × 24 grid and scaled.
constexpr qreal Grid = 24.0;

const QColor Ink(0x33, 0x3d, 0x4a);

QPen pen(const QColor& colour, qreal width = 1.6)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QLinearGradient vertical(qreal top, qreal bottom, const QColor& from, const QColor& to)
{
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

void arrowHead(QPainter& p, QPointF tip, qreal angleDegrees, qreal length, const QColor& colour)
{
    const qreal a = angleDegrees * std::numbers::pi / 180.0;
    const QPointF back(std::cos(a), -std::sin(a));
    const QPointF side(-back.y(), back.x());
    QPolygonF head;
    head << tip << tip - back * length + side * length * 0.6 << tip - back * length - side * length * 0.6;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
}

// A circular arrow around (cx, cy) from startDeg running spanDeg (Qt angles:
// counter-clockwise positive), with its head at the end.
void circularArrow(QPainter& p, QPointF centre, qreal radius, qreal startDeg, qreal spanDeg, const QColor& colour)
{
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.setPen(pen(colour, 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawArc(box, qRound(startDeg * 16), qRound(spanDeg * 16));
    const qreal end = (startDeg + spanDeg) * std::numbers::pi / 180.0;
    const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    const qreal tangent = startDeg + spanDeg + (spanDeg > 0 ? 90.0 : -90.0);
    arrowHead(p,
              tip +
                  QPointF(std::cos(tangent * std::numbers::pi / 180.0), -std::sin(tangent * std::numbers::pi / 180.0)) *
                      2.2,
              tangent, 5.0, colour);
}

void monitor(QPainter& p, const QRectF& body, const QColor& screenTop, const QColor& screenBottom)
{
    // Stand and foot.
    const qreal cx = body.center().x();
    const qreal w = body.width();
    QPolygonF stand;
    stand << QPointF(cx - w * 0.12, body.bottom()) << QPointF(cx + w * 0.12, body.bottom())
          << QPointF(cx + w * 0.17, body.bottom() + w * 0.18) << QPointF(cx - w * 0.17, body.bottom() + w * 0.18);
    p.setPen(pen(Ink, 0.8));
    p.setBrush(QColor(0x8a, 0x94, 0xa0));
    p.drawPolygon(stand);
    p.drawRoundedRect(QRectF(cx - w * 0.3, body.bottom() + w * 0.16, w * 0.6, w * 0.08), 0.8, 0.8);
    // Case and screen.
    p.setBrush(vertical(body.top(), body.bottom(), QColor(0xf2, 0xf4, 0xf6), QColor(0xb8, 0xc0, 0xc8)));
    p.drawRoundedRect(body, 1.6, 1.6);
    const QRectF screen = body.adjusted(w * 0.09, w * 0.09, -w * 0.09, -w * 0.12);
    p.setPen(pen(Ink.darker(120), 0.6));
    p.setBrush(vertical(screen.top(), screen.bottom(), screenTop, screenBottom));
    p.drawRect(screen);
    // A gleam across the screen.
    QPainterPath gleam;
    gleam.moveTo(screen.topLeft());
    gleam.lineTo(screen.left() + screen.width() * 0.55, screen.top());
    gleam.lineTo(screen.left(), screen.top() + screen.height() * 0.7);
    gleam.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawPath(gleam);
}

void padlock(QPainter& p, const QRectF& body, bool open)
{
    const qreal w = body.width();
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(0x6b, 0x72, 0x7c), w * 0.16));
    const QRectF shackle(body.left() + w * 0.2, body.top() - w * 0.55, w * 0.6, w * 0.9);
    if (open) {
        p.drawArc(shackle.translated(w * 0.42, -w * 0.08), 0, 180 * 16);
    } else {
        p.drawArc(shackle, 0, 180 * 16);
        p.drawLine(QPointF(shackle.left(), shackle.center().y()), QPointF(shackle.left(), body.top()));
        p.drawLine(QPointF(shackle.right(), shackle.center().y()), QPointF(shackle.right(), body.top()));
    }
    p.setPen(pen(QColor(0x9c, 0x6b, 0x00), 0.8));
    p.setBrush(vertical(body.top(), body.bottom(), QColor(0xff, 0xe0, 0x6a), QColor(0xe0, 0xa0, 0x10)));
    p.drawRoundedRect(body, w * 0.12, w * 0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6b, 0x4a, 0x00));
    p.drawEllipse(QPointF(body.center().x(), body.center().y() - w * 0.05), w * 0.1, w * 0.1);
    p.drawRect(QRectF(body.center().x() - w * 0.04, body.center().y(), w * 0.08, w * 0.22));
}

void person(QPainter& p, QPointF head, qreal scale, const QColor& colour)
{
    p.setPen(pen(colour.darker(140), 0.8));
    p.setBrush(vertical(head.y() - 4 * scale, head.y() + 12 * scale, colour.lighter(130), colour));
    p.drawEllipse(head, 3.6 * scale, 3.6 * scale);
    QPainterPath body;
    body.moveTo(head.x() - 7 * scale, head.y() + 12.5 * scale);
    body.cubicTo(head.x() - 7 * scale, head.y() + 4 * scale, head.x() + 7 * scale, head.y() + 4 * scale,
                 head.x() + 7 * scale, head.y() + 12.5 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

void gear(QPainter& p, QPointF centre, qreal outer, const QColor& colour)
{
    QPainterPath path;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal r = (i % 2 == 0) ? outer : outer * 0.74;
        for (int k = 0; k < 2; ++k) {
            const qreal a = (i + k * 0.9) * std::numbers::pi / teeth;
            const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
            if (i == 0 && k == 0) {
                path.moveTo(pt);
            } else {
                path.lineTo(pt);
            }
        }
    }
    path.closeSubpath();
    path.addEllipse(centre, outer * 0.3, outer * 0.3);
    path.setFillRule(Qt::OddEvenFill);
    p.setPen(pen(colour.darker(150), 0.8));
    p.setBrush(vertical(centre.y() - outer, centre.y() + outer, colour.lighter(140), colour));
    p.drawPath(path);
}

void clockFace(QPainter& p, QPointF centre, qreal radius, const QColor& rim)
{
    p.setPen(pen(rim.darker(130), 1.4));
    QRadialGradient face(centre, radius);
    face.setColorAt(0, Qt::white);
    face.setColorAt(1, rim.lighter(170));
    p.setBrush(face);
    p.drawEllipse(centre, radius, radius);
    p.setPen(pen(Ink, 1.6));
    p.drawLine(centre, centre + QPointF(0, -radius * 0.65));
    p.drawLine(centre, centre + QPointF(radius * 0.5, 0));
}

void drawGlyph(QPainter& p, ComputerManagerIcons::Glyph glyph)
{
    using Glyph = ComputerManagerIcons::Glyph;
    const QColor blue(0x2f, 0x74, 0xd0);
    const QColor green(0x2e, 0x9e, 0x4f);
    const QColor red(0xd2, 0x3a, 0x2f);
    const QColor orange(0xf0, 0x8c, 0x1a);
    switch (glyph) {
    case Glyph::Start: {
        p.setPen(pen(green.darker(130), 1.6));
        p.drawLine(QPointF(12, 2), QPointF(12, 4.5));
        p.drawLine(QPointF(10, 2), QPointF(14, 2));
        clockFace(p, QPointF(12, 13.5), 8.5, green);
        break;
    }
    case Glyph::Checkout: {
        QRadialGradient coin(QPointF(10, 9), 12);
        coin.setColorAt(0, QColor(0xff, 0xf2, 0xa8));
        coin.setColorAt(1, QColor(0xe6, 0xa8, 0x17));
        p.setPen(pen(QColor(0x9c, 0x6b, 0x00), 1.2));
        p.setBrush(coin);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.setPen(pen(QColor(0x8a, 0x5a, 0x00), 1.8));
        p.drawLine(QPointF(8.5, 6.5), QPointF(12, 11));
        p.drawLine(QPointF(15.5, 6.5), QPointF(12, 11));
        p.drawLine(QPointF(12, 11), QPointF(12, 18));
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
        p.drawLine(QPointF(8.5, 15), QPointF(15.5, 15));
        break;
    }
    case Glyph::Refresh:
        circularArrow(p, QPointF(12, 12), 7.5, 100, 150, green);
        circularArrow(p, QPointF(12, 12), 7.5, 280, 150, blue);
        break;
    case Glyph::Swap:
        monitor(p, QRectF(1, 2, 11, 8.5), QColor(0x7f, 0xbf, 0xff), blue);
        monitor(p, QRectF(12, 11, 11, 8.5), QColor(0x9f, 0xe0, 0x9f), green);
        p.setPen(pen(orange, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(14, 5), QPointF(20, 5));
        arrowHead(p, QPointF(22, 5), 0, 4, orange);
        p.setPen(pen(orange, 1.8));
        p.drawLine(QPointF(10, 18), QPointF(4, 18));
        arrowHead(p, QPointF(2, 18), 180, 4, orange);
        break;
    case Glyph::Operate: {
        QPolygonF bolt;
        bolt << QPointF(14, 1.5) << QPointF(5, 13.5) << QPointF(11, 13.5) << QPointF(9, 22.5) << QPointF(19, 9.5)
             << QPointF(13, 9.5) << QPointF(15.5, 1.5);
        p.setPen(pen(QColor(0xb0, 0x70, 0x00), 1.0));
        p.setBrush(vertical(1, 23, QColor(0xff, 0xe8, 0x60), orange));
        p.drawPolygon(bolt);
        break;
    }
    case Glyph::Lock:
        padlock(p, QRectF(5, 11, 14, 11), false);
        break;
    case Glyph::Unlock:
        padlock(p, QRectF(3, 11, 14, 11), true);
        break;
    case Glyph::Tasks: {
        p.setPen(pen(Ink, 1.0));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 1.5, 1.5);
        p.setBrush(vertical(3, 7, QColor(0x6f, 0xa8, 0xf0), blue));
        p.drawRect(QRectF(3, 3, 18, 4));
        for (int i = 0; i < 4; ++i) {
            const qreal y = 9.5 + i * 3;
            p.setPen(Qt::NoPen);
            p.setBrush(i == 1 ? orange : green);
            p.drawRect(QRectF(5.5, y - 1, 2, 2));
            p.setPen(pen(QColor(0x80, 0x88, 0x90), 1.2));
            p.drawLine(QPointF(9.5, y), QPointF(18.5, y));
        }
        break;
    }
    case Glyph::Restart:
        circularArrow(p, QPointF(12, 12.5), 8, 120, -300, green);
        break;
    case Glyph::ShutDown:
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(red, 2.6));
        p.drawArc(QRectF(4, 5, 16, 16), 120 * 16, 300 * 16);
        p.drawLine(QPointF(12, 2.5), QPointF(12, 12));
        break;
    case Glyph::SelectAll:
        p.setPen(QPen(Ink, 1.0, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1.5, 1.5, 21, 21));
        for (int i = 0; i < 4; ++i) {
            const QRectF cell(4 + (i % 2) * 9, 4 + (i / 2) * 9, 7, 7);
            p.setPen(pen(blue.darker(130), 0.8));
            p.setBrush(vertical(cell.top(), cell.bottom(), QColor(0x9f, 0xc8, 0xff), blue));
            p.drawRect(cell);
        }
        break;
    case Glyph::Virtual:
        monitor(p, QRectF(2, 3, 18, 13), QColor(0xd8, 0xe6, 0xf4), QColor(0xa8, 0xbc, 0xd0));
        p.setPen(pen(green, 2.6));
        p.drawLine(QPointF(19, 13), QPointF(19, 22));
        p.drawLine(QPointF(14.5, 17.5), QPointF(23.5, 17.5));
        break;
    case Glyph::Message: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(2, 3, 20, 14), 4, 4);
        QPolygonF tail;
        tail << QPointF(6, 16) << QPointF(5, 22) << QPointF(12, 16);
        bubble.addPolygon(tail);
        bubble = bubble.simplified();
        p.setPen(pen(blue.darker(130), 1.0));
        p.setBrush(vertical(3, 17, QColor(0xe8, 0xf2, 0xff), QColor(0x9f, 0xc8, 0xff)));
        p.drawPath(bubble);
        p.setPen(pen(blue, 1.4));
        p.drawLine(QPointF(6, 8), QPointF(18, 8));
        p.drawLine(QPointF(6, 12), QPointF(14, 12));
        break;
    }
    case Glyph::Receive: {
        QPolygonF tray;
        tray << QPointF(2, 13) << QPointF(7.5, 13) << QPointF(9, 16) << QPointF(15, 16) << QPointF(16.5, 13)
             << QPointF(22, 13) << QPointF(22, 21) << QPointF(2, 21);
        p.setPen(pen(Ink, 1.0));
        p.setBrush(vertical(13, 21, QColor(0xe0, 0xe6, 0xec), QColor(0x9a, 0xa6, 0xb2)));
        p.drawPolygon(tray);
        p.setPen(pen(blue, 2.4));
        p.drawLine(QPointF(12, 2), QPointF(12, 9));
        arrowHead(p, QPointF(12, 13), -90, 5, blue);
        break;
    }
    case Glyph::Member:
        person(p, QPointF(12, 7), 1.15, QColor(0x1f, 0x9a, 0x9a));
        break;
    case Glyph::Statistics: {
        p.setPen(pen(Ink, 1.2));
        p.drawLine(QPointF(2.5, 21.5), QPointF(21.5, 21.5));
        const QColor colours[] = {blue, green, orange};
        const qreal heights[] = {8, 15, 11};
        for (int i = 0; i < 3; ++i) {
            const QRectF bar(4.5 + i * 6, 21 - heights[i], 4.5, heights[i]);
            p.setPen(pen(colours[i].darker(140), 0.8));
            p.setBrush(vertical(bar.top(), bar.bottom(), colours[i].lighter(140), colours[i]));
            p.drawRect(bar);
        }
        break;
    }
    case Glyph::Attach: {
        QPolygonF basket;
        basket << QPointF(2, 10) << QPointF(22, 10) << QPointF(19, 21) << QPointF(5, 21);
        p.setPen(pen(QColor(0x8a, 0x4a, 0x10), 1.0));
        p.setBrush(vertical(10, 21, QColor(0xff, 0xc0, 0x70), orange));
        p.drawPolygon(basket);
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(QColor(0x8a, 0x4a, 0x10), 1.6));
        p.drawArc(QRectF(6, 2, 12, 14), 0, 180 * 16);
        p.setPen(pen(QColor(0x8a, 0x4a, 0x10), 1.0));
        for (int i = 0; i < 3; ++i) {
            p.drawLine(QPointF(8 + i * 4, 12.5), QPointF(8.5 + i * 3.5, 19));
        }
        break;
    }
    case Glyph::History:
        clockFace(p, QPointF(13, 12.5), 8.5, QColor(0x70, 0x80, 0x90));
        p.setBrush(Qt::NoBrush);
        arrowHead(p, QPointF(3, 9.5), -60, 5, blue);
        break;
    case Glyph::Records: {
        p.setPen(pen(Ink, 1.0));
        p.setBrush(vertical(2, 22, QColor(0xff, 0xfd, 0xe8), QColor(0xf0, 0xe6, 0xb0)));
        p.drawRoundedRect(QRectF(5, 2, 16, 20), 1.2, 1.2);
        p.setPen(pen(QColor(0x9a, 0xa6, 0xb2), 1.0));
        for (int i = 0; i < 4; ++i) {
            p.drawLine(QPointF(9, 7 + i * 3.5), QPointF(18, 7 + i * 3.5));
        }
        p.setPen(pen(blue.darker(120), 1.4));
        for (int i = 0; i < 5; ++i) {
            p.drawLine(QPointF(3.5, 4 + i * 3.8), QPointF(6.5, 4 + i * 3.8));
        }
        break;
    }
    case Glyph::Mail:
        p.setPen(pen(Ink, 1.0));
        p.setBrush(vertical(5, 19, Qt::white, QColor(0xd8, 0xe0, 0xe8)));
        p.drawRect(QRectF(2, 5, 20, 14));
        p.setPen(pen(red, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(2.5, 5.5), QPointF(12, 13), QPointF(21.5, 5.5)}));
        break;
    case Glyph::Settings:
        gear(p, QPointF(12, 12), 10, QColor(0x7a, 0x86, 0x94));
        break;
    case Glyph::Shift:
        person(p, QPointF(8, 6), 0.85, QColor(0x8a, 0x9a, 0xb0));
        person(p, QPointF(15, 9), 0.95, blue);
        break;
    case Glyph::View: {
        QPainterPath eye;
        eye.moveTo(1.5, 12);
        eye.quadTo(12, 1, 22.5, 12);
        eye.quadTo(12, 23, 1.5, 12);
        p.setPen(pen(Ink, 1.2));
        p.setBrush(Qt::white);
        p.drawPath(eye);
        QRadialGradient iris(QPointF(11, 11), 5);
        iris.setColorAt(0, QColor(0x7f, 0xbf, 0xff));
        iris.setColorAt(1, blue.darker(130));
        p.setBrush(iris);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
        p.setBrush(Ink);
        p.drawEllipse(QPointF(12, 12), 1.8, 1.8);
        break;
    }
    case Glyph::ComputerNormal:
        monitor(p, QRectF(2, 2, 20, 14), QColor(0x7f, 0xc4, 0xff), QColor(0x1f, 0x5f, 0xbf));
        break;
    case Glyph::ComputerUnreachable:
        monitor(p, QRectF(2, 2, 20, 14), QColor(0xb8, 0xbc, 0xc0), QColor(0x70, 0x76, 0x7c));
        p.setPen(pen(Qt::white, 1.0));
        p.setBrush(red);
        p.drawEllipse(QPointF(18, 17), 5.2, 5.2);
        p.setPen(pen(Qt::white, 1.8));
        p.drawLine(QPointF(16, 15), QPointF(20, 19));
        p.drawLine(QPointF(20, 15), QPointF(16, 19));
        break;
    case Glyph::ComputerLocked:
        monitor(p, QRectF(2, 2, 20, 14), QColor(0x5a, 0x7c, 0xa8), QColor(0x1a, 0x2f, 0x55));
        padlock(p, QRectF(13, 15, 9, 7.5), false);
        break;
    case Glyph::Room:
        monitor(p, QRectF(1, 1, 12, 9), QColor(0x9f, 0xe0, 0x9f), green);
        monitor(p, QRectF(11, 4, 12, 9), QColor(0xff, 0xd8, 0x8f), orange);
        monitor(p, QRectF(5, 10, 13, 9.5), QColor(0x7f, 0xc4, 0xff), QColor(0x1f, 0x5f, 0xbf));
        break;
    case Glyph::SeveralComputers:
        monitor(p, QRectF(1, 1, 13, 9.5), QColor(0x7f, 0xc4, 0xff), QColor(0x1f, 0x5f, 0xbf));
        monitor(p, QRectF(10, 9, 13, 9.5), QColor(0x7f, 0xc4, 0xff), QColor(0x1f, 0x5f, 0xbf));
        p.setPen(pen(Qt::white, 1.0));
        p.setBrush(green);
        p.drawEllipse(QPointF(6, 17.5), 4.5, 4.5);
        p.setPen(pen(Qt::white, 1.6));
        p.drawPolyline(QPolygonF({QPointF(4, 17.5), QPointF(5.7, 19.2), QPointF(8.3, 15.8)}));
        break;
    }
}

} // namespace

QPixmap ComputerManagerIcons::pixmap(Glyph glyph, int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / Grid, size / Grid);
    drawGlyph(p, glyph);
    return picture;
}

QIcon ComputerManagerIcons::icon(Glyph glyph)
{
    QIcon result;
    for (const int size : {16, 24, 32, 48, 64}) {
        result.addPixmap(pixmap(glyph, size));
    }
    return result;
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

} // namespace brenvik
