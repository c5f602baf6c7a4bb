// Client's texts in the chosen language: a profile file ("*.ini", GB18030)
// whose section "NC" holds one text per key. A key missing from the file, or
// no file at all, gives the built-in text; at most 255 characters are taken.
#pragma once

#include <QHash>
#include <QString>

namespace brenvik {

class Language
{
public:
    static constexpr int MaxLength = 255;

    // No file: every text is the built-in one.
    Language() = default;
    explicit Language(const QString& filePath) { load(filePath); }

    // Reads the file (an empty path, or a file that cannot be read, gives the
    // built-in texts).
    void load(const QString& filePath);
    const QString& filePath() const { return m_filePath; }

    // The text of the key (keys match without regard to case), else the default.
    QString text(const QString& key, const QString& fallback) const;

private:
    QString m_filePath;
    QHash<QString, QString> m_texts; // lower-cased key → text
};

} // namespace brenvik
