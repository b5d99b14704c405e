#pragma once
// The bus scan: probes addresses 1..15 three times each on timer 5.
#include <cstdint>
#include <string>

namespace kvt {

class AddressRecords;
class Buttons;
class Clock;
class Line;
class Screen;
class View;
struct LinkState;

class BusScan {
public:
    BusScan(Line& line, Clock& clock, View& view, Screen& screen, Buttons& buttons, LinkState& link,
            AddressRecords& records)
        : line_(line),
          clock_(clock),
          view_(view),
          screen_(screen),
          buttons_(buttons),
          link_(link),
          records_(records)
    {
    }
    void start();   // button 1014
    void onTick();  // timer 5
    // A complete reply during the scan, by its address byte: it counts only
    // for the address being probed.
    void onReply(std::uint8_t address);
    // Ends a scan without its result box (the port closed, or a probe could
    // not be written): timer and wait window go, nothing found is kept.
    void stop();
    // Ends the scan at once with what it found, its box and its buttons.
    void finishNow() { finish(); }
    bool active() const { return active_; }
    int probe() const { return scanProbe_; }
    // The longest the scan can still take: every address left, each tried
    // until its answer or its last try.
    std::int64_t timeLeftMs() const;

    const std::string& foundList() const { return foundList_; }

private:
    void finish();

    Line& line_;
    Clock& clock_;
    View& view_;
    Screen& screen_;
    Buttons& buttons_;
    LinkState& link_;
    AddressRecords& records_;
    bool active_ = false;
    int scanProbe_ = 1;
    int scanTriesLeft_ = 3;
    std::string foundList_;
};

}  // namespace kvt
