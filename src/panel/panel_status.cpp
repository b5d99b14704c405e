/*
 * Gathers a snapshot of the link, the run, the scan and the axes from the core, and turns it into
 * the lines of text shown. panelStatus fills a PanelStatus in a fixed order, since activityOf
 * reads the progress and stop texts already stored there. statusLine and timeLine then work from
 * that snapshot alone and never go back to the core.
 */
#include "panel/panel_status.h"

#include <cstdlib>

#include "panel/motion_guard.h"
#include "panel/stage_ctrl.h"
#include "program/run_estimate.h"

namespace kvt {

namespace {

// The cycles the operator typed, as the next run will take them; what the
// panel last read when the field holds no count.
std::size_t typedCycles(const StageCtrl& c)
{
    const std::string t = c.view.text(CyclesEdit);
    char* end = nullptr;
    const long n = std::strtol(t.c_str(), &end, 10);
    // The whole text must be a number from 1 to 10000: "12x", "0" or an empty field falls back to
    // the panel's count. A number too big for long comes back from strtol as its largest value and
    // fails the range too.
    if (!t.empty() && end && *end == '\0' && n >= 1 && n <= 10000) return static_cast<std::size_t>(n);
    return static_cast<std::size_t>(std::max(1, c.panel.cycles));
}

std::string activityOf(const StageCtrl& c, const PanelStatus& s)
{
    const std::string at = addressName(c.link.currentAddress);
    if (c.engine.running()) {
        if (!s.stopping.empty()) return s.stopping;
        if (c.engine.jogging()) return fill(kActivityJogging, at);
        if (c.engine.resetting()) return fill(kActivityStageReset, at);
        if (c.engine.movingTo()) return fill(text(TxtActivityMovingTo), at);
        // Steps are counted in groups where a group starts together.
        const std::size_t n = static_cast<std::size_t>(groupSize(c.engine.mode()));
        // With groups of 2, 12 steps in total and 5 done, this shows group 3 of 6. Once all 12 are
        // done, 12 / 2 + 1 would be 7, so min holds it at 6.
        const std::size_t total = s.progress.total / n;
        return fill(n > 1 ? kActivityRunningGroup : kActivityRunning,
                    std::to_string(std::min(s.progress.done / n + 1, total)), std::to_string(total));
    }
    switch (c.link.activeOperation) {
    case Operation::ReadingParameters: return fill(kActivityReading, at);
    case Operation::WritingParameters: return fill(kActivityWriting, at);
    case Operation::Scanning: return fill(kActivityScanning, addressName(static_cast<std::uint8_t>(c.scan.probe())));
    case Operation::Jogging: return fill(kActivityJogging, at);
    case Operation::RunningProgram:
    case Operation::Idle: break;
    }
    if (c.pulse.inProgress()) return fill(kActivityPulses, at);
    return kActivityIdle;
}

// The speed list's figure for the last timed move and what it really went at.
void speedsOf(const StageCtrl& c, int address, const AddressRecord& r, AxisRow& row)
{
    const MoveTiming::Measured* m = c.engine.timing().lastMeasured(address);
    // An address without a timed move keeps both speed texts empty.
    if (!m) return;
    std::string unit = unitOf(r);
    unit = unit.empty() ? "/s" : " " + unit + "/s";
    row.speed = trimmedFixed(SpeedTable::rate(m->speedIndex) * r.resolution, 2) + unit;
    row.measuredSpeed = trimmedFixed(m->unitsPerSecond, 2) + unit;
}

}  // namespace

PanelStatus panelStatus(const StageCtrl& c)
{
    PanelStatus s;
    s.port = c.connection.portName();
    s.open = c.link.linkOpen;
    s.running = c.engine.running();
    if (s.running) {
        s.progress = c.engine.progress().at(c.clock.tickCount());
        // currentStep may run past the program's end, so it is folded back to an index: 13 in a
        // program of 5 steps gives 3. The test for an empty program keeps the division from being
        // by zero.
        if (!c.program.empty()) s.runStep = c.progState.currentStep % c.program.count();
    } else if (!c.program.empty()) {
        const RunMode mode = c.progState.runMode;
        const std::size_t n = static_cast<std::size_t>(groupSize(mode));
        // Steps that don't fill whole groups, such as 5 in groups of 2, get no estimate, and
        // plannedMs stays -1.
        if (c.program.count() % n == 0)
            s.plannedMs = estimateRun(c.program.steps(), mode, typedCycles(c),
                                      c.records.timeFactors())
                              .totalUs /
                          1000;
    }
    if (const auto w = c.engine.stopWait()) {
        s.stopping = stoppingText(*w);
        s.stoppingShort = stoppingShortText(*w);
    }
    if (c.scan.active()) s.scanLeftMs = c.scan.timeLeftMs();
    s.activity = activityOf(c, s);
    for (int a = 1; a <= 15; ++a) {
        const AddressRecord& r = c.records[static_cast<std::size_t>(a - 1)];
        // One reason is enough for a row, and moving is one of them. An address with none is
        // skipped, so a row's place in axes doesn't tell its address; row.address does.
        const bool moving = c.engine.moving(static_cast<std::uint8_t>(a));
        // What the profile brought back is shown before anything answers.
        if (!r.learned && !moving && !r.limits.any() && r.trust == PositionTrust::Unknown &&
            r.doubt != PositionDoubt::UncleanEnd && r.doubt != PositionDoubt::MovedAtEnd && !r.range)
            continue;
        AxisRow row;
        row.address = a;
        row.model = r.model;
        if (validStageType(r.stageType)) row.stage = stageRows()[static_cast<std::size_t>(r.stageType)].itemText;
        row.position = formatDouble(r.position);
        if (const std::string u = unitOf(r); !u.empty()) row.position += " " + u;
        row.trust = r.trust;
        row.trustNote = trustNote(r);
        row.limits = limitsText(r.limits, unitOf(r));
        row.moving = moving;
        speedsOf(c, a, r, row);
        s.axes.push_back(std::move(row));
    }
    return s;
}

std::vector<bool> programBeyondLimits(const StageCtrl& c)
{
    return stepsBeyondLimits(c.program.steps(), typedCycles(c), checkedStarts(c.records));
}

std::string statusLine(const PanelStatus& s)
{
    std::string line = s.port.empty() ? kStatusNoPort.str() : fill(s.open ? kStatusOpen : kStatusClosed, s.port);
    if (!s.open) return line;
    line += " · " + s.activity;
    // While a stop waits, the activity is already the stopping text, so the run's time left is
    // left out.
    if (s.running && s.stopping.empty()) line += " · " + fill(kTimeLeft, formatDuration(s.progress.leftMs));
    if (s.scanLeftMs >= 0) line += " · " + fill(kScanLeft, formatDuration(s.scanLeftMs));
    if (s.clients > 0) line += " · " + fill(kClientsAttached, std::to_string(s.clients));
    return line;
}

std::string timeLine(const PanelStatus& s)
{
    if (!s.stoppingShort.empty()) return s.stoppingShort;
    if (s.running)
        return fill(kTimeElapsed, formatDuration(s.progress.elapsedMs / 1000 * 1000)) + "  " +
               fill(kTimeLeft, formatDuration(s.progress.leftMs));
    if (s.plannedMs >= 0) return fill(kTimePlanned, formatDuration(s.plannedMs));
    return {};
}

}  // namespace kvt
