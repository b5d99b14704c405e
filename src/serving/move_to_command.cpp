// `moveto ADDR X`: the window's target field and 移动到, and where the counts
// left the stage.
#include "base/numbers.h"
#include "serving/commands.h"

namespace kvt::cli {

int Commands::moveTo()
{
    if (!connect() || !select()) return 1;
    if (!type(MoveToEdit, o_->target, "the target")) return 1;
    const std::size_t from = s_.view.messages.size();
    if (!press(MoveToButton, KVT_TR("移动到"))) return 1;
    const MoveToStep& m = s_.c.manual.lastMoveTo();
    if (!s_.c.engine.running()) {
        // Already there succeeds; any other refusal's box says why.
        if (m.kind != MoveToStep::Stay || s_.view.messages.size() == from) return 1;
        showPosition(o_->address, true);
        return 0;
    }
    const bool ended = wait([&] { return !s_.c.engine.running(); });
    showPosition(o_->address, true);  // a stopped move moved too
    if (!ended) return 1;
    double target = 0;
    scanDouble(o_->target, target);
    if (m.rounded(target)) {
        const std::string unit = unitOf(s_.c.records.ofAddress(o_->address));
        const std::string u = unit.empty() ? "" : " " + unit;
        s_.out.value("target", target,
                     "rounded: the pulses reach " + formatDouble(m.reached) + u + ", not " + formatDouble(target) + u +
                         " (one pulse " + formatDouble(m.countTravel) + u + ")");
    }
    return shownSince(from, s_.c.manual.moveToDone()) ? 0 : 1;
}

}  // namespace kvt::cli
