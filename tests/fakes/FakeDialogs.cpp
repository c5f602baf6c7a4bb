// Dialogs for tests; see FakeDialogs.h.
#include "tests/fakes/FakeDialogs.h"

#include <algorithm>

namespace brenvik {

namespace {

// Formats a scripted answer for problem lines: Button::Yes gives `button Yes`, the text abc gives
// `text "abc"`.
QString describeAnswer(const std::variant<Dialogs::Button, QString>& answer)
{
    if (const auto* button = std::get_if<Dialogs::Button>(&answer)) {
        return QStringLiteral("button ") + FakeDialogs::buttonName(*button);
    }
    return QStringLiteral("text \"") + std::get<QString>(answer) + QLatin1Char('"');
}

} // namespace

void FakeDialogs::answerMessage(Button button)
{
    m_script.emplace_back(button);
}

void FakeDialogs::answerText(const QString& text)
{
    m_script.emplace_back(text);
}

// Answers are taken from the front, in the order they were scripted; an empty script gives
// nullopt, which callers record as an unscripted box.
std::optional<FakeDialogs::Answer> FakeDialogs::takeAnswer()
{
    if (m_script.empty()) {
        return std::nullopt;
    }
    Answer answer = m_script.front();
    m_script.pop_front();
    return answer;
}

Dialogs::Button FakeDialogs::message(const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    ShownBox box;
    box.kind = Kind::Message;
    box.text = text;
    box.title = title;
    box.icon = icon;
    box.buttons = buttons;
    // The safe default is what Esc would give: it never confirms anything.
    box.button = escapeAnswer(buttons);

    // A misfitting answer is still used up, so the next box gets the next answer; e.g. Yes
    // scripted for an Ok-only box adds "button Yes does not fit message box ... (Ok)" and the box
    // keeps its Esc answer.
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        box.unscripted = true;
    } else if (const auto* button = std::get_if<Button>(&*answer); button != nullptr && hasButton(buttons, *button)) {
        box.button = *button;
    } else {
        // A button the box does not have must not reach the program: it
        // could take a path no user can take.
        m_scriptErrors.append(describeAnswer(*answer) + QStringLiteral(" does not fit ") + describe(box));
    }
    m_shown.append(box);
    return box.button;
}

QString FakeDialogs::askText(const QString& prompt, InputMode mode)
{
    ShownBox box;
    box.kind = Kind::Input;
    box.text = prompt;
    box.inputMode = mode;
    // Starts with cancelledText(), the same value cancelNextInput scripts, so an unscripted input
    // looks cancelled.
    box.answer = cancelledText();

    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        box.unscripted = true;
    } else if (const auto* text = std::get_if<QString>(&*answer)) {
        box.answer = *text;
    } else {
        m_scriptErrors.append(describeAnswer(*answer) + QStringLiteral(" does not fit ") + describe(box));
    }
    m_shown.append(box);
    return box.answer;
}

// Reuses askText and then adds the title and default text to the box askText has just appended;
// the default text is recorded only, never returned.
QString FakeDialogs::inputBox(const QString& title, const QString& prompt, const QString& defaultText)
{
    const QString answer = askText(prompt, InputMode::Text);
    m_shown.last().title = title;
    m_shown.last().defaultText = defaultText;
    return answer;
}

// An about box takes no scripted answer, so it is never unscripted and never causes a script
// error.
void FakeDialogs::about(const QString& title)
{
    ShownBox box;
    box.kind = Kind::About;
    box.title = title;
    m_shown.append(box);
}

std::optional<FakeDialogs::ShownBox> FakeDialogs::lastShown() const
{
    if (m_shown.isEmpty()) {
        return std::nullopt;
    }
    return m_shown.last();
}

QStringList FakeDialogs::shownTexts() const
{
    QStringList texts;
    for (const ShownBox& box : m_shown) {
        texts.append(box.text);
    }
    return texts;
}

qsizetype FakeDialogs::unscriptedCount() const
{
    return std::count_if(m_shown.cbegin(), m_shown.cend(), [](const ShownBox& box) { return box.unscripted; });
}

// Problem lines come in three groups: unscripted boxes in the order shown, then script errors,
// then answers left unused.
QStringList FakeDialogs::problems() const
{
    QStringList lines;
    for (const ShownBox& box : m_shown) {
        if (box.unscripted) {
            lines.append(QStringLiteral("unscripted ") + describe(box));
        }
    }
    lines.append(m_scriptErrors);
    for (const Answer& answer : m_script) {
        lines.append(QStringLiteral("unused answer ") + describeAnswer(answer));
    }
    return lines;
}

// Clears the script, the shown boxes and the script errors together, so problems() is empty
// afterwards.
void FakeDialogs::clear()
{
    m_script.clear();
    m_shown.clear();
    m_scriptErrors.clear();
}

// Each named kind returns from the switch; the "?" after it covers any other value the enum may
// hold, as in the name functions below.
QString FakeDialogs::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Message:
        return QStringLiteral("message");
    case Kind::Input:
        return QStringLiteral("input");
    case Kind::About:
        return QStringLiteral("about");
    }
    return QStringLiteral("?");
}

QString FakeDialogs::iconName(Icon icon)
{
    switch (icon) {
    case Icon::None:
        return QStringLiteral("None");
    case Icon::Information:
        return QStringLiteral("Information");
    case Icon::Warning:
        return QStringLiteral("Warning");
    case Icon::Error:
        return QStringLiteral("Error");
    case Icon::Question:
        return QStringLiteral("Question");
    }
    return QStringLiteral("?");
}

QString FakeDialogs::buttonName(Button button)
{
    switch (button) {
    case Button::Ok:
        return QStringLiteral("Ok");
    case Button::Cancel:
        return QStringLiteral("Cancel");
    case Button::Yes:
        return QStringLiteral("Yes");
    case Button::No:
        return QStringLiteral("No");
    }
    return QStringLiteral("?");
}

QString FakeDialogs::buttonsName(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return QStringLiteral("Ok");
    case Buttons::OkCancel:
        return QStringLiteral("OkCancel");
    case Buttons::YesNo:
        return QStringLiteral("YesNo");
    case Buttons::YesNoCancel:
        return QStringLiteral("YesNoCancel");
    }
    return QStringLiteral("?");
}

QString FakeDialogs::inputModeName(InputMode mode)
{
    switch (mode) {
    case InputMode::Password:
        return QStringLiteral("Password");
    case InputMode::ConfirmedPassword:
        return QStringLiteral("ConfirmedPassword");
    case InputMode::Text:
        return QStringLiteral("Text");
    }
    return QStringLiteral("?");
}

// Message boxes show their text, title and buttons, input boxes their prompt and mode, and about
// boxes only their title.
QString FakeDialogs::describe(const ShownBox& box)
{
    switch (box.kind) {
    case Kind::Message:
        return QStringLiteral("message box \"%1\" titled \"%2\" (%3)")
            .arg(box.text, box.title, buttonsName(box.buttons));
    case Kind::Input:
        return QStringLiteral("input box \"%1\" (%2)").arg(box.text, inputModeName(box.inputMode));
    case Kind::About:
        return QStringLiteral("about box titled \"%1\"").arg(box.title);
    }
    return QStringLiteral("?");
}

} // namespace brenvik
