#pragma once
// Timed pulse output: 'H', then 'L' on its reply, then 'O' on the next.
#include <cstdint>

namespace kvt {

class Clock;
class Line;
class ParamSetDialog;
class PulseSetDialog;
class Screen;
class View;

class PulseOutput {
public:
    // `params`: the device parameters say whether the controller may give pulses.
    PulseOutput(Line& line, Clock& clock, Screen& screen, View& view, PulseSetDialog& dialog,
                const ParamSetDialog& params)
        : line_(line), clock_(clock), screen_(screen), view_(view), dialog_(dialog), params_(params)
    {
    }
    // Button 1066: the pulse dialog, when the device parameters allow pulse output.
    void openDialog();
    // 'H', 'L' or 'O' from `from`: only the one the chain waits for moves it on.
    void onReply(std::uint8_t letter, std::uint8_t from);
    // The first frame of a train went out to `address`.
    void onStarted(std::uint8_t address);
    // The awaited reply did not come in time: the train is given up.
    void onDeadline();
    // The line is gone or a frame could not be written: nothing is awaited.
    void cancel();
    // From the first frame until the train's last pulse is due (the chain has
    // no end reply to wait for).
    bool inProgress() const;
    // A reply of the chain is awaited from `target()`.
    bool awaiting() const { return awaitLetter_ != 0; }
    std::uint8_t target() const { return address_; }

private:
    void await(std::uint8_t letter);

    Line& line_;
    Clock& clock_;
    Screen& screen_;
    View& view_;
    PulseSetDialog& dialog_;
    const ParamSetDialog& params_;
    std::uint8_t awaitLetter_ = 0;  // 0: nothing awaited
    std::uint8_t address_ = 0;
    bool started_ = false;
    std::uint32_t startTick_ = 0;
    std::uint32_t durationMs_ = 0;
};

}  // namespace kvt
