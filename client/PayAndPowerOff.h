// Paying and powering off at the PC ("结账并关闭计算机"). "down" asks Server to
// check the session out; the PC powers off only once Server has ended the
// session, which arrives as the session mode "没开始" (the command
// "命令：立刻下机" sets it before it locks the PC). Powering off right after
// the request could lose it with the network going down, and the session
// would run on at the counter. When Server has not ended the session within
// the wait (a cash customer, Server away, a lost datagram) the PC stays on
// and the user is told to pay at the counter.
//
// Nothing blocks: the wait is a timer, the end a signal of the core. The
// object reports poweredOff() or notEnded(), then finished().
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace brenvik {

class ClientCore;

class PayAndPowerOff : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Idle,
        Waiting,    // "down" went out; Server has not ended the session yet
        PoweredOff, // the session ended (or there was none): forced power-off asked for
        NotEnded,   // no end within the wait: the PC stays on
    };

    static constexpr int DefaultWaitMs = 10'000;
    // Forced shut-down with power off.
    static constexpr int PowerOffFlags = 13;

    static QString notEndedText() { return QStringLiteral("请到服务台结账"); }

    explicit PayAndPowerOff(ClientCore& core, int waitMs = DefaultWaitMs, QObject* parent = nullptr);

    // Sends "down" and waits. Without a session (mode "没开始") there is
    // nothing to pay and the PC powers off at once; without a network
    // Server cannot hear the request and the result is NotEnded at once.
    // Every outcome is reported from the event loop, never from inside start().
    void start();
    State state() const { return m_state; }

Q_SIGNALS:
    void poweredOff();
    void notEnded();
    // After either of the two.
    void finished();

private:
    void sessionModeChanged(const QString& mode);
    void powerOff();
    void giveUp();

    ClientCore& m_core;
    QTimer m_wait;
    State m_state = State::Idle;
};

} // namespace brenvik
