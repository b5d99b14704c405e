/*
 * Carries out a command by working the panel's controls: a step sets a field in the view, then
 * passes the control's id to onCommand, and waits where the device has to answer. Steps return
 * false when they did not succeed, and failure_ keeps the first reason recorded. Fields that a
 * command changes are noted in touched_, from which putFieldsBack() restores them.
 */
#include "serving/commands.h"

#include <utility>

namespace kvt::cli {

// ---- Steps shared by the commands.

int Commands::fail(const std::string& why)
{
    // Later reasons do not replace the first, though each is still printed when failuresOnStderr
    // is set.
    if (failure_.empty()) failure_ = why;
    if (s_.failuresOnStderr) s_.err << "stagectl: " << why << '\n';
    return 1;
}

bool Commands::wait(const std::function<bool()>& done)
{
    // A lost port ends every wait: nothing more will come.
    if (!s_.waitUntil([&] { return done() || !s_.c.link.linkOpen; })) {
        if (s_.whyWaitEnded && failure_.empty()) failure_ = s_.whyWaitEnded();
        return false;
    }
    // The wait also ends when the link drops, so its success alone does not mean that done() came
    // true.
    return s_.c.link.linkOpen;
}

bool Commands::shownSince(std::size_t from, const std::string& text) const
{
    const auto& m = s_.view.messages;
    for (std::size_t i = from; i < m.size(); ++i)
        if (m[i] == text) return true;
    return false;
}

bool Commands::press(int ctl, const char* caption)
{
    // Nothing starts after a stop, not even what the command had still to do.
    if (stopped_) {
        fail("stopped before " + tr(caption));
        return false;
    }
    if (!s_.view.isEnabled(ctl)) {
        fail(tr(caption) + " is not available now");
        return false;
    }
    s_.c.onCommand(ctl);
    return true;
}

bool Commands::choose(int ctl, int index, const std::string& what)
{
    // Noted before the attempt, so the field is put back even if the choice is refused.
    touched_.insert(ctl);
    if (!s_.view.choose(ctl, index)) {
        fail(what + " is not offered (the list has " + std::to_string(s_.view.itemCount(ctl)) +
             " items)");
        return false;
    }
    s_.c.onCommand(ctl);
    return true;
}

bool Commands::type(int ctl, const std::string& text, const std::string& what)
{
    touched_.insert(ctl);
    if (!s_.view.type(ctl, text)) {
        fail(what + " cannot be typed into now");
        return false;
    }
    return true;
}

bool Commands::typeOwn(int ctl, const std::optional<std::string>& given, const std::string& fresh,
                       const std::string& what)
{
    if (given) return type(ctl, *given, what);
    // With no value given, a field that is disabled or already shows the fresh value is left alone
    // and stays out of touched_.
    if (!s_.view.isEnabled(ctl) || s_.view.text(ctl) == fresh) return true;
    return type(ctl, fresh, what);
}

void Commands::putFieldsBack()
{
    if (touched_.empty()) return;
    for (int ctl : touched_) s_.c.panel.putBack(kept_, ctl);
    s_.c.panel.refreshPanel();
    touched_.clear();
}

bool Commands::connect()
{
    // A session keeps the port open from one command to the next.
    if (s_.c.link.linkOpen && s_.c.port.isOpen()) return true;
    const std::vector<std::string> names = s_.view.items(PortList);
    // Stays -1 when no name matches; if a name is listed twice, the last one wins.
    int index = -1;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == s_.portName) index = static_cast<int>(i);
    if (index < 0) {
        fail("no port named " + s_.portName + " (see stagectl ports)");
        return false;
    }
    s_.view.choose(PortList, index);
    s_.c.onCommand(ConnectButton);
    const bool open = s_.c.link.linkOpen && s_.c.port.isOpen();
    // The callback is emptied before it is called, so it runs at most once, for the first
    // successful opening here.
    if (open && s_.portOpened) std::exchange(s_.portOpened, nullptr)();
    return open;
}

bool Commands::select()
{
    // Addresses count from 1 and list rows from 0: address 3 is row 2.
    const int index = o_->address - 1;
    if (!s_.view.choose(AddressList, index)) return false;
    s_.c.onCommand(AddressList);
    if (s_.c.link.activeOperation == Operation::ReadingParameters &&
        !wait([&] { return s_.c.link.activeOperation != Operation::ReadingParameters; }))
        return false;
    // A time-out clears the selection; a finished read leaves the settings known.
    return s_.view.selection(AddressList) == index &&
           s_.c.records.ofAddress(o_->address).deviceAddressCode >= 0 &&
           !s_.c.panel.modelText.empty();
}

bool Commands::applyStage(int row)
{
    const std::size_t before = s_.view.messages.size();
    // Cleared before the choice, since a true left over from an earlier call would let StageOthers
    // pass.
    customAccepted_ = false;
    if (!choose(StageTypeList, row, "stage type " + std::to_string(row))) return false;
    if (row == StageOthers && !customAccepted_) return false;
    // The confirmation box shows the resolution; refusals show their own text.
    const auto& m = s_.view.messages;
    // The outcome is read from the messages: none added means no confirmation was shown, and
    // otherwise the last one must not be a known refusal.
    if (m.size() == before) return false;
    const std::string& last = m.back();
    for (int refusal : {TxtSelectAddressFirst, TxtSelectStageType, TxtBadMicrostepsRes})
        if (last == text(refusal)) return false;
    return true;
}

}  // namespace kvt::cli
