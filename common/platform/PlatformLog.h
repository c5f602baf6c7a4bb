// Log category of the operating-system services: every command they run,
// every refusal and every failure goes here, so that an operator can see why
// a PC did not power off, rename or share a folder.
#pragma once

#include <QLoggingCategory>

namespace brenvik {

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

} // namespace brenvik
