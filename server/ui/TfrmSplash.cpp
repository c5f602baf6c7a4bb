#include "server/ui/TfrmSplash.h"

#include "server/ui/ComputerManagerIcons.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace brenvik {

namespace {

QLabel* label(const QString& objectName, const QString& text, qreal scale, bool bold, const QColor& colour,
              QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setObjectName(objectName);
    QFont font = result->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    return result;
}

} // namespace

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("Brenvik网管软件服务器端"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(460, 250);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(ComputerManagerIcons::pixmap(ComputerManagerIcons::Glyph::Room, 72));
    picture->setFixedSize(72, 72);

    auto* product =
        label(QStringLiteral("Label1"), QStringLiteral("Brenvik网管软件服务器端"), 1.7, true, Qt::white, this);
    const QString version = QCoreApplication::applicationVersion();
    auto* edition =
        label(QStringLiteral("Label2"),
              version.isEmpty() ? QStringLiteral("Quorlix专业版") : QStringLiteral("Quorlix专业版  版本 ") + version,
              1.05, false, QColor(0xdc, 0xe8, 0xff), this);
    m_step = label(QStringLiteral("Label3"), QString(), 1.0, false, QColor(0x1c, 0x2a, 0x44), this);
    m_step->setMinimumHeight(m_step->fontMetrics().height() + 4);
    auto* copyright =
        label(QStringLiteral("Label4"), QStringLiteral("Velmora"), 0.9, false, QColor(0x5a, 0x6a, 0x84), this);
    copyright->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addStretch();
    titles->addWidget(product);
    titles->addWidget(edition);
    titles->addStretch();
    auto* banner = new QHBoxLayout;
    banner->setSpacing(18);
    banner->addWidget(picture, 0, Qt::AlignVCenter);
    banner->addLayout(titles, 1);

    auto* footer = new QHBoxLayout;
    footer->addWidget(m_step, 1);
    footer->addWidget(copyright);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 22, 14);
    layout->addLayout(banner, 1);
    layout->addSpacing(24);
    layout->addLayout(footer);
}

void TfrmSplash::setStep(const QString& text)
{
    m_step->setText(text);
    if (isVisible()) {
        repaint();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TfrmSplash::step() const
{
    return m_step->text();
}

void TfrmSplash::showEvent(QShowEvent* event)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = geometry();
        area.moveCenter(screen->availableGeometry().center());
        move(area.topLeft());
    }
    QWidget::showEvent(event);
}

void TfrmSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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
    p.setClipPath(outline);
    p.fillRect(QRectF(0, 0, width(), split), band);
    p.fillRect(QRectF(0, split, width(), height() - split), foot);
    // A soft arc of light across the band.
    QRadialGradient glow(QPointF(width() * 0.85, -40), width() * 0.7);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, width(), split), glow);
    p.setPen(QPen(QColor(0xf0, 0xa8, 0x30), 3));
    p.drawLine(QPointF(0, split), QPointF(width(), split));
    p.setClipping(false);
    p.setPen(QPen(QColor(0x0c, 0x24, 0x58), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

} // namespace brenvik
