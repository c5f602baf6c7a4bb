// The controls of the lock screen, built in code and named as the form has
// always named them, so that the window's handlers and tests find them by
// their object names. The window owns one LockScreenForm, as it would own a
// Designer form.
#pragma once

#include <QString>

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;

namespace brenvik {

class LockBackground;

struct LockScreenForm
{
    // The colour of the panel's title bar.
    enum class Tone
    {
        Locked,
        Error,
        Notice
    };

    LockBackground* Image1 = nullptr;
    QLabel* Image2 = nullptr; // the hidden pattern tile
    QLabel* lblVer = nullptr;
    QLabel* lblShadow = nullptr;

    QFrame* pnlCard = nullptr;
    QLabel* Label2 = nullptr; // the panel's title, by which it is dragged
    QStackedWidget* body = nullptr;

    QWidget* pnlForm = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* edtCardID = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* edtPass = nullptr;
    QWidget* pnlTypes = nullptr;
    QRadioButton* r1 = nullptr;
    QRadioButton* r2 = nullptr;
    QRadioButton* r3 = nullptr;
    QButtonGroup* types = nullptr;
    QPushButton* btnUp = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* edtPassWord = nullptr;
    QPushButton* btnUnlock = nullptr;
    QPushButton* btnShutDown = nullptr;

    QWidget* pnlMsg = nullptr;
    QLabel* msgIcon = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* btnOK = nullptr;

    void setupUi(QWidget* window);
    void setTitle(const QString& text, Tone tone);
    // Shows the message page of the panel instead of the log-on form, or back.
    void showMessagePage(bool on);
    bool messagePageShown() const;
    // The panel's size for its contents.
    void fitPanel();
};

} // namespace brenvik
