// The lock screen of a café PC (TfrmLockedOnMeLea). While ClientCore says
// the PC is locked it covers the whole screen, stays on top and holds the
// keyboard and the mouse, so that the PC cannot be used. Three ways lead
// out, all through the core: Server starts a session, a member logs on with
// card number and password (the core sends "up<type><card>~<password>"), or
// an administrator types the unlock password.
//
// Besides its form the screen says what keeps it from opening here: a PC
// not enrolled with Server, or no unlock password set. The chosen log-on
// type is kept in "lastval" between runs.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QButtonGroup;
class QPushButton;
class QTimer;

namespace Ui {
class TfrmLockedOnMeLea;
}

namespace brenvik {

class ClientCore;
class InputHold;
class Language;

class TfrmLockedOnMeLea : public QWidget
{
    Q_OBJECT

public:
    // The colour of the panel's title bar.
    enum class Tone
    {
        Locked,
        Error,
        Notice
    };

    explicit TfrmLockedOnMeLea(ClientCore& core, QWidget* parent = nullptr);
    // Keeps the chosen log-on type in "lastval".
    ~TfrmLockedOnMeLea() override;

    // On: the type buttons are hidden and every log-on is ordinary (r2).
    void setAutoMode(bool on);
    void setShowShutDown(bool on);

    bool LockActive() const;
    bool MayClose() const { return m_mayClose; }

    // A notice from Server in the panel, titled " 提示", with a beep.
    void showNotice(const QString& text);
    // The captions again from the language.
    void setLanguage(const Language& language);
    // How long a log-on request leaves the card fields filled (200 ms).
    void setLogOnWaitMs(int ms);

    static QString lockPictureName() { return QStringLiteral("LockPic.bmp"); }

Q_SIGNALS:
    void shutDownRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnUpClick();
    void btnUnlockClick();
    void btnOKClick();
    void btnShutDownClick();
    void edtCardIDChange(const QString& text);
    void edtPassWordChange(const QString& text);
    void logOnWaitOver();

    void onLockChanged(bool locked);
    void showLocked();
    void hideUnlocked();
    void applySettings();
    void showStatus();
    void noticeReceived(const QString& text);

    void setTitle(const QString& text, Tone tone);
    void showMessagePage(bool on);
    bool messagePageShown() const;
    void fitPanel();
    void showMessage(const QString& text, const QString& title, Tone tone);
    void setDefaultButton(QPushButton* button);
    void paintBackground();
    void placeWindow();
    void centrePanel();
    void movePanel(QPoint topLeft);
    void placeVersion();
    bool dragPanel(QEvent* event);
    // Holds the keyboard and mouse for this window while the PC is locked.
    void holdInput();
    void releaseInput();
    void focusWindowChanged(QWindow* window);

    ClientCore& m_core;
    std::unique_ptr<Ui::TfrmLockedOnMeLea> ui;
    QButtonGroup* m_types = nullptr;

    bool m_mayClose = true;
    QPushButton* m_defaultButton = nullptr;

    QTimer* m_logOnWait = nullptr;
    InputHold* m_inputHold = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset; // the pressed point inside the panel
};

} // namespace brenvik
