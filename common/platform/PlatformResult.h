// The outcome of an operating-system request: success, or failure with a
// text an operator can read.
#pragma once

#include "common/Result.h"

namespace brenvik {

using PlatformResult = Result<>;

} // namespace brenvik
