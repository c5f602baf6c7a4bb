// A UDP port nobody uses now, for a benchmark's private room.
#pragma once

#include <QtGlobal>

namespace brenvik::bench {

// The port the system picks for a socket bound to port 0; 0 when none.
quint16 freePort();

} // namespace brenvik::bench
