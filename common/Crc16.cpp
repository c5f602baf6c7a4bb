/*
 * Computes CRC-16/ARC and CRC-16/XMODEM with 256-entry tables built at compile time, one lookup
 * per byte. Each function starts from the crc it is given, so feeding the bytes in pieces and
 * passing each result on gives the same code as one call over all of them.
 */
#include "common/Crc16.h"

#include <array>

namespace brenvik {

namespace {

// One table per code, built at compile time: byte-wise lookup.
constexpr std::array<std::uint16_t, 256> arcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            // Reflected form: the value shifts right, and the reversed polynomial is XORed in
            // whenever the low bit falls out.
            crc = (crc & 1U) != 0 ? (crc >> 1U) ^ 0xA001U : crc >> 1U;
        }
        table.at(byte) = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> xmodemTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte << 8U;
        for (int bit = 0; bit < 8; ++bit) {
            // Bits above 16 stay in crc here and are dropped by the cast below.
            crc = (crc & 0x8000U) != 0 ? (crc << 1U) ^ 0x1021U : crc << 1U;
        }
        table.at(byte) = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr auto ArcTable = arcTable();
constexpr auto XmodemTable = xmodemTable();

} // namespace

std::uint16_t Crc16::arc(QByteArrayView bytes, std::uint16_t crc)
{
    unsigned value = crc;
    for (const char c : bytes) {
        // The low byte of the running code, mixed with the next input byte, picks the table entry;
        // the high byte shifts down.
        value = (value >> 8U) ^ ArcTable.at((value ^ static_cast<unsigned char>(c)) & 0xFFU);
    }
    return static_cast<std::uint16_t>(value);
}

std::uint16_t Crc16::xmodem(QByteArrayView bytes, std::uint16_t crc)
{
    unsigned value = crc;
    for (const char c : bytes) {
        // Masking to 16 bits drops the byte shifted out at the top before the entry picked by the
        // old high byte and the input byte is mixed in.
        value = ((value << 8U) & 0xFFFFU) ^ XmodemTable.at(((value >> 8U) ^ static_cast<unsigned char>(c)) & 0xFFU);
    }
    return static_cast<std::uint16_t>(value);
}

} // namespace brenvik
