// The fake dialogs: scripted answers, safe defaults and script mistakes.
#include "tests/fakes/FakeDialogs.h"

#include "tests/common/dialogs/DialogsPrinters.h"

#include <gtest/gtest.h>
#include <variant>

namespace brenvik {
namespace {

using Button = Dialogs::Button;
using Buttons = Dialogs::Buttons;
using Icon = Dialogs::Icon;
using InputMode = Dialogs::InputMode;
using Kind = FakeDialogs::Kind;

TEST(FakeDialogs, AnswersBoxesFromTheScriptInOrderAndRecordsThem)
{
    // Answers are queued before any box is shown and consumed in order. Yes goes to the question,
    // the about box takes none, "secret" goes to the first askText, the cancel to the second, and
    // Cancel to the message.
    FakeDialogs dialogs;
    dialogs.answerMessage(Button::Yes);
    dialogs.answerText(QStringLiteral("secret"));
    dialogs.cancelNextInput();
    dialogs.answerMessage(Button::Cancel);

    // question() is recorded as a message box with the Question icon and Yes/No buttons. It
    // returns true for Yes.
    EXPECT_TRUE(dialogs.question(QStringLiteral("确实要退出吗？"), QStringLiteral("确认")));
    dialogs.about(QStringLiteral("关于"));
    EXPECT_EQ(dialogs.askText(QStringLiteral("请输入密码："), InputMode::Password), QStringLiteral("secret"));
    // A cancelled input returns Dialogs::cancelledText(), and that value is also recorded as its
    // answer.
    EXPECT_EQ(dialogs.askText(QStringLiteral("新密码："), InputMode::ConfirmedPassword), Dialogs::cancelledText());
    EXPECT_EQ(
        dialogs.message(QStringLiteral("保存修改？"), QStringLiteral("提示"), Icon::Warning, Buttons::YesNoCancel),
        Button::Cancel);

    // When the script fits every box exactly, no problem is reported.
    EXPECT_EQ(dialogs.problems(), QStringList());
    ASSERT_EQ(dialogs.shown().size(), 5);

    const FakeDialogs::ShownBox& question = dialogs.shown().at(0);
    EXPECT_EQ(question.kind, Kind::Message);
    EXPECT_EQ(question.text, QStringLiteral("确实要退出吗？"));
    EXPECT_EQ(question.title, QStringLiteral("确认"));
    EXPECT_EQ(question.icon, Icon::Question);
    EXPECT_EQ(question.buttons, Buttons::YesNo);
    EXPECT_EQ(question.button, Button::Yes);

    const FakeDialogs::ShownBox& about = dialogs.shown().at(1);
    EXPECT_EQ(about.kind, Kind::About);
    EXPECT_EQ(about.title, QStringLiteral("关于"));
    EXPECT_FALSE(about.unscripted);

    const FakeDialogs::ShownBox& password = dialogs.shown().at(2);
    EXPECT_EQ(password.kind, Kind::Input);
    EXPECT_EQ(password.text, QStringLiteral("请输入密码："));
    EXPECT_EQ(password.inputMode, InputMode::Password);
    EXPECT_EQ(password.answer, QStringLiteral("secret"));

    EXPECT_EQ(dialogs.shown().at(3).inputMode, InputMode::ConfirmedPassword);
    EXPECT_EQ(dialogs.shown().at(3).answer, Dialogs::cancelledText());

    const std::optional<FakeDialogs::ShownBox> last = dialogs.lastShown();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->icon, Icon::Warning);
    EXPECT_EQ(last->buttons, Buttons::YesNoCancel);
    EXPECT_EQ(last->button, Button::Cancel);

    // shownTexts() lists each box's text in the order shown. The about box has no text, so its
    // entry is a null QString.
    EXPECT_EQ(dialogs.shownTexts(),
              (QStringList{QStringLiteral("确实要退出吗？"), QString(), QStringLiteral("请输入密码："),
                           QStringLiteral("新密码："), QStringLiteral("保存修改？")}));
}

TEST(FakeDialogs, UnscriptedBoxesGetTheAnswerThatConfirmsNothing)
{
    struct Case
    {
        Buttons buttons;
        Button expected;
    };
    // With nothing queued, a message gets the button that confirms nothing: Cancel where offered,
    // else No, else Ok for an Ok-only box. The box counts as unscripted, and its problem names the
    // box text.
    const Case cases[] = {
        {Buttons::Ok, Button::Ok},
        {Buttons::OkCancel, Button::Cancel},
        {Buttons::YesNo, Button::No},
        {Buttons::YesNoCancel, Button::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FakeDialogs::buttonsName(c.buttons).toStdString());
        FakeDialogs dialogs;
        EXPECT_EQ(dialogs.message(QStringLiteral("删除会员？"), QStringLiteral("提示"), Icon::Question, c.buttons),
                  c.expected);
        EXPECT_EQ(dialogs.unscriptedCount(), 1);
        ASSERT_TRUE(dialogs.lastShown().has_value());
        EXPECT_TRUE(dialogs.lastShown()->unscripted);
        ASSERT_EQ(dialogs.problems().size(), 1);
        EXPECT_TRUE(dialogs.problems().front().contains(QStringLiteral("删除会员？")));
    }

    FakeDialogs dialogs;
    // An unscripted input box answers cancelledText() and is counted and reported like an
    // unscripted message.
    EXPECT_EQ(dialogs.askText(QStringLiteral("请输入密码："), InputMode::Password), Dialogs::cancelledText());
    EXPECT_EQ(dialogs.unscriptedCount(), 1);
    EXPECT_EQ(dialogs.problems().size(), 1);
}

TEST(FakeDialogs, AnswerThatDoesNotFitTheBoxIsAScriptError)
{
    using Answer = std::variant<Button, QString>;
    struct Case
    {
        const char* name;
        Answer answer;
        // The box shown: a message with these buttons, or an input box when empty.
        std::optional<Buttons> messageButtons;
        Button expectedButton;
    };
    // A misfit answer falls back to what the box would give unscripted: Ok, No or Cancel, or a
    // cancelled input. The expectedButton of the input case is never read.
    const Case cases[] = {
        {"Yes for an Ok box", Button::Yes, Buttons::Ok, Button::Ok},
        {"Ok for a Yes/No box", Button::Ok, Buttons::YesNo, Button::No},
        {"No for an Ok/Cancel box", Button::No, Buttons::OkCancel, Button::Cancel},
        {"Ok for a Yes/No/Cancel box", Button::Ok, Buttons::YesNoCancel, Button::Cancel},
        {"text for a message box", QStringLiteral("1234"), Buttons::YesNo, Button::No},
        {"button for an input box", Button::Ok, std::nullopt, Button::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDialogs dialogs;
        // The variant decides whether the answer is queued as a button or as text.
        if (const auto* button = std::get_if<Button>(&c.answer)) {
            dialogs.answerMessage(*button);
        } else {
            dialogs.answerText(std::get<QString>(c.answer));
        }

        if (c.messageButtons) {
            EXPECT_EQ(
                dialogs.message(QStringLiteral("结账？"), QStringLiteral("提示"), Icon::Question, *c.messageButtons),
                c.expectedButton);
        } else {
            EXPECT_EQ(dialogs.askText(QStringLiteral("结账？"), InputMode::Text), Dialogs::cancelledText());
        }
        // A misfit is a script error, not an unscripted box, so unscriptedCount stays 0 and the
        // only problems are the script errors.
        ASSERT_EQ(dialogs.scriptErrors().size(), 1);
        EXPECT_TRUE(dialogs.scriptErrors().front().contains(QStringLiteral("结账？")));
        // The misfit answer was spent on this box; it must not drift to the next one.
        EXPECT_EQ(dialogs.pendingAnswers(), 0);
        EXPECT_EQ(dialogs.unscriptedCount(), 0);
        EXPECT_EQ(dialogs.problems(), dialogs.scriptErrors());
    }
}

TEST(FakeDialogs, AboutBoxesConsumeNoAnswer)
{
    FakeDialogs dialogs;
    dialogs.answerMessage(Button::Ok);
    // about() takes no answer, so the queued Ok stays pending and is reported as unused. inform()
    // then consumes it and the problem is gone, which shows problems() follows the current queue.
    dialogs.about(QStringLiteral("关于"));
    EXPECT_EQ(dialogs.pendingAnswers(), 1);
    ASSERT_EQ(dialogs.problems().size(), 1);
    EXPECT_TRUE(dialogs.problems().front().contains(QStringLiteral("unused")));

    dialogs.inform(QStringLiteral("已保存。"), QStringLiteral("提示"));
    EXPECT_EQ(dialogs.problems(), QStringList());
}

TEST(FakeDialogs, ClearForgetsScriptRecordsAndErrors)
{
    FakeDialogs dialogs;
    EXPECT_FALSE(dialogs.lastShown().has_value());
    dialogs.answerMessage(Button::Yes);
    dialogs.inform(QStringLiteral("已保存。"), QStringLiteral("提示"));
    dialogs.askText(QStringLiteral("密码："), InputMode::Password);
    dialogs.answerText(QStringLiteral("left over"));
    // The Yes does not fit the Ok-only inform box, which is a script error. The password box has
    // no answer, so it is unscripted. "left over" is never used. That makes three problems.
    ASSERT_EQ(dialogs.problems().size(), 3);

    // clear() empties what shown(), problems() and lastShown() report, as for a new FakeDialogs.
    dialogs.clear();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(dialogs.problems(), QStringList());
    EXPECT_FALSE(dialogs.lastShown().has_value());
}

} // namespace
} // namespace brenvik
