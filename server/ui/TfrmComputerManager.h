// Server's main operator window: the computer list with its information
// panel and note pad, the main menu, the toolbar, the popup menus `pmOpr`
// (commands for the selected computers) and `pmView` (view options), and the
// status line. The window only shows and announces: every command is
// reported by commandRequested() with the object name of what was used, and
// the room's logic acts on it; starting a session and checking out are also
// announced with the computers they are for (startRequested(),
// checkoutRequested()), from the menu, the toolbar or a double click on a
// row. What the window does by itself: selecting all rows ("btnSelAll",
// "mnuSelAll"), sorting by a column when its header is clicked, closing
// ("X1", through the close guard), the note pad, the view options, enabling
// the commands by selection and by the operator's rights.
//
// Object names of the items the window names itself (the others are the
// names the rest of Server uses):
//   main menu    mnuSystem "系统(&S)", mnuBilling "计费(&B)", mnuMembers "会员(&V)",
//                mnuViewMenu "查看(&W)", mnuHelpMenu "帮助(&H)";
//                mnuSendMessage "发送消息(&M)..." (F3)
//   mnuComputer  (besides the shared popup items) mnuSetTime "设定计算机时间(&M)...",
//                mnuClientPassword "修改密码(&P)...", mnuUpdate "升级客户端(&D)",
//                mnuCustomUpdate "自定义升级(&T)..."
//   mnuExec      mnuLockServer "锁定服务端程序(&G)", mnuLockComputer "锁定计算机(&L)",
//                mnuHide "隐藏(&H)" with the check items mnuHideDesktop, mnuHideStart,
//                mnuHideTaskSwitch, mnuHideTaskbar; mnuBlockKeys "屏蔽系统键(&T)";
//                mnuControlPanel "控制面板(&P)" with mnuCpl, mnuCplAppWiz, mnuCplBootDisk,
//                mnuCplDesk, mnuCplInternet, mnuCplIntl, mnuCplMouse, mnuCplModem,
//                mnuCplSystem, mnuCplTelephon (data(): the command line to start);
//                mnuShutDownServer "关机(&U)", mnuRestartServer "重新启动计算机(&R)",
//                mnuBackup "数据备份(&K)..."
//   pmOpr        mnuDown, mnuUp, mnuLock, mnuUnlock, mnuShutDown, mnuRestart, mnuCloseAll,
//                mnuHideGames, mnuShowGames, mnuClean "远程清理(&P)" with mnuCleanTemp (1),
//                mnuCleanIE (2), mnuCleanWallpaper (3), mnuCleanHistory (4),
//                mnuCleanFavorites (5) (data(): the tag; toolTip(): the hint),
//                mnuVolume "远程音量控制(&S)" with mnuVol9 … mnuVol0 (data(): the level),
//                mnuRun, mnuSysInfo, mnuResources, mnuHardware, mnuTaskList, mnuBootTime,
//                mnuChangeTime, mnuAttach, mnuReopen, mnuFixedFee, mnuViewMember,
//                mnuRename, mnuGrab, mnuSend, mnuSelAll, mnuDelete, mnuVirtual
//                (the remote items are the same actions in mnuComputer)
//   pmView       mnuViewList, mnuViewSmall, mnuViewLarge, mnuViewDetails, mnuGridLine,
//                mnuRefreshMenu with mnuRefreshAuto, mnuRefresh1, mnuRefresh5, mnuRefresh10
//                (data(): the interval in ms), mnuInterfaceMenu with mnuInterface0 … 2,
//                mnuFontMenu with mnuFontSmall, mnuFontBig, mnuFontHuge
//   panels       pnlToolbar, lvComputers (details), lvComputersIcons (the other styles),
//                StatusPanel0 … StatusPanel4; the left side: see ComputerInfoPanel.h
#pragma once

#include "common/Clock.h"
#include "common/Money.h"
#include "server/room/ComputerList.h"
#include "server/room/SessionCharges.h"
#include "server/ui/ComputerManagerIcons.h"

#include <QDate>
#include <QMainWindow>

#include <functional>
#include <optional>

class QAbstractButton;
class QActionGroup;
class QLabel;
class QListView;
class QMenu;
class QModelIndex;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeView;

namespace brenvik {

class ComputerInfoPanel;
class ComputerListModel;

// A member card as the information panel shows it.
struct MemberCardInfo
{
    QDate validUntil;   // vail
    qint64 minutes = 0; // jishi
    Money remain;       // remain
    QString status;     // status
    QString memo;       // tmemo
};

// The operator's view of the list, with the values the settings store.
struct ComputerViewOptions
{
    int icon = 4; // 1 list, 2 small icons, 3 large icons, 4 details
    bool gridline = false;
    int refresh = 1;       // 1 none, 2 every minute, 3 every 5 minutes, 4 every 10 minutes
    int interfaceMode = 1; // 0 simple, 1 practical, 2 advanced
    int font = 1;          // 1 small (9), 2 big (12), 3 huge (14)
    bool tallToolbar = false;

    bool operator==(const ComputerViewOptions&) const = default;
};

class TfrmComputerManager : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmComputerManager(ComputerList& computers, QWidget* parent = nullptr);
    ~TfrmComputerManager() override;

    // A menu item (or a submenu's action) by object name; null when none.
    QAction* menuItem(const QString& name) const;
    // A toolbar or panel button by object name; null when none.
    QAbstractButton* button(const QString& name) const;
    QMenu* pmOpr() const { return m_pmOpr; }
    QMenu* pmView() const { return m_pmView; }

    // Caption "Brenvik网管软件通用服务端 - 操作员：" + name ("Quorlix专业版" for no name).
    void setOperatorName(const QString& name);
    // mnuLogin and btnShift (disabled until an operator has logged on).
    void setShiftEnabled(bool enabled);
    // At start-up: every right that is not "1" (a "0", another character, or
    // missing from a short string) disables its commands; nothing is enabled.
    void applyStartupRights(const QString& rights);
    // After a change of operator: btnUp, btnDown, mnuDown and mnuUp are
    // enabled; rights 1 and 2 disable their commands when "0" and enable them
    // otherwise; rights 3 to 7 enable theirs when "1" and disable them
    // otherwise; right 4 also shows or hides mnuFindMem.
    void applyShiftRights(const QString& rights);
    // Settings "unlockmenu", "TaskMenu" and "runmenu".
    void setOptionalCommands(bool unlockVisible, bool taskVisible, bool runVisible);

    void setStatusText(int panel, const QString& text);
    QString statusText(int panel) const;

    // Names of the selected rows, in list order.
    QStringList selectedNames() const;
    // A click on a column's header: the rows are sorted by that column
    // (ComputerListModel::compareRows). The column is remembered, not saved.
    void sortByColumn(int column);
    // The column the list was last sorted by, -1 before the first click.
    int sortColumn() const { return m_sortColumn; }
    // Selects exactly these rows (names without a row are ignored).
    void selectNames(const QStringList& names);

    // Asked when the window is about to close; false keeps it open.
    void setCloseGuard(std::function<bool()> guard);

    // Information panel. The fee hooks return zero until they are set.
    void setClock(const Clock& clock);
    // What a running row owes so far; unset, nothing.
    void setCharges(std::function<SessionCharges(const ComputerEntry&)> charges);
    // The member card of a card number, or nothing when it is not found.
    void setMemberCardLookup(std::function<std::optional<MemberCardInfo>(const QString& cardId)> lookup);
    void updateInfoPanel();
    // The text under a single selected row with a session (and its card).
    QString sessionDetail(const ComputerEntry& entry) const;

    // Note pad.
    QString memoText() const;
    void setMemoText(const QString& text);
    bool memoModified() const;
    void setMemoModified(bool modified);
    bool memoShown() const;
    void setMemoShown(bool shown);
    void setSlideStep(int pixels);

    // View options, applied at once; the menu items are checked to match.
    ComputerViewOptions viewOptions() const { return m_view; }
    void setViewOptions(const ComputerViewOptions& options);
    // The interval of the chosen automatic refresh in ms, 0 for none.
    int refreshInterval() const;
    // Widths of the first ten list columns (0 for the hidden ones).
    QList<int> columnWidths() const;
    void setColumnWidths(const QList<int>& widths);
    // btnLong: short toolbar (buttons 41, toolbar 46) ↔ tall (89, 94).
    void toggleToolbarHeight();
    int toolbarButtonHeight() const;

Q_SIGNALS:
    // A menu item, button or link was used.
    void commandRequested(const QString& name);
    // Start a session on these computers: btnUp or mnuDown (the selected
    // rows), or a double click on a row without a session (that row).
    void startRequested(const QStringList& names);
    // Check these computers out: btnDown or mnuUp (the selected rows), or a
    // double click on a row with a session (that row).
    void checkoutRequested(const QStringList& names);
    // A view option changed through pmView or btnLong.
    void viewOptionsChanged();
    // The note pad lost the focus.
    void memoLeft();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // TfrmComputerManagerMenus.cpp
    void createMenus();
    void createOprMenu();
    void createExecMenu(QMenu* exec);
    void createViewMenu();
    void createToolbar();
    QAction* command(const QString& name, const QString& caption, const QKeySequence& shortcut = {});
    void announce(const QString& name);
    QAction* viewItem(QMenu* menu, QActionGroup* group, const QString& name, const QString& caption, int value);
    QMenu* submenu(const QString& name, const QString& caption);
    QToolButton* toolButton(const QString& name, const QString& caption, ComputerManagerIcons::Glyph glyph);
    void viewItemTriggered();
    void applyViewOptions();
    void applyToolbarHeight();

    // TfrmComputerManager.cpp
    void createList();
    void createStatusBar();
    void listChanged();
    void showList();
    void selectionChanged();
    QList<int> selectedRows() const;
    void updateCommandStates();
    void setCommandEnabled(const QString& name, bool enabled);
    void selectAll();
    void rowDoubleClicked(const QModelIndex& index);

    ComputerList& m_computers;
    ComputerListModel* m_model = nullptr;
    QStackedWidget* m_views = nullptr;
    QTreeView* m_tree = nullptr;
    QListView* m_icons = nullptr;
    ComputerInfoPanel* m_info = nullptr;
    QMenu* m_pmOpr = nullptr;
    QMenu* m_pmView = nullptr;
    QWidget* m_toolbar = nullptr;
    QList<QToolButton*> m_toolButtons;
    QList<QLabel*> m_statusPanels;
    QTimer* m_refreshTimer = nullptr;
    QActionGroup* m_styleGroup = nullptr;
    QActionGroup* m_refreshGroup = nullptr;
    QActionGroup* m_interfaceGroup = nullptr;
    QActionGroup* m_fontGroup = nullptr;
    QAction* m_gridLine = nullptr;
    ComputerViewOptions m_view;
    int m_sortColumn = -1;
    // The list's layout the views show, and the wait before changes of the
    // rows' fields and states are shown.
    quint64 m_shownLayout = 0;
    QTimer* m_showTimer = nullptr;

    SystemClock m_systemClock;
    const Clock* m_clock = &m_systemClock;
    std::function<bool()> m_closeGuard;
    std::function<SessionCharges(const ComputerEntry&)> m_charges;
    std::function<std::optional<MemberCardInfo>(const QString&)> m_memberCard;
};

} // namespace brenvik
