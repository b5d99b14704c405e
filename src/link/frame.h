#pragma once
// Command frames: 0x11 0x11 then an eight-byte payload, never escaped.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/line.h"

namespace kvt {

using Frame = std::vector<std::uint8_t>;

constexpr std::uint8_t kSync = 0x11;
constexpr std::uint8_t kLead = '@';

enum Letter : std::uint8_t {
    LetterDirection = 'D',
    LetterSpeed = 'S',
    LetterPulses = 'P',
    LetterGo = 'G',
    LetterRead = 'R',
    LetterWrite = 'W',
    LetterAperture = 'M',
    LetterPulseHigh = 'H',
    LetterPulseLow = 'L',
    LetterPulseCount = 'O',
};

// The ten bytes that go to the port for one payload.
Frame buildFrame(const Payload& payload);
// Payload '@', addr, letter, sub, then v little-endian (two's complement).
Payload valuePayload(std::uint8_t addr, std::uint8_t letter, std::uint8_t sub, std::int32_t v);

// The command set.
Payload setDirection(std::uint8_t addr, std::uint8_t direction);
Payload setSpeed(std::uint8_t addr, std::uint8_t speedIndex);
Payload setPulses(std::uint8_t addr, const std::array<std::uint8_t, 4>& pulseBytes);
Payload go(std::uint8_t addr);  // addr 0 starts every armed controller
Payload goFlag(std::uint8_t addr);
Payload readRegisters(std::uint8_t addr, std::uint8_t first, std::uint8_t count);
Payload writeRegisters(std::uint8_t addr, std::uint8_t first, std::uint8_t count, std::uint8_t v1,
                       std::uint8_t v2 = 0, std::uint8_t v3 = 0);
Payload readAperture(std::uint8_t addr);
Payload pulseHighTime(std::uint8_t addr, std::int32_t ms);
Payload pulseLowTime(std::uint8_t addr, std::int32_t ms);
Payload pulseCount(std::uint8_t addr, std::int32_t count);

// Upper-case hex of the bytes, separated by single spaces ("11 11 40 01 ...").
std::string hexBytes(const std::uint8_t* data, std::size_t n);
// "@1".."@F", as the panel names a controller address.
std::string addressName(std::uint8_t address);

}  // namespace kvt
