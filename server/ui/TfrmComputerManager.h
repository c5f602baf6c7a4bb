// Server's main operator window: the computer list with its information
// panel and note pad, the main menu, the toolbar, the popup menus `pmOpr`
// (commands for the selected computers) and `pmView` (view options), and the
// status line. Its form is TfrmComputerManager.ui; every menu item, toolbar
// button and panel link belongs to one row of ComputerManagerCommands, which
// names the handler below that carries it out (commands not built yet stay
// disabled). The window is handed the core: it shows the core's list and
// state and calls its typed commands; the settings, the change of operator
// and locking the counter are the main bar's (TfrmServerMain), asked for by
// signals.
//
// Object names of what the form holds besides the commands' items:
//   main menu    mnuSystem, mnuBilling, mnuMembers, mnuComputer "远程修改信息(&M)",
//                mnuExec "执行(&E)  ", mnuViewMenu, mnuHelpMenu
//   submenus     mnuClean, mnuVolume (pmOpr); mnuHide, mnuControlPanel (mnuExec);
//                mnuRefreshMenu, mnuInterfaceMenu, mnuFontMenu (pmView)
//   panels       pnlToolbar (btnLong, pnlButtons, btnView, btnOpr), lvComputers
//                (details), lvComputersIcons (the other styles), pnlList,
//                StatusPanel0 … StatusPanel4; the left side: see ComputerInfoPanel.h
// Item data: mnuClean* the clean-up tag (toolTip the hint), mnuVol* the
// level, mnuCpl* the command line, the refresh items the interval in ms.
#pragma once

#include "server/ui/ComputerManagerIcons.h"

#include <QDate>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAbstractButton;
class QActionGroup;
class QLabel;
class QMenu;
class QModelIndex;
class QPrinter;
class QTimer;
class QToolButton;

namespace Ui {
class TfrmComputerManager;
}

namespace brenvik {

class ComputerListModel;
class ComputerManagerCommands;
class Dialogs;
class Launcher;
class ServerCore;
class TfrmAttList;
class TfrmFujia;
class TfrmGet;
class TfrmLog;
class TfrmMember;
class TfrmSJDetail;
class TfrmData;
class TfrmErns;
class TfrmStart;
class TfrmView;
struct ComputerEntry;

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
    struct Services
    {
        Dialogs& dialogs;
        Launcher& launcher;          // opening the help document
        QPrinter* printer = nullptr; // tickets; null: the default printer
    };

    TfrmComputerManager(ServerCore& core, Services services, QWidget* parent = nullptr);
    ~TfrmComputerManager() override;

    // A menu item (or a submenu's action) by object name; null when none.
    QAction* menuItem(const QString& name) const;
    // A toolbar or panel button by object name; null when none.
    QAbstractButton* button(const QString& name) const;
    QMenu* pmOpr() const;
    QMenu* pmView() const;
    TfrmStart& startDialog() { return *m_start; }
    TfrmGet& checkoutDialog() { return *m_get; }
    TfrmMember& memberWindow() { return *m_members; }
    TfrmSJDetail& usageWindow() { return *m_usage; }
    // The session record window, made on first use.
    TfrmData& dataWindow();
    TfrmErns& statisticsWindow() { return *m_erns; }
    TfrmView& viewWindow() { return *m_viewWindow; }
    TfrmLog& logWindow() { return *m_log; }
    TfrmAttList& salesWindow() { return *m_sales; }

    // Shows the commands the settings leave visible (ServerCore::optionalCommands).
    void showOptionalCommands();

    void setStatusText(int panel, const QString& text);
    QString statusText(int panel) const;

    // Names of the selected rows, in list order.
    QStringList selectedNames() const;
    // A click on a column's header: the rows are sorted by that column
    // (ComputerListModel::compareRows). The column is remembered, not saved.
    void sortByColumn(int column);
    int sortColumn() const { return m_sortColumn; }
    // Selects exactly these rows (names without a row are ignored).
    void selectNames(const QStringList& names);

    // Asked when the window is about to close; false keeps it open.
    void setCloseGuard(std::function<bool()> guard);

    // The information panel, as the selection and the rows are now.
    void updateInfoPanel();
    // Enables every command by what is built, the rights of the operator
    // logged on and the selection.
    void updateCommandStates();

    // Note pad.
    QString memoText() const;
    void setMemoText(const QString& text);
    bool memoModified() const;
    void setMemoModified(bool modified);
    bool memoShown() const;
    void setMemoShown(bool shown);
    void setSlideStep(int pixels);
    // Writes the pad to Memo.txt when the operator changed it.
    void saveMemoIfModified();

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
    // Commands of the main bar.
    void shiftRequested();
    void settingsRequested();
    void lockCounterRequested();
    // A view option changed through pmView or btnLong.
    void viewOptionsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class ComputerManagerCommands;

    // TfrmComputerManagerMenus.cpp: the form's items, their data and icons,
    // and the view options.
    void prepareMenus();
    void prepareToolbar();
    void connectCommands();
    void runCommand(const QString& control);
    void viewItemTriggered();
    void applyViewOptions();
    void applyToolbarHeight();

    // TfrmComputerManager.cpp
    void prepareList();
    void createStatusBar();
    void operatorChanged(const QString& name);
    void listChanged();
    void showList();
    void selectionChanged();
    QList<int> selectedRows() const;
    std::vector<const ComputerEntry*> selectedEntries() const;
    void rowDoubleClicked(const QModelIndex& index);

    // The commands' handlers (TfrmComputerManagerCommands.cpp).
    void startClick();
    void checkoutClick();
    void memberClick();
    void usageClick();
    void statisticsClick();
    void incomeClick();
    void historyClick();
    void localLogClick();
    void salesListClick();
    void openWantedCheckouts();
    void refreshClick();
    void virtualClick();
    void deleteClick();
    void exportEnrolmentClick();
    void revokeEnrolmentClick();
    void changeTimeClick();
    void reopenClick();
    void attachClick();
    void priceListClick();
    void settingsClick();
    void shiftClick();
    void lockCounterClick();
    void backupClick();
    void aboutClick();
    void faqClick();
    void selectAll();
    void exitClick();

    ServerCore& m_core;
    Services m_services;
    std::unique_ptr<Ui::TfrmComputerManager> ui;
    ComputerListModel* m_model = nullptr;
    std::unique_ptr<TfrmStart> m_start;
    std::unique_ptr<TfrmFujia> m_priceList;
    std::unique_ptr<TfrmGet> m_get;
    std::unique_ptr<TfrmSJDetail> m_usage;
    std::unique_ptr<TfrmErns> m_erns;
    std::unique_ptr<TfrmData> m_data;
    std::unique_ptr<TfrmMember> m_members;
    std::unique_ptr<TfrmView> m_viewWindow;
    std::unique_ptr<TfrmLog> m_log;
    std::unique_ptr<TfrmAttList> m_sales;
    QList<QToolButton*> m_toolButtons;
    QList<QLabel*> m_statusPanels;
    QTimer* m_refreshTimer = nullptr;
    QActionGroup* m_styleGroup = nullptr;
    QActionGroup* m_refreshGroup = nullptr;
    QActionGroup* m_interfaceGroup = nullptr;
    QActionGroup* m_fontGroup = nullptr;
    ComputerViewOptions m_view;
    int m_sortColumn = -1;
    // The list's layout the views show, and the wait before changes of the
    // rows' fields and states are shown.
    quint64 m_shownLayout = 0;
    QTimer* m_showTimer = nullptr;
    std::function<bool()> m_closeGuard;
};

} // namespace brenvik
