// Locking the counter computer: a black, borderless, stay-on-top window over
// the whole screen that holds the keyboard and mouse, with the grey line
// "计算机已经被锁定，请单击鼠标左键" at half its height. A click asks for the
// unlock password ("锁定密码"); the right one unlocks, a wrong one says
// "密码错误." and the screen stays locked. An empty unlock password accepts
// an empty answer.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class ServerLockScreen;
}

namespace brenvik {

class Dialogs;

class ServerLockScreen : public QWidget
{
    Q_OBJECT

public:
    // unlockPassword: the stored value (a hash, or empty for none).
    ServerLockScreen(Dialogs& dialogs, QString unlockPassword, QWidget* parent = nullptr);
    ~ServerLockScreen() override;

    void setUnlockPassword(const QString& stored) { m_unlockPassword = stored; }

    // L1Click: lock now.
    void lock();
    bool locked() const { return m_locked; }

    // FormClick: ask for the password; true when it unlocked.
    bool FormClick();

Q_SIGNALS:
    void unlocked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Dialogs& m_dialogs;
    QString m_unlockPassword;
    std::unique_ptr<Ui::ServerLockScreen> ui;
    bool m_locked = false;
};

} // namespace brenvik
