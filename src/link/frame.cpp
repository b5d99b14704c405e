/*
 * Turns commands for one addressed device into bytes for the line, and bytes back into readable
 * text. The command builders fill a fixed layout of lead byte, address, letter, sub-code and four
 * arguments, with 32-bit values split up first. buildFrame then puts the sync bytes in front; no
 * checksum or length is added here.
 */
#include "link/frame.h"

#include "link/serial_port.h"

namespace kvt {

std::string LineSettings::text() const
{
    return std::to_string(baud) + "," + parity + "," + std::to_string(dataBits) + "," +
           std::to_string(stopBits);
}

Frame buildFrame(const Payload& payload)
{
    Frame f;
    // Two sync bytes plus the eight payload bytes, so the appends need no second allocation.
    f.reserve(10);
    f.push_back(kSync);
    f.push_back(kSync);
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

static Payload plain(std::uint8_t addr, std::uint8_t letter, std::uint8_t sub, std::uint8_t a1 = 0,
                     std::uint8_t a2 = 0, std::uint8_t a3 = 0, std::uint8_t a4 = 0)
{
    return {kLead, addr, letter, sub, a1, a2, a3, a4};
}

Payload valuePayload(std::uint8_t addr, std::uint8_t letter, std::uint8_t sub, std::int32_t v)
{
    // Lowest byte goes first: 1000 (0x3E8) is sent as E8 03 00 00. The unsigned cast keeps a
    // negative value's two's complement bits, so -1 becomes FF FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    return plain(addr, letter, sub, u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF, (u >> 24) & 0xFF);
}

Payload setDirection(std::uint8_t addr, std::uint8_t direction)
{
    return plain(addr, LetterDirection, 0, direction);
}

Payload setSpeed(std::uint8_t addr, std::uint8_t speedIndex)
{
    return plain(addr, LetterSpeed, 0, speedIndex);
}

Payload setPulses(std::uint8_t addr, const std::array<std::uint8_t, 4>& b)
{
    // The four bytes go out in the order given; unlike valuePayload, nothing is split or reordered
    // here.
    return plain(addr, LetterPulses, 0, b[0], b[1], b[2], b[3]);
}

Payload go(std::uint8_t addr) { return plain(addr, LetterGo, 0); }

// Differs from go only in its first argument, 1 instead of 0.
Payload goFlag(std::uint8_t addr) { return plain(addr, LetterGo, 0, 1); }

Payload readRegisters(std::uint8_t addr, std::uint8_t first, std::uint8_t count)
{
    return plain(addr, LetterRead, first, count);
}

Payload writeRegisters(std::uint8_t addr, std::uint8_t first, std::uint8_t count, std::uint8_t v1,
                       std::uint8_t v2, std::uint8_t v3)
{
    return plain(addr, LetterWrite, first, count, v1, v2, v3);
}

Payload readAperture(std::uint8_t addr) { return plain(addr, LetterAperture, 8); }

Payload pulseHighTime(std::uint8_t addr, std::int32_t ms)
{
    return valuePayload(addr, LetterPulseHigh, 0, ms);
}

Payload pulseLowTime(std::uint8_t addr, std::int32_t ms)
{
    return valuePayload(addr, LetterPulseLow, 0, ms);
}

Payload pulseCount(std::uint8_t addr, std::int32_t count)
{
    return valuePayload(addr, LetterPulseCount, 0, count);
}

std::string hexBytes(const std::uint8_t* data, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        // Spaces only between bytes: 0A FF has none at the end, and n = 0 gives an empty string.
        if (i) s += ' ';
        s += digits[data[i] >> 4];
        s += digits[data[i] & 0xF];
    }
    return s;
}

std::string addressName(std::uint8_t address)
{
    // The mask keeps the index inside the 16 digits, so addresses 0x01 and 0x11 both read @1.
    return std::string("@") + "0123456789ABCDEF"[address & 0x0F];
}

}  // namespace kvt
