// The clean-ups that Server can ask of a café PC between two users ("cldi"):
// the temporary folder, the browsers' history, the wallpaper bitmaps, the
// history log and the favourites. Every path comes from the PC's own
// settings, never from the network; a path that is not set means there is
// nothing to clean.
#pragma once

#include "client/ClientSettings.h"

#include <QString>

namespace brenvik {

class Registry;
class ShellServices;

class CleanUp
{
public:
    enum class Target
    {
        TemporaryFolder = 1, // "TempFolder": the folder and all below it
        BrowserHistory = 2,  // "BrowserHistory": files, separated by ";"
        Wallpapers = 3,      // "WallpaperFolder": its "*.bmp" files
        HistoryLog = 4,      // Event.Log in Client's folder
        Favorites = 5,       // "FavoritesFolder": the folder and all below it
    };

    // The paths are the client settings as they are now.
    CleanUp(const Registry& registry, ShellServices& shell);

    // Cleans the target with this number; other numbers do nothing.
    void run(int target);

    // The temporary folder to clean: the setting, else a folder of Client's
    // own under the system's temporary folder (never that folder itself).
    QString temporaryFolder() const;

    // Removes every file of the folder and of its subfolders, the subfolders
    // and the folder itself. A file that cannot be deleted ends the clean-up
    // of the folder that holds it (its other files and the folder stay);
    // the folders above go on. Symbolic links are removed, never followed.
    // True when the folder is gone.
    static bool removeTree(const QString& folder);
    // Whether a folder may be removed whole: an absolute path that is not the
    // root, a home folder, the system's temporary folder or a folder above them.
    static bool mayRemoveWhole(const QString& folder);

private:
    void removeFolder(const QString& folder);
    void removeBrowserHistory();
    void removeWallpapers();

    const ClientSettings m_settings;
    ShellServices& m_shell;
};

} // namespace brenvik
