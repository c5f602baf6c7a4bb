// Client's main window: the café PC's desktop. It covers the screen: the
// desktop icons of Programs.lst over the background, the room name and the
// computer name, and a bottom panel with btnStart, whose start menu offers
// the café's programs. It is handed the core: what may run is the core's
// rule, the window only says what the user chose. Closing it ends Client
// when the core allows.
#pragma once

#include "client/PluginMenu.h"
#include "client/ProgramList.h"
#include "client/ui/ShellCommand.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <memory>

class QListWidget;
class QListWidgetItem;
class QMenu;

namespace Ui {
class TbutForm;
}

namespace brenvik {

class ClientCore;
class ClientTray;
class Dialogs;
class StartMenu;

class TbutForm : public QWidget, public PluginMenu
{
    Q_OBJECT

public:
    TbutForm(ClientCore& core, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TbutForm() override;

    bool HeadlessMode() const;
    StartMenu* startMenu() const { return m_startMenu; }
    QMenu* desktopMenu() const { return m_desktopMenu; }
    QListWidget* desktopIcons() const;
    // The tray's commands run here too; without a tray on the desktop its
    // menu is reached from the start menu.
    void setTray(ClientTray& tray);
    // The help file the help entry names.
    QString helpFile() const { return m_helpFile; }

    // Loads the plug-ins into the start menu, with the wait cursor, and
    // shows what went wrong.
    void loadPlugins();
    // PluginMenu: a plug-in's entry in the start menu.
    Entry addEntry(const QImage& picture, int position) override;
    void setCaption(int id, const QString& caption) override;

    // Runs a command of the start menu, the tray or the desktop's menu.
    void runCommand(ShellCommand command);
    // Pops the start menu up above the panel, at the left edge.
    void popUpStartMenu();

Q_SIGNALS:
    // The user may leave: Client ends.
    void exitRequested();
    // Commands that other windows carry out.
    void historyRequested();
    void shutDownRequested();
    void cardPasswordRequested();
    void sendMessageRequested();
    void inboxRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Command;
    static const Command* commandRow(ShellCommand command);

    void applySettings();
    void applyLanguage();
    void applyClickMode(bool doubleClick);
    void buildDesktop();
    void iconActivated(QListWidgetItem* item, bool doubleClick);
    void noticeReceived(const QString& text);
    void networkError(const QString& text);
    void placeOnScreen();
    void placeLabels();
    bool confirm(const char* key, const char* question);

    void about();
    void howLong();
    void checkout();
    void checkoutFromTray();
    void lock();
    void help();
    void exitClient();
    void internetSettings();
    void setup();
    void sendMessage();
    void openIcon();
    void largeIcons();
    void iconList();
    void sortIcons();

    ClientCore& m_core;
    Dialogs& m_dialogs;
    std::unique_ptr<Ui::TbutForm> ui;
    StartMenu* m_startMenu = nullptr;
    QMenu* m_desktopMenu = nullptr;
    QPixmap m_background;
    QString m_roomLink;
    QString m_helpFile;
    bool m_doubleClick = false;
    QHash<int, QAction*> m_pluginEntries;
};

} // namespace brenvik
