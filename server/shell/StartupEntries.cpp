/*
 * Carries out the values of the server's Run key and keeps the libraries they loaded until
 * unloadAll runs, or until the object is destroyed. run returns one Done per value, in the order
 * valueNames gives them, recording the action chosen and whether it worked. Failures are only
 * logged, under the category brenvik.server.startup.
 */
#include "server/shell/StartupEntries.h"

#include "common/Registry.h"
#include "common/RegistryKeys.h"
#include "common/platform/Launcher.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartup, "brenvik.server.startup")

namespace brenvik {

StartupEntries::StartupEntries(Launcher& launcher)
    : m_launcher(launcher)
{}

StartupEntries::~StartupEntries()
{
    // Any library still held is unloaded when the object ends.
    unloadAll();
}

QList<StartupEntries::Done> StartupEntries::run(const Registry& registry)
{
    QList<Done> done;
    const QString key = RegistryKeys::serverRun();
    if (!registry.keyExists(key)) {
        return done;
    }
    for (const QString& name : registry.valueNames(key)) {
        Done entry;
        entry.name = name;
        entry.text = registry.readText(key, name, QString());
        // An empty name has no first letter and falls to the command-line case, as does every
        // letter other than d or e.
        const QChar first = name.isEmpty() ? QChar() : name.at(0).toLower();
        if (first == u'd') {
            entry.action = 'd';
            // Once LibrarySlots libraries are held, later 'd' entries are not loaded and keep ok =
            // false. A library that fails to load takes no slot.
            if (static_cast<int>(m_libraries.size()) < LibrarySlots) {
                auto library = std::make_unique<QLibrary>(entry.text);
                entry.ok = library->load();
                if (entry.ok) {
                    m_libraries.push_back(std::move(library));
                }
            } else {
                qCWarning(lcStartup).noquote()
                    << QStringLiteral("start-up entry %1 not loaded: all %2 library slots are taken")
                           .arg(name)
                           .arg(LibrarySlots);
            }
        } else if (first == u'e') {
            entry.action = 'e';
            entry.ok = m_launcher.openDocument(entry.text).ok();
        } else {
            entry.action = 'r';
            entry.ok = m_launcher.runCommandLine(entry.text).ok();
        }
        // Only failures are logged; successes pass silently.
        if (!entry.ok) {
            qCInfo(lcStartup).noquote() << QStringLiteral("start-up entry %1 (%2) failed").arg(name, entry.text);
        }
        done.append(entry);
    }
    return done;
}

void StartupEntries::unloadAll()
{
    // Unloaded newest first, the reverse of the order they were loaded in.
    for (auto it = m_libraries.rbegin(); it != m_libraries.rend(); ++it) {
        (*it)->unload();
    }
    m_libraries.clear();
}

} // namespace brenvik
