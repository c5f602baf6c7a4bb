// What the user can ask of Client's shell from the start menu, the tray menu
// and the desktop's popup menu. The menus carry these, never their items'
// names; TbutForm runs each through one table.
#pragma once

#include <QMetaType>

namespace brenvik {

enum class ShellCommand
{
    About,
    HowLong,          // "??": the bill so far
    Checkout,         // "down" after the start menu's question
    CheckoutFromTray, // "down" after the tray's question
    Lock,
    Help,
    Exit,
    ShutDown,
    History,
    InternetSettings,
    Setup,
    CardPassword,
    SendMessage,
    ShowInbox,
    OpenIcon,
    LargeIcons,
    IconList,
    SortIcons,
};

} // namespace brenvik

Q_DECLARE_METATYPE(brenvik::ShellCommand)
