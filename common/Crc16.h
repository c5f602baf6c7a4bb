// The two 16-bit check codes of a saved list, over the file's bytes:
// CRC-16/ARC (reflected polynomial 0x8005, start 0, no final XOR) and
// CRC-16/XMODEM (polynomial 0x1021, start 0, not reflected, no final XOR).
// Both can be fed piece by piece: pass the code of the bytes before.
#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace brenvik {

class Crc16
{
public:
    static std::uint16_t arc(QByteArrayView bytes, std::uint16_t crc = 0);
    static std::uint16_t xmodem(QByteArrayView bytes, std::uint16_t crc = 0);
};

} // namespace brenvik
