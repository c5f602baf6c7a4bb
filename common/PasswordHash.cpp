/*
 * Turns passwords into Argon2id hash strings with libsodium and checks typed passwords against
 * stored values, which may be empty, old plain text, or a hash. The sodium library is started once
 * on first need and every call that uses it first checks that this worked. verify() tells the
 * caller both whether the password matches and whether the stored value should be replaced by a
 * new hash. The Aside variants run the same work through runAside.
 */
#include "common/PasswordHash.h"

#include "common/RunAside.h"
#include "common/Scramble.h"

#include <QByteArray>

#include <sodium.h>

namespace brenvik {

namespace {

bool sodiumReady()
{
    // A function-local static, so sodium_init runs once even when several threads call this first;
    // a failed start stays failed for the whole run.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString PasswordHash::hash(const QString& password)
{
    if (password.isEmpty() || !sodiumReady()) {
        return {};
    }
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_STRBYTES holds the longest hash string libsodium writes, including its
    // terminating zero, and the string is plain ASCII, so fromLatin1 reads it back unchanged.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return {};
    }
    return QString::fromLatin1(out);
}

bool PasswordHash::isHash(const QString& stored)
{
    return stored.startsWith(QStringLiteral("$argon2id$")) || stored.startsWith(QStringLiteral("$argon2i$"));
}

PasswordHash::Check PasswordHash::verify(const QString& stored, const QString& typed)
{
    if (stored.isEmpty()) {
        // An empty stored value matches only an empty typed one and never asks for a rehash, since
        // no password stays stored empty.
        return {typed.isEmpty(), false};
    }
    if (!isHash(stored)) {
        const QByteArray a = stored.toUtf8();
        const QByteArray b = typed.toUtf8();
        // sodium_memcmp takes time independent of where the bytes differ, and it is reached only
        // for equal lengths; without libsodium a plain value never matches.
        const bool same =
            sodiumReady() && a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), a.size()) == 0;
        return {same, same};
    }
    if (!sodiumReady()) {
        return {};
    }
    const QByteArray hashText = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    const bool same = crypto_pwhash_str_verify(hashText.constData(), utf8.constData(),
                                               static_cast<unsigned long long>(utf8.size())) == 0;
    // needs_rehash gives non-zero both when the settings are weaker and when it fails, so either
    // case asks for a new hash, but only once the password has matched.
    const bool weaker = same && crypto_pwhash_str_needs_rehash(hashText.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                               crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
    return {same, weaker};
}

QString PasswordHash::fromSetting(const QString& stored)
{
    if (stored.isEmpty() || isHash(stored)) {
        return stored;
    }
    // When tryUnscramble gives nothing, the stored text is taken as a plain password.
    return tryUnscramble(stored).value_or(stored);
}

QString PasswordHash::hashAside(const QString& password)
{
    // The empty password hashes to the empty text, so no other thread is needed for it.
    if (password.isEmpty()) {
        return {};
    }
    return runAside([password] { return hash(password); });
}

PasswordHash::Check PasswordHash::verifyAside(const QString& stored, const QString& typed)
{
    // Only a hash takes time; an empty or older plain value is compared here.
    if (!isHash(stored)) {
        return verify(stored, typed);
    }
    return runAside([stored, typed] { return verify(stored, typed); });
}

} // namespace brenvik
