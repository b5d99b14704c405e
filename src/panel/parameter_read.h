#pragma once
// ParameterRead: reads a controller's settings and identification in three
// requests under one 5-second time-out (timer 2).
#include <cstdint>
#include <string>

#include "base/line.h"
#include "link/reply_assembler.h"

namespace kvt {

class ActivityLog;
class AddressRecords;
class Buttons;
class Clock;
class Line;
class ManualMotion;
class Panel;
class Screen;
class StagePanel;
class StageTypeTable;
class View;
struct LinkState;
struct SettingsDialogs;

// A request of a settings read or write: its reply is awaited from the
// address and with the letter of the request.
void sendSettingsRequest(Line& line, LinkState& link, const Payload& request);

class ParameterRead {
public:
    // clang-format off
    ParameterRead(Line& line, LinkState& link, Clock& clock, Screen& screen, View& view,
                  Buttons& buttons, Panel& panel, ActivityLog& log, AddressRecords& records,
                  const StageTypeTable& table, StagePanel& stagePanel,
                  const SettingsDialogs& dialogs, ManualMotion& manual)
        : line_(line), link_(link), clock_(clock), screen_(screen), view_(view),
          buttons_(buttons), panel_(panel), log_(log), records_(records), table_(table),
          stagePanel_(stagePanel), dialogs_(dialogs), manual_(manual)
    {
    }
    // clang-format on
    void start();
    void onReply(const Reply& r);  // an 'R' reply while reading parameters
    // Timer 2: ends a pending read or write.
    void onSettingsTimeout();
    // A read or write that cannot finish (no answer in time, or a frame that
    // could not be written) leaves its address unread, so that selecting it
    // reads it again. `tell`: with the no-answer message.
    void giveUp(bool tell);

    int identStage() const { return identStage_; }

private:
    void request(std::uint8_t firstRegister);
    void takeSettings(const std::string& line);        // registers 0..3
    void takeSpeeds(const std::string& line);          // registers 10..13
    void takeIdentification(const std::string& line);  // registers 4..7

    Line& line_;
    LinkState& link_;
    Clock& clock_;
    Screen& screen_;
    View& view_;
    Buttons& buttons_;
    Panel& panel_;
    ActivityLog& log_;
    AddressRecords& records_;
    const StageTypeTable& table_;
    StagePanel& stagePanel_;
    const SettingsDialogs& dialogs_;
    ManualMotion& manual_;
    int identStage_ = 0;
    // The address the read was started for: its replies fill its own record,
    // whatever the operator selects meanwhile.
    std::uint8_t address_ = 1;
};

}  // namespace kvt
