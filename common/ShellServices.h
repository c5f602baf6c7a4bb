// The shell services that Server and Client call: ending the PC's session,
// the PC's lock state, message and input boxes, the client history log,
// starting again at the next log-in, whether the client may close, the
// About box and the PC's address.
//
// Everything the services touch is handed in, so that tests run them
// against fakes and a temporary data folder.
#pragma once

#include "common/EventLogFile.h"

#include <QString>
#include <QStringList>

namespace brenvik {

class Autostart;
class Clock;
class Dialogs;
class Power;
class Registry;

class ShellServices
{
public:
    // The answers of MsgBoxEx.
    static constexpr int AnswerOk = 1;
    static constexpr int AnswerDeclined = 2;
    static constexpr int AnswerYes = 6;
    // The box kinds of MsgBoxEx.
    static constexpr int BoxInform = 1;
    static constexpr int BoxQuestion = 3;

    struct Services
    {
        Power& power;
        Registry& registry; // the client's (or server's) settings
        Dialogs& dialogs;
        Autostart& autostart;
        const Clock& clock;
    };

    // dataFolder holds Event.Log; program and arguments are what SetToRunOnce
    // starts again at the next log-in.
    ShellServices(Services services, QString dataFolder, QString program, QStringList arguments);

    // Ends the session as the Windows exit flags say (13 forced shut-down
    // with power off, 6 forced restart, 4 forced log-off, 2 restart).
    bool WinExit(int flags);
    // True exactly while the persisted lock flag "?" of the client says "Yes".
    bool NeedLock() const { return lockFlagSet(m_services.registry); }
    static bool lockFlagSet(const Registry& registry);
    // The PC's first non-loopback IPv4 address, "127.0.0.1" when it has none.
    static QString LocalIP();
    // Type 1 informs with one button and answers 1; type 3 asks Yes/No and
    // answers 6 for Yes, 2 when the user declines.
    int MsgBoxEx(const QString& text, const QString& title, int type);
    // The typed text, or "放弃" when cancelled.
    QString InputBoxEx(const QString& prompt, bool masked);
    // Appends one line to the history log Event.Log.
    bool SaveEventLog(const QString& text);
    // The client starts again, once, at the next log-in.
    bool SetToRunOnce();
    // False keeps the client running: always while the PC is locked (closing
    // the client would free the PC), and when an exit password is set and
    // the user does not type it.
    bool CanExit();
    void About(const QString& title);

    EventLogFile& eventLog() { return m_eventLog; }
    QString lastError() const { return m_lastError; }

    static QString autostartId() { return QStringLiteral("brenvik-client"); }

private:
    Services m_services;
    EventLogFile m_eventLog;
    QString m_program;
    QStringList m_arguments;
    QString m_lastError;
};

} // namespace brenvik
