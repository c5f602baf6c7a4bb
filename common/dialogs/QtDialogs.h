// Dialogs shown as real modal windows on the GUI thread.
#pragma once

#include "common/dialogs/Dialogs.h"

#include <QPointer>
#include <QWidget>

namespace brenvik {

class QtDialogs : public Dialogs
{
public:
    // Boxes are centred on the parent when there is one.
    explicit QtDialogs(QWidget* parent = nullptr);

    Button message(const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    QString askText(const QString& prompt, InputMode mode) override;
    QString inputBox(const QString& title, const QString& prompt, const QString& defaultText) override;
    // Shows the program's name and version (from QCoreApplication) and the
    // description line.
    void about(const QString& title) override;

    QString description() const { return m_description; }
    void setDescription(const QString& description) { m_description = description; }

private:
    QPointer<QWidget> m_parent;
    QString m_description;
};

} // namespace brenvik
