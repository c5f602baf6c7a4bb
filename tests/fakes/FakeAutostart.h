// An Autostart for tests: keeps the entries in memory and records every request in order.
#pragma once

#include "common/platform/Autostart.h"

#include <QList>
#include <QMap>

namespace brenvik {

class FakeAutostart final : public Autostart
{
public:
    struct Request
    {
        enum class Kind
        {
            RunOnce,
            StartWithSession
        };
        Kind kind = Kind::RunOnce;
        QString id;
        // Always true for RunOnce.
        bool enabled = true;
        // Program followed by its arguments.
        QStringList command;

        bool operator==(const Request&) const = default;
    };

    PlatformResult setRunOnce(const QString& id, const QString& program, const QStringList& arguments) override;
    PlatformResult setStartWithSession(const QString& id, bool enabled, const QString& program,
                                       const QStringList& arguments) override;
    bool isRunOnceSet(const QString& id) const override { return m_runOnce.contains(id); }
    bool startsWithSession(const QString& id) const override { return m_session.contains(id); }

    // Every request in order, failed ones included.
    const QList<Request>& requests() const { return m_requests; }
    // The command line waiting for the next log-in under `id`, empty if none.
    QStringList runOnceCommand(const QString& id) const { return m_runOnce.value(id); }
    // What a log-in does to the run-once entries: they are gone afterwards.
    void logIn() { m_runOnce.clear(); }
    // Makes the following requests fail with `error`; an empty text makes them succeed again.
    void setFailure(const QString& error) { m_failure = error; }

private:
    QList<Request> m_requests;
    QMap<QString, QStringList> m_runOnce;
    QMap<QString, QStringList> m_session;
    QString m_failure;
};

} // namespace brenvik
