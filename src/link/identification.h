#pragma once
// ParameterRead: reads a controller's settings and identification in three
// requests under one 5-second time-out (timer 2).
#include <cstdint>
#include <string>

namespace kvt {

class StageCtrl;

// A data byte d3..d7 of a reply line, read back from its two hexadecimal
// digits: 1..9 and A..F (either case) count, any other character counts 0.
// The line is "#AA L d3 d4 d5 d6 d7 \r\n" (a taken letter, one character).
std::uint8_t replyDataByte(const std::string& line, int index);
// The two digits of that byte as the line shows them ("00" when missing).
std::string replyDataDigits(const std::string& line, int index);

// The model text of identification bytes 4..7 as a line carries them:
// "KVT7310,Ver01" for 54 73 10 01 (without the "-").
std::string modelFromReply(const std::string& line);

class ParameterRead {
public:
    explicit ParameterRead(StageCtrl& c) : c_(c) {}
    void start();
    void onReply();  // an 'R' reply while reading parameters
    // Timer 2: ends a pending read or write.
    void onSettingsTimeout();
    // A read or write that cannot finish (no answer in time, or a frame that
    // could not be written) leaves its address unread, so that selecting it
    // reads it again. `tell`: with the no-answer message.
    void giveUp(bool tell);

    int identStage() const { return identStage_; }

private:
    void request(std::uint8_t firstRegister);
    void takeSettings();        // registers 0..3
    void takeSpeeds();          // registers 10..13
    void takeIdentification();  // registers 4..7

    StageCtrl& c_;
    int identStage_ = 0;
    // The address the read was started for: its replies fill its own record,
    // whatever the operator selects meanwhile.
    std::uint8_t address_ = 1;
};

}  // namespace kvt
