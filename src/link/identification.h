#pragma once
// What a controller's identification and settings replies carry, read back
// from their log lines.
#include <cstdint>
#include <string>

namespace kvt {

// A data byte d3..d7 of a reply line, read back from its two hexadecimal
// digits: 1..9 and A..F (either case) count, any other character counts 0.
// The line is "#AA L d3 d4 d5 d6 d7 \r\n" (a taken letter, one character).
std::uint8_t replyDataByte(const std::string& line, int index);
// The two digits of that byte as the line shows them ("00" when missing).
std::string replyDataDigits(const std::string& line, int index);

// The model text of identification bytes 4..7 as a line carries them:
// "KVT7310,Ver01" for 54 73 10 01 (without the "-").
std::string modelFromReply(const std::string& line);


}  // namespace kvt
