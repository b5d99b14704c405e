#include "panel/dispatch.h"

#include "base/pacer.h"
#include "base/texts.h"
#include "link/activity_log.h"
#include "link/link_state.h"
#include "panel/bus_scan.h"
#include "panel/engine.h"
#include "panel/guarded.h"
#include "panel/line_owner.h"
#include "panel/manual_motion.h"
#include "panel/panel.h"
#include "panel/parameter_read.h"
#include "panel/parameter_write.h"
#include "program/motion_program.h"
#include "stage/pulse_output.h"

namespace kvt {

namespace {

// 'k' 'o' with one of these in d4: the controller has just restarted.
bool isRestartNotice(const Reply& r)
{
    const std::uint8_t d4 = r.data(4);
    return r.letter() == 'k' && r.data(3) == 'o' && (d4 == 0xEF || d4 == 0xEE || d4 == 0x6D);
}

}  // namespace

void Dispatch::receive(const std::uint8_t* data, std::size_t n)
{
    if (n > 0) pending_.insert(pending_.end(), data, data + n);
    {
        // The frames these replies lead to go out before the window is
        // brought up to date (once, at the end of the event).
        Panel::RefreshHold hold(panel_);
        drain();
    }
    if (next_ == pending_.size()) {
        pending_.clear();
        next_ = 0;
    }
    if (pacer_.paused()) {
        // The rest of this event, and its refresh, come after the pause.
        hold(nullptr, 0);
        return;
    }
    panel_.refreshPanel();
    log_.scroll();
}

void Dispatch::commEvent() { receive(nullptr, 0); }

std::uint8_t Dispatch::expectedFrom() const
{
    // A pulse train's frames leave the line's address as it was, yet its
    // replies come from the train's target, which a selection whose settings
    // were known did not read.
    return pulse_.awaiting() ? pulse_.target() : link_.currentAddress;
}

void Dispatch::hold(const std::uint8_t* data, std::size_t n)
{
    // What the event that started the pause left comes first.
    if (n > 0) pending_.insert(pending_.end(), data, data + n);
    std::vector<Reply> done;
    const auto keep = [&] {
        if (done.empty()) return;
        pacer_.defer([this, done = std::move(done)]() mutable { handleHeld(std::move(done), 0); },
                     false);
        done.clear();
    };
    while (next_ < pending_.size() && pacer_.paused()) {
        if (!assembler_.feed(pending_[next_++], engine_.mode(), expectedFrom())) continue;
        const Reply r = assembler_.reply();
        if (isRestartNotice(r) && owner_.involves(r.address()) &&
            engine_.mode() == RunMode::Sequential) {
            // The run is over now, not when its dwell runs out: its next step
            // must not go out first. (A group's 10 ms pause runs out instead:
            // its members are armed, and only its start disarms them.)
            guarded(owner_, screen_, [&] { handle(r); });
            continue;
        }
        if (held_ >= kMaxHeldReplies) {
            ++dropped_;
            continue;
        }
        ++held_;
        done.push_back(r);
    }
    keep();
    if (next_ < pending_.size()) {
        // The pause ended with the run: the rest follows what was held.
        pacer_.defer([this] { receive(nullptr, 0); }, false);
        return;
    }
    pending_.clear();
    next_ = 0;
}

void Dispatch::handleHeld(std::vector<Reply> replies, std::size_t from)
{
    {
        Panel::RefreshHold hold(panel_);
        for (std::size_t i = from; i < replies.size(); ++i) {
            if (pacer_.paused()) {
                // A reply started another pause: the rest wait ahead of anything later.
                pacer_.defer([this, replies = std::move(replies), i]() mutable {
                    handleHeld(std::move(replies), i);
                }, true);
                return;
            }
            --held_;
            const Reply r = replies[i];
            guarded(owner_, screen_, [&] { handle(r); });
        }
    }
    if (held_ == 0 && dropped_ > 0) {
        log_.appendLine(fill(kRepliesDropped, std::to_string(dropped_)) + "\r\n");
        dropped_ = 0;
    }
    panel_.refreshPanel();
    log_.scroll();
}

void Dispatch::drain()
{
    while (next_ < pending_.size() && !pacer_.paused()) {
        const std::uint8_t b = pending_[next_++];
        if (!assembler_.feed(b, engine_.mode(), expectedFrom())) continue;
        // A copy: a box opened below lets further replies complete meanwhile.
        const Reply r = assembler_.reply();
        // A port failure ends this reply's handling only; the bytes behind it
        // are still assembled.
        guarded(owner_, screen_, [&] { handle(r); });
    }
}

void Dispatch::route(Route where, const Reply& r)
{
    // A box opened by an earlier step may have let another reply through:
    // the feature called next sees the reply it is called for.
    link_.lastReplyLine = r.line;
    link_.replyAddress = r.replyAddress;
    link_.replyFrom = r.address();
    if (r.letterTaken) link_.replyLetter = r.letter();
    if (routeObserver) routeObserver(where, r);
}

void Dispatch::handle(const Reply& r)
{
    link_.lastReplyLine = r.line;
    link_.replyAddress = r.replyAddress;
    link_.replyFrom = r.address();
    if (r.letterTaken) link_.replyLetter = r.letter();
    log_.appendReply(r.line);

    if (link_.activeOperation == Operation::Scanning) {
        route(Route::ScanCredit, r);
        scan_.onReply(r.address());
    }
    if (!r.letterTaken) {
        // A restart is news whoever sends it: that controller no longer holds
        // what it was sent, even while the line waits for another one, and a
        // run that may send to it again ends.
        if (isRestartNotice(r)) {
            if (owner_.involves(r.address())) return restartNotice(r);
            engine_.onRestartNotice(r.address());
            engine_.forgetSent(r.address());
        }
        return;
    }

    const std::uint8_t letter = r.letter();
    if (letter == LetterPulseHigh || letter == LetterPulseLow || letter == LetterPulseCount) {
        route(Route::PulseReply, r);
        pulse_.onReply(letter, r.address());
    }
    if (letter == LetterRead && link_.activeOperation == Operation::ReadingParameters) {
        route(Route::IdentStep, r);
        read_.onReply(r);
    }
    if (letter == LetterWrite && link_.activeOperation == Operation::WritingParameters) {
        route(Route::WriteReply, r);
        write_.onReply();
    }
    assembler_.dropText();

    switch (letter) {
    case LetterDirection:
        route(Route::DirectionAck, r);
        engine_.onDirectionAck(r);
        break;
    case LetterSpeed:
        route(Route::SpeedAck, r);
        engine_.onSpeedAck(r);
        break;
    case LetterPulses:
        route(Route::PulsesAck, r);
        engine_.onPulsesAck(r);
        break;
    case LetterGo:
        // In sequential mode it only times the move.
        if (engine_.mode() != RunMode::Sequential) route(Route::StartAck, r);
        engine_.onStartAck(r);
        break;
    case LetterAperture:
        route(Route::ApertureReply, r);
        manual_.onApertureReply(r.line);
        break;
    case 'k':
    case 'm':
        endOfMove(r);
        break;
    default:
        break;
    }
}

void Dispatch::endOfMove(const Reply& r)
{
    if (isRestartNotice(r)) {
        restartNotice(r);
        return;
    }
    if (r.letter() == 'm') {
        route(Route::ApertureQuery, r);
        manual_.aperturePosition();
    }
    if (engine_.running() || !program_.empty()) route(Route::EndOfMove, r);
    // A move whose run gave up on it still moves the position when it ends.
    engine_.onEndOfMove(r);
}

void Dispatch::restartNotice(const Reply& r)
{
    route(Route::Restart, r);
    engine_.onRestartNotice(r.address());
    owner_.end(EndCause::Restart, r.address());
}

}  // namespace kvt
