#pragma once
// The one check every move passes before its first frame, whatever started
// it (the window, a program, stagectl, a session): the travel limits of each
// address it moves, from the positions the panel keeps.
#include <cstddef>
#include <vector>

#include "program/limit_check.h"

namespace kvt {

class AddressRecords;
class Screen;
class View;
struct ProgramStep;

enum class MoveKind { Run, Jog, StageReset, MoveTo, GoTo };

// An address with limits whose position nobody vouches for is asked about
// once (Yes/No, No first); Yes moves it unchecked. A stage reset is never
// refused: it is the move that finds the home end. A move to has asked about
// an unknown position already, and Yes took the shown one: its limits apply.
// False, with the message that names the first step beyond a limit, when
// refused.
bool movesAllowed(View& view, Screen& screen, AddressRecords& records,
                  const std::vector<ProgramStep>& steps, std::size_t cycles, MoveKind kind);

// Where each address starts, for the checks: limits only where the
// position is known or restored.
AxisStarts checkedStarts(const AddressRecords& records);

}  // namespace kvt
