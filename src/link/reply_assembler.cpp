/*
 * Turns the received bytes into replies, one byte per call. A marker count finds the '#',
 * frameIndex_ then counts the reply's eight bytes, and framePhase_ records whether its address and
 * letter were accepted. The finished text and bytes are copied to reply_, so they outlast the
 * working buffers, which the next '#' clears.
 */
#include "link/reply_assembler.h"

namespace kvt {

namespace {

constexpr std::uint8_t kReplyLead = '#';

bool isMarker(std::uint8_t b) { return b == 0xA4 || b == 0xA5; }

}  // namespace

bool ReplyAssembler::feed(std::uint8_t b, RunMode mode, std::uint8_t currentAddress)
{
    static const char digits[] = "0123456789ABCDEF";
    char t[2] = {digits[b >> 4], digits[b & 0xF]};
    std::size_t tLen = 2;
    bool complete = false;

    if (frameIndex_ >= 1) {
        ++frameIndex_;
        bytes_[static_cast<std::size_t>(frameIndex_ - 1)] = b;
        if (frameIndex_ == 2) {
            // In sequential mode a foreign address leaves the phase at 0: the reply still runs to
            // its eighth byte, but its letter is logged as hex and replyLetter_ keeps its older
            // value.
            if (mode != RunMode::Sequential) {
                replyAddress_ = b;
                framePhase_ = 1;
            } else if (b == currentAddress) {
                framePhase_ = 1;
            }
        }
        if (framePhase_ == 1 && frameIndex_ == 3) {
            framePhase_ = 2;
            replyLetter_ = b;
            t[0] = static_cast<char>(b);
            tLen = 1;
        }
        if (framePhase_ == 2 && frameIndex_ == 4) {
            framePhase_ = 3;
            if (b == 'o' && replyLetter_ == 'k') {
                // "k " becomes "ok".
                text_.resize(text_.size() - 2);
                text_ += "ok";
                // The 'o' is in the text already; only the space is still to come.
                tLen = 0;
            }
        }
        text_.append(t, tLen);
        text_ += ' ';
        if (frameIndex_ == 8) {
            reply_.letterTaken = framePhase_ >= 2;
            frameIndex_ = 0;
            framePhase_ = 0;
            text_ += "\r\n";
            reply_.line = text_;
            reply_.bytes = bytes_;
            reply_.replyAddress = replyAddress_;
            complete = true;
        }
    }

    // Counted before the test: A5 makes 1, the next byte 2, and a '#' right after it 3.
    if (markerCount_ >= 1 && markerCount_ <= 3) ++markerCount_;
    if (b == kReplyLead && markerCount_ == 3) {
        text_.clear();
        text_ += '#';
        frameIndex_ = 1;
        framePhase_ = 0;
        markerCount_ = 0;
        bytes_ = {};
        bytes_[0] = kReplyLead;
    }
    // The last byte of a reply is looked at after the reply has ended, so a
    // final data byte 0xA4 or 0xA5 arms the marker.
    if (isMarker(b) && frameIndex_ == 0) markerCount_ = 1;
    return complete;
}

}  // namespace kvt
