// What the user can ask of Client's shell from the start menu, the tray menu
// and the desktop's popup menu. The menus carry these, never their items'
// names; TbutForm runs each through one table.
#pragma once

#include "client/Language.h"

#include <QMetaType>
#include <QString>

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

// A menu item that carries a command: the item's name, the language key of
// its caption (none: a fixed caption) and the built-in caption.
struct ShellCaption
{
    ShellCommand command;
    const char* name;
    const char* key;
    const char* text;
};

inline QString captionText(const Language& language, const char* key, const char* text)
{
    const QString fallback = QString::fromUtf8(text);
    return key == nullptr ? fallback : language.text(QString::fromLatin1(key), fallback);
}

inline QString captionText(const Language& language, const ShellCaption& caption)
{
    return captionText(language, caption.key, caption.text);
}

} // namespace brenvik

Q_DECLARE_METATYPE(brenvik::ShellCommand)
