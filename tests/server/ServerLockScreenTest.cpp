/*
 * Tests drive ServerLockScreen through a FakeDialogs double. Each answerText or answerMessage call
 * queues the reply for the next input or message box the screen opens, and shown() records every
 * box in order, so one click can be checked by the boxes it produced. One test stores an unlock
 * password as a PasswordHash; the other stores none, and there only an empty answer unlocks.
 */
#include "server/ui/ServerLockScreen.h"

#include "common/PasswordHash.h"
#include "tests/fakes/FakeDialogs.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace brenvik;

TEST(ServerLockScreen, OnlyTheUnlockPasswordUnlocks)
{
    FakeDialogs dialogs;
    ServerLockScreen screen(dialogs, PasswordHash::hash(QStringLiteral("u-pw")));
    screen.lock();
    EXPECT_TRUE(screen.locked());
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("lblLocked"))->text(),
              QStringLiteral("计算机已经被锁定，请单击鼠标左键"));
    // It cannot simply be closed.
    EXPECT_FALSE(screen.close());

    dialogs.answerText(QStringLiteral("wrong"));
    dialogs.answerMessage(Dialogs::Button::Ok);
    // A left click runs the same unlock prompt as FormClick: first a password input, then, after a
    // wrong answer, an error box closed with the queued Ok.
    QTest::mouseClick(&screen, Qt::LeftButton);
    EXPECT_TRUE(screen.locked());
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown().at(0).text, QStringLiteral("此计算机已经被系统管理员锁定,请输入解锁密码:"));
    EXPECT_EQ(dialogs.shown().at(0).inputMode, Dialogs::InputMode::Password);
    EXPECT_EQ(dialogs.shown().at(1).text, QStringLiteral("密码错误."));
    EXPECT_EQ(dialogs.shown().at(1).title, QStringLiteral("错误"));
    EXPECT_EQ(dialogs.shown().at(1).icon, Dialogs::Icon::Error);

    // Giving up says nothing and stays locked.
    dialogs.cancelNextInput();
    // Cancelling the input adds only the prompt to shown(), making three boxes with no new error
    // box, and FormClick reports false.
    EXPECT_FALSE(screen.FormClick());
    EXPECT_EQ(dialogs.shown().size(), 3);

    dialogs.answerText(QStringLiteral("u-pw"));
    EXPECT_TRUE(screen.FormClick());
    EXPECT_FALSE(screen.locked());
    EXPECT_FALSE(screen.isVisible());
    // problems() must stay empty; its lines are joined into the failure message when it does not.
    EXPECT_TRUE(dialogs.problems().isEmpty()) << dialogs.problems().join(u'\n').toStdString();
}

TEST(ServerLockScreen, WithoutAnUnlockPasswordAnEmptyAnswerUnlocks)
{
    FakeDialogs dialogs;
    ServerLockScreen screen(dialogs, QString());
    screen.lock();
    dialogs.answerText(QStringLiteral("something"));
    dialogs.answerMessage(Dialogs::Button::Ok);
    // With an empty stored hash, any nonempty answer counts as wrong, so an Ok for the error box
    // is queued first.
    EXPECT_FALSE(screen.FormClick());
    dialogs.answerText(QString());
    EXPECT_TRUE(screen.FormClick());
    EXPECT_FALSE(screen.locked());
}
