/*
 * Lists the work that leaving would lose and turns it into one yes-or-no question: confirmLeaving
 * takes the list from workAtRisk and asks only when it has entries.
 */
#include "panel/leaving.h"

#include "base/exchanges.h"
#include "base/texts.h"
#include "base/view.h"
#include "program/motion_program.h"

namespace kvt {

std::vector<std::string> workAtRisk(const Exchanges& exchanges, const MotionProgram& program)
{
    std::vector<std::string> lines = exchanges.atRisk();
    if (program.unsaved())
        lines.push_back(fill(kAtRiskProgram, std::to_string(program.count())));
    return lines;
}

bool confirmLeaving(View& view, const Exchanges& exchanges, const MotionProgram& program,
                    Leaving what)
{
    const std::vector<std::string> lines = workAtRisk(exchanges, program);
    if (lines.empty()) return true;
    std::string question;
    // Each entry ends with a newline, so the closing question, chosen by `what`, stands on a line
    // of its own.
    for (const std::string& line : lines) question += line + "\n";
    const bool close = what == Leaving::Close;
    question += close ? kAskExit : kAskDisconnect;
    return view.ask(question, close ? kAskExitCaption : kAskDisconnectCaption);
}

}  // namespace kvt
