// Client's plug-ins (see client/PluginInterface.h): the list in the settings,
// loading with its checks and messages, the start-menu entries' clicks, the
// peer-list changes, and unloading at exit. No widgets: the start menu is
// reached through PluginMenu, and messages are handed to the window as texts.
//
// Libraries are loaded only from the program's own plug-in folder, never from
// wherever a setting points: a bare file name is looked up in the folder, a
// path is taken only when its canonical path lies inside it, and the folder
// and the library must belong to root or to this user and must not be
// writable by the group or by others. Anything else is refused as a library
// that cannot be loaded.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QLibrary;

namespace brenvik {

class Language;
class PluginMenu;
class Registry;

class ClientPlugins : public QObject
{
    Q_OBJECT

public:
    // The most plug-ins that are started.
    static constexpr int MaxLoaded = 11;
    // Where a plug-in's entry goes in the start menu.
    static constexpr int MenuPosition = 5;
    // Peer-list changes closer together than this reach the plug-ins as one.
    static constexpr int PeerDelayMs = 200;

    // One value of the plug-in list: the display name and the library.
    struct Listing
    {
        QString name;
        QString path;
    };

    enum class Click
    {
        Called,       // OnMenuClick was called
        NoHandler,    // the plug-in has no OnMenuClick: error() was emitted
        NotStarted,   // the plug-in was not started (a later check stopped it): nothing is called
        UnknownEntry, // not a plug-in's entry
    };

    // language: the texts of the messages (kept by reference). folder: the
    // plug-in folder (the program's, see programFolder()). applicationTitle:
    // the title of the error boxes of menu clicks.
    ClientPlugins(const Language& language, QString folder, std::function<QString()> applicationTitle,
                  QObject* parent = nullptr);
    // Unloads every library that was loaded.
    ~ClientPlugins() override;
    ClientPlugins(const ClientPlugins&) = delete;
    ClientPlugins& operator=(const ClientPlugins&) = delete;

    // "<folder of the running program>/plugins".
    static QString programFolder();
    // The values of the plug-in list in the order the settings list them.
    static QList<Listing> listings(const Registry& registry);
    // The title of the error box when a plug-in cannot be told of the peers.
    static QString peerErrorTitle() { return QStringLiteral("Tessu发现了严重错误"); }

    // Loads the plug-ins in the order given (once; later calls do nothing)
    // and returns the messages to show, each a warning box titled with the
    // application title. Entries are created through the menu.
    QStringList load(const QList<Listing>& listings, PluginMenu& menu);
    QStringList load(const Registry& registry, PluginMenu& menu) { return load(listings(registry), menu); }

    // The user chose the entry with the id PluginMenu::addEntry gave.
    Click menuClick(int entryId);
    // PeerList changed: the started messaging plug-ins are told, in load
    // order, at most once per PeerDelayMs with the latest list.
    void peersChanged(const QStringList& names);

    // The display names of the started plug-ins, in load order.
    QStringList started() const;

Q_SIGNALS:
    // An error box to show (a missing OnMenuClick or OnUserListChange).
    void error(const QString& text, const QString& title);

private:
    struct Plugin;

    QString text(const QString& key, const QString& fallback, const QString& name) const;
    QString resolveInFolder(const QString& path, QString* reason) const;
    void loadOne(const Listing& listing, PluginMenu& menu, QStringList& messages);
    void notifyPeers();

    const Language& m_language;
    QString m_folder;
    std::function<QString()> m_applicationTitle;
    // Every library loaded, started or not, in load order.
    std::vector<std::unique_ptr<Plugin>> m_plugins;
    bool m_loaded = false;
    int m_startedCount = 0;
    QStringList m_pendingPeers;
    QTimer m_peerTimer;
};

} // namespace brenvik
