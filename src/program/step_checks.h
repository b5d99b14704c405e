#pragma once
// The checks a new step passes, with their messages, wherever it is added
// (the Add button, the jog, a row inserted in the table).
#include <array>
#include <cstdint>
#include <string>

#include "base/run_mode.h"

namespace kvt {

// The controller's move count for a travel: trunc(2 x travel / resolution) + 1
// in double on the float resolution, or trunc(travel x 320) + 1 for the
// aperture.
struct PulseCount {
    enum Status { Ok, BadResolution, TooLong } status = Ok;
    std::uint32_t value = 0;
};
PulseCount pulseCountFor(double travel, float stepResolution, bool aperture);
// Why the count cannot be sent, or empty when it can.
std::string pulseCountMessage(const PulseCount& count);

// The address list's message for an address outside the mode's group.
std::string syncAddressMessage(RunMode mode);
// A step for @`address` (`copies` times) in a synchronized mode: why it
// cannot be added, or empty.
std::string syncAddMessage(RunMode mode, int address, int copies);
// @`address` already has its step in the group being written (`written`,
// by address 1..n): the message naming the addresses still missing.
std::string groupWrittenMessage(const std::array<int, 5>& written, int n, int address);

}  // namespace kvt
