// The real boxes, worked from inside their modal loops: what they show, the
// Chinese captions, which answer each way of closing them gives, and the
// window each one opens over.
#include "common/dialogs/QtDialogs.h"

#include "tests/common/dialogs/DialogsPrinters.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/Wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>
#include <gtest/gtest.h>

namespace brenvik {
namespace {

using Button = Dialogs::Button;
using Buttons = Dialogs::Buttons;
using Icon = Dialogs::Icon;

// Casts the modal window the driver hands over. Anything else is a failure named by its class, and
// callers stop on the null result.
QMessageBox* messageBox(QWidget* modal)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    EXPECT_NE(box, nullptr) << "modal window " << modal->metaObject()->className();
    return box;
}

// Sorted so that comparisons do not depend on the order the box lays out its buttons.
QStringList captions(const QMessageBox* box)
{
    QStringList texts;
    for (const QAbstractButton* button : box->buttons()) {
        texts.append(button->text());
    }
    texts.sort();
    return texts;
}

// Matches the exact caption, mnemonic marker included. On a miss, the failure lists the captions
// that are present.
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

// The captions the boxes are expected to carry. yes and no include their mnemonic markers, so
// clicks must match them exactly.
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
    // Error maps to Critical and None to NoIcon. closed is the answer both Escape and the window's
    // close give: Cancel where offered, else No, else Ok.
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
    // Every case runs once per way of closing, each with a fresh QtDialogs and driver. The trace
    // names the failing combination.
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
            // message() enters the box's modal loop. The driver step runs inside it and closes the
            // box, and only then does message() return.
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
    // Clicking each offered caption must give back the matching Button, one case per button of
    // each set.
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
        // Return presses the box's default button. For question() that is Yes, so the result is
        // true.
        QTest::keyClick(modal, Qt::Key_Return);
    }});
    EXPECT_TRUE(dialogs.question(QStringLiteral("确实要关机吗？"), QStringLiteral("确认")));
    EXPECT_EQ(driver.leftOpen(), QStringList());
}

TEST(QtDialogs, AboutShowsTheProgramNameVersionAndDescription)
{
    // The application name and version are global, so they are saved here and restored once the
    // checks have run.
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
        // The box text must carry the name and version set above and the description given to this
        // QtDialogs.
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

TEST(QtDialogs, OpenFileNameOffersTheFiltersInTheFolderAndGivesTheChosenFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // An empty file is created, because the dialog's ExistingFile mode only accepts files that
    // exist.
    const QString path = folder.filePath(QStringLiteral("History.net"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList filters = {QStringLiteral("记录文件(*.net)"), QStringLiteral("历史记录备份文件(*.cbk)")};
    QtDialogs dialogs;
    // Runs once choosing the file and once rejecting. A rejection must give cancelledText().
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        test::ModalDriver driver({[&](QWidget* modal) {
            auto* box = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(box, nullptr) << modal->metaObject()->className();
            EXPECT_EQ(box->windowTitle(), QStringLiteral("打开"));
            EXPECT_EQ(box->nameFilters(), filters);
            // The first filter must be the selected one when the dialog opens.
            EXPECT_EQ(box->selectedNameFilter(), filters.first());
            EXPECT_EQ(box->directory().absolutePath(), QDir(folder.path()).absolutePath());
            EXPECT_EQ(box->fileMode(), QFileDialog::ExistingFile);
            if (accept) {
                box->selectFile(path);
                static_cast<QDialog*>(box)->accept(); // QFileDialog's own is protected
            } else {
                box->reject();
            }
        }});
        EXPECT_EQ(dialogs.openFileName(QStringLiteral("打开"), folder.path(), filters),
                  accept ? path : Dialogs::cancelledText());
        EXPECT_TRUE(driver.finished());
        EXPECT_EQ(driver.leftOpen(), QStringList());
    }
}

TEST(QtDialogs, AskTextWarnsOnAMismatchWithARealBoxAndThenAnswers)
{
    QWidget window;
    window.show();
    QtDialogs dialogs(&window);
    // Steps run in order, one per modal window opened: the password form, the warning it raises,
    // then the form again.
    test::ModalDriver driver({
        [&](QWidget* form) {
            EXPECT_EQ(form->windowTitle(), QStringLiteral("输入"));
            EXPECT_EQ(form->parentWidget(), &window);
            // Different texts in edtPassword and edtCheck make OK raise a warning instead of
            // closing the form.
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
            // With a window given to QtDialogs, the warning opens over that window rather than
            // over the form.
            EXPECT_EQ(box->parentWidget(), &window);
            clickCaptioned(box, ok);
        },
        [](QWidget* form) {
            EXPECT_EQ(form->windowTitle(), QStringLiteral("输入"));
            // With matching texts, OK closes the form and askText returns the entered text.
            form->findChild<QLineEdit*>(QStringLiteral("edtCheck"))->setText(QStringLiteral("abc"));
            form->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        },
    });
    EXPECT_EQ(dialogs.askText(QStringLiteral("请输入新密码："), Dialogs::InputMode::ConfirmedPassword),
              QStringLiteral("abc"));
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(driver.leftOpen(), QStringList());
}

// Windows that stay on top of every other: a lock screen over the whole
// screen, a splash, a bar at the edge of the screen.
constexpr Qt::WindowFlags lockScreenFlags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
constexpr Qt::WindowFlags splashFlags = Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
constexpr Qt::WindowFlags barFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

// As when the person turns to another program: none of ours is active.
void deactivateEveryWindow()
{
    // Showing and then hiding a throwaway window takes activation away from ours. The second wait
    // confirms that none of the application's windows is left active.
    QWidget elsewhere;
    elsewhere.show();
    test::waitUntil([&] { return QApplication::activeWindow() == &elsewhere; });
    elsewhere.hide();
    EXPECT_TRUE(test::waitUntil([] { return QApplication::activeWindow() == nullptr; }));
}

// Where a box opened: its parent, its transient parent, whether it stays on top.
struct Opened
{
    QWidget* parent = nullptr;
    QWindow* transientParent = nullptr;
    bool staysOnTop = false;
};

// Opens an Ok-only message, records from inside its modal loop where it opened, then closes it
// with Escape.
Opened openedMessage(QtDialogs& dialogs)
{
    Opened opened;
    test::ModalDriver driver({[&](QWidget* modal) {
        opened = {modal->parentWidget(), modal->windowHandle()->transientParent(),
                  modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint)};
        QTest::keyClick(modal, Qt::Key_Escape);
    }});
    dialogs.message(QStringLiteral("有新消息。"), QStringLiteral("消息"), Icon::Information, Buttons::Ok);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(driver.leftOpen(), QStringList());
    return opened;
}

TEST(QtDialogs, EveryBoxOpensOverAWindowThatStaysOnTopStaysOnTopAndKeepsItsTitle)
{
    struct Window
    {
        const char* name;
        Qt::WindowFlags flags;
        bool fullScreen;
    };
    const Window windows[] = {
        {"full-screen lock screen", lockScreenFlags, true},
        {"splash", splashFlags, false},
    };
    struct Box
    {
        const char* name;
        QString title;
        std::function<void(QtDialogs&)> open;
    };
    // Four kinds of box, each expected to carry its title on both the widget and the native
    // window.
    const Box boxes[] = {
        {"message", QStringLiteral("错误"),
         [](QtDialogs& dialogs) {
             dialogs.message(QStringLiteral("密码错误."), QStringLiteral("错误"), Icon::Error, Buttons::Ok);
         }},
        {"askText", QStringLiteral("输入"),
         [](QtDialogs& dialogs) {
             dialogs.askText(QStringLiteral("请输入解锁密码:"), Dialogs::InputMode::Password);
         }},
        {"inputBox", QStringLiteral("会员卡"),
         [](QtDialogs& dialogs) {
             dialogs.inputBox(QStringLiteral("会员卡"), QStringLiteral("卡号："), QString());
         }},
        {"about", QStringLiteral("关于本系统"),
         [](QtDialogs& dialogs) {
             dialogs.about(QStringLiteral("关于本系统"));
         }},
    };
    for (const Window& kind : windows) {
        for (const Box& box : boxes) {
            SCOPED_TRACE(std::string(kind.name) + ' ' + box.name);
            // A fresh window is made for each combination and destroyed at the end of the
            // iteration, so the next one starts with only its own window.
            QWidget onTop(nullptr, kind.flags);
            if (kind.fullScreen) {
                onTop.showFullScreen();
            } else {
                onTop.resize(460, 250);
                onTop.show();
            }
            // QtDialogs gets no parent here. The box must find the stay-on-top window itself, use
            // it as parent and transient parent, and stay on top as well.
            QtDialogs dialogs;
            test::ModalDriver driver({[&](QWidget* modal) {
                EXPECT_EQ(modal->parentWidget(), &onTop);
                EXPECT_EQ(modal->windowHandle()->transientParent(), onTop.windowHandle());
                EXPECT_TRUE(modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
                EXPECT_EQ(modal->windowTitle(), box.title);
                // The native window's title is checked as well as the widget's.
                EXPECT_EQ(modal->windowHandle()->title(), box.title);
                QTest::keyClick(modal, Qt::Key_Escape);
            }});
            box.open(dialogs);
            EXPECT_TRUE(driver.finished());
            EXPECT_EQ(driver.leftOpen(), QStringList());
        }
    }
}

TEST(QtDialogs, WithoutAnActiveWindowABoxOpensOverTheTopmostOne)
{
    QWidget lockScreen(nullptr, lockScreenFlags);
    lockScreen.showFullScreen();
    QWidget bar(nullptr, barFlags);
    bar.resize(300, 40);
    bar.show();
    QWidget ordinary;
    ordinary.resize(400, 300);
    ordinary.show();
    // The first box below takes the active window as its parent, so the test waits until ordinary
    // is active.
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &ordinary; }));
    QtDialogs dialogs;

    // The active window carries the box, but the lock screen would hide it.
    Opened opened = openedMessage(dialogs);
    EXPECT_EQ(opened.parent, &ordinary);
    EXPECT_TRUE(opened.staysOnTop);

    struct Step
    {
        const char* what;
        QWidget* hidden; // before the box opens
        QWidget* parent;
        bool staysOnTop;
    };
    // Newer windows do not matter: one staying on top and covering the screen comes first.
    const Step steps[] = {
        {"all three shown", nullptr, &lockScreen, true},
        {"lock screen gone", &lockScreen, &bar, true},
        {"bar gone too", &bar, &ordinary, false},
    };
    // Each step hides one more window and deactivates all of them. The box then picks the lock
    // screen, then the bar, then ordinary. ordinary does not stay on top, so neither does the box.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.hidden != nullptr) {
            step.hidden->hide();
        }
        deactivateEveryWindow();
        opened = openedMessage(dialogs);
        EXPECT_EQ(opened.parent, step.parent);
        EXPECT_EQ(opened.transientParent, step.parent->windowHandle());
        EXPECT_EQ(opened.staysOnTop, step.staysOnTop);
    }

    // With every window hidden and none active, the box opens with no parent.
    ordinary.hide();
    deactivateEveryWindow();
    EXPECT_EQ(openedMessage(dialogs).parent, nullptr);
}

TEST(QtDialogs, ABoxAskedForByAModalWindowOpensOverIt)
{
    QtDialogs dialogs;
    QPointer<QWidget> form;
    // Here QtDialogs has no window, so the warning raised by the password form opens over the form
    // that asked for it. Escape then cancels the form.
    test::ModalDriver driver({
        [&](QWidget* modal) {
            form = modal;
            // Only edtPassword is filled, so it differs from edtCheck and OK raises the warning.
            modal->findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(QStringLiteral("abc"));
            modal->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        },
        [&](QWidget* warning) {
            EXPECT_EQ(warning->windowTitle(), QStringLiteral("提示"));
            EXPECT_EQ(warning->parentWidget(), form.data());
            clickCaptioned(warning, ok);
        },
        [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); },
    });
    EXPECT_EQ(dialogs.askText(QStringLiteral("请输入新密码："), Dialogs::InputMode::ConfirmedPassword),
              Dialogs::cancelledText());
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(driver.leftOpen(), QStringList());
}

TEST(QtDialogs, ABoxWhoseWindowGoesAwayWhileItIsOpenAnswersLikeEsc)
{
    struct Case
    {
        const char* name;
        std::function<QString(QtDialogs&)> open; // the answer, as text
        QString expected;
    };
    // Each answer is turned into text so the message, askText and inputBox cases fit one table.
    const Case cases[] = {
        {"message",
         [](QtDialogs& dialogs) {
             return FakeDialogs::buttonName(
                 dialogs.message(QStringLiteral("结账？"), QStringLiteral("提示"), Icon::Question, Buttons::OkCancel));
         },
         FakeDialogs::buttonName(Button::Cancel)},
        {"askText",
         [](QtDialogs& dialogs) { return dialogs.askText(QStringLiteral("密码："), Dialogs::InputMode::Password); },
         Dialogs::cancelledText()},
        {"inputBox",
         [](QtDialogs& dialogs) {
             return dialogs.inputBox(QStringLiteral("会员卡"), QStringLiteral("卡号："), QStringLiteral("0001"));
         },
         Dialogs::cancelledText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The splash is created on the heap so the step can delete it while the box is open.
        // QPointer turns null when it goes, which the final check relies on.
        QPointer<QWidget> splash = new QWidget(nullptr, splashFlags);
        splash->show();
        QtDialogs dialogs;
        test::ModalDriver driver({[&](QWidget* modal) {
            EXPECT_EQ(modal->parentWidget(), splash.data());
            delete splash.data(); // takes the box along
        }});
        // With the box destroyed under it, each call returns the Escape answer: Cancel for the
        // Ok/Cancel message, and cancelledText() for both inputs.
        EXPECT_EQ(c.open(dialogs), c.expected);
        EXPECT_TRUE(driver.finished());
        EXPECT_EQ(driver.leftOpen(), QStringList());
        EXPECT_TRUE(splash.isNull());
    }
}

} // namespace
} // namespace brenvik
