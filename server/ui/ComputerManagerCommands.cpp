/*
 * Holds the main window's command table and the checks made against it. all() builds the table
 * once, and find() hands out pointers into it. A caller looks a control up by object name with
 * find(), then can ask allows() with the selected rows and granted() with the operator's rights
 * string. findMemberShown() reuses grantedRight(), and the right numbers in menuRights() are
 * positions in that same string.
 */
#include "server/ui/ComputerManagerCommands.h"

#include "server/room/ComputerEntry.h"
#include "server/room/SessionStart.h"
#include "server/ui/TfrmComputerManager.h"

namespace brenvik {

namespace {

// Builds a QStringList from null-terminated UTF-16 literals, in the order given, so one table row
// can list several controls (for instance the ten mnuVol items).
QStringList names(std::initializer_list<const char16_t*> items)
{
    QStringList list;
    for (const char16_t* item : items) {
        list.append(QString::fromUtf16(item));
    }
    return list;
}

} // namespace

// The table is built only on the first call, as a function-local static whose initialization C++
// runs once even across threads, so every pointer find() returns stays valid. Rows written with
// only names and a rule take the member defaults: right -1, which needs no right, and a null
// handler, which makes built() false.
const std::vector<ComputerCommand>& ComputerManagerCommands::all()
{
    using W = TfrmComputerManager;
    using S = SelectionRule;
    // The rights: 0 执行 (the menu mnuExec), 1 可选项设置, 2 会员详细记录,
    // 3 会员管理, 4 本机日志, 5 操纵网络计算机 (the menu mnuComputer), 6 统计.
    // A popup item and a toolbar button of the same command are two rows
    // where the button does not depend on the selection.
    static const std::vector<ComputerCommand> table{
        // The counter's own commands.
        {names({u"mnuLogin", u"btnShift"}), S::Always, -1, &W::shiftClick},
        {names({u"T2", u"btnSet"}), S::Always, 1, &W::settingsClick},
        {names({u"R1", u"btnReceive"}), S::Always},
        {names({u"mnuSendMessage", u"btnSend"}), S::Always},
        {names({u"B2", u"FlatSpeedButton1"}), S::Always},
        {names({u"X1"}), S::Always, -1, &W::exitClick},
        {names({u"E1", u"btnAtt"}), S::Always, -1, &W::priceListClick},
        {names({u"R2"}), S::Always, -1, &W::salesListClick},
        {names({u"O3"}), S::Always, -1, &W::incomeClick},
        {names({u"mnuMember", u"btnMember"}), S::Always, 3, &W::memberClick},
        {names({u"mnuFindMem"}), S::Always},
        {names({u"D3", u"btnRec"}), S::Always, 2, &W::usageClick},
        {names({u"mnuStat", u"btnStat"}), S::Always, 6, &W::statisticsClick},
        {names({u"V1", u"btnHis"}), S::Always, -1, &W::historyClick},
        {names({u"mnuLocalLog"}), S::Always, 4, &W::localLogClick},
        {names({u"btnRefresh"}), S::Always, -1, &W::refreshClick},
        {names({u"btnHuanji"}), S::Always},
        {names({u"btnLock"}), S::Always},
        {names({u"btnUnlock"}), S::Always},
        {names({u"btnTask"}), S::One},
        {names({u"btnRestart"}), S::Always},
        {names({u"btnShutDown"}), S::Always},
        {names({u"mnuLockServer"}), S::Always},
        {names({u"mnuLockComputer"}), S::Always, -1, &W::lockCounterClick},
        {names({u"mnuHideDesktop"}), S::Always},
        {names({u"mnuHideStart"}), S::Always},
        {names({u"mnuHideTaskSwitch"}), S::Always},
        {names({u"mnuHideTaskbar"}), S::Always},
        {names({u"mnuBlockKeys"}), S::Always},
        {names({u"mnuCpl", u"mnuCplAppWiz", u"mnuCplBootDisk", u"mnuCplDesk", u"mnuCplInternet", u"mnuCplIntl",
                u"mnuCplMouse", u"mnuCplModem", u"mnuCplSystem", u"mnuCplTelephon"}),
         S::Always},
        {names({u"mnuShutDownServer"}), S::Always},
        {names({u"mnuRestartServer"}), S::Always},
        {names({u"mnuBackup"}), S::Always, -1, &W::backupClick},
        {names({u"Q1"}), S::Always, -1, &W::faqClick},
        {names({u"A2"}), S::Always, -1, &W::aboutClick},
        // Commands for the selected computers.
        {names({u"btnUp"}), S::Always, -1, &W::startClick},
        {names({u"mnuDown"}), S::Some, -1, &W::startClick},
        {names({u"btnDown"}), S::Always, -1, &W::checkoutClick},
        {names({u"mnuUp"}), S::Some, -1, &W::checkoutClick},
        {names({u"mnuLock"}), S::Some},
        {names({u"mnuUnlock"}), S::Some},
        {names({u"mnuShutDown"}), S::Some},
        {names({u"mnuRestart"}), S::Some},
        {names({u"lblLink3"}), S::Always},
        {names({u"lblLink4"}), S::Always},
        {names({u"mnuCloseAll"}), S::Always},
        {names({u"mnuHideGames"}), S::Always},
        {names({u"mnuShowGames"}), S::Always},
        {names({u"mnuCleanTemp", u"mnuCleanIE", u"mnuCleanWallpaper", u"mnuCleanHistory", u"mnuCleanFavorites"}),
         S::Always},
        {names({u"mnuVol9", u"mnuVol8", u"mnuVol7", u"mnuVol6", u"mnuVol5", u"mnuVol4", u"mnuVol3", u"mnuVol2",
                u"mnuVol1", u"mnuVol0"}),
         S::Some},
        {names({u"mnuRun"}), S::Some},
        {names({u"mnuSysInfo"}), S::One},
        {names({u"mnuResources"}), S::One},
        {names({u"mnuHardware"}), S::One},
        {names({u"mnuTaskList"}), S::One},
        {names({u"mnuBootTime"}), S::One},
        {names({u"mnuChangeTime"}), S::OneChangeable, -1, &W::changeTimeClick},
        {names({u"mnuAttach"}), S::OneInSession, -1, &W::attachClick},
        {names({u"lblLink2"}), S::Always, -1, &W::attachClick},
        {names({u"mnuReopen"}), S::OneInSession, -1, &W::reopenClick},
        {names({u"mnuFixedFee"}), S::Some},
        {names({u"mnuViewMember"}), S::OneWithCard},
        {names({u"mnuRename"}), S::One},
        {names({u"mnuExportEnrolment"}), S::Always, 1, &W::exportEnrolmentClick},
        {names({u"mnuRevokeEnrolment"}), S::One, 1, &W::revokeEnrolmentClick},
        {names({u"mnuGrab"}), S::One},
        {names({u"mnuSend"}), S::Some},
        {names({u"mnuSetTime"}), S::Some},
        {names({u"mnuClientPassword"}), S::Some},
        {names({u"mnuUpdate"}), S::Some},
        {names({u"mnuCustomUpdate"}), S::Some},
        {names({u"mnuSelAll", u"btnSelAll"}), S::Always, -1, &W::selectAll},
        {names({u"mnuDelete"}), S::Some, -1, &W::deleteClick},
        {names({u"mnuVirtual"}), S::Some, -1, &W::virtualClick},
        {names({u"btnVir"}), S::Always, -1, &W::virtualClick},
        {names({u"lblLink1"}), S::Always, -1, &W::refreshClick},
    };
    return table;
}

// Linear scan in table order: the first row whose controls contain the exact, case-sensitive
// object name wins. For example, "btnStat" gives the statistics row with right 6, and an unknown
// name gives nullptr.
const ComputerCommand* ComputerManagerCommands::find(const QString& control)
{
    for (const ComputerCommand& command : all()) {
        if (command.controls.contains(control)) {
            return &command;
        }
    }
    return nullptr;
}

bool ComputerManagerCommands::allows(const ComputerCommand& command, const std::vector<const ComputerEntry*>& selected)
{
    // one is set only when exactly one row is selected. A single null entry, a row gone from the
    // list, also leaves it null, so every One… rule then fails while Some still passes because the
    // vector is not empty.
    const ComputerEntry* one = selected.size() == 1 ? selected.front() : nullptr;
    switch (command.selection) {
    case SelectionRule::Always:
        return true;
    case SelectionRule::Some:
        return !selected.empty();
    case SelectionRule::One:
        return one != nullptr;
    case SelectionRule::OneInSession:
        return one != nullptr && one->inSession();
    case SelectionRule::OneChangeable:
        return one != nullptr && SessionStart::changeableType(one->sessionType);
    case SelectionRule::OneWithCard:
        // A card counts as present whenever cardId is non-empty; its content is not checked.
        return one != nullptr && !one->cardId.isEmpty();
    }
    // Reached only for a selection value outside the enumerators, which is refused.
    return false;
}

bool ComputerManagerCommands::granted(const ComputerCommand& command, const QString& rights)
{
    return grantedRight(command.right, rights);
}

bool ComputerManagerCommands::grantedRight(int right, const QString& rights)
{
    // A negative right always passes. Otherwise the character at that position must be '1', and a
    // string too short to reach it refuses. With "0100000", right 1 passes, right 3 fails, right 7
    // fails by length, and -1 passes.
    return right < 0 || (right < rights.size() && rights.at(right) == u'1');
}

const std::vector<MenuRight>& ComputerManagerCommands::menuRights()
{
    static const std::vector<MenuRight> menus{{QStringLiteral("mnuExec"), 0}, {QStringLiteral("mnuComputer"), 5}};
    return menus;
}

bool ComputerManagerCommands::findMemberShown(bool operatorChanged, const QString& rights)
{
    constexpr int MembersRight = 3;
    // Before any operator change the item is shown to everyone. After one, position 3 (会员管理, the
    // right mnuMember also uses) decides: "0001000" shows it and "1110111" hides it.
    return !operatorChanged || grantedRight(MembersRight, rights);
}

} // namespace brenvik
