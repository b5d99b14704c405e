#pragma once
// Finds the controllers' replies in the received byte stream. A reply sits
// behind a marker byte (0xA4 or 0xA5) and one byte of any value:
//   marker, x, '#', address, letter, d3, d4, d5, d6, d7
// Once a '#' has started a reply, the next seven bytes complete it whatever
// they are: there is no checksum and no time limit between bytes.
//
// Pure state machine: fed one byte at a time with the run mode and the address
// whose replies are expected, it yields each complete reply as its log line
// and its eight bytes. The state is kept across receive events.
#include <array>
#include <cstdint>
#include <string>

#include "base/run_mode.h"

namespace kvt {

struct Reply {
    // "#01 D 00 01 00 00 00 \r\n": each byte as two hex digits and a space; a
    // taken letter as the character itself; 'k' followed by 'o' as "ok".
    std::string line;
    std::array<std::uint8_t, 8> bytes{};  // '#', address, letter, d3..d7
    // False when the address did not match in sequential mode: the reply is
    // only logged (and credited to a scan).
    bool letterTaken = false;
    // The assembler's ReplyAddress when the reply completed: this reply's
    // address in synchronized modes, the last one kept before in sequential mode.
    std::uint8_t replyAddress = 0;

    std::uint8_t address() const { return bytes[1]; }
    std::uint8_t letter() const { return bytes[2]; }
    std::uint8_t data(int i) const { return bytes.at(static_cast<std::size_t>(i)); }  // d3..d7
};

class ReplyAssembler {
public:
    ReplyAssembler() { text_.reserve(32); }

    // Takes one byte. True when it completed a reply, which reply() then holds
    // until the next completion. The run mode counts as it is when the address
    // byte arrives.
    bool feed(std::uint8_t b, RunMode mode, std::uint8_t currentAddress);
    const Reply& reply() const { return reply_; }

    // The reply text in progress is dropped (no effect while a reply is being
    // assembled, so a reply that arrives during a dispatch stays whole).
    void dropText()
    {
        if (frameIndex_ == 0) text_.clear();
    }

    // Bytes of the current reply taken so far (0: none in progress; 1 after '#').
    int frameIndex() const { return frameIndex_; }
    // 1 address accepted, 2 letter taken, 3 past the first data byte.
    int framePhase() const { return framePhase_; }
    // 1 right after a marker, counting up to 4 and staying there.
    int markerCount() const { return markerCount_; }
    const std::string& replyText() const { return text_; }
    std::uint8_t replyLetter() const { return replyLetter_; }
    // The address byte of the current reply, kept in synchronized modes.
    std::uint8_t replyAddress() const { return replyAddress_; }

private:
    int frameIndex_ = 0;
    int framePhase_ = 0;
    int markerCount_ = 0;
    std::string text_;
    std::uint8_t replyLetter_ = 0;
    std::uint8_t replyAddress_ = 0;
    std::array<std::uint8_t, 8> bytes_{};
    Reply reply_;
};

}  // namespace kvt
