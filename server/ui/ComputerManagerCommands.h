// The commands of the main window, one row each: the menu items, toolbar
// buttons and panel links that give it (their object names), what must be
// selected for it, the operator's right it needs, and the window's handler.
// A command without a handler is not built yet: its controls stay disabled
// and say so in their tool tip.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace brenvik {

class TfrmComputerManager;
struct ComputerEntry;

// What the selected rows allow.
enum class SelectionRule
{
    Always,        // whatever is selected, nothing too
    Some,          // one row or more
    One,           // exactly one row
    OneInSession,  // one row with a session
    OneChangeable, // one row whose session type the counter may change
    OneWithCard,   // one row with a member card
};

struct ComputerCommand
{
    QStringList controls; // object names of the items, buttons and links
    SelectionRule selection = SelectionRule::Always;
    int right = -1; // position in the operator's rights string; -1: none needed
    void (TfrmComputerManager::*handler)() = nullptr;

    bool built() const { return handler != nullptr; }
};

// A menu that one right governs as a whole (its items have rights of their own).
struct MenuRight
{
    QString menu; // object name of the menu's item
    int right = -1;
};

class ComputerManagerCommands
{
public:
    static const std::vector<ComputerCommand>& all();
    // The menus governed by one right: 执行 and 操纵网络计算机.
    static const std::vector<MenuRight>& menuRights();
    // Whether the rights string grants a right ("1" at its place; -1: no
    // right needed).
    static bool grantedRight(int right, const QString& rights);
    // "查找会员" (mnuFindMem) is shown until an operator changes, and then
    // only to one with the members right.
    static bool findMemberShown(bool operatorChanged, const QString& rights);
    // The command a control gives, or null.
    static const ComputerCommand* find(const QString& control);
    // Whether the selection allows the command: the selected rows, in list
    // order (null entries are rows no longer in the list).
    static bool allows(const ComputerCommand& command, const std::vector<const ComputerEntry*>& selected);
    // Whether the rights string grants the command's right ("1" at its place).
    static bool granted(const ComputerCommand& command, const QString& rights);
    // The tool tip of a command that is not built yet.
    static QString notAvailableText() { return QStringLiteral("此功能尚未提供"); }
};

} // namespace brenvik
