/*
 * Builds and drives the splash window shown during start-up. The constructor sets the icon,
 * appends the version and fixes the footer's height. setStep swaps the footer text and pumps
 * events, so the new step is drawn while start-up work holds the thread. showEvent centres the
 * window on the primary screen, and paintEvent draws the rounded two-band background behind the
 * form's widgets.
 */
#include "server/ui/TfrmSplash.h"

#include "server/ui/ComputerManagerIcons.h"
#include "ui_TfrmSplash.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace brenvik {

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TfrmSplash>())
{
    ui->setupUi(this);
    // Makes everything outside the rounded outline see-through, since paintEvent fills only inside
    // it.
    setAttribute(Qt::WA_TranslucentBackground);
    ui->Image1->setPixmap(ComputerManagerIcons::pixmap(ComputerManagerIcons::Glyph::Room, 72));
    const QString version = QCoreApplication::applicationVersion();
    // The version is appended only when the application has one set.
    if (!version.isEmpty()) {
        ui->Label2->setText(ui->Label2->text() + QStringLiteral("  版本 ") + version);
    }
    // The footer keeps its height before the first step is shown.
    ui->Label3->setMinimumHeight(ui->Label3->fontMetrics().height() + 4);
}

TfrmSplash::~TfrmSplash() = default;

void TfrmSplash::setStep(const QString& text)
{
    ui->Label3->setText(text);
    if (isVisible()) {
        // repaint paints at once instead of queueing an update. It is skipped while the window is
        // hidden.
        repaint();
    }
    // Excluding user input means clicks and keys are not handled while start-up is still running.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TfrmSplash::step() const
{
    return ui->Label3->text();
}

void TfrmSplash::showEvent(QShowEvent* event)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = geometry();
        // availableGeometry leaves out task bars, so the window is centred in the usable area.
        area.moveCenter(screen->availableGeometry().center());
        move(area.topLeft());
    }
    QWidget::showEvent(event);
}

void TfrmSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres, so it is neither blurred
    // nor cut off at the edges.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, 8, 8);

    // The upper band in the product's blue, the lower one light.
    const qreal split = height() - 52.0;
    QLinearGradient band(0, 0, 0, split);
    band.setColorAt(0, QColor(0x2b, 0x5c, 0xc4));
    band.setColorAt(1, QColor(0x12, 0x33, 0x7a));
    QLinearGradient foot(0, split, 0, height());
    foot.setColorAt(0, QColor(0xf4, 0xf7, 0xfc));
    foot.setColorAt(1, QColor(0xd6, 0xe0, 0xee));
    // The clip keeps both fills and the glow inside the rounded corners. It is switched off before
    // the outline is drawn, so the outline is not clipped.
    p.setClipPath(outline);
    p.fillRect(QRectF(0, 0, width(), split), band);
    p.fillRect(QRectF(0, split, width(), height() - split), foot);
    // A soft arc of light across the band.
    QRadialGradient glow(QPointF(width() * 0.85, -40), width() * 0.7);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, width(), split), glow);
    p.setPen(QPen(QColor(0xf0, 0xa8, 0x30), 3));
    // A three-pixel accent line marks the boundary between the two bands.
    p.drawLine(QPointF(0, split), QPointF(width(), split));
    p.setClipping(false);
    p.setPen(QPen(QColor(0x0c, 0x24, 0x58), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

} // namespace brenvik
