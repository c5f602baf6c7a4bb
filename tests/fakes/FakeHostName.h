// A HostName for tests: a name held in memory, and a record of every rename asked for.
#pragma once

#include "common/platform/HostName.h"

#include <QStringList>

namespace brenvik {

class FakeHostName final : public HostName
{
public:
    explicit FakeHostName(QString name = QStringLiteral("PC01"));

    QString hostName() const override { return m_name; }
    // Records the name; changes the name held unless told to fail.
    PlatformResult setHostName(const QString& name) override;

    // Every name asked for, in order, failed calls included.
    const QStringList& requestedNames() const { return m_requested; }
    // Makes the following calls fail with `error`; an empty text makes them succeed again.
    void setFailure(const QString& error) { m_failure = error; }

private:
    QString m_name;
    QStringList m_requested;
    QString m_failure;
};

} // namespace brenvik
