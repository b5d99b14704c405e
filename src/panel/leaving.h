#pragma once
// Closing the window or the port while work is in flight or unsaved: the
// operator is asked first, with No as the default.
#include <string>
#include <vector>

namespace kvt {

class Exchanges;
class MotionProgram;
class View;

enum class Leaving { Close, Disconnect };

// One line for each thing that leaving now would cut short or throw away: a
// run or jog, a scan, a parameter read or write, a pulse train, a program
// not saved since it was built or changed. Empty when nothing is at risk.
std::vector<std::string> workAtRisk(const Exchanges& exchanges, const MotionProgram& program);

// True when nothing is at risk or the operator answered Yes.
bool confirmLeaving(View& view, const Exchanges& exchanges, const MotionProgram& program,
                    Leaving what);

}  // namespace kvt
