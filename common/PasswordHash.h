// Password storage: every password the system keeps (members' cards,
// operators, the counter's and the client PCs' passwords) is stored as an
// Argon2id hash string, never in the clear and never merely scrambled.
//
// An empty password means "no password" and is stored empty. A stored value
// that is not a hash string (data from before) is compared as it is; when it
// matches, the caller is told to replace it by its hash.
#pragma once

#include <QString>

namespace brenvik {

class PasswordHash
{
public:
    struct Check
    {
        bool matches = false;
        // The stored value should be replaced by hash(typed) (it was an old
        // plain value, or a hash made with weaker settings).
        bool needsRehash = false;
    };

    // The hash string of the password ("$argon2id$…"); the empty text for the
    // empty password, and also when hashing failed (out of memory), which
    // callers must treat as an error for a non-empty password.
    static QString hash(const QString& password);
    static bool isHash(const QString& stored);
    static Check verify(const QString& stored, const QString& typed);
    // A password setting as read: a hash stays as it is; a value an older
    // version stored scrambled gives the plain password it hides (to be
    // matched once and replaced by its hash).
    static QString fromSetting(const QString& stored);

    // hash() and verify() for code on the thread of the windows: the slow
    // part is worked out on another thread while this one serves its events
    // (see RunAside.h; the caller checks afterwards that what it verified
    // against is still in force).
    static QString hashAside(const QString& password);
    static Check verifyAside(const QString& stored, const QString& typed);
};

} // namespace brenvik
