/*
 * Reads the desktop's recent-files XBEL list and keeps the first MaxDocuments local files that
 * pass safeToOffer, with one entry per absolute path.
 */
#include "client/RecentDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

namespace brenvik {

namespace {

bool safeToOffer(const QFileInfo& file)
{
    // A file must pass every check, so missing files, directories, anything executable and any
    // name ending in ".desktop" (in any case) are left out.
    return file.exists() && file.isFile() && !file.isExecutable() &&
           file.suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) != 0;
}

} // namespace

QString RecentDocuments::defaultFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("recently-used.xbel"));
}

QList<RecentDocument> RecentDocuments::read(const QString& xbelFile)
{
    QList<RecentDocument> documents;
    QFile file(xbelFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return documents;
    }
    QXmlStreamReader xml(&file);
    // Reading stops once the list is full, so later bookmarks are never examined.
    while (!xml.atEnd() && documents.size() < MaxDocuments) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("bookmark")) {
            continue;
        }
        const QUrl url(xml.attributes().value(QLatin1String("href")).toString());
        // Links that are not local files are skipped.
        if (!url.isLocalFile()) {
            continue;
        }
        const QFileInfo info(url.toLocalFile());
        if (!safeToOffer(info)) {
            continue;
        }
        const QString path = info.absoluteFilePath();
        // The first bookmark of a path wins and later duplicates are dropped; with at most
        // MaxDocuments entries the linear search stays short.
        const bool listed = std::any_of(documents.cbegin(), documents.cend(),
                                        [&path](const RecentDocument& d) { return d.path == path; });
        if (!listed) {
            documents.append(RecentDocument{path, info.completeBaseName()});
        }
    }
    return documents;
}

} // namespace brenvik
