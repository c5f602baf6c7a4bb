// What Client's command interpreter asks of the rest of Client: the session
// mode, the lock, the inbox, the start menu's game entries and the network's
// end. ClientCore implements it; the windows hear of it through its signals.
#pragma once

#include <QSize>
#include <QString>

namespace brenvik {

class ClientHost
{
public:
    virtual ~ClientHost() = default;

    // "game", "net", "nolim" or "没开始".
    virtual QString sessionMode() const = 0;
    virtual void setSessionMode(const QString& mode) = 0;

    virtual void LockComputer() = 0;
    virtual void UnlockComputer() = 0;
    // A notice for the user ("error"): in the lock screen's message panel
    // while the PC is locked, else in a box titled "信息".
    virtual void notice(const QString& text) = 0;

    // Shows (true) or hides the game entries of the start menu; kept in "HideGame".
    virtual void setGamesShown(bool shown) = 0;
    // "EndNow" is announced and the sockets close (before a restart or shut-down).
    virtual void closeNetwork() = 0;
    // The setting "保存到服务器".
    virtual bool reportToServer() const = 0;
    // The screen's size in pixels.
    virtual QSize screenSize() const = 0;
    // A new message: the entry goes to the top of the inbox, which is shown.
    virtual void showNewMessage(const QString& entry) = 0;
};

} // namespace brenvik
