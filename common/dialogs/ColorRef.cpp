/*
 * Converts between a packed 0x00BBGGRR colour value and QColor. It uses this to paint a swatch on
 * a label and to pick a colour with Qt's non-native colour dialog.
 */
#include "common/dialogs/ColorRef.h"

#include <QColorDialog>
#include <QLabel>

namespace brenvik {

QColor fromColorRef(qint32 colorRef)
{
    const auto value = static_cast<quint32>(colorRef);
    // Red is the low byte and blue the third, and the top byte is ignored. 0x00FF8000 gives red 0,
    // green 0x80 and blue 0xFF.
    return {static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
            static_cast<int>((value >> 16) & 0xFF)};
}

qint32 toColorRef(const QColor& color)
{
    return static_cast<qint32>(static_cast<quint32>(color.red()) | (static_cast<quint32>(color.green()) << 8) |
                               (static_cast<quint32>(color.blue()) << 16));
}

void showColorRef(QLabel* swatch, qint32 colorRef)
{
    const QColor color = fromColorRef(colorRef);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, color);
    swatch->setPalette(palette);
    // The tooltip names the colour as upper-case "#RRGGBB".
    swatch->setToolTip(color.name(QColor::HexRgb).toUpper());
}

std::optional<qint32> pickColorRef(QWidget* parent, const QString& title, qint32 colorRef)
{
    QColorDialog picker(fromColorRef(colorRef), parent);
    picker.setWindowTitle(title);
    picker.setOption(QColorDialog::DontUseNativeDialog);
    if (picker.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // Only red, green and blue are packed; the alpha of the chosen colour is dropped.
    return toColorRef(picker.selectedColor());
}

} // namespace brenvik
