// "PayOffCom.lst" in the data folder: the computers on which sessions are
// charged the percentage "计算机打折" of the normal price. One computer name
// per line, upper case, GB18030 text with CR LF line ends; no file when the
// list is empty.
#pragma once

#include <QString>
#include <QStringList>

namespace brenvik {

struct PayOffList
{
    static QString fileName();
    // The names in the file, blank lines skipped; empty when there is no file.
    static QStringList load(const QString& dataFolder);
    // Writes the file atomically, or deletes it when the list is empty; false
    // when that failed.
    static bool save(const QString& dataFolder, const QStringList& names);
};

} // namespace brenvik
