// The real boxes, worked from inside their modal loops: what they show, the
// Chinese captions, and which answer each way of closing them gives.
#include "common/dialogs/QtDialogs.h"

#include "tests/common/dialogs/DialogsPrinters.h"
#include "tests/support/ModalDriver.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace brenvik {
namespace {

using Button = Dialogs::Button;
using Buttons = Dialogs::Buttons;
using Icon = Dialogs::Icon;

QMessageBox* messageBox(QWidget* modal)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    EXPECT_NE(box, nullptr) << "modal window " << modal->metaObject()->className();
    return box;
}

QStringList captions(const QMessageBox* box)
{
    QStringList texts;
    for (const QAbstractButton* button : box->buttons()) {
        texts.append(button->text());
    }
    texts.sort();
    return texts;
}

QAbstractButton* buttonCaptioned(const QMessageBox* box, const QString& caption)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == caption) {
            return button;
        }
    }
    ADD_FAILURE() << "no button " << caption.toStdString() << " among " << captions(box).join(u' ').toStdString();
    return nullptr;
}

void clickCaptioned(QWidget* modal, const QString& caption)
{
    if (QMessageBox* box = messageBox(modal)) {
        if (QAbstractButton* button = buttonCaptioned(box, caption)) {
            button->click();
        }
    }
}

const QString ok = QStringLiteral("确定");
const QString cancel = QStringLiteral("取消");
const QString yes = QStringLiteral("是(&Y)");
const QString no = QStringLiteral("否(&N)");

TEST(QtDialogs, MessageBoxShowsWhatWasAskedAndClosingGivesTheEscapeAnswer)
{
    struct Case
    {
        Buttons buttons;
        Icon icon;
        QMessageBox::Icon qtIcon;
        QStringList captions;
        Button closed;
    };
    const Case cases[] = {
        {Buttons::Ok, Icon::Information, QMessageBox::Information, {ok}, Button::Ok},
        {Buttons::OkCancel, Icon::Warning, QMessageBox::Warning, {ok, cancel}, Button::Cancel},
        {Buttons::YesNo, Icon::Question, QMessageBox::Question, {yes, no}, Button::No},
        {Buttons::YesNoCancel, Icon::Error, QMessageBox::Critical, {yes, no, cancel}, Button::Cancel},
        {Buttons::Ok, Icon::None, QMessageBox::NoIcon, {ok}, Button::Ok},
    };
    struct Way
    {
        const char* name;
        void (*close)(QMessageBox*);
    };
    const Way ways[] = {
        {"Esc",
         [](QMessageBox* box) {
             QTest::keyClick(box, Qt::Key_Escape);
         }},
        {"close button",
         [](QMessageBox* box) {
             box->close();
         }},
    };
    for (const Case& c : cases) {
        for (const Way& way : ways) {
            SCOPED_TRACE(FakeDialogs::buttonsName(c.buttons).toStdString() + ' ' + way.name);
            QtDialogs dialogs;
            test::ModalDriver driver({[&](QWidget* modal) {
                QMessageBox* box = messageBox(modal);
                if (box == nullptr) {
                    return;
                }
                EXPECT_EQ(box->text(), QStringLiteral("机器 A-07 已离线。"));
                EXPECT_EQ(box->windowTitle(), QStringLiteral("网络"));
                EXPECT_EQ(box->icon(), c.qtIcon);
                QStringList expected = c.captions;
                expected.sort();
                EXPECT_EQ(captions(box), expected);
                way.close(box);
            }});
            EXPECT_EQ(dialogs.message(QStringLiteral("机器 A-07 已离线。"), QStringLiteral("网络"), c.icon, c.buttons),
                      c.closed);
            EXPECT_TRUE(driver.finished());
            EXPECT_EQ(driver.leftOpen(), QStringList());
        }
    }
}

TEST(QtDialogs, MessageAnswersTheClickedButton)
{
    struct Case
    {
        Buttons buttons;
        QString caption;
        Button expected;
    };
    const Case cases[] = {
        {Buttons::Ok, ok, Button::Ok},
        {Buttons::OkCancel, ok, Button::Ok},
        {Buttons::OkCancel, cancel, Button::Cancel},
        {Buttons::YesNo, yes, Button::Yes},
        {Buttons::YesNo, no, Button::No},
        {Buttons::YesNoCancel, yes, Button::Yes},
        {Buttons::YesNoCancel, no, Button::No},
        {Buttons::YesNoCancel, cancel, Button::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FakeDialogs::buttonsName(c.buttons).toStdString() + ' ' + c.caption.toStdString());
        QtDialogs dialogs;
        test::ModalDriver driver({[&](QWidget* modal) {
            clickCaptioned(modal, c.caption);
        }});
        EXPECT_EQ(dialogs.message(QStringLiteral("结账？"), QStringLiteral("提示"), Icon::Question, c.buttons),
                  c.expected);
        EXPECT_TRUE(driver.finished());
        EXPECT_EQ(driver.leftOpen(), QStringList());
    }
}

TEST(QtDialogs, EnterAnswersTheFirstButton)
{
    QtDialogs dialogs;
    test::ModalDriver driver({[](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Return);
    }});
    EXPECT_TRUE(dialogs.question(QStringLiteral("确实要关机吗？"), QStringLiteral("确认")));
    EXPECT_EQ(driver.leftOpen(), QStringList());
}

TEST(QtDialogs, AboutShowsTheProgramNameVersionAndDescription)
{
    const QString oldName = QCoreApplication::applicationName();
    const QString oldVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationName(QStringLiteral("Brenvik Server"));
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.1"));

    QtDialogs dialogs;
    dialogs.setDescription(QStringLiteral("网吧计费管理"));
    test::ModalDriver driver({[](QWidget* modal) {
        QMessageBox* box = messageBox(modal);
        if (box == nullptr) {
            return;
        }
        EXPECT_EQ(box->windowTitle(), QStringLiteral("关于本系统"));
        EXPECT_TRUE(box->text().contains(QStringLiteral("Brenvik Server"))) << box->text().toStdString();
        EXPECT_TRUE(box->text().contains(QStringLiteral("3.2.1"))) << box->text().toStdString();
        EXPECT_TRUE(box->text().contains(QStringLiteral("网吧计费管理"))) << box->text().toStdString();
        EXPECT_EQ(captions(box), QStringList{ok});
        clickCaptioned(box, ok);
    }});
    dialogs.about(QStringLiteral("关于本系统"));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(driver.leftOpen(), QStringList());

    QCoreApplication::setApplicationName(oldName);
    QCoreApplication::setApplicationVersion(oldVersion);
}

TEST(QtDialogs, AskTextWarnsOnAMismatchWithARealBoxAndThenAnswers)
{
    QWidget window;
    window.show();
    QtDialogs dialogs(&window);
    test::ModalDriver driver({
        [&](QWidget* form) {
            EXPECT_EQ(form->windowTitle(), QStringLiteral("输入"));
            EXPECT_EQ(form->parentWidget(), &window);
            form->findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(QStringLiteral("abc"));
            form->findChild<QLineEdit*>(QStringLiteral("edtCheck"))->setText(QStringLiteral("abd"));
            // Blocks in the warning's own loop; the next step answers it.
            form->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        },
        [&](QWidget* warning) {
            QMessageBox* box = messageBox(warning);
            if (box == nullptr) {
                return;
            }
            EXPECT_EQ(box->text(), QStringLiteral("您输入的密码和校验密码不相同。"));
            EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            EXPECT_EQ(box->parentWidget(), &window);
            clickCaptioned(box, ok);
        },
        [](QWidget* form) {
            EXPECT_EQ(form->windowTitle(), QStringLiteral("输入"));
            form->findChild<QLineEdit*>(QStringLiteral("edtCheck"))->setText(QStringLiteral("abc"));
            form->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        },
    });
    EXPECT_EQ(dialogs.askText(QStringLiteral("请输入新密码："), Dialogs::InputMode::ConfirmedPassword),
              QStringLiteral("abc"));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(driver.leftOpen(), QStringList());
}

} // namespace
} // namespace brenvik
