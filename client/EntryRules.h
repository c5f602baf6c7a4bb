// Whether a start-menu entry or a desktop icon may run in the PC's session
// mode, checked in this order:
//   1. "nolim": every entry runs;
//   2. a free entry ("不收费") runs, even without a session;
//   3. without a session ("没开始") nothing else runs;
//   4. a plain entry runs in any session;
//   5. a game runs in ordinary use ("game"), never during internet use;
//   6. an internet entry runs during internet use ("net"); during ordinary
//      use it needs the user's consent to the internet rate when the PC is
//      in automatic mode, and is refused otherwise;
//   7. an icon of any other type does nothing.
#pragma once

#include "client/ProgramList.h"

#include <QString>

namespace brenvik::EntryRules {

enum class Decision
{
    Run,
    NotStarted,         // "现在还没开始计时, 请与机房管理人员联系." (error)
    GameDuringInternet, // "这是一个游戏项目，您正在上网，不能使用。" (warning)
    AskInternetRate,    // run only if the user accepts the internet rate ("cton")
    InternetDuringGame, // "这是一个上网项目，您正在普通上机模式，不能使用" (error)
    Nothing,            // an icon of an unknown type
};

Decision decide(EntryType type, const QString& sessionMode, bool autoMode);

} // namespace brenvik::EntryRules
