// The OK/Cancel rows of the windows are QDialogButtonBoxes from their forms.
// Their buttons keep the names and captions the windows have always had
// (Qt's own captions would follow whatever translation is installed), so
// that people and tests find them as before.
#pragma once

#include <QDialogButtonBox>
#include <QString>

class QPushButton;

namespace brenvik {

// Names and captions the standard button of the box; returns it.
QPushButton* dialogButton(QDialogButtonBox& box, QDialogButtonBox::StandardButton which, const QString& objectName,
                          const QString& caption);

} // namespace brenvik
