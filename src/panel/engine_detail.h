#pragma once
// What the engine's files share about steps, addresses and positions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/texts.h"
#include "base/timing.h"
#include "program/motion_program.h"
#include "program/run_checks.h"
#include "stage/address_records.h"
#include "program/motion_program.h"
#include "program/run_checks.h"

namespace kvt::engine_detail {

inline bool validAddress(int a)
{
    return a >= 1 && a <= 15;
}

inline std::string stepNumber(std::size_t i)
{
    return std::to_string(i + 1);
}

constexpr std::uint8_t kEndOfMove = 'k';  // 'k', or 'm' from the aperture

}  // namespace kvt::engine_detail
