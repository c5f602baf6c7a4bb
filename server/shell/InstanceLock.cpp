#include "server/shell/InstanceLock.h"

#include <QDir>

namespace brenvik {

InstanceLock::InstanceLock(const QString& dataFolder)
    : m_lock(std::make_unique<QLockFile>(QDir(dataFolder).filePath(fileName())))
{
    // Never treat a live Server's lock as stale, however long it runs.
    m_lock->setStaleLockTime(0);
}

bool InstanceLock::acquire()
{
    // QLockFile takes over a lock whose process is gone.
    return m_lock->isLocked() || m_lock->tryLock(0);
}

} // namespace brenvik
