#include "panel/leaving.h"

#include "panel/stage_ctrl.h"

namespace kvt {

std::vector<std::string> workAtRisk(StageCtrl& c)
{
    std::vector<std::string> lines;
    const Operation op = c.link.activeOperation;
    if (c.engine.running() || op == Operation::RunningProgram || op == Operation::Jogging)
        lines.emplace_back(kAtRiskRun);
    if (op == Operation::Scanning) lines.emplace_back(kAtRiskScan);
    if (op == Operation::ReadingParameters) lines.emplace_back(kAtRiskRead);
    if (op == Operation::WritingParameters) lines.emplace_back(kAtRiskWrite);
    if (c.pulse.inProgress()) lines.emplace_back(kAtRiskPulse);
    if (c.program.unsaved())
        lines.push_back(fill(kAtRiskProgram, std::to_string(c.program.count())));
    return lines;
}

bool confirmLeaving(StageCtrl& c, Leaving what)
{
    const std::vector<std::string> lines = workAtRisk(c);
    if (lines.empty()) return true;
    std::string question;
    for (const std::string& line : lines) question += line + "\n";
    const bool close = what == Leaving::Close;
    question += close ? kAskExit : kAskDisconnect;
    return c.view.ask(question, close ? kAskExitCaption : kAskDisconnectCaption);
}

}  // namespace kvt
