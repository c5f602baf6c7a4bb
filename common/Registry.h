// The settings store of a program: keys and typed values kept in
// "registry.ini" in the program's data folder.
//
// Key paths are written with backslashes as the settings have always been
// named ("\SOFTWARE\Velmora\Settings"); leading, trailing and doubled
// backslashes do not matter, and key and value names match without regard to
// case, the spelling first written being kept. Value types:
//   integer   32-bit whole number
//   yes/no    stored as 1 or 0; any non-zero number reads as yes
//   text      any text, line breaks included
//   money     the 64-bit count of ten-thousandths of a yuan
//   date-time a day count (a time of day is its fraction)
//
// Keys exist on their own, empty or not, until they are deleted. Subkeys and
// value names are listed in ascending order of their names compared without
// regard to case (then with regard to case), whatever order they were written
// in, so every listing is stable.
//
// Every write reaches the disk before the call returns, through an atomic
// replacement of the file (a crash never leaves half a file); a Batch defers
// that until it ends, for dialogs that write many values at once. A corrupt
// file is set aside under a new name and the program starts on its defaults;
// an unreadable one is left alone, the program starts on its defaults and
// writes fail. problem() says what happened, naming the file.
//
// The file holds password hashes: it is created with mode 0600, and one
// found with looser modes is tightened when it is opened.
#pragma once

#include "common/Money.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

namespace brenvik {

class Registry
{
public:
    enum class Status
    {
        Ok,
        // The file was corrupt: it was renamed and the store started empty.
        Recovered,
        // The file could not be read: the store is empty and refuses writes.
        Unreadable,
        // The last write could not be saved.
        WriteFailed,
    };

    // The store in the given file; the file is created by the first write.
    explicit Registry(const QString& filePath);
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    QString filePath() const { return m_filePath; }
    Status status() const { return m_status; }
    // A message for the operator when status() is not Ok; empty otherwise.
    QString problem() const { return m_problem; }

    bool keyExists(const QString& key) const;
    // Creates the key and the keys above it; true when it exists afterwards.
    bool createKey(const QString& key);
    // Deletes the key with everything below it; true when it is gone afterwards.
    bool deleteKey(const QString& key);
    QStringList subkeys(const QString& key) const;
    QStringList valueNames(const QString& key) const;

    bool valueExists(const QString& key, const QString& name) const;
    bool deleteValue(const QString& key, const QString& name);

    // Reads give nothing when the value is absent or does not hold a value
    // of the type asked for.
    std::optional<qint32> readInteger(const QString& key, const QString& name) const;
    std::optional<bool> readBool(const QString& key, const QString& name) const;
    std::optional<QString> readText(const QString& key, const QString& name) const;
    std::optional<Money> readMoney(const QString& key, const QString& name) const;
    std::optional<double> readDateTime(const QString& key, const QString& name) const;

    qint32 readInteger(const QString& key, const QString& name, qint32 fallback) const;
    bool readBool(const QString& key, const QString& name, bool fallback) const;
    QString readText(const QString& key, const QString& name, const QString& fallback) const;
    Money readMoney(const QString& key, const QString& name, Money fallback) const;
    double readDateTime(const QString& key, const QString& name, double fallback) const;

    // Writes create the key when needed; false when the value could not be saved.
    bool writeInteger(const QString& key, const QString& name, qint32 value);
    bool writeBool(const QString& key, const QString& name, bool value);
    bool writeText(const QString& key, const QString& name, const QString& value);
    bool writeMoney(const QString& key, const QString& name, Money value);
    bool writeDateTime(const QString& key, const QString& name, double dayCount);

    // Saves pending writes now; false when they could not be saved.
    bool sync();

    // While a Batch lives, writes are kept in memory; they are saved together
    // when the last Batch ends (see ok() for the outcome).
    class Batch
    {
    public:
        explicit Batch(Registry& registry);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Saves now; false when the writes could not be saved.
        bool commit();

    private:
        Registry& m_registry;
        bool m_done = false;
    };

private:
    QString resolveKey(const QString& key, bool* exists = nullptr) const;
    QString resolveValue(const QString& group, const QString& name, bool* exists = nullptr) const;
    std::optional<QString> rawValue(const QString& key, const QString& name) const;
    bool writeRaw(const QString& key, const QString& name, const QString& value);
    bool finishWrite();
    void markKey(const QString& group);
    bool groupHasEntries(const QString& group) const;
    QStringList childGroups(const QString& group) const;
    QStringList childKeys(const QString& group) const;

    QString m_filePath;
    std::unique_ptr<QSettings> m_settings;
    Status m_status = Status::Ok;
    QString m_problem;
    bool m_refuseWrites = false;
    int m_batchDepth = 0;
    bool m_private = false; // the file is known to be 0600
    void keepPrivate();
};

} // namespace brenvik
