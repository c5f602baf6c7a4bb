#include "server/members/PasswordVerifier.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace brenvik {

PasswordVerifier::PasswordVerifier(int threads, QObject* parent)
    : QObject(parent)
{
    m_pool.setMaxThreadCount(std::max(1, threads));
    // Idle workers end after a while: verifications come in bursts.
    m_pool.setExpiryTimeout(30'000);
}

PasswordVerifier::~PasswordVerifier()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void PasswordVerifier::verify(const QString& stored, const QString& typed, Done done)
{
    run(stored, typed, std::nullopt, std::move(done));
}

void PasswordVerifier::verifyAndReplace(const QString& stored, const QString& typed, const QString& replacement,
                                        Done done)
{
    run(stored, typed, replacement, std::move(done));
}

void PasswordVerifier::run(const QString& stored, const QString& typed, const std::optional<QString>& replacement,
                           Done done)
{
    const quint64 id = m_nextId++;
    m_waiting.insert(id, std::move(done));
    // The worker holds copies of the texts. The verifier outlives every
    // worker (its destructor waits for them); an outcome posted to it and not
    // yet delivered when it goes is dropped with its other posted events.
    m_pool.start([this, id, stored, typed, replacement] {
        Outcome outcome;
        outcome.check = PasswordHash::verify(stored, typed);
        if (outcome.check.matches && replacement) {
            outcome.newHash = PasswordHash::hash(*replacement);
        } else if (outcome.check.matches && outcome.check.needsRehash) {
            outcome.newHash = PasswordHash::hash(typed);
        }
        QMetaObject::invokeMethod(
            this, [this, id, outcome] { deliver(id, outcome); }, Qt::QueuedConnection);
    });
}

void PasswordVerifier::deliver(quint64 id, const Outcome& outcome)
{
    const Done done = m_waiting.take(id);
    if (done) {
        done(outcome);
    }
}

} // namespace brenvik
