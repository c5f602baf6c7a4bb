#include "common/platform/SystemFigures.h"

namespace brenvik {

quint64 SystemFigures::percent(quint64 part, quint64 whole)
{
    if (whole == 0) {
        return 0;
    }
    // 128 bits hold part × 100 for any 64-bit part.
    __extension__ using Wide = unsigned __int128;
    return static_cast<quint64>(static_cast<Wide>(part) * 100 / whole);
}

} // namespace brenvik
