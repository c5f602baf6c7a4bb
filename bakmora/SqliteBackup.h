// Copies of an SQLite database through SQLite's online backup API, which
// works while Server has the database open and is writing to it.
#pragma once

#include <QString>

#include <functional>

namespace brenvik {

class SqliteBackup
{
public:
    // Pages done and pages in all; called after every step.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // Pages copied per step: small enough for a moving progress bar, large
    // enough to be quick.
    static constexpr int PagesPerStep = 64;

    // Copies the database in source into the new file target, a few pages at
    // a time. The copy is one consistent state of the source, whatever other
    // connections write meanwhile, and a single file (no journal of its own).
    // Returns an error message, empty on success; on failure target is removed.
    static QString copy(const QString& source, const QString& target, const Progress& progress = {});

    // Checks that the file is a sound database (integrity check "ok") and,
    // when requiredTable is given, has that table. An error message, empty
    // when the file passes.
    static QString check(const QString& file, const QString& requiredTable = {});

    // Replaces the whole content of the database live with that of backup in
    // one step: it succeeds completely or leaves live as it was. Other
    // connections to live may stay open; they see the new content with their
    // next statement. An error message, empty on success.
    static QString restore(const QString& backup, const QString& live);
};

} // namespace brenvik
