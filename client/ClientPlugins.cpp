/*
 * Loads the client plug-ins listed in the registry, but only from the plug-in folder. Each
 * plug-in's exported functions are checked in turn (version, kind, menu handle, send method)
 * before it is started, and menu kinds get a start-menu entry. Every library that loads is kept in
 * m_plugins, started or not, until the destructor unloads them in reverse order. Menu clicks go to
 * the plug-in that owns the entry. Peer-list changes are gathered for PeerDelayMs and then handed
 * to each started plug-in that has a send method. load() acts once per object and returns its
 * failures as user-facing messages instead of raising them.
 */
#include "client/ClientPlugins.h"

#include "client/Language.h"
#include "client/PluginInterface.h"
#include "client/PluginMenu.h"
#include "common/Registry.h"
#include "common/RegistryKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QLoggingCategory>

#include <optional>
#include <unistd.h>

namespace brenvik {

namespace {

Q_LOGGING_CATEGORY(lcPlugins, "brenvik.client.plugins")

// The text with its first "%s" replaced.
QString fillIn(const QString& text, const QString& value)
{
    QString result = text;
    // Only the first "%s" is replaced; a text without one comes back unchanged.
    const qsizetype at = result.indexOf(QStringLiteral("%s"));
    if (at >= 0) {
        result.replace(at, 2, value);
    }
    return result;
}

// A text a plug-in returned (UTF-8, owned by the plug-in): copied at once.
QString copied(const char* text)
{
    // The pointer belongs to the plug-in, so the text is copied before any further call into it.
    return text == nullptr ? QString() : QString::fromUtf8(text);
}

// Why a file or folder must not be trusted with code, or empty when it may.
QString unsafeBecause(const QFileInfo& info)
{
    const uint owner = info.ownerId();
    // Owner 0 or the effective user is accepted; a file or folder owned by any other user is
    // refused.
    if (owner != 0 && owner != ::geteuid()) {
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(info.filePath()).arg(owner);
    }
    // Group or other write permission refuses the file even when its owner is accepted.
    if (info.permissions() & (QFile::WriteGroup | QFile::WriteOther)) {
        return QStringLiteral("%1 is writable by the group or by others").arg(info.filePath());
    }
    return QString();
}

// The plug-in's picture with its top-left colour made transparent.
QImage pictureOf(QLibrary& library)
{
    // A missing MenuBitMap costs only the picture; the plug-in still loads.
    const auto menuBitMap = reinterpret_cast<BrenvikMenuBitMapFn>(library.resolve("MenuBitMap"));
    if (menuBitMap == nullptr) {
        qCWarning(lcPlugins) << library.fileName() << "has no MenuBitMap: its entry has no picture";
        return QImage();
    }
    int size = 0;
    const unsigned char* bytes = menuBitMap(&size);
    if (bytes == nullptr || size <= 0) {
        return QImage();
    }
    QImage image = QImage::fromData(bytes, size);
    if (image.isNull()) {
        qCWarning(lcPlugins) << library.fileName() << "gave a picture that is neither PNG nor BMP";
        return image;
    }
    // Converted to ARGB32 so that each pixel's alpha can be cleared.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // The key colour is the top-left pixel's colour with its alpha ignored.
    const QRgb transparent = image.pixel(0, 0) & RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if ((pixel & RGB_MASK) == transparent) {
                // Keeping only the RGB bits sets alpha to 0, so every pixel of the key colour, the
                // corner included, becomes fully transparent.
                image.setPixel(x, y, pixel & RGB_MASK);
            }
        }
    }
    return image;
}

bool isMenuKind(const QString& kind)
{
    // Kind "4" is both a menu and a message kind. Any kind other than "1", "2" or "4" gets neither
    // part but is still started.
    return kind == u"1" || kind == u"4";
}

bool isMessageKind(const QString& kind)
{
    return kind == u"2" || kind == u"4";
}

} // namespace

struct ClientPlugins::Plugin
{
    QString name;
    std::unique_ptr<QLibrary> library;
    std::optional<int> entryId; // its start-menu entry, when it has one
    // A non-empty value is what makes notifyPeers call the plug-in.
    QString sendMethod;
    bool started = false; // DllExec was called: it may be called again
};

ClientPlugins::ClientPlugins(const Language& language, QString folder, std::function<QString()> applicationTitle,
                             QObject* parent)
    : QObject(parent)
    , m_language(language)
    , m_folder(std::move(folder))
    , m_applicationTitle(std::move(applicationTitle))
{
    // Single-shot with a fixed interval, so a burst of changes within PeerDelayMs ends in one
    // notice carrying the last list.
    m_peerTimer.setSingleShot(true);
    m_peerTimer.setInterval(PeerDelayMs);
    connect(&m_peerTimer, &QTimer::timeout, this, &ClientPlugins::notifyPeers);
}

ClientPlugins::~ClientPlugins()
{
    m_peerTimer.stop();
    // Libraries are unloaded in the reverse of their load order.
    for (auto it = m_plugins.rbegin(); it != m_plugins.rend(); ++it) {
        QLibrary& library = *(*it)->library;
        if (!library.unload()) {
            qCWarning(lcPlugins) << "could not unload" << library.fileName() << library.errorString();
        }
    }
}

QString ClientPlugins::programFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugins"));
}

QList<ClientPlugins::Listing> ClientPlugins::listings(const Registry& registry)
{
    const QString key = RegistryKeys::clientPlugins();
    QList<Listing> result;
    const QStringList names = registry.valueNames(key);
    // Each registry value gives one listing: the value name is the plug-in's name and its text the
    // library path.
    for (const QString& name : names) {
        result.append({name, registry.readText(key, name, QString())});
    }
    return result;
}

QString ClientPlugins::text(const QString& key, const QString& fallback, const QString& name) const
{
    return fillIn(m_language.text(key, fallback), name);
}

QString ClientPlugins::resolveInFolder(const QString& path, QString* reason) const
{
    // Settings written on Windows separate folders with backslashes.
    QString wanted = path.trimmed();
    wanted.replace(u'\\', u'/');
    if (wanted.isEmpty()) {
        *reason = QStringLiteral("no library is named");
        return QString();
    }
    const QFileInfo folderInfo(m_folder);
    // canonicalFilePath is empty for a missing path and resolves links, so the prefix check below
    // compares real locations.
    const QString folder = folderInfo.canonicalFilePath();
    if (folder.isEmpty() || !folderInfo.isDir()) {
        *reason = QStringLiteral("the plug-in folder %1 does not exist").arg(m_folder);
        return QString();
    }
    *reason = unsafeBecause(QFileInfo(folder));
    // The folder itself must pass the owner and write checks before anything in it is loaded.
    if (!reason->isEmpty()) {
        return QString();
    }
    // A bare file name, or a path relative to the folder, is looked up there.
    const QString candidate = QDir::isAbsolutePath(wanted) ? wanted : QDir(folder).filePath(wanted);
    const QString canonical = QFileInfo(candidate).canonicalFilePath();
    if (canonical.isEmpty()) {
        *reason = QStringLiteral("%1 does not exist").arg(candidate);
        return QString();
    }
    // The trailing slash keeps a sibling from passing: with folder "/opt/plugins",
    // "/opt/plugins-x/a.so" does not start with "/opt/plugins/".
    const QString inside = folder.endsWith(u'/') ? folder : folder + u'/';
    if (!canonical.startsWith(inside)) {
        *reason = QStringLiteral("%1 lies outside the plug-in folder %2").arg(canonical, folder);
        return QString();
    }
    const QFileInfo file(canonical);
    if (!file.isFile()) {
        *reason = QStringLiteral("%1 is not a file").arg(canonical);
        return QString();
    }
    *reason = unsafeBecause(file);
    // The file gets the same owner and write checks as the folder.
    return reason->isEmpty() ? canonical : QString();
}

QStringList ClientPlugins::load(const QList<Listing>& listings, PluginMenu& menu)
{
    QStringList messages;
    // A second call only logs and returns an empty list.
    if (m_loaded) {
        qCWarning(lcPlugins) << "plug-ins are loaded once; the list is read again only at the next start";
        return messages;
    }
    m_loaded = true;
    for (const Listing& listing : listings) {
        loadOne(listing, menu, messages);
    }
    return messages;
}

void ClientPlugins::loadOne(const Listing& listing, PluginMenu& menu, QStringList& messages)
{
    const QString& name = listing.name;
    // MaxLoaded counts only started plug-ins; once it is reached, every later listing is refused.
    if (m_startedCount >= MaxLoaded) {
        qCWarning(lcPlugins) << name << "not loaded:" << MaxLoaded << "plug-ins are already started";
        messages.append(QStringLiteral("最多只能装载%1个插件，\"%2\"没有装载").arg(MaxLoaded).arg(name));
        return;
    }

    // The library, from the plug-in folder only.
    QString reason;
    const QString file = resolveInFolder(listing.path, &reason);
    // The QLibrary is created even for an empty path, but load() is reached only when
    // resolveInFolder gave a path.
    auto library = std::make_unique<QLibrary>(file);
    if (file.isEmpty() || !library->load()) {
        qCWarning(lcPlugins) << "cannot load" << name << "from" << listing.path << ":"
                             << (file.isEmpty() ? reason : library->errorString());
        messages.append(text(QStringLiteral("loadplugerr"), QStringLiteral("装载插件:\"%s\"失败"), name));
        return;
    }
    // From here on the library stays loaded until exit, started or not.
    m_plugins.push_back(std::make_unique<Plugin>());
    // From here on, an early return leaves the plug-in loaded but not started. If its menu entry
    // was already added, clicking it gives NotStarted.
    Plugin& plugin = *m_plugins.back();
    plugin.name = name;
    plugin.library = std::move(library);
    QLibrary& lib = *plugin.library;

    // A client plug-in of a version we speak.
    const auto getForVersion = reinterpret_cast<BrenvikGetForVersionFn>(lib.resolve("GetForVersion"));
    if (getForVersion == nullptr) {
        messages.append(text(QStringLiteral("vererr"), QStringLiteral("\"%s\"不是一个合法的插件"), name));
        return;
    }
    const QString version = copied(getForVersion());
    // Only versions "21" and "23" are accepted; anything else, an empty text included, is refused.
    if (version != u"21" && version != u"23") {
        qCWarning(lcPlugins) << name << "is built for version" << version;
        messages.append(text(QStringLiteral("vererr2"), QStringLiteral("\"%s\"不是为客户机版设计的插件"), name));
        return;
    }

    // Its kind.
    const auto plugStyler = reinterpret_cast<BrenvikPlugStylerFn>(lib.resolve("PlugStyler"));
    if (plugStyler == nullptr) {
        messages.append(QStringLiteral("Can't found function \"PlugStyler\" in \"") + name + u'"');
        return;
    }
    const QString kind = copied(plugStyler());

    // Its start-menu entry.
    if (isMenuKind(kind)) {
        const auto setMenuHandle = reinterpret_cast<BrenvikSetMenuHandleFn>(lib.resolve("SetMenuHandle"));
        if (setMenuHandle == nullptr) {
            messages.append(QStringLiteral("error on pass\"") + name + QStringLiteral("\" menu handle"));
            return;
        }
        // The entry is added first because SetMenuHandle needs its handles, and the text it
        // returns becomes the entry's caption.
        const PluginMenu::Entry entry = menu.addEntry(pictureOf(lib), MenuPosition);
        plugin.entryId = entry.id;
        menu.setCaption(entry.id, copied(setMenuHandle(entry.startMenu, entry.entry, entry.position)));
    }

    // Its part in messaging.
    if (isMessageKind(kind)) {
        const auto setSendMethed = reinterpret_cast<BrenvikSetSendMethedFn>(lib.resolve("SetSendMethed"));
        if (setSendMethed == nullptr) {
            messages.append(QStringLiteral("Can't pass message handle to \"") + name + u'"');
            return;
        }
        // SetSendMethed is called with zeros, and the text it returns is kept as the send method.
        plugin.sendMethod = copied(setSendMethed(0, 0, 0));
    }

    // Start it.
    const auto dllExec = reinterpret_cast<BrenvikDllExecFn>(lib.resolve("DllExec"));
    if (dllExec == nullptr) {
        messages.append(QStringLiteral("Can't load \"") + name + u'"');
        return;
    }
    dllExec();
    // A plug-in counts as started, for menuClick, notifyPeers and MaxLoaded, only after DllExec
    // has returned.
    plugin.started = true;
    ++m_startedCount;
    qCInfo(lcPlugins) << "started" << name << "from" << lib.fileName() << "version" << version << "kind" << kind;
}

ClientPlugins::Click ClientPlugins::menuClick(int entryId)
{
    for (const auto& plugin : m_plugins) {
        // A plug-in without an entry never matches. The first plug-in with the entry id handles
        // the click.
        if (plugin->entryId != entryId) {
            continue;
        }
        if (!plugin->started) {
            qCWarning(lcPlugins) << "the entry of" << plugin->name << "was chosen, but the plug-in was not started";
            return Click::NotStarted;
        }
        // OnMenuClick is looked up on every click; a missing one is reported to the user, not
        // logged.
        const auto onMenuClick = reinterpret_cast<BrenvikOnMenuClickFn>(plugin->library->resolve("OnMenuClick"));
        if (onMenuClick == nullptr) {
            Q_EMIT error(
                m_language.text(QStringLiteral("onmnuclick"), QStringLiteral("没有找到插件的OnMenuClick事件.")),
                m_applicationTitle ? m_applicationTitle() : QString());
            return Click::NoHandler;
        }
        onMenuClick();
        return Click::Called;
    }
    qCWarning(lcPlugins) << "no plug-in has the entry" << entryId;
    return Click::UnknownEntry;
}

void ClientPlugins::peersChanged(const QStringList& names)
{
    // Only the latest list is kept. A running timer is not restarted, so the delay counts from the
    // first change of a burst.
    m_pendingPeers = names;
    if (!m_peerTimer.isActive()) {
        m_peerTimer.start();
    }
}

void ClientPlugins::notifyPeers()
{
    std::vector<QByteArray> names;
    // The UTF-8 copies live in names until every plug-in has been called, which keeps the pointers
    // passed to the plug-ins valid.
    names.reserve(static_cast<size_t>(m_pendingPeers.size()));
    for (const QString& name : std::as_const(m_pendingPeers)) {
        names.push_back(name.toUtf8());
    }
    std::vector<const char*> pointers;
    pointers.reserve(names.size() + 1);
    for (const QByteArray& name : names) {
        pointers.push_back(name.constData());
    }
    // The pointer array ends with a null entry; count gives the names without it.
    pointers.push_back(nullptr);
    const int count = static_cast<int>(names.size());

    for (const auto& plugin : m_plugins) {
        if (!plugin->started || plugin->sendMethod.isEmpty()) {
            continue;
        }
        const auto onUserListChange =
            reinterpret_cast<BrenvikOnUserListChangeFn>(plugin->library->resolve("OnUserListChange"));
        if (onUserListChange == nullptr) {
            // Plug-ins earlier in m_plugins have already had this list; the ones after this
            // plug-in do not get it.
            qCWarning(lcPlugins) << plugin->name << "has no OnUserListChange; the plug-ins after it are not told";
            Q_EMIT error(
                fillIn(QStringLiteral("插件\"%s\"没有OnUserListChange函数，不再通知其余的插件。"), plugin->name),
                peerErrorTitle());
            return;
        }
        onUserListChange(pointers.data(), count);
    }
}

QStringList ClientPlugins::started() const
{
    QStringList names;
    // The names come in load order.
    for (const auto& plugin : m_plugins) {
        if (plugin->started) {
            names.append(plugin->name);
        }
    }
    return names;
}

} // namespace brenvik
