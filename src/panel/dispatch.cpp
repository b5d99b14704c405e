#include "panel/dispatch.h"

#include "panel/enabling.h"
#include "panel/stage_ctrl.h"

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
        Panel::RefreshHold hold(c_.panel);
        drain();
    }
    if (next_ == pending_.size()) {
        pending_.clear();
        next_ = 0;
    }
    if (c_.paused()) {
        // The rest of this event, and its refresh, come after the pause.
        c_.onReceive(nullptr, 0);
        return;
    }
    c_.panel.refreshPanel();
    c_.log.scroll();
}

void Dispatch::commEvent() { receive(nullptr, 0); }

void Dispatch::hold(const std::uint8_t* data, std::size_t n)
{
    std::vector<Reply> done;
    const auto feed = [&](std::uint8_t b) {
        if (!assembler_.feed(b, c_.engine.mode(), c_.link.currentAddress)) return;
        if (held_ >= kMaxHeldReplies) {
            ++dropped_;
            return;
        }
        ++held_;
        done.push_back(assembler_.reply());
    };
    // What the event that started the pause left comes first.
    while (next_ < pending_.size()) feed(pending_[next_++]);
    pending_.clear();
    next_ = 0;
    for (std::size_t i = 0; i < n; ++i) feed(data[i]);
    if (done.empty()) return;
    c_.defer([this, done = std::move(done)]() mutable { handleHeld(std::move(done), 0); }, false);
}

void Dispatch::handleHeld(std::vector<Reply> replies, std::size_t from)
{
    {
        Panel::RefreshHold hold(c_.panel);
        for (std::size_t i = from; i < replies.size(); ++i) {
            if (c_.paused()) {
                // A reply started another pause: the rest wait ahead of anything later.
                c_.defer([this, replies = std::move(replies), i]() mutable {
                    handleHeld(std::move(replies), i);
                }, true);
                return;
            }
            --held_;
            const Reply r = replies[i];
            c_.guarded([&] { handle(r); });
        }
    }
    if (held_ == 0 && dropped_ > 0) {
        c_.log.appendLine(fill(kRepliesDropped, std::to_string(dropped_)) + "\r\n");
        dropped_ = 0;
    }
    c_.panel.refreshPanel();
    c_.log.scroll();
}

void Dispatch::drain()
{
    while (next_ < pending_.size() && !c_.paused()) {
        const std::uint8_t b = pending_[next_++];
        if (!assembler_.feed(b, c_.engine.mode(), c_.link.currentAddress)) continue;
        // A copy: a box opened below lets further replies complete meanwhile.
        const Reply r = assembler_.reply();
        // A port failure ends this reply's handling only; the bytes behind it
        // are still assembled.
        c_.guarded([&] { handle(r); });
    }
}

void Dispatch::route(Route where, const Reply& r)
{
    // A box opened by an earlier step may have let another reply through:
    // the feature called next sees the reply it is called for.
    c_.link.lastReplyLine = r.line;
    c_.link.replyAddress = r.replyAddress;
    c_.link.replyFrom = r.address();
    if (r.letterTaken) c_.link.replyLetter = r.letter();
    if (routeObserver) routeObserver(where, r);
}

void Dispatch::handle(const Reply& r)
{
    c_.link.lastReplyLine = r.line;
    c_.link.replyAddress = r.replyAddress;
    c_.link.replyFrom = r.address();
    if (r.letterTaken) c_.link.replyLetter = r.letter();
    c_.log.appendReply(r.line);

    if (c_.link.activeOperation == Operation::Scanning) {
        route(Route::ScanCredit, r);
        c_.scan.onReply(r.address());
    }
    if (!r.letterTaken) {
        // A restart is news whoever sends it: that controller no longer holds
        // what it was sent, even while the line waits for another one, and a
        // run that may send to it again ends.
        if (isRestartNotice(r)) {
            if (c_.owner.involves(r.address())) return restartNotice(r);
            c_.engine.forgetSent(r.address());
        }
        return;
    }

    const std::uint8_t letter = r.letter();
    if (letter == LetterPulseHigh || letter == LetterPulseLow || letter == LetterPulseCount) {
        route(Route::PulseReply, r);
        c_.pulse.onReply(letter, r.address());
    }
    if (letter == LetterRead && c_.link.activeOperation == Operation::ReadingParameters) {
        route(Route::IdentStep, r);
        c_.paramRead.onReply(r);
    }
    if (letter == LetterWrite && c_.link.activeOperation == Operation::WritingParameters) {
        route(Route::WriteReply, r);
        c_.paramWrite.onReply();
    }
    assembler_.dropText();

    switch (letter) {
    case LetterDirection:
        route(Route::DirectionAck, r);
        c_.engine.onDirectionAck(r);
        break;
    case LetterSpeed:
        route(Route::SpeedAck, r);
        c_.engine.onSpeedAck(r);
        break;
    case LetterPulses:
        route(Route::PulsesAck, r);
        c_.engine.onPulsesAck(r);
        break;
    case LetterGo:
        if (c_.engine.mode() != RunMode::Sequential) {
            route(Route::StartAck, r);
            c_.engine.onStartAck(r);
        }
        break;
    case LetterAperture:
        route(Route::ApertureReply, r);
        c_.manual.onApertureReply(r.line);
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
        c_.manual.aperturePosition();
    }
    if (c_.engine.running() || !c_.program.empty()) route(Route::EndOfMove, r);
    // A move whose run gave up on it still moves the position when it ends.
    c_.engine.onEndOfMove(r);
}

void Dispatch::restartNotice(const Reply& r)
{
    route(Route::Restart, r);
    c_.owner.end(EndCause::Restart, r.address());
}

}  // namespace kvt
