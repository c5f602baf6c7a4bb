// Verifying passwords off the GUI thread. An Argon2id verification takes
// 100–150 ms and 64 MiB; a room whose members log on at opening time would
// freeze the counter for seconds if they ran where the datagrams and the
// windows are handled. Verifications run on a small pool of worker threads
// (two at a time: the memory is the limit, not the cores) and their outcomes
// come back on the thread that owns the verifier, in its event loop.
//
// A stored value from before hashes (plain text) that matches gets its new
// hash made on the worker too, so that storing it costs the caller nothing.
//
//   verifier.verify(stored, typed, [](const PasswordVerifier::Outcome& o) { … });
#pragma once

#include "common/PasswordHash.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace brenvik {

class PasswordVerifier : public QObject
{
    Q_OBJECT

public:
    struct Outcome
    {
        PasswordHash::Check check;
        // The hash to store in place of the old value: set when the password
        // matched and check.needsRehash (empty when hashing failed).
        QString newHash;
    };
    using Done = std::function<void(const Outcome& outcome)>;

    static constexpr int DefaultThreads = 2;

    explicit PasswordVerifier(int threads = DefaultThreads, QObject* parent = nullptr);
    // Waits for the verifications that are running; their outcomes are not
    // delivered.
    ~PasswordVerifier() override;

    // Verifies typed against stored on a worker; done runs later on this
    // object's thread, never before verify() has returned.
    void verify(const QString& stored, const QString& typed, Done done);
    // A password change: verifies typed against stored and, when it matches,
    // hashes replacement on the same worker (Outcome::newHash; empty when
    // hashing failed).
    void verifyAndReplace(const QString& stored, const QString& typed, const QString& replacement, Done done);

    // Verifications whose outcome has not been delivered yet.
    int pending() const { return static_cast<int>(m_waiting.size()); }

private:
    void run(const QString& stored, const QString& typed, const std::optional<QString>& replacement, Done done);
    void deliver(quint64 id, const Outcome& outcome);

    QThreadPool m_pool;
    QHash<quint64, Done> m_waiting;
    quint64 m_nextId = 1;
};

} // namespace brenvik
