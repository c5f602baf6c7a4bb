// The input box: masking per mode, the confirmation check and its warning,
// and every way of confirming or giving up.
#include "common/dialogs/TfrmInput.h"

#include "tests/common/dialogs/DialogsPrinters.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/support/ModalDriver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

namespace brenvik {
namespace {

using InputMode = Dialogs::InputMode;

// Drives a TfrmInput built over a FakeDialogs, which records the message boxes the form raises,
// and reaches the form's widgets by object name through control(). A failed lookup is reported
// with the widget's name. Most tests show the fixture form with show() and then inspect
// visibility, result() and answer() after the clicks and key presses. The last test goes through
// ask() instead, and a ModalDriver acts inside the modal window. Several tests reuse the one
// fixture form across cases, so each case shows it again and resets what it depends on.
template <typename T> T* control(QWidget* form, const char* name)
{
    T* found = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

class TfrmInputTest : public ::testing::Test
{
protected:
    // Shown without exec() so that the test keeps control; ask() is covered separately.
    void showIn(InputMode mode)
    {
        m_form.setPrompt(QStringLiteral("请输入新密码："));
        m_form.setMode(mode);
        m_form.show();
    }
    // Each accessor looks the widget up again by name, so a renamed widget fails with that name in
    // the message.
    QLineEdit* edtPassword() { return control<QLineEdit>(&m_form, "edtPassword"); }
    QLineEdit* edtCheck() { return control<QLineEdit>(&m_form, "edtCheck"); }
    QPushButton* btnOK() { return control<QPushButton>(&m_form, "btnOK"); }
    QPushButton* btnCancel() { return control<QPushButton>(&m_form, "btnCancel"); }

    // Declared before m_form because the form takes a reference to it; members initialise in
    // declaration order, so swapping the two would hand the form an unconstructed fake.
    FakeDialogs m_warnings;
    TfrmInput m_form{m_warnings};
};

TEST_F(TfrmInputTest, ShowsThePromptUnderItsOwnTitle)
{
    showIn(InputMode::Password);
    EXPECT_EQ(m_form.windowTitle(), QStringLiteral("输入"));
    EXPECT_EQ(control<QLabel>(&m_form, "lblCaption")->text(), QStringLiteral("请输入新密码："));
    EXPECT_EQ(control<QLabel>(&m_form, "lblCheck")->text(), QStringLiteral("确认："));
    EXPECT_EQ(btnOK()->text(), QStringLiteral("确认(&O)"));
    EXPECT_EQ(btnCancel()->text(), QStringLiteral("放弃(&C)"));
    EXPECT_TRUE(btnOK()->isDefault());
}

TEST_F(TfrmInputTest, ModesDecideMaskingAndTheCheckField)
{
    struct Case
    {
        InputMode mode;
        bool masked;
        bool checkShown;
    };
    const Case cases[] = {
        {InputMode::Password, true, false},
        {InputMode::ConfirmedPassword, true, true},
        {InputMode::Text, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FakeDialogs::inputModeName(c.mode).toStdString());
        // A fresh fake and form per case, so a mode set in one case cannot carry into the next.
        FakeDialogs warnings;
        TfrmInput form(warnings);
        form.setMode(c.mode);
        form.show();
        auto* password = control<QLineEdit>(&form, "edtPassword");
        auto* check = control<QLineEdit>(&form, "edtCheck");

        QTest::keyClicks(password, QStringLiteral("abc"));
        EXPECT_EQ(password->text(), QStringLiteral("abc"));
        EXPECT_EQ(password->echoMode(), c.masked ? QLineEdit::Password : QLineEdit::Normal);
        // In Password echo mode displayText() is the masked rendering, so it equals the typed
        // "abc" exactly when the field is not masked.
        EXPECT_EQ(password->displayText() == QStringLiteral("abc"), !c.masked) << password->displayText().toStdString();

        // isVisible() is true only when the widget and all its ancestors are shown, which is why
        // the form is shown before these checks.
        EXPECT_EQ(check->isVisible(), c.checkShown);
        EXPECT_EQ(control<QLabel>(&form, "lblCheck")->isVisible(), c.checkShown);
        if (c.checkShown) {
            QTest::keyClicks(check, QStringLiteral("abc"));
            // Only ConfirmedPassword shows the check field, and there it is expected to be masked
            // like the password.
            EXPECT_EQ(check->echoMode(), QLineEdit::Password);
            EXPECT_NE(check->displayText(), QStringLiteral("abc"));
        }
    }
}

TEST_F(TfrmInputTest, DifferentCheckWarnsAndKeepsTheFormOpenUntilItMatches)
{
    // The warning's answer is prepared before anything can raise the box.
    m_warnings.answerMessage(Dialogs::Button::Ok);
    showIn(InputMode::ConfirmedPassword);
    QTest::keyClicks(edtPassword(), QStringLiteral("abc"));
    QTest::keyClicks(edtCheck(), QStringLiteral("abd"));
    // The fields differ only in their last letter, so OK is expected to warn and leave the form
    // open.
    btnOK()->click();

    EXPECT_TRUE(m_form.isVisible());
    ASSERT_EQ(m_warnings.shown().size(), 1);
    const FakeDialogs::ShownBox& warning = m_warnings.shown().front();
    EXPECT_EQ(warning.kind, FakeDialogs::Kind::Message);
    EXPECT_EQ(warning.text, QStringLiteral("您输入的密码和校验密码不相同。"));
    EXPECT_EQ(warning.title, QStringLiteral("提示"));
    EXPECT_EQ(warning.icon, Dialogs::Icon::Warning);
    EXPECT_EQ(warning.buttons, Dialogs::Buttons::Ok);

    // setText replaces the check outright; key clicks would append to the earlier "abd".
    edtCheck()->setText(QStringLiteral("abc"));
    btnOK()->click();
    EXPECT_FALSE(m_form.isVisible());
    EXPECT_EQ(m_form.result(), QDialog::Accepted);
    EXPECT_EQ(m_form.answer(), QStringLiteral("abc"));
    EXPECT_EQ(m_warnings.problems(), QStringList());
    // Still one box: the matching second attempt raised no further warning.
    EXPECT_EQ(m_warnings.shown().size(), 1);
}

TEST_F(TfrmInputTest, ChangingThePasswordClearsTheCheck)
{
    showIn(InputMode::ConfirmedPassword);
    QTest::keyClicks(edtPassword(), QStringLiteral("abc"));
    QTest::keyClicks(edtCheck(), QStringLiteral("abc"));
    // Backspace turns the password into "ab", and that edit alone is expected to empty the check
    // field.
    QTest::keyClick(edtPassword(), Qt::Key_Backspace);
    EXPECT_EQ(edtCheck()->text(), QString());

    // The stale check must not let a changed password through either.
    QTest::keyClicks(edtCheck(), QStringLiteral("abc"));
    // The password goes from "ab" to "abc", which again empties the check, so OK sees "abc"
    // against an empty check and warns.
    QTest::keyClicks(edtPassword(), QStringLiteral("c"));
    btnOK()->click();
    EXPECT_TRUE(m_form.isVisible());
    EXPECT_EQ(m_warnings.shown().size(), 1);
}

TEST_F(TfrmInputTest, ConfirmingAnswersTheTypedText)
{
    struct Case
    {
        const char* name;
        InputMode mode;
        std::function<void()> confirm;
    };
    const Case cases[] = {
        {"click in Password", InputMode::Password,
         [this] {
             btnOK()->click();
         }},
        {"Enter in Text", InputMode::Text,
         [this] {
             QTest::keyClick(edtPassword(), Qt::Key_Return);
         }},
        {"Enter in the check field", InputMode::ConfirmedPassword,
         [this] {
             QTest::keyClicks(edtCheck(), QStringLiteral("pa55 word"));
             QTest::keyClick(edtCheck(), Qt::Key_Return);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's fake and form are shared by every case, so the warning record and the
        // password field are reset first; otherwise the text would append to the previous case's.
        m_warnings.clear();
        showIn(c.mode);
        edtPassword()->clear();
        // The inner space must survive into answer(), showing the text is answered as typed.
        QTest::keyClicks(edtPassword(), QStringLiteral("pa55 word"));
        c.confirm();
        EXPECT_FALSE(m_form.isVisible());
        EXPECT_EQ(m_form.answer(), QStringLiteral("pa55 word"));
        EXPECT_TRUE(m_warnings.shown().isEmpty());
    }
}

TEST_F(TfrmInputTest, GivingUpAnswersTheCancelledText)
{
    struct Case
    {
        const char* name;
        std::function<void()> giveUp;
    };
    const Case cases[] = {
        {"放弃",
         [this] {
             btnCancel()->click();
         }},
        {"Esc",
         [this] {
             QTest::keyClick(edtPassword(), Qt::Key_Escape);
         }},
        {"window closed",
         [this] {
             m_form.close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both fields are set to match, so closing the form here cannot be blamed on the
        // confirmation check.
        showIn(InputMode::ConfirmedPassword);
        edtPassword()->setText(QStringLiteral("abc"));
        edtCheck()->setText(QStringLiteral("abc"));
        c.giveUp();
        EXPECT_FALSE(m_form.isVisible());
        // Every way of giving up answers cancelledText() instead of the typed "abc".
        EXPECT_EQ(m_form.answer(), Dialogs::cancelledText());
        EXPECT_TRUE(m_warnings.shown().isEmpty());
    }
}

TEST_F(TfrmInputTest, AskRunsModallyAndStartsEmptyEachTime)
{
    // The driver is set up before ask(), because ask() runs the form modally and returns only
    // after this action has typed and confirmed inside it.
    test::ModalDriver typeAndConfirm({[](QWidget* modal) {
        QTest::keyClicks(control<QLineEdit>(modal, "edtPassword"), QStringLiteral("first"));
        control<QPushButton>(modal, "btnOK")->click();
    }});
    EXPECT_EQ(m_form.ask(QStringLiteral("密码："), InputMode::Password), QStringLiteral("first"));
    EXPECT_TRUE(typeAndConfirm.finished());
    EXPECT_EQ(typeAndConfirm.leftOpen(), QStringList());

    // The same form is asked again, so the empty field and Normal echo expected here show that
    // ask() resets the text and applies the new mode and prompt.
    test::ModalDriver lookAndGiveUp({[](QWidget* modal) {
        EXPECT_EQ(control<QLabel>(modal, "lblCaption")->text(), QStringLiteral("会员卡号："));
        EXPECT_EQ(control<QLineEdit>(modal, "edtPassword")->text(), QString());
        EXPECT_EQ(control<QLineEdit>(modal, "edtPassword")->echoMode(), QLineEdit::Normal);
        QTest::keyClicks(control<QLineEdit>(modal, "edtPassword"), QStringLiteral("second"));
        QTest::keyClick(control<QLineEdit>(modal, "edtPassword"), Qt::Key_Escape);
    }});
    EXPECT_EQ(m_form.ask(QStringLiteral("会员卡号："), InputMode::Text), Dialogs::cancelledText());
    EXPECT_TRUE(lookAndGiveUp.finished());
    EXPECT_EQ(lookAndGiveUp.leftOpen(), QStringList());
}

} // namespace
} // namespace brenvik
