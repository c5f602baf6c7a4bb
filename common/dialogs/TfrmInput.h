// The input box: asks for a password (optionally typed twice) or a line of
// text. Its mismatch warning goes through a Dialogs, so tests can see it.
#pragma once

#include "common/dialogs/Dialogs.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmInput;
}

namespace brenvik {

class TfrmInput : public QDialog
{
    Q_OBJECT

public:
    // warnings shows the "passwords differ" box; it must outlive the form.
    explicit TfrmInput(Dialogs& warnings, QWidget* parent = nullptr);
    ~TfrmInput() override;

    void setPrompt(const QString& prompt);
    void setMode(Dialogs::InputMode mode);
    Dialogs::InputMode mode() const { return m_mode; }

    // What the form answers once closed: the typed text when confirmed,
    // Dialogs::cancelledText() otherwise.
    QString answer() const;

    // Empties the fields, runs the form modally and returns answer().
    QString ask(const QString& prompt, Dialogs::InputMode mode);

private:
    void confirm();

    Dialogs& m_warnings;
    Dialogs::InputMode m_mode = Dialogs::InputMode::Password;
    std::unique_ptr<Ui::TfrmInput> ui;
};

} // namespace brenvik
