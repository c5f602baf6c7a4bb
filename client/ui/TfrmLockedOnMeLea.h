// The lock screen of a café PC (TfrmLockedOnMeLea). Outside a billed session
// it covers the whole screen, stays on top and holds the keyboard and the
// mouse, so that the PC cannot be used. Three ways lead out: Server starts a
// session (the main window calls UnlockComputer), a member logs on with card
// number and password (sent to Server as "up<type><card>~<password>"), or an
// administrator types the unlock password.
//
// The persisted lock flag "?" of the client key says "Yes" while locked and
// "No" after unlocking, so that a PC that restarts while locked stays locked.
// The chosen log-on type is kept in "lastval" between runs.
#pragma once

#include "client/ui/LockScreenForm.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QPushButton;
class QTimer;

namespace brenvik {

class Language;
class Registry;
class ShellServices;

class TfrmLockedOnMeLea : public QWidget
{
    Q_OBJECT

public:
    struct Services
    {
        Registry& registry;
        ShellServices& shell;
        const Language& language;
    };

    // clientFolder holds LockPic.bmp; sendRequest sends a request to Server
    // ("up…", "上机记录…").
    TfrmLockedOnMeLea(Services services, QString clientFolder, std::function<void(const QString&)> sendRequest,
                      QWidget* parent = nullptr);
    // Keeps the chosen log-on type in "lastval".
    ~TfrmLockedOnMeLea() override;

    // On: the type buttons are hidden and every log-on is ordinary (r2).
    void setAutoMode(bool on);
    void setShowShutDown(bool on);
    void setReportToServer(bool on) { m_reportToServer = on; }

    void LockComputer();
    void UnlockComputer();
    bool LockActive() const { return m_lockActive; }
    bool MayClose() const { return m_mayClose; }

    // A notice from Server in the panel, titled " 提示", with a beep.
    void showNotice(const QString& text);
    // The captions again from the language.
    void setLanguage(const Language& language);
    // How long a log-on request leaves the card fields filled (200 ms).
    void setLogOnWaitMs(int ms);

    static QString lockPictureName() { return QStringLiteral("LockPic.bmp"); }
    static QString unlockPasswordName() { return QStringLiteral("计算机解锁密码"); }
    static QString lastTypeName() { return QStringLiteral("lastval"); }

Q_SIGNALS:
    void lockChanged(bool locked);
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

    void showMessage(const QString& text, const QString& title, LockScreenForm::Tone tone);
    void setDefaultButton(QPushButton* button);
    void readUnlockPassword();
    void paintBackground();
    void placeWindow();
    void centrePanel();
    void movePanel(QPoint topLeft);
    void placeVersion();
    bool dragPanel(QEvent* event);
    // Holds the keyboard and mouse for this window while the PC is locked
    // (tried again for a while when the windowing system refuses at first).
    void holdInput();
    void tryHoldInput();
    void releaseInput();
    void focusWindowChanged(QWindow* window);

    Services m_services;
    QString m_clientFolder;
    std::function<void(const QString&)> m_sendRequest;
    std::unique_ptr<LockScreenForm> m_ui;

    bool m_lockActive = false;
    bool m_mayClose = true;
    bool m_reportToServer = false;
    QString m_unlockPassword; // a hash, or a plain value written by an older version
    QPushButton* m_defaultButton = nullptr;

    QTimer* m_logOnWait = nullptr;
    QTimer* m_holdRetry = nullptr;
    int m_holdTries = 0;
    bool m_dragging = false;
    QPoint m_dragOffset; // the pressed point inside the panel
};

} // namespace brenvik
