// The documents menu: the files the user opened lately, as the desktop lists
// them in "recently-used.xbel" (~/.local/share). Any program the customer
// runs may write that list, so only what is safe to open by a click is
// offered: existing regular files that are neither executable nor desktop
// launchers (".desktop"), at most MaxDocuments, in the list's order.
#pragma once

#include <QList>
#include <QString>

namespace brenvik {

struct RecentDocument
{
    QString path;
    QString caption; // the file name without its extension

    bool operator==(const RecentDocument&) const = default;
};

class RecentDocuments
{
public:
    static constexpr int MaxDocuments = 14;

    // The desktop's list of the user running Client.
    static QString defaultFile();
    // The documents of the list; none when it is missing or unreadable.
    static QList<RecentDocument> read(const QString& xbelFile);
};

} // namespace brenvik
