#pragma once
// Named positions (位置点) on the panel: saving the positions the panel keeps
// under a name, going to one through the engine like a jog, and a "go to"
// as steps of the program at a row. Each refusal is the panel's message.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/run_mode.h"
#include "program/motion_program.h"
#include "program/mark_steps.h"
#include "program/step_edits.h"
#include "stage/named_positions.h"

namespace kvt {

class AddressRecords;
class Engine;
class Exchanges;
class Panel;
class Profile;
class ProgramDesk;
class Screen;
class SerialPort;
class View;

class MarkDesk {
public:
    MarkDesk(View& view, Screen& screen, Profile& profile, const AddressRecords& records,
             Panel& panel, Engine& engine, ProgramDesk& program, const Exchanges& exchanges,
             const SerialPort& port)
        : view_(view),
          screen_(screen),
          profile_(profile),
          records_(records),
          panel_(panel),
          engine_(engine),
          program_(program),
          exchanges_(exchanges),
          port_(port)
    {
    }

    void load();
    const NamedPositions& marks() const { return marks_; }

    enum class Saved { Refused, Added, Replaced };
    // The positions the panel keeps for `addresses`. A name in use is
    // replaced: after a Yes when `askFirst`, else at once (the caller says so).
    Saved save(const std::string& name, std::vector<int> addresses, bool askFirst);
    bool rename(const std::string& from, const std::string& to);
    bool remove(const std::string& name);

    // One synchronized group when `mode` is synchronized and the addresses are
    // exactly its @1..@N, else one address after another. False when nothing
    // was started (refused with its message, or every address is there).
    bool goTo(const std::string& name, RunMode mode);

    // The steps of a "go to" before row `row` of the program, from the
    // positions planned there, in the program's mode.
    std::optional<ProgramEdit> insertion(std::size_t row, const std::string& name);

    // Files: the message on failure. Import takes the whole file or nothing;
    // a name already kept is replaced. Success gives the line to show.
    std::optional<std::string> exportTo(const std::string& path);
    std::optional<std::string> importFrom(const std::string& path);

private:
    const NamedPosition* named(const std::string& name);
    // The addresses among `steps` whose position is unknown and that no
    // limit check asks about: asked once. False when the operator says No.
    bool unknownAccepted(const std::vector<ProgramStep>& steps);
    AxisPlaces kept() const;

    View& view_;
    Screen& screen_;
    Profile& profile_;
    const AddressRecords& records_;
    Panel& panel_;
    Engine& engine_;
    ProgramDesk& program_;
    const Exchanges& exchanges_;
    const SerialPort& port_;
    NamedPositions marks_;
    MotionProgram plan_;  // the engine reads it while the move runs
};

}  // namespace kvt
