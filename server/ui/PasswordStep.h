// The password step in front of a guarded action: when the stored password
// is set, the masked input box asks for it with the prompt; "放弃" (the box
// cancelled) stops silently, a wrong text shows "密码错误." titled "错误" and
// stops. True when the action may go on.
#pragma once

#include "server/settings/ServerSettings.h"

#include <QString>

namespace brenvik {

class Dialogs;
class ServerCore;

bool passwordGranted(ServerCore& core, Dialogs& dialogs, QString ServerSettings::*stored, const QString& prompt);

} // namespace brenvik
