/*
 * Builds the tray icon and its menu. It turns menu picks and icon clicks into commandChosen
 * signals; click-mode and language picks are the exception and go straight to the core. The
 * constructor lays the menu out in a fixed order: commands, click modes, exit and shut-down,
 * languages, then an exit shown only when headless. Actions are created with blank captions, which
 * setLanguage fills. applySettings runs at the end of the constructor and on every settings
 * change; it rebuilds the language entries, sets captions and updates what is enabled, checked and
 * visible.
 */
#include "client/ui/ClientTray.h"

#include "client/ClientCore.h"

#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

namespace brenvik {

namespace {

// The tray's commands in menu order; a null name is a separator.
constexpr ShellCaption Entries[] = {
    {ShellCommand::About, "mnuTrayAbout", "about", "关于(&A)..."},
    {ShellCommand::HowLong, "mnuTrayHowlong", "howlong", "看看我用了多久(&L)..."},
    {ShellCommand::CheckoutFromTray, "mnuTrayDownji", "logoffmenu", "结账下机(&O)"},
    {ShellCommand::CardPassword, "mnuTrayModiPassword", "ModiPassword", "修改会员卡密码(&P)..."},
    {ShellCommand::About, nullptr, nullptr, nullptr},
    {ShellCommand::SendMessage, "mnuSend", "mnuSend", "发送消息(&S)..."},
    {ShellCommand::ShowInbox, "mnuView", "mnuview", "显示接收消息框(&V)..."},
};
// Kept apart because these follow the click-mode pair in the menu; setLanguage walks both tables.
constexpr ShellCaption AfterClickModes[] = {
    {ShellCommand::Exit, "mnuTrayExit", "exit", "退出"},
    {ShellCommand::ShutDown, "mnuTrayShutDown", nullptr, "关闭计算机..."},
};

} // namespace

ClientTray::ClientTray(ClientCore& core, QObject* parent)
    : QObject(parent)
    , m_core(core)
    , m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("pmTray"));
    m_menu->setTitle(QStringLiteral("Brenvik网管软件菜单"));
    for (const ShellCaption& entry : Entries) {
        // A null name marks a separator; its command value is never used.
        if (entry.name == nullptr) {
            m_menu->addSeparator();
        } else {
            addCommand(entry);
        }
    }
    // ShowInbox is also what a double click on the icon chooses.
    m_menu->setDefaultAction(m_commands.value(ShellCommand::ShowInbox));
    m_menu->addSeparator();

    m_clickModes = new QActionGroup(this);
    QAction* singleClick = m_menu->addAction(QString());
    singleClick->setObjectName(QStringLiteral("mnu98"));
    QAction* doubleClick = m_menu->addAction(QString());
    doubleClick->setObjectName(QStringLiteral("mnu95"));
    // The exclusive group keeps one mode checked. Index 0 is single click and index 1 double
    // click; setLanguage and applySettings rely on that order.
    for (QAction* mode : {singleClick, doubleClick}) {
        mode->setCheckable(true);
        m_clickModes->addAction(mode);
    }
    connect(singleClick, &QAction::triggered, this, [this] { m_core.setDoubleClickMode(false); });
    connect(doubleClick, &QAction::triggered, this, [this] { m_core.setDoubleClickMode(true); });
    m_menu->addSeparator();
    for (const ShellCaption& entry : AfterClickModes) {
        addCommand(entry);
    }
    m_menu->addSeparator();
    m_languages = new QActionGroup(this);
    buildLanguages();
    // This separator and the exit after it are visible only in headless mode, set by
    // applySettings; language entries are inserted above it.
    m_headlessSeparator = m_menu->addSeparator();
    m_headlessExit = m_menu->addAction(QStringLiteral("退出(&E)"));
    m_headlessExit->setObjectName(QStringLiteral("mnuHeadlessExit"));
    connect(m_headlessExit, &QAction::triggered, this, [this] { Q_EMIT commandChosen(ShellCommand::Exit); });

    m_icon = std::make_unique<QSystemTrayIcon>(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    m_icon->setToolTip(QStringLiteral("Brenvik网管软件菜单"));
    // The right button pops the same menu up.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click opens the inbox and a single click pops the menu up at the cursor; other
        // activation reasons do nothing.
        if (reason == QSystemTrayIcon::DoubleClick) {
            Q_EMIT commandChosen(ShellCommand::ShowInbox);
        } else if (reason == QSystemTrayIcon::Trigger) {
            m_menu->popup(QCursor::pos());
        }
    });

    connect(&m_core, &ClientCore::settingsChanged, this, &ClientTray::applySettings);
    connect(&m_core, &ClientCore::languageChanged, this, &ClientTray::setLanguage);
    // Follows mode changes reported by the core by checking the matching action.
    connect(&m_core, &ClientCore::clickModeChanged, this, [singleClick, doubleClick](bool doubleClickMode) {
        (doubleClickMode ? doubleClick : singleClick)->setChecked(true);
    });
    // Fills captions and states right away, so the menu is complete before show.
    applySettings();
}

ClientTray::~ClientTray() = default;

bool ClientTray::trayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void ClientTray::show()
{
    m_icon->show();
}

QAction* ClientTray::addCommand(const ShellCaption& caption)
{
    const ShellCommand command = caption.command;
    QAction* action = m_menu->addAction(QString());
    action->setObjectName(QString::fromLatin1(caption.name));
    connect(action, &QAction::triggered, this, [this, command] { Q_EMIT commandChosen(command); });
    m_commands.insert(command, action);
    return action;
}

void ClientTray::buildLanguages()
{
    // Old language entries leave both the group and the menu before new ones are made, so a
    // rebuild never leaves two sets.
    for (QAction* old : m_languages->actions()) {
        m_languages->removeAction(old);
        m_menu->removeAction(old);
        delete old; // not later: a menu never shows two sets
    }
    QAction* before = m_headlessSeparator;
    // The default entry stands for an empty language file path, which setLanguage treats as the
    // default being in use.
    m_defaultLanguage = new QAction(m_menu.get());
    m_defaultLanguage->setObjectName(QStringLiteral("mnuDefLang"));
    m_defaultLanguage->setCheckable(true);
    m_defaultLanguage->setActionGroup(m_languages);
    m_menu->insertAction(before, m_defaultLanguage);
    connect(m_defaultLanguage, &QAction::triggered, this, [this] { m_core.setLanguageFile(QString()); });
    for (const QString& file : m_core.languageFiles()) {
        const QString name = QFileInfo(file).fileName();
        // The caption drops the file name's last four characters, so "ab.xyz" shows as "ab"; the
        // full path is kept as data for setLanguage to match.
        auto* entry = new QAction(name.left(name.size() - 4), m_menu.get());
        entry->setObjectName(QStringLiteral("mnuLang:") + name);
        entry->setCheckable(true);
        entry->setData(file);
        entry->setActionGroup(m_languages);
        m_menu->insertAction(before, entry);
        connect(entry, &QAction::triggered, this, [this, file] { m_core.setLanguageFile(file); });
    }
}

void ClientTray::setLanguage()
{
    const Language& language = m_core.language();
    for (const ShellCaption& entry : Entries) {
        if (entry.name != nullptr) {
            // Actions are found by command in m_commands, which addCommand filled; separator rows
            // are skipped because they have no action.
            m_commands.value(entry.command)->setText(captionText(language, entry));
        }
    }
    for (const ShellCaption& entry : AfterClickModes) {
        m_commands.value(entry.command)->setText(captionText(language, entry));
    }
    const QList<QAction*> modes = m_clickModes->actions();
    modes.at(0)->setText(language.text(QStringLiteral("mnu98"), QStringLiteral("使用Windows98单击模式")));
    modes.at(1)->setText(language.text(QStringLiteral("mnu95"), QStringLiteral("使用Windows95双击模式")));
    m_defaultLanguage->setText(language.text(QStringLiteral("deflang"), QStringLiteral("默认语言")));
    // The entry of the language in use is checked.
    const QString current = language.filePath();
    // An empty path checks the default entry; otherwise the entry whose data equals the path is
    // checked, and the exclusive group unchecks the rest.
    m_defaultLanguage->setChecked(current.isEmpty());
    for (QAction* entry : m_languages->actions()) {
        if (entry != m_defaultLanguage && entry->data().toString() == current) {
            entry->setChecked(true);
        }
    }
}

void ClientTray::applySettings()
{
    const ClientSettings& settings = m_core.settings();
    buildLanguages();
    setLanguage();
    // Sending stays enabled unless the settings disable it.
    m_commands.value(ShellCommand::SendMessage)->setEnabled(!settings.sendDisabled);
    m_clickModes->actions().at(settings.doubleClickMode ? 1 : 0)->setChecked(true);
    m_headlessSeparator->setVisible(settings.headless);
    m_headlessExit->setVisible(settings.headless);
}

} // namespace brenvik
