#pragma once
// What the link is busy with and whose replies are expected.
#include <cstdint>
#include <string>
#include <vector>

namespace kvt {

enum class Operation : int {
    Idle = 0,
    ReadingParameters = 1,
    WritingParameters = 2,
    Scanning = 3,
    Jogging = 5,
    RunningProgram = 6,
};

struct LinkState {
    bool linkOpen = false;
    Operation activeOperation = Operation::Idle;
    std::uint8_t currentAddress = 0;
    std::uint8_t replyAddress = 0;
    std::uint8_t replyFrom = 0;  // the address byte of the reply being handled
    std::uint8_t replyLetter = 0;
    std::string lastReplyLine;
};

}  // namespace kvt
