// Colours as the settings have always kept them: a Windows colour value,
// 0x00BBGGRR. Shown as a swatch on a label and chosen with the colour dialog.
#pragma once

#include <QColor>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

namespace brenvik {

QColor fromColorRef(qint32 colorRef);
qint32 toColorRef(const QColor& color);

// Fills the label with the colour and names it in the tooltip.
void showColorRef(QLabel* swatch, qint32 colorRef);
// The colour dialog starting at the colour; nothing when it was cancelled.
std::optional<qint32> pickColorRef(QWidget* parent, const QString& title, qint32 colorRef);

} // namespace brenvik
