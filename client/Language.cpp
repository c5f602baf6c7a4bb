/*
 * Parses a language profile line by line into a table of lower-cased keys, keeping only entries
 * inside a section named NC, and looks texts up with a fallback. load clears the old table first,
 * so a failed reload leaves only the built-in texts.
 */
#include "client/Language.h"

#include "common/AnsiText.h"

#include <QFile>

namespace brenvik {

void Language::load(const QString& filePath)
{
    m_filePath = filePath;
    m_texts.clear();
    if (filePath.isEmpty()) {
        return;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    bool inSection = false;
    const QStringList lines = AnsiText::decode(file.readAll()).split(u'\n');
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            // Any other section header, or one without a closing bracket, turns collection off
            // until the next NC header.
            inSection =
                end > 0 && line.mid(1, end - 1).trimmed().compare(QStringLiteral("NC"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inSection || equals <= 0) {
            continue;
        }
        const QString key = line.left(equals).trimmed().toLower();
        QString value = line.mid(equals + 1).trimmed();
        // A value in double quotes is read without them.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) {
            value = value.mid(1, value.size() - 2);
        }
        // The first occurrence of a key wins and a later duplicate is skipped; each value is cut
        // to MaxLength characters.
        if (!m_texts.contains(key)) {
            m_texts.insert(key, value.left(MaxLength));
        }
    }
}

QString Language::text(const QString& key, const QString& fallback) const
{
    const auto found = m_texts.constFind(key.toLower());
    return found == m_texts.constEnd() ? fallback : *found;
}

} // namespace brenvik
