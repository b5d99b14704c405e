#pragma once
// `pattern KIND --x ... --out FILE`: a scan pattern written as a program
// file, with no port opened.
#include <cstdint>
#include <optional>
#include <string>

#include "serving/options.h"
#include "program/scan_pattern.h"

namespace kvt {
class AddressRecords;
}

namespace kvt::cli {

class Output;

// "ADDR:START:STEP:COUNT"; none when it does not read so.
std::optional<PatternAxis> parsePatternAxis(const std::string& text);

// The file from the options: each address's resolution from the stage
// chosen for it, every address planned from 0 (as `plot` draws a file), at
// --speed or `panelSpeed`. 0, or 1 and why.
int writePattern(const Options& o, const AddressRecords& records, std::uint8_t panelSpeed, Output& out,
                 std::string& why);

}  // namespace kvt::cli
