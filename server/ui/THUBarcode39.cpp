/*
 * Draws a Code 39 barcode on the widget and onto printer painters through one render() path. Every
 * setter except setPrintRate() stores its value and calls changed(), which resizes the control to
 * pictureSize(1) when AutoSize is on and repaints. The picture runs top to bottom as margin,
 * optional caption, bars of barPixels() height and optional text line, measured in units that
 * render() scales by the print rate.
 */
#include "server/ui/THUBarcode39.h"

#include "server/members/Code39.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace brenvik {

namespace {

// The texts' size in units: scaled with the picture, so that a printed
// caption keeps its place over the bars.
constexpr int TextPixels = 12;

} // namespace

THUBarcode39::THUBarcode39(QWidget* parent)
    : QWidget(parent)
{
    // Applies the default properties, so with AutoSize on the control starts at its picture size.
    changed();
}

void THUBarcode39::setBarStr(const QString& text)
{
    m_barStr = text;
    changed();
}

void THUBarcode39::setHeadStr(const QString& text)
{
    m_headStr = text;
    changed();
}

void THUBarcode39::setHeadStrHeight(int lines)
{
    // Out-of-range values are clamped, e.g. 9 lines becomes 5 and 0 becomes 1.
    m_headStrHeight = std::clamp(lines, 1, MaxHeadStrHeight);
    changed();
}

void THUBarcode39::setBarcodeHeight(int step)
{
    m_barcodeHeight = std::clamp(step, 1, HeightSteps);
    changed();
}

void THUBarcode39::setBarcodeColor(const QColor& color)
{
    m_barcodeColor = color;
    changed();
}

void THUBarcode39::setShowBarStr(bool show)
{
    m_showBarStr = show;
    changed();
}

void THUBarcode39::setCheckWord(bool check)
{
    m_checkWord = check;
    changed();
}

void THUBarcode39::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    // Turning AutoSize off lifts the fixed size set by changed(); turning it on fixes it again
    // there.
    if (!m_autoSize) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    changed();
}

void THUBarcode39::setPrintRate(int rate)
{
    // No repaint: paintEvent() renders at scale 1, so the stored rate matters only to callers
    // reading printRate().
    m_printRate = std::clamp(rate, 1, MaxPrintRate);
}

void THUBarcode39::setTransparent(bool transparent)
{
    m_transparent = transparent;
    changed();
}

QString THUBarcode39::symbol() const
{
    return Code39::symbol(m_barStr, m_checkWord);
}

QFont THUBarcode39::textFont() const
{
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("serif")});
    // A pixel size, not a point size, keeps the text the same number of units on screen and paper,
    // since render() scales it with the bars.
    font.setPixelSize(TextPixels);
    return font;
}

int THUBarcode39::lineHeight() const
{
    return QFontMetrics(textFont()).height();
}

// The caption is shown only with the text line, and only when there is one.
int THUBarcode39::captionHeight() const
{
    return m_showBarStr && !m_headStr.isEmpty() ? m_headStrHeight * lineHeight() : 0;
}

int THUBarcode39::textHeight() const
{
    return m_showBarStr ? lineHeight() : 0;
}

QSize THUBarcode39::pictureSize(const QString& barStr, int scale) const
{
    // The width follows the encoded symbol, delimiters and any check character included, so
    // CheckWord changes it too.
    const auto characters = static_cast<int>(Code39::symbol(barStr, m_checkWord).size());
    return QSize(Code39::autoWidth(characters), Code39::autoHeight(barPixels(), captionHeight(), textHeight())) * scale;
}

void THUBarcode39::render(QPainter& painter, QPoint at, int printRate) const
{
    render(painter, at, printRate, m_barStr);
}

void THUBarcode39::render(QPainter& painter, QPoint at, int printRate, const QString& barStr) const
{
    const QString drawn = Code39::symbol(barStr, m_checkWord);
    // The size at scale 1: painter.scale() below enlarges everything by printRate.
    const QSize size = pictureSize(barStr, 1);
    const int codeWidth = Code39::modules(drawn);

    painter.save();
    painter.translate(at);
    painter.scale(printRate, printRate);
    // The whole picture is filled first, with white unless Transparent, which takes the control's
    // palette background.
    painter.fillRect(QRect(QPoint(0, 0), size), m_transparent ? palette().color(backgroundRole()) : QColor(Qt::white));
    painter.setPen(m_barcodeColor);
    painter.setFont(textFont());

    int y = Code39::Margin;
    if (const int caption = captionHeight(); caption > 0) {
        painter.drawText(QRect(Code39::Margin, y, size.width() - 2 * Code39::Margin, caption),
                         Qt::AlignCenter | Qt::TextWordWrap, m_headStr);
        y += caption;
    }
    for (const Code39::Bar& bar : Code39::bars(drawn)) {
        painter.fillRect(QRect(Code39::Margin + bar.left, y, bar.width, barPixels()), m_barcodeColor);
    }
    y += barPixels();
    if (m_showBarStr) {
        // The encoded text is centred over codeWidth modules, the bars' width, not over the full
        // picture width.
        painter.drawText(QRect(Code39::Margin, y, codeWidth, textHeight()), Qt::AlignHCenter | Qt::AlignTop, drawn);
    }
    painter.restore();
}

QSize THUBarcode39::sizeHint() const
{
    return pictureSize(1);
}

void THUBarcode39::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    render(painter, QPoint(0, 0), 1);
}

void THUBarcode39::changed()
{
    if (m_autoSize) {
        // setFixedSize() pins both the minimum and maximum size; setAutoSize(false) undoes it.
        setFixedSize(pictureSize(1));
    }
    updateGeometry();
    update();
}

} // namespace brenvik
