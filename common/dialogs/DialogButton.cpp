/*
 * Renames and recaptions a standard button already in a QDialogButtonBox, returning it so callers
 * can, for example, make it the default.
 */
#include "common/dialogs/DialogButton.h"

#include <QPushButton>

namespace brenvik {

QPushButton* dialogButton(QDialogButtonBox& box, QDialogButtonBox::StandardButton which, const QString& objectName,
                          const QString& caption)
{
    QPushButton* button = box.button(which);
    // The box must already hold that standard button; a release build skips this check.
    Q_ASSERT(button != nullptr);
    button->setObjectName(objectName);
    button->setText(caption);
    return button;
}

} // namespace brenvik
