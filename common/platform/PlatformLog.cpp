/*
 * Defines lcPlatform once; logging rules select it by brenvik.platform.
 */
#include "common/platform/PlatformLog.h"

namespace brenvik {

Q_LOGGING_CATEGORY(lcPlatform, "brenvik.platform")

} // namespace brenvik
