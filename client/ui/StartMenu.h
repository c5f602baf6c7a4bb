// The start menu "pmSys" that btnStart pops up: the fixed entries, the
// programs of Programs.lst in their groups, the recent documents, the
// settings submenu, and the entries that plug-ins add. It is drawn with a
// navy side bar and tall entries. It says what the user chose (a command or
// a program entry) and decides nothing itself.
#pragma once

#include "client/ProgramList.h"
#include "client/RecentDocuments.h"
#include "client/ui/ShellCommand.h"

#include <QHash>
#include <QIcon>
#include <QMenu>

#include <functional>

namespace brenvik {

class Language;
struct ClientSettings;

class StartMenu : public QMenu
{
    Q_OBJECT

public:
    explicit StartMenu(QWidget* parent = nullptr);
    ~StartMenu() override;

    // Builds the programs submenu (and nothing else) from the list.
    void setPrograms(const ProgramList& programs);
    // Where the documents submenu takes its files from when it opens.
    void setDocumentSource(std::function<QList<RecentDocument>()> source) { m_documents = std::move(source); }
    // The captions in the language.
    void setLanguage(const Language& language);
    // Which entries the settings show.
    void applySettings(const ClientSettings& settings);
    // Shows or hides the game entries of the programs menu.
    void setGamesShown(bool shown);
    // Adds a plug-in's entry at the position (at the end when the menu is
    // shorter); returns where it went.
    int insertPluginEntry(QAction* entry, int position);
    // The tray's menu as a last entry, for a desktop without a tray.
    void addTrayMenu(QMenu* trayMenu);

    QAction* commandAction(ShellCommand command) const;
    QMenu* programsMenu() const { return m_programs; }
    QMenu* documentsMenu() const { return m_documentsMenu; }

    // The icon of a program file or a document, as the desktop would show it.
    static QIcon fileIcon(const QString& path);

Q_SIGNALS:
    void commandChosen(brenvik::ShellCommand command);
    void entryChosen(const brenvik::ProgramEntry& entry);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAction* addCommand(QMenu* menu, const ShellCaption& caption);
    QAction* addEntry(QMenu* menu, const ProgramEntry& entry);
    void fillDocuments();

    QMenu* m_programs = nullptr;
    QMenu* m_documentsMenu = nullptr;
    QMenu* m_settings = nullptr;
    QAction* m_empty = nullptr;
    QHash<ShellCommand, QAction*> m_commands;
    QList<QAction*> m_gameEntries;
    std::function<QList<RecentDocument>()> m_documents;
    bool m_gamesShown = true;
};

} // namespace brenvik

Q_DECLARE_METATYPE(brenvik::ProgramEntry)
