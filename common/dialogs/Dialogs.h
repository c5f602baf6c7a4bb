// The dialogs service: every message box and input box of the programs goes
// through it, so that tests can script the answers and read what was shown.
#pragma once

#include <QString>
#include <QStringList>

namespace brenvik {

class Dialogs
{
public:
    enum class Icon
    {
        None,
        Information,
        Warning,
        Error,
        Question
    };
    enum class Buttons
    {
        Ok,
        OkCancel,
        YesNo,
        YesNoCancel
    };
    enum class Button
    {
        Ok,
        Cancel,
        Yes,
        No
    };
    // How the input box asks: a masked password, a masked password typed
    // twice (both must match), or plain text.
    enum class InputMode
    {
        Password,
        ConfirmedPassword,
        Text
    };

    // The answer an input box gives when it is cancelled.
    static QString cancelledText() { return QStringLiteral("放弃"); }

    // Whether a box with these buttons offers the button.
    static bool hasButton(Buttons buttons, Button button)
    {
        switch (buttons) {
        case Buttons::Ok:
            return button == Button::Ok;
        case Buttons::OkCancel:
            return button == Button::Ok || button == Button::Cancel;
        case Buttons::YesNo:
            return button == Button::Yes || button == Button::No;
        case Buttons::YesNoCancel:
            return button != Button::Ok;
        }
        return false;
    }
    // The answer of a box closed without a button (Esc or the window's close
    // button): Cancel when it has one, else No; an Ok-only box can only say Ok.
    static Button escapeAnswer(Buttons buttons)
    {
        switch (buttons) {
        case Buttons::Ok:
            return Button::Ok;
        case Buttons::YesNo:
            return Button::No;
        case Buttons::OkCancel:
        case Buttons::YesNoCancel:
            break;
        }
        return Button::Cancel;
    }

    virtual ~Dialogs() = default;

    // A modal message box; returns the button that closed it (escapeAnswer()
    // when the box was closed without a button).
    virtual Button message(const QString& text, const QString& title, Icon icon, Buttons buttons) = 0;
    // A modal input box showing the prompt; returns the text typed, or
    // cancelledText() when cancelled.
    virtual QString askText(const QString& prompt, InputMode mode) = 0;
    // A modal input box for a line of plain text, with its own title and the
    // text it starts with; returns the text typed, or cancelledText() when
    // cancelled. Without an override it is askText() in text mode.
    virtual QString inputBox(const QString& title, const QString& prompt, const QString& defaultText)
    {
        Q_UNUSED(title);
        Q_UNUSED(defaultText);
        return askText(prompt, InputMode::Text);
    }
    // The About box with the given title.
    virtual void about(const QString& title) = 0;
    // A modal box for choosing the file to write, starting at suggested;
    // returns the path, or cancelledText() when cancelled. Without an
    // override it asks for the path as a line of text.
    virtual QString saveFileName(const QString& title, const QString& suggested)
    {
        return inputBox(title, title, suggested);
    }

    // A modal box for choosing an existing file to read, opening in folder
    // and offering the name filters ("记录文件(*.net)", …; the first one is
    // chosen); returns the path, or cancelledText() when cancelled. Without
    // an override it asks for the path as a line of text.
    virtual QString openFileName(const QString& title, const QString& folder, const QStringList& filters)
    {
        Q_UNUSED(filters);
        return inputBox(title, title, folder);
    }

    // Shorthands.
    void inform(const QString& text, const QString& title, Icon icon = Icon::Information)
    {
        message(text, title, icon, Buttons::Ok);
    }
    // A Yes/No question; true for Yes.
    bool question(const QString& text, const QString& title)
    {
        return message(text, title, Icon::Question, Buttons::YesNo) == Button::Yes;
    }
};

} // namespace brenvik
