/*
 * Builds the pmSys start menu: command entries from two tables, a Programs submenu rebuilt from a
 * program list, a Documents submenu refilled each time it opens, and a Settings submenu. A proxy
 * style gives the entries tall rows beside a painted side bar. Each command action emits
 * commandChosen with its ShellCommand, and each program or document emits entryChosen with a
 * ProgramEntry. Command actions are kept in m_commands so that setLanguage and applySettings can
 * retitle or hide them later.
 */
#include "client/ui/StartMenu.h"

#include "client/ClientSettings.h"
#include "client/Language.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include <span>

namespace brenvik {

namespace {

// The start menu's own entries with their pictures: the first above the
// submenus, the others below them.
struct TopEntry
{
    ShellCaption caption;
    QStyle::StandardPixmap icon;
};
// The array order is the menu order. Entry 0 goes above the submenus and the rest below them,
// through subspan(1), and setLanguage captions every entry listed here.
constexpr TopEntry TopEntries[] = {
    {{ShellCommand::About, "mnuAbout", "about", "关于(&A)..."}, QStyle::SP_MessageBoxInformation},
    {{ShellCommand::HowLong, "mnuHowlong", "howlong", "看看我用了多久(&M)..."}, QStyle::SP_BrowserReload},
    {{ShellCommand::Checkout, "mnuDownji", "logoffmenu", "结账下机(&O)"}, QStyle::SP_DialogApplyButton},
    {{ShellCommand::Lock, "mnuLockComputer", "Lock", "锁定计算机(&L)"}, QStyle::SP_VistaShield},
    {{ShellCommand::Help, "mnuHelp", "help", "帮助(&H)"}, QStyle::SP_DialogHelpButton},
    {{ShellCommand::Exit, "mnuExit", "exit", "退出(&X)"}, QStyle::SP_DialogCloseButton},
    {{ShellCommand::ShutDown, "mnuShutDown", "shutdown", "关闭计算机(&U)..."}, QStyle::SP_BrowserStop},
};
// Setup's key is null, so its caption stays the same in every language.
constexpr ShellCaption SettingsEntries[] = {
    {ShellCommand::History, "mnuHistory", "History", "查看历史记录(&R)..."},
    {ShellCommand::InternetSettings, "mnuInteProp", "InteProp", "允许设置Internet属性(&O)"},
    {ShellCommand::Setup, "mnuSetwell", nullptr, "执行设置程序(&S)..."},
    {ShellCommand::CardPassword, "mnuModiPassword", "ModiPassword", "修改会员卡密码(&P)..."},
};

// Tall entries with room for the side bar, as the start menu is drawn.
class StartMenuStyle : public QProxyStyle
{
public:
    static constexpr int EntryHeight = 34;
    static constexpr int ExtraWidth = 40;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Every entry except separators becomes 34 px tall and 40 px wider; separators keep the
        // base style's size.
        if (type == CT_MenuItem && item != nullptr && item->menuItemType != QStyleOptionMenuItem::Separator) {
            result.setHeight(EntryHeight);
            result.setWidth(result.width() + ExtraWidth);
        }
        return result;
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_SmallIconSize) {
            // 24 px icons fill most of the 34 px rows.
            return 24;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// The contents margin leaves this strip free of entries, and paintEvent fills it.
constexpr int SideBarWidth = 22;

} // namespace

StartMenu::StartMenu(QWidget* parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("pmSys"));
    auto* style = new StartMenuStyle;
    // Parented to the menu so it is deleted with it; setStyle does not take ownership of a style.
    style->setParent(this);
    setStyle(style);
    setContentsMargins(SideBarWidth, 0, 0, 0);

    // Icons come from the menu's current style, which is now the proxy.
    const QStyle* look = QMenu::style();
    const auto addTopEntry = [this, look](const TopEntry& entry) {
        addCommand(this, entry.caption)->setIcon(look->standardIcon(entry.icon));
    };
    addTopEntry(TopEntries[0]);
    m_programs = addMenu(look->standardIcon(QStyle::SP_DirIcon), QString());
    m_programs->setObjectName(QStringLiteral("mnuProgMenu"));
    m_programs->menuAction()->setObjectName(QStringLiteral("mnuProg"));
    // A disabled placeholder shows an empty Programs menu until setPrograms adds entries.
    m_empty = m_programs->addAction(QStringLiteral("(空)"));
    m_empty->setEnabled(false);
    m_documentsMenu = addMenu(look->standardIcon(QStyle::SP_FileIcon), QString());
    m_documentsMenu->setObjectName(QStringLiteral("mnuDocMenu"));
    m_documentsMenu->menuAction()->setObjectName(QStringLiteral("mnuDoc"));
    // Filling on every aboutToShow keeps the list current without storing it.
    connect(m_documentsMenu, &QMenu::aboutToShow, this, &StartMenu::fillDocuments);
    m_settings = addMenu(look->standardIcon(QStyle::SP_FileDialogDetailedView), QString());
    m_settings->setObjectName(QStringLiteral("mnuSetMenu"));
    m_settings->menuAction()->setObjectName(QStringLiteral("mnuSet"));
    for (const ShellCaption& caption : SettingsEntries) {
        addCommand(m_settings, caption);
    }
    for (const TopEntry& entry : std::span(TopEntries).subspan(1)) {
        addTopEntry(entry);
    }
    // Sets captions once through a default-constructed Language, so every entry has text before
    // any other language is applied.
    setLanguage(Language());
}

StartMenu::~StartMenu() = default;

QAction* StartMenu::addCommand(QMenu* menu, const ShellCaption& caption)
{
    const ShellCommand command = caption.command;
    QAction* action = menu->addAction(QString());
    action->setObjectName(QString::fromLatin1(caption.name));
    connect(action, &QAction::triggered, this, [this, command] { Q_EMIT commandChosen(command); });
    // One action per command. The lookups in setLanguage and applySettings dereference these
    // without checking, so every command they name must have been added here.
    m_commands.insert(command, action);
    return action;
}

QAction* StartMenu::commandAction(ShellCommand command) const
{
    return m_commands.value(command);
}

QIcon StartMenu::fileIcon(const QString& path)
{
    // One icon per kind of file: looking each file up again costs more than
    // the whole menu may take.
    // Kept to the end of the program and never destroyed: icons must not
    // outlive the application object they were made with.
    static auto* const cache = new QHash<QString, QIcon>;
    static const auto* const provider = new QFileIconProvider;
    const QFileInfo file(path);
    // Example: "Game.EXE", if executable, maps to "*" and "notes.TXT" to "txt". Every file without
    // a suffix shares the key "".
    const QString kind = file.isDir()          ? QStringLiteral("/")
                         : file.isExecutable() ? QStringLiteral("*")
                                               : file.suffix().toLower();
    auto found = cache->find(kind);
    if (found == cache->end()) {
        // Executables get the theme's executable icon, falling back to the provider's generic file
        // icon. Other kinds get the provider's icon for the first file seen of that kind.
        QIcon icon = file.isExecutable() && !file.isDir() ? QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                                                             provider->icon(QFileIconProvider::File))
                                                          : provider->icon(file);
        found = cache->insert(kind, icon);
    }
    return *found;
}

QAction* StartMenu::addEntry(QMenu* menu, const ProgramEntry& entry)
{
    QAction* action = menu->addAction(fileIcon(entry.path), entry.caption);
    action->setToolTip(entry.path);
    // The entry also travels in the action's data, for code that reads the menu's actions later.
    action->setData(QVariant::fromValue(entry));
    connect(action, &QAction::triggered, this, [this, entry] { Q_EMIT entryChosen(entry); });
    // Games are tracked so that setGamesShown can toggle them. A new game takes the current flag,
    // so rebuilding the list keeps them hidden.
    if (entry.type == EntryType::Game) {
        m_gameEntries.append(action);
        action->setVisible(m_gamesShown);
    }
    return action;
}

void StartMenu::setPrograms(const ProgramList& programs)
{
    // Emptied before clear() deletes the actions, so the list never holds pointers to deleted
    // actions.
    m_gameEntries.clear();
    m_programs->clear();
    m_programs->setToolTipsVisible(true);
    m_empty = m_programs->addAction(QStringLiteral("(空)"));
    m_empty->setEnabled(false);
    const QIcon folder = QMenu::style()->standardIcon(QStyle::SP_DirIcon);
    for (const ProgramGroup& group : programs.groups) {
        QMenu* submenu = m_programs->addMenu(folder, group.name);
        submenu->setToolTipsVisible(true);
        for (const ProgramEntry& entry : group.entries) {
            addEntry(submenu, entry);
        }
    }
    for (const ProgramEntry& entry : programs.topLevel) {
        addEntry(m_programs, entry);
    }
    // More than one action means at least one group or entry exists besides the placeholder. With
    // an empty list only the placeholder remains, so the count is 1 and it stays.
    if (m_programs->actions().size() > 1) {
        m_programs->removeAction(m_empty);
        m_empty->deleteLater();
        m_empty = nullptr;
    }
}

void StartMenu::fillDocuments()
{
    m_documentsMenu->clear();
    // Without a documents provider, the menu shows only the "(空)" placeholder.
    const QList<RecentDocument> documents = m_documents ? m_documents() : QList<RecentDocument>();
    for (const RecentDocument& document : documents) {
        QAction* action = m_documentsMenu->addAction(fileIcon(document.path), document.caption);
        // Documents are sent as Plain entries through the same signal that programs use.
        const ProgramEntry entry{document.path, document.caption, EntryType::Plain};
        connect(action, &QAction::triggered, this, [this, entry] { Q_EMIT entryChosen(entry); });
    }
    if (documents.isEmpty()) {
        m_documentsMenu->addAction(QStringLiteral("(空)"))->setEnabled(false);
    }
}

void StartMenu::setLanguage(const Language& language)
{
    for (const TopEntry& entry : TopEntries) {
        m_commands.value(entry.caption.command)->setText(captionText(language, entry.caption));
    }
    for (const ShellCaption& caption : SettingsEntries) {
        m_commands.value(caption.command)->setText(captionText(language, caption));
    }
    m_programs->menuAction()->setText(captionText(language, "Program", "程序(&P)"));
    m_documentsMenu->menuAction()->setText(captionText(language, "doc", "文档(&D)"));
    m_settings->menuAction()->setText(captionText(language, "set", "设置(&S)"));
}

void StartMenu::applySettings(const ClientSettings& settings)
{
    // Documents are hidden when the settings hide them or the client runs headless.
    m_documentsMenu->menuAction()->setVisible(!settings.hideDocuments && !settings.headless);
    m_commands.value(ShellCommand::Lock)->setVisible(!settings.hideLockEntry);
    // "开机就锁定" false: no session is billed here, nothing to ask or pay.
    const bool billed = settings.lockAtStart.value_or(true);
    m_commands.value(ShellCommand::HowLong)->setVisible(billed);
    m_commands.value(ShellCommand::Checkout)->setVisible(billed);
    setGamesShown(settings.gamesShown.value_or(true));
}

void StartMenu::setGamesShown(bool shown)
{
    m_gamesShown = shown;
    for (QAction* entry : std::as_const(m_gameEntries)) {
        entry->setVisible(shown);
    }
}

int StartMenu::insertPluginEntry(QAction* entry, int position)
{
    const QList<QAction*> entries = actions();
    // Positions past the end are clamped. For example, position 10 with 8 actions gives at = 8;
    // value() then returns null, so insertAction appends the entry and the method returns 8.
    const int at = std::min(position, static_cast<int>(entries.size()));
    insertAction(entries.value(at, nullptr), entry);
    return at;
}

void StartMenu::addTrayMenu(QMenu* trayMenu)
{
    addSeparator();
    // The tray's menu is reached from here, after a separator.
    addMenu(trayMenu);
}

void StartMenu::paintEvent(QPaintEvent* event)
{
    // The base menu is painted first, then the bar is drawn over the margin strip.
    QMenu::paintEvent(event);
    QPainter painter(this);
    const QRect bar(0, 0, SideBarWidth, height());
    painter.fillRect(bar, QColor(0, 0, 128));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    // Moves the origin to the bar's bottom left and rotates -90° so the text runs upward. The
    // rect's length, height() - 12, leaves 6 px at each end.
    painter.translate(bar.left() + 4, bar.bottom() - 6);
    painter.rotate(-90);
    painter.drawText(QRect(0, 0, height() - 12, SideBarWidth - 6), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Brenvik"));
}

} // namespace brenvik
