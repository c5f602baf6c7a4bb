// The start-up entries of the key "…服务器端\Run": each value is a text that
// Server acts on when it starts, by the first letter of the value's name,
// whatever its case: "d" loads the text as a library (into one of 21 slots,
// kept loaded until Server ends), "e" opens it with the desktop, any other
// letter starts it as a command line (no shell). Failures are not reported.
#pragma once

#include <QLibrary>
#include <QList>
#include <QString>

#include <memory>

namespace brenvik {

class Launcher;
class Registry;

class StartupEntries
{
public:
    static constexpr int LibrarySlots = 21;

    struct Done
    {
        QString name;
        QString text;
        char action = 'r'; // 'd', 'e' or 'r'
        bool ok = false;
    };

    explicit StartupEntries(Launcher& launcher);
    ~StartupEntries();

    // Runs the entries of the key, in the order the settings list them.
    QList<Done> run(const Registry& registry);

    // The libraries loaded, in slot order.
    int loadedLibraries() const { return static_cast<int>(m_libraries.size()); }
    // Unloads every library (Server's end).
    void unloadAll();

private:
    Launcher& m_launcher;
    std::vector<std::unique_ptr<QLibrary>> m_libraries;
};

} // namespace brenvik
