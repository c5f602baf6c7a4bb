// An editable combo box whose list of choices is loaded each time it opens:
// popupAboutToShow() is emitted before the list shows, so that the window
// can fill it with what the data source holds now.
#pragma once

#include <QComboBox>

namespace brenvik {

class ChoiceComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void showPopup() override
    {
        Q_EMIT popupAboutToShow();
        QComboBox::showPopup();
    }

    // Replaces the choices, keeping the text typed in the edit field.
    void setChoices(const QStringList& choices)
    {
        const QString typed = currentText();
        clear();
        addItems(choices);
        setEditText(typed);
    }

Q_SIGNALS:
    void popupAboutToShow();
};

} // namespace brenvik
