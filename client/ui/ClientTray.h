// The tray icon "Brenvik网管软件菜单" and its menu: the same commands as the
// start menu for a user who works from the tray, the click mode of the
// desktop and the language. Left or right click pops the menu up, a double
// click shows the inbox. Without a tray on the desktop the menu is reached
// from the start menu instead.
#pragma once

#include "client/ui/ShellCommand.h"

#include <QHash>
#include <QObject>

#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QSystemTrayIcon;

namespace brenvik {

class ClientCore;

class ClientTray : public QObject
{
    Q_OBJECT

public:
    explicit ClientTray(ClientCore& core, QObject* parent = nullptr);
    ~ClientTray() override;

    QMenu* menu() const { return m_menu.get(); }
    QAction* commandAction(ShellCommand command) const { return m_commands.value(command); }
    // Whether the desktop has a tray to show the icon in.
    static bool trayAvailable();
    void show();

Q_SIGNALS:
    void commandChosen(brenvik::ShellCommand command);

private:
    QAction* addCommand(const ShellCaption& caption);
    void setLanguage();
    void buildLanguages();
    void applySettings();

    ClientCore& m_core;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    QHash<ShellCommand, QAction*> m_commands;
    QActionGroup* m_clickModes = nullptr;
    QActionGroup* m_languages = nullptr;
    QAction* m_defaultLanguage = nullptr;
    QAction* m_headlessSeparator = nullptr;
    QAction* m_headlessExit = nullptr;
};

} // namespace brenvik
