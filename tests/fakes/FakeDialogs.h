// Dialogs for tests: records every box shown and answers from a script the
// test fills beforehand, so no window ever opens.
#pragma once

#include "common/dialogs/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <variant>

namespace brenvik {

class FakeDialogs : public Dialogs
{
public:
    enum class Kind
    {
        Message,
        Input,
        About
    };

    // One box as the program asked for it, and how it was answered.
    struct ShownBox
    {
        Kind kind = Kind::Message;
        QString text;                          // message text or input prompt; empty for About
        QString title;                         // message, About or inputBox() title
        Icon icon = Icon::None;                // messages only
        Buttons buttons = Buttons::Ok;         // messages only
        InputMode inputMode = InputMode::Text; // input only
        Button button = Button::Ok;            // what a message returned
        QString answer;                        // what an input returned
        QString defaultText;                   // the text an inputBox() started with
        // No scripted answer was waiting, so the safe default was returned.
        // About boxes need no answer and are never unscripted.
        bool unscripted = false;
    };

    // Script answers, consumed one per message or input box in the order the
    // boxes appear. About boxes consume nothing.
    void answerMessage(Button button);
    void answerText(const QString& text);
    void cancelNextInput() { answerText(cancelledText()); }

    Button message(const QString& text, const QString& title, Icon icon, Buttons buttons) override;
    QString askText(const QString& prompt, InputMode mode) override;
    // Recorded as an input box in text mode, with its title and default text.
    QString inputBox(const QString& title, const QString& prompt, const QString& defaultText) override;
    void about(const QString& title) override;

    const QList<ShownBox>& shown() const { return m_shown; }
    std::optional<ShownBox> lastShown() const;
    // Texts (or prompts) of every box shown, in order.
    QStringList shownTexts() const;
    qsizetype unscriptedCount() const;
    // Answers that did not fit the box they met, e.g. Yes for an Ok-only box
    // or a text for a message box. The box got its safe default instead.
    const QStringList& scriptErrors() const { return m_scriptErrors; }
    qsizetype pendingAnswers() const { return static_cast<qsizetype>(m_script.size()); }
    // Everything a test normally wants to be empty: unscripted boxes, script
    // errors and answers left over, one readable line each.
    QStringList problems() const;

    void clear();

    static QString kindName(Kind kind);
    static QString iconName(Icon icon);
    static QString buttonName(Button button);
    static QString buttonsName(Buttons buttons);
    static QString inputModeName(InputMode mode);
    static QString describe(const ShownBox& box);

private:
    using Answer = std::variant<Button, QString>;

    std::optional<Answer> takeAnswer();

    std::deque<Answer> m_script;
    QList<ShownBox> m_shown;
    QStringList m_scriptErrors;
};

} // namespace brenvik
