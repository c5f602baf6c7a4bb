// A NetworkShare for tests: keeps the shares in memory and records every request in order.
#pragma once

#include "common/platform/NetworkShare.h"

#include <QList>
#include <QMap>

namespace brenvik {

class FakeNetworkShare final : public NetworkShare
{
public:
    struct Request
    {
        enum class Kind
        {
            Share,
            Unshare
        };
        Kind kind = Kind::Share;
        QString name;
        // Empty for Unshare.
        QString folder;
        QString comment;

        bool operator==(const Request&) const = default;
    };

    PlatformResult share(const QString& name, const QString& folder, const QString& comment) override;
    PlatformResult unshare(const QString& name) override;

    // Every request in order, failed ones included.
    const QList<Request>& requests() const { return m_requests; }
    // The shares in place: name → folder.
    const QMap<QString, QString>& shares() const { return m_shares; }
    // Makes the following requests fail with `error`; an empty text makes them succeed again.
    void setFailure(const QString& error) { m_failure = error; }

private:
    QList<Request> m_requests;
    QMap<QString, QString> m_shares;
    QString m_failure;
};

} // namespace brenvik
