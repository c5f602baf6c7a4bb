// Dialogs shown as real modal windows on the GUI thread. Each box opens over
// a window, so that it is never hidden behind one that stays on top (a lock
// screen, the splash, Server's main bar): the parent given at construction,
// else the window the person is working in, else the topmost one shown.
#pragma once

#include "common/dialogs/Dialogs.h"

#include <QPointer>
#include <QWidget>

namespace brenvik {

class QtDialogs : public Dialogs
{
public:
    // Boxes are centred on the parent when there is one; without one each
    // box chooses its window when it opens (boxParent()).
    explicit QtDialogs(QWidget* parent = nullptr);

    Button message(const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    QString askText(const QString& prompt, InputMode mode) override;
    QString inputBox(const QString& title, const QString& prompt, const QString& defaultText) override;
    QString saveFileName(const QString& title, const QString& suggested) override;
    QString openFileName(const QString& title, const QString& folder, const QStringList& filters) override;
    // Shows the program's name and version (from QCoreApplication) and the
    // description line.
    void about(const QString& title) override;

    QString description() const { return m_description; }
    void setDescription(const QString& description) { m_description = description; }

    // The window a box opens over now: the parent given at construction,
    // else the active modal window, else the active window, else the
    // topmost visible window (one that stays on top before others); null
    // when no window is shown.
    QWidget* boxParent() const;

private:
    QPointer<QWidget> m_parent;
    QString m_description;
};

} // namespace brenvik
