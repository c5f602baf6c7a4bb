/*
 * Drives the operator login dialog against a list of two operators. Each attempt types a name into
 * cbUsers and a password into edtMask, then presses btnOK. The tests check the dialog's result,
 * the index of the operator confirmed, and the messages the fake dialogs record. A plain login
 * allows three failed tries, and prepareForChange allows two. After that, the next confirmation
 * rejects the dialog whatever is typed.
 */
#include "server/ui/TfrmLogin.h"

#include "tests/fakes/FakeDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace brenvik;

namespace {

// One login try: the name and password, given as UTF-8.
struct Attempt
{
    const char* name;
    const char* password;
};

class TfrmLoginTest : public ::testing::Test
{
protected:
    TfrmLoginTest()
    {
        operators.operators().append({QStringLiteral("张三"), QStringLiteral("zs-pass"), QStringLiteral("1111111")});
        operators.operators().append({QStringLiteral("Li"), QStringLiteral("li-pass"), QStringLiteral("0100000")});
    }

    void attempt(TfrmLogin& window, const Attempt& a)
    {
        // setEditText puts the name in the editable combo box as typed text rather than picking a
        // list entry.
        window.findChild<QComboBox*>(QStringLiteral("cbUsers"))->setEditText(QString::fromUtf8(a.name));
        auto* password = window.findChild<QLineEdit*>(QStringLiteral("edtMask"));
        password->setText(QString::fromUtf8(a.password));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    }

    OperatorList operators;
    FakeDialogs dialogs;
};

} // namespace

TEST_F(TfrmLoginTest, TheRightNameAndPasswordLogOn)
{
    TfrmLogin window(operators, dialogs);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("请输入登录口令"));
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("edtMask"))->echoMode(), QLineEdit::Password);
    EXPECT_EQ(window.findChild<QComboBox*>(QStringLiteral("cbUsers"))->count(), 2);
    window.show();
    // The lower-case li still finds Li, which is index 1 in the list.
    attempt(window, {"li", "li-pass"});
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.confirmedIndex(), 1);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(TfrmLoginTest, ThreeWrongTriesThenTheFourthConfirmationCancels)
{
    TfrmLogin window(operators, dialogs);
    window.show();
    for (int i = 0; i < 3; ++i) {
        // One answer is queued for each of the three failure messages; the fourth press shows
        // none.
        dialogs.answerMessage(Dialogs::Button::Ok);
    }
    attempt(window, {"王五", "x"});
    attempt(window, {"张三", "wrong"});
    attempt(window, {"张三", "wrong again"});
    EXPECT_TRUE(window.isVisible());
    attempt(window, {"张三", "zs-pass"});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
    ASSERT_EQ(dialogs.shown().size(), 3);
    EXPECT_EQ(dialogs.shown().at(0).text, QStringLiteral("没有找到你输入的用户名。"));
    EXPECT_EQ(dialogs.shown().at(1).text, QStringLiteral("密码错误。"));
    EXPECT_EQ(dialogs.shown().at(1).title, QStringLiteral("Mimbo告诉你"));
    EXPECT_EQ(dialogs.shown().at(1).icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
}

TEST_F(TfrmLoginTest, AtAChangeOfOperatorTwoTriesRemain)
{
    TfrmLogin window(operators, dialogs);
    window.prepareForChange();
    window.show();
    dialogs.answerMessage(Dialogs::Button::Ok);
    dialogs.answerMessage(Dialogs::Button::Ok);
    attempt(window, {"张三", "wrong"});
    attempt(window, {"张三", "wrong"});
    EXPECT_TRUE(window.isVisible());
    // The third confirmation cancels, right password or not.
    attempt(window, {"张三", "zs-pass"});
    EXPECT_EQ(window.result(), QDialog::Rejected);

    // A fresh window keeps its own count of tries, so one right attempt is accepted and confirms
    // index 0.
    TfrmLogin again(operators, dialogs);
    again.prepareForChange();
    again.show();
    attempt(again, {"张三", "zs-pass"});
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(again.confirmedIndex(), 0);
}
