/*
 * Reads the client's clean-up settings once at construction and, for each numbered target passed
 * to run, deletes the matching things. The targets are the temporary folder, browser history
 * files, .bmp wallpapers, the event log or the favourites folder. Whole folders go through
 * removeFolder, which first asks mayRemoveWhole to refuse the root, top-level folders and any
 * folder holding the home or temp folders. Only then does removeTree delete the contents depth
 * first. Failures are logged to the brenvik.client.cleanup category and never stop the run.
 */
#include "client/CleanUp.h"

#include "client/ClientSettings.h"
#include "common/ShellServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCleanUp, "brenvik.client.cleanup")

namespace brenvik {

namespace {

// An unset setting and one holding only blanks both become an empty string, which every caller
// treats as "nothing to clean".
QString path(const std::optional<QString>& setting)
{
    return setting.value_or(QString()).trimmed();
}

} // namespace

CleanUp::CleanUp(const Registry& registry, ShellServices& shell)
    : m_settings(ClientSettings::load(registry))
    , m_shell(shell)
{}

QString CleanUp::temporaryFolder() const
{
    const QString set = path(m_settings.temporaryFolder);
    // With no folder configured, the temp path plus "/brenvik-client" is used, e.g.
    // "/tmp/brenvik-client".
    return set.isEmpty() ? QDir::tempPath() + QStringLiteral("/brenvik-client") : set;
}

void CleanUp::run(int target)
{
    // The int is cast without a range check; a value matching no Target falls out of the switch
    // and nothing is removed.
    switch (static_cast<Target>(target)) {
    case Target::TemporaryFolder:
        removeFolder(temporaryFolder());
        return;
    case Target::BrowserHistory:
        removeBrowserHistory();
        return;
    case Target::Wallpapers:
        removeWallpapers();
        return;
    case Target::HistoryLog:
        if (!m_shell.eventLog().clear()) {
            qCWarning(lcCleanUp).noquote() << "cannot remove" << m_shell.eventLog().path();
        }
        return;
    case Target::Favorites:
        removeFolder(path(m_settings.favoritesFolder));
        return;
    }
}

// Checks both the cleaned path and, when it exists, its resolved path. A symlink or ".." therefore
// cannot reach a protected folder. The protected folders are home, temp, /tmp, /var/tmp and /root,
// each in cleaned and resolved form. A candidate that equals one of them, or lies above one, is
// refused: "/home/user" as home is refused, and so is "/home" as a parent of it. Relative or empty
// paths are refused outright.
bool CleanUp::mayRemoveWhole(const QString& folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        return false;
    }
    QStringList candidates{QDir::cleanPath(folder)};
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    if (!resolved.isEmpty()) {
        candidates.append(resolved);
    }
    QStringList kept;
    for (const QString& path : {QDir::homePath(), QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
                                QStringLiteral("/root")}) {
        kept.append(QDir::cleanPath(path));
        const QString keptResolved = QFileInfo(path).canonicalFilePath();
        if (!keptResolved.isEmpty()) {
            kept.append(keptResolved);
        }
    }
    for (const QString& candidate : candidates) {
        // The root and the folders right below it ("/usr", "/home") are never a clean-up's.
        if (candidate.count(u'/') < 2 || candidate.endsWith(u'/')) {
            return false;
        }
        for (const QString& path : kept) {
            if (candidate == path || path.startsWith(candidate + u'/')) {
                return false;
            }
        }
    }
    return true;
}

void CleanUp::removeFolder(const QString& folder)
{
    if (folder.isEmpty()) {
        return;
    }
    if (!mayRemoveWhole(folder)) {
        qCWarning(lcCleanUp).noquote() << "not removing" << folder << "as a whole";
        return;
    }
    const QFileInfo info(folder);
    // A link to a folder is left alone rather than followed, so the clean-up never walks into a
    // tree outside the configured path.
    if (info.isSymLink() || !info.isDir()) {
        return;
    }
    if (!removeTree(folder)) {
        qCInfo(lcCleanUp).noquote() << "clean-up of" << folder << "left files that could not be deleted";
    }
}

// Grants the owner read, write and execute on the folder first so that its entries can be listed
// and unlinked. DirsLast puts plain files and links first, and subfolders are recursed at the end.
// The first file that cannot be removed returns false at once, leaving the entries after it. A
// subfolder that stays behind makes the final rmdir fail, which also yields false.
bool CleanUp::removeTree(const QString& folder)
{
    // What a read-only attribute is on Windows, a missing write bit on the
    // folder is here: it is granted first (owner only).
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner);
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            // A subfolder that keeps some files does not stop this folder's clean-up.
            removeTree(entry.filePath());
            continue;
        }
        if (!QFile::remove(entry.filePath())) {
            return false;
        }
    }
    return QDir().rmdir(folder);
}

void CleanUp::removeBrowserHistory()
{
    // The setting is a ";"-separated list of history files; empty pieces such as in "a;;b" are
    // dropped.
    const QStringList stores = path(m_settings.browserHistory).split(u';', Qt::SkipEmptyParts);
    for (const QString& store : stores) {
        const QString path = store.trimmed();
        const QFileInfo info(path);
        // Only absolute paths to a file or a link are removed; folders, missing paths and relative
        // paths are skipped without a warning.
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || (!info.isFile() && !info.isSymLink()) || info.isDir()) {
            continue;
        }
        if (!QFile::remove(path)) {
            qCWarning(lcCleanUp).noquote() << "cannot remove" << path;
        }
    }
}

void CleanUp::removeWallpapers()
{
    const QString folder = path(m_settings.wallpaperFolder);
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        return;
    }
    // Only the folder's own files are scanned, not its subfolders, and only names ending in ".bmp"
    // in any case ("A.BMP" too) are deleted.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.fileName().endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)) {
            continue;
        }
        if (!QFile::remove(entry.filePath())) {
            qCWarning(lcCleanUp).noquote() << "cannot remove" << entry.filePath();
        }
    }
}

} // namespace brenvik
