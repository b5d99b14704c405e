// The commands about positions: where the panel keeps each address, how far
// it vouches for it, its travel limits, and the two moves that make it known.
#include <map>
#include <string>
#include <vector>

#include "serving/commands.h"
#include "panel/panel_status.h"

namespace kvt::cli {

namespace {

// "unknown, between 2 mm and 5 mm": fixed English words, as scripts read them.
std::string trustWithRange(const AddressRecord& rec, const std::string& unit)
{
    // The range is added only when one is stored; without it the trust word stands alone. An empty
    // unit leaves bare numbers, without a trailing blank.
    std::string t = trustWord(rec.trust);
    if (!rec.range) return t;
    const auto at = [&unit](double v) { return formatDouble(v) + (unit.empty() ? "" : " " + unit); };
    return t + ", between " + at(rec.range->lo) + " and " + at(rec.range->hi);
}

}  // namespace

// With printed false the same results are given but no line appears in plain text. The order of
// the value() calls matters, as the gathered results keep it: position, unit, trust, then the
// range.
void reportPosition(const StageCtrl& c, Output& out, int address, bool printed)
{
    const AddressRecord& rec = c.records.ofAddress(address);
    // The unit the panel shows beside the travel for this address's stage.
    std::string unit;
    // A custom stage takes the unit stored with the address, or the table's custom row when none
    // is stored. A stage type that is not valid leaves the unit empty, and then no unit result is
    // given.
    if (rec.stageType == StageOthers)
        unit = rec.custom.stored ? rec.custom.unit : c.stageTable.row(StageOthers).unit;
    else if (validStageType(rec.stageType))
        unit = isRotationRow(rec.stageType) ? "deg" : "mm";
    const std::string trust = trustWord(rec.trust);
    out.value("position", std::map<int, double>{{address, rec.position}},
              printed ? "position: " + formatDouble(rec.position) + (unit.empty() ? "" : " " + unit) +
                            " (" + trustWithRange(rec, unit) + ")"
                      : "");
    if (!unit.empty()) out.value("unit", unit, "");
    out.value("trust", trust, "");
    if (rec.range) {
        out.value("range-min", std::map<int, double>{{address, rec.range->lo}}, "");
        out.value("range-max", std::map<int, double>{{address, rec.range->hi}}, "");
        // A served client's one line: "ok position 1 3.5 mm unknown between 2 mm and 5 mm".
        const std::string t = trustWithRange(rec, unit);
        // Cuts off the trust word, which is already a result of its own. The word "between" is
        // sure to be found, as trustWithRange adds it whenever a range is set.
        out.value("between", t.substr(t.find("between")), "");
    }
}

// The first match wins: a closed link hides everything else, and a running engine or a waiting
// pulse chain comes before the link's own operation. Only when none of these hold is the line
// "idle".
std::string lineWord(const StageCtrl& c)
{
    if (!c.link.linkOpen) return "closed";
    if (c.engine.running()) return "running";
    // A pulse chain waiting for its target's reply holds the line too.
    if (c.pulse.awaiting()) return "pulse output";
    switch (c.link.activeOperation) {
        case Operation::Scanning: return "scanning";
        case Operation::ReadingParameters: return "reading";
        case Operation::WritingParameters: return "writing";
        case Operation::Jogging:
        case Operation::RunningProgram: return "running";
        case Operation::Idle: break;
    }
    return "idle";
}

void Commands::showPosition(int address, bool printed)
{
    reportPosition(s_.c, s_.out, address, printed);
}

int Commands::position()
{
    // What the panel keeps: nothing is asked of the controller.
    AddressRecord& rec = s_.c.records.ofAddress(o_->address);
    // Confirming an address that is already known skips confirmPosition and succeeds, so the
    // command can be repeated. Without confirm the record is only shown.
    if (o_->confirm && rec.trust != PositionTrust::Known && !s_.c.confirmPosition(o_->address))
        return fail("the position of " + addressName(static_cast<std::uint8_t>(o_->address)) +
                    " is not a restored one; a stage reset (reset) or display zero (zero) makes it known");
    // Reads the record again, so a trust that was just confirmed is the one reported.
    showPosition(o_->address, true);
    return 0;
}

void reportStatus(const StageCtrl& c, Output& out, const std::string& line)
{
    // The window's positions table, a line an address.
    std::vector<std::string> lines;
    std::map<int, double> positions, speeds, measured, factors;
    std::map<int, double> known;  // 1 known, 0 unknown, 0.5 restored
    std::map<int, double> rangeMin, rangeMax;  // where an unknown one lies, when that is known
    for (const AxisRow& r : panelStatus(c).axes) {
        const AddressRecord& rec = c.records.ofAddress(r.address);
        // This line hides the parameter of the same name inside the loop; the parameter, the word
        // for the port's state, is used again after it.
        std::string line = addressName(static_cast<std::uint8_t>(r.address)) + " " + r.position +
                           " (" + trustWithRange(rec, unitOf(rec)) + ")";
        if (!r.limits.empty()) line += "  " + r.limits;
        if (!r.stage.empty()) line += "  " + r.stage;
        if (r.moving) line += "  " + kAxisMoving.str();
        if (!r.speed.empty()) line += "  " + fill(kAxisSpeeds, r.speed, r.measuredSpeed);
        lines.push_back(line);
        // The maps carry the record's number, while the text line uses the panel's formatted
        // position.
        positions[r.address] = rec.position;
        if (rec.range) {
            rangeMin[r.address] = rec.range->lo;
            rangeMax[r.address] = rec.range->hi;
        }
        known[r.address] = rec.trust == PositionTrust::Known ? 1 : rec.trust == PositionTrust::Restored ? 0.5 : 0;
        factors[r.address] = rec.timeFactor;
        // An address with no measured move is left out of both speed maps, rather than given as 0.
        if (const auto* m = c.engine.timing().lastMeasured(r.address)) {
            // The table's rate for the speed index times the distance of one step gives units per
            // second, which can be compared with the measured speed beside it.
            speeds[r.address] = SpeedTable::rate(m->speedIndex) * rec.resolution;
            measured[r.address] = m->unitsPerSecond;
        }
    }
    out.value("line", line, "");
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
    out.value("axes", lines, text);
    out.value("position", positions, "");
    out.value("known", known, "");
    // The ranges are left out altogether when no address has one; the speed maps are given even
    // when empty.
    if (!rangeMin.empty()) {
        out.value("range-min", rangeMin, "");
        out.value("range-max", rangeMax, "");
    }
    out.value("speed", speeds, "");
    out.value("measured-speed", measured, "");
    out.value("time-factor", factors, "");
}

int Commands::status()
{
    reportStatus(s_.c, s_.out, lineWord(s_.c));
    return 0;
}

int Commands::zero()
{
    // Stops at the first step that fails: the port must be open before an address is selected, and
    // the address selected before the button is pressed.
    if (!connect() || !select()) return 1;
    if (!press(ZeroButton, KVT_TR("显示置零"))) return 1;
    const AddressRecord& rec = s_.c.records.ofAddress(o_->address);
    // Success is judged by the record, not by the press: the address must stand at 0 and be known.
    if (rec.position != 0 || rec.trust != PositionTrust::Known) return 1;
    showPosition(o_->address, true);
    return 0;
}

int Commands::reset()
{
    if (!connect() || !select()) return 1;
    // The stage is set before the reset is pressed, and only when a row was given; otherwise the
    // address keeps its own.
    if (o_->row && !applyStage(*o_->row)) return 1;
    // Taken before the press, so that a "done" message left from an earlier run is not counted as
    // this one's.
    const std::size_t from = s_.view.messages.size();
    if (!press(StageResetButton, KVT_TR("平移台复位"))) return 1;
    if (!s_.c.engine.running()) return 1;  // refused: its box says why
    const bool ended = wait([&] { return !s_.c.engine.running(); });
    // Shown before the outcome is tested, so a reset that was broken off still reports where the
    // address is kept.
    showPosition(o_->address, true);
    if (!ended) return 1;
    // An engine that has stopped does not prove a finished reset; the message that the run is done
    // must have appeared since the press.
    return shownSince(from, text(TxtRunDone)) ? 0 : 1;
}

void reportLimits(const StageCtrl& c, Output& out, int address)
{
    const AddressRecord& rec = c.records.ofAddress(address);
    const std::string shown = limitsText(rec.limits, unitOf(rec));
    std::map<int, double> min, max;
    // Each side is optional. With only a minimum set, max stays an empty map, and with neither the
    // text reads "none".
    if (rec.limits.min) min[address] = *rec.limits.min;
    if (rec.limits.max) max[address] = *rec.limits.max;
    out.value("min", min, "");
    out.value("max", max, "");
    out.value("limits", shown.empty() ? std::string("none") : shown,
              "limits: " + addressName(static_cast<std::uint8_t>(address)) + " " +
                  (shown.empty() ? std::string("none") : shown));
}

int Commands::limits()
{
    // Kept in the profile at once; no port is needed.
    if (o_->limits && !s_.c.setLimits(o_->address, *o_->limits))
        return fail("limits " + addressName(static_cast<std::uint8_t>(o_->address)) + " cannot be set");
    reportLimits(s_.c, s_.out, o_->address);
    return 0;
}

}  // namespace kvt::cli
