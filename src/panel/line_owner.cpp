#include "panel/line_owner.h"

#include <new>

#include "base/buttons.h"
#include "base/screen.h"
#include "base/texts.h"
#include "link/link_state.h"
#include "panel/bus_scan.h"
#include "panel/engine.h"
#include "panel/parameter_read.h"
#include "stage/pulse_output.h"

namespace kvt {

LineOwner::Holder LineOwner::holder() const
{
    if (engine_.running()) return Holder::Run;
    if (scan_.active()) return Holder::Scan;
    switch (link_.activeOperation) {
        case Operation::ReadingParameters:
            return Holder::Read;
        case Operation::WritingParameters:
            return Holder::Write;
        default:
            return Holder::None;
    }
}

bool LineOwner::busy() const
{
    // A pulse chain that waits for its target holds the line too: the
    // assembler takes only the target's replies meanwhile, and two requests
    // out at once would have two controllers answer on one line.
    return holder() != Holder::None || link_.activeOperation != Operation::Idle ||
           pulse_.awaiting();
}

bool LineOwner::involves(std::uint8_t controller) const
{
    // A run may send to any controller again; a read or write only to its own.
    switch (holder()) {
        case Holder::Run:
            return true;
        case Holder::Read:
        case Holder::Write:
            return link_.currentAddress == controller;
        default:
            return pulse_.awaiting() && pulse_.target() == controller;
    }
}

std::vector<std::string> LineOwner::atRisk() const
{
    std::vector<std::string> lines;
    const Operation op = link_.activeOperation;
    if (engine_.running() || op == Operation::RunningProgram || op == Operation::Jogging)
        lines.emplace_back(kAtRiskRun);
    if (op == Operation::Scanning) lines.emplace_back(kAtRiskScan);
    if (op == Operation::ReadingParameters) lines.emplace_back(kAtRiskRead);
    if (op == Operation::WritingParameters) lines.emplace_back(kAtRiskWrite);
    if (pulse_.inProgress()) lines.emplace_back(kAtRiskPulse);
    return lines;
}

void LineOwner::end(EndCause cause, std::uint8_t controller)
{
    if (cause == EndCause::Restart) return endForRestart(controller);
    pulse_.cancel();
    const Holder h = holder();
    if (h == Holder::None && link_.activeOperation == Operation::Idle && link_.linkOpen) return;
    try {
        const bool ran = h == Holder::Run;
        if (cause == EndCause::PortLost)
            engine_.onLinkClosed();
        else
            engine_.abandon();
        scan_.stop();
        // The settings timer goes with the read or write: a later tick would
        // tell of a controller that did not answer and reset a record.
        if (h == Holder::Read || h == Holder::Write) read_.giveUp(false);
        link_.activeOperation = Operation::Idle;
        if (!link_.linkOpen)
            buttons_.apply(PanelEvent::PortClosed);
        else if (h == Holder::Scan)
            buttons_.apply(PanelEvent::ScanFoundNone);
        else if (ran)
            buttons_.apply(engine_.earlyEnd());
        screen_.refresh();
    } catch (const std::bad_alloc&) {
        // The link is idle already; what could not be shown is shown next time.
        link_.activeOperation = Operation::Idle;
    }
}

void LineOwner::endForRestart(std::uint8_t controller)
{
    if (pulse_.target() == controller) pulse_.cancel();
    const Holder h = holder();
    const bool ran = h == Holder::Run;
    engine_.onRestart(controller);
    const bool settings =
        (h == Holder::Read || h == Holder::Write) && link_.currentAddress == controller;
    if (settings) read_.giveUp(false);
    // The box comes first: replies that arrive while it is open are handled
    // before the run state is reset.
    screen_.message(kControllerRestart);
    if (h == Holder::Scan) {
        // Its probe has its answer; the scan ends now with what it found.
        scan_.finishNow();
        return;
    }
    // Another controller's read or write goes on.
    if (h == Holder::Read || h == Holder::Write) return;
    engine_.release(ran ? engine_.earlyEnd() : PanelEvent::RunAborted);
}

}  // namespace kvt
