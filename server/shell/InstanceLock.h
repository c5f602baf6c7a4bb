// One Server per data folder: a lock file in the folder, held while Server
// runs. A lock left by a Server that died is taken over.
#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace brenvik {

class InstanceLock
{
public:
    static QString fileName() { return QStringLiteral("server.lock"); }

    explicit InstanceLock(const QString& dataFolder);

    // True when this process now holds the lock; false when another running
    // Server holds it.
    bool acquire();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace brenvik
