/*
 * Simulates controllers sharing one serial line, in virtual time. Bytes given to receive() are
 * parsed into ten-byte frames, and each frame becomes a timed event; takeFrame passes it to the
 * controllers addressed, whose replies wait in pending_ until runUntil sends them one after
 * another. Events are keyed by time and a running number, so those due together run in the order
 * they were made. The clock now_ only moves forward, in runUntil and vanish, so nothing reaches
 * `output` unless the transport keeps calling runUntil, with nextDue telling it when.
 */
#include "sim/bus.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kvt::sim {

namespace {

// Every reply goes out behind this marker and a zero byte.
constexpr std::uint8_t kReplyMarker = 0xA4;

}  // namespace

Bus::Bus(const std::vector<ControllerSpec>& controllers)
{
    for (const auto& spec : controllers) add(spec);
}

// Between two runs now_ lags behind the transport's clock, so control calls take the later of the
// two; the max also keeps time from going back.
Nanos Bus::current() const
{
    return timeSource ? std::max(now_, timeSource()) : now_;
}

// Address 0 is refused because it means broadcast. An address already in use is accepted, and both
// controllers then take its frames. The returned reference survives later adds, since the
// Controller is on the heap; a Node pointer does not.
Controller& Bus::add(const ControllerSpec& spec, bool powerUp)
{
    if (spec.address < 1 || spec.address > 15)
        throw std::invalid_argument("controller address must be 1..15");
    if (spec.model < 0 || spec.model > 9999) throw std::invalid_argument("model must be 0..9999");
    Node n;
    n.id = nextNode_++;
    n.c = std::make_unique<Controller>(spec);
    // With powerUp it stays off, deaf to frames, until the event below runs.
    n.powered = !powerUp;
    nodes_.push_back(std::move(n));
    Controller& c = *nodes_.back().c;
    if (powerUp) {
        // The event keeps the id and looks the node up again, as a later add may move the nodes in
        // memory.
        const std::uint64_t id = nodes_.back().id;
        at(current(), [this, id] {
            if (Node* node = nodeById(id)) {
                node->powered = true;
                queueReply(*node, node->c->powerOn(), now_);
            }
        });
    }
    return c;
}

Bus::Node* Bus::nodeAt(int address)
{
    for (auto& n : nodes_)
        if (n.c->address() == address) return &n;
    return nullptr;
}

Bus::Node* Bus::nodeById(std::uint64_t id)
{
    for (auto& n : nodes_)
        if (n.id == id) return &n;
    return nullptr;
}

Controller* Bus::controller(int address)
{
    Node* n = nodeAt(address);
    return n ? n->c.get() : nullptr;
}

const Controller* Bus::controller(int address) const
{
    return const_cast<Bus*>(this)->controller(address);
}

std::vector<const Controller*> Bus::controllers() const
{
    std::vector<const Controller*> out;
    for (const auto& n : nodes_) out.push_back(n.c.get());
    return out;
}

// A time already past is allowed: the event runs on the next runUntil, without turning now_ back.
void Bus::at(Nanos t, std::function<void()> fn)
{
    events_.emplace(std::make_pair(t, nextEvent_++), std::move(fn));
}

// When byte i of a run begun at `start` is complete. Each end is computed from the start, so
// rounding does not add up: byte 0 ends 1041667 ns after it, byte 2 at 3125000 ns. Without pacing
// all bytes complete at `start`.
Nanos Bus::byteEnd(Nanos start, std::size_t i) const
{
    if (!pacing_) return start;
    return start + static_cast<Nanos>(std::llround(static_cast<double>(i + 1) * kByteNanos));
}

// ---- The line toward the controllers.

void Bus::receive(const std::uint8_t* data, std::size_t n, Nanos when)
{
    // A write waits for the bytes of earlier writes to clear the line.
    const Nanos start = std::max({when, now_, inputFree_});
    // Each slot is one byte's time on the line; a lost byte still took its time.
    struct Slot {
        std::uint8_t b;
        std::size_t i;
    };
    std::vector<Slot> slots;
    slots.reserve(n);
    for (std::size_t i = 0; i < n; ++i) slots.push_back({data[i], i});
    // One fault is spent per call, even when its index lies outside the data.
    if (!inFaults_.empty()) {
        const ByteFault f = inFaults_.front();
        inFaults_.pop_front();
        if (f.index >= 0 && static_cast<std::size_t>(f.index) < slots.size()) {
            if (f.value)
                slots[static_cast<std::size_t>(f.index)].b = *f.value;
            else
                slots.erase(slots.begin() + f.index);
        }
    }
    // For an empty write n - 1 would wrap round.
    if (n > 0) inputFree_ = byteEnd(start, n - 1);
    for (const Slot& s : slots) {
        const std::uint8_t b = s.b;
        // The state outlives the call, so a frame may arrive over several writes. Extra 0x11 bytes
        // before the '@' do no harm: state 2 stays where it is on them.
        switch (parseState_) {
            case 0:
                if (b == 0x11) parseState_ = 1;
                break;
            case 1:
                parseState_ = b == 0x11 ? 2 : 0;
                break;
            case 2:
                if (b == '@') {
                    frame_ = {0x11, 0x11, '@'};
                    parseState_ = 3;
                } else if (b != 0x11) {
                    parseState_ = 0;
                }
                break;
            default:
                // Nothing is checked here, so a frame that lost a body byte takes the next frame's
                // first 0x11 as its tenth; that next frame, left with one 0x11, is not recognised.
                frame_.push_back(b);
                if (frame_.size() == 10) {
                    parseState_ = 0;
                    // The generation is compared when the event runs: a frame still under way when
                    // the port vanished is dropped. The frame is copied, as frame_ is reused for
                    // the next one.
                    at(byteEnd(start, s.i), [this, gen = generation_, f = frame_] {
                        if (gen == generation_) takeFrame(f);
                    });
                }
                break;
        }
    }
}

// Address 0 reaches every powered controller and gets no direct reply. onMotion is called once per
// frame, after all controllers have acted, however many started to move.
void Bus::takeFrame(const Bytes& frame)
{
    if (onFrame) onFrame(frame);
    Request r;
    std::copy(frame.begin() + 3, frame.end(), r.begin());
    const int addr = r[0];
    bool started = false;
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
        Node& n = nodes_[k];
        if (!n.powered || (addr != 0 && n.c->address() != addr)) continue;
        const Controller::Outcome out = n.c->handle(r);
        if (out.reply && addr != 0) {
            // The new address travels with the reply and is set once that has left; without a
            // reply it is set at once.
            queueReply(n, *out.reply, now_, out.newAddress);
        } else if (out.newAddress != 0) {
            n.c->setAddress(out.newAddress);  // a broadcast is never answered
        }
        if (out.startMove) {
            const Nanos end = n.c->startMove(now_, timeScale_ / countsPerPulse_);
            // Raising the serial makes the end event of an earlier move stale, so a move begun
            // during another reports only its own end.
            const std::uint64_t id = n.id, serial = ++n.moveSerial;
            at(end, [this, id, serial] { endMove(id, serial); });
            started = true;
        }
    }
    if (started && onMotion) onMotion();
}

// The end is reported even for a move started by a broadcast.
void Bus::endMove(std::uint64_t id, std::uint64_t serial)
{
    Node* n = nodeById(id);
    if (!n || !n->powered || n->moveSerial != serial) return;
    queueReply(*n, n->c->finishMove(), now_);
    if (onMotion) onMotion();
}

// ---- The line toward the panel.

void Bus::queueReply(Node& n, const Reply& r, Nanos ready, int newAddress)
{
    bool mute = false;
    // While silent, any reply uses up speakFirst, whatever its letter: after silence(2, "", 1) one
    // reply goes out and the later ones are muted.
    if (n.silent) {
        if (n.speakFirst > 0)
            --n.speakFirst;
        else
            mute = n.silentLetters.empty() ||
                   n.silentLetters.find(static_cast<char>(r[2])) != std::string::npos;
    }
    // No sending will apply the new address, so it is set here.
    if (mute) {
        if (newAddress != 0) n.c->setAddress(newAddress);
        return;
    }
    // Muted replies returned above and do not use up the count. A negative count never runs out.
    if (n.lateCount != 0) {
        ready += n.lateBy;
        if (n.lateCount > 0) --n.lateCount;
    }
    Pending p{ready, Bytes{kReplyMarker, 0x00}, n.id, newAddress};
    p.bytes.insert(p.bytes.end(), r.begin(), r.end());
    // pending_ stays sorted by ready time, and equal times keep their order of arrival. A delayed
    // reply can thus be overtaken by later ones.
    auto pos = std::find_if(pending_.begin(), pending_.end(),
                            [&](const Pending& q) { return q.ready > ready; });
    pending_.insert(pos, std::move(p));
}

// Cuts lie strictly inside the reply, sorted and without repeats, so no piece is empty: of 9, 3,
// 3, 12 on ten bytes, 3 and 9 remain, giving pieces of 3, 6 and 1 bytes.
std::vector<std::size_t> Bus::cutsFor(std::size_t size)
{
    std::vector<std::size_t> cuts;
    if (size < 2) return cuts;
    if (random_) {
        // Capped at the number of distinct places to cut; with more, the loop below could not end.
        std::uniform_int_distribution<std::size_t> count(1, std::min<std::size_t>(3, size - 1));
        std::uniform_int_distribution<std::size_t> where(1, size - 1);
        const std::size_t k = count(*random_);
        while (cuts.size() < k) {
            const std::size_t c = where(*random_);
            if (std::find(cuts.begin(), cuts.end(), c) == cuts.end()) cuts.push_back(c);
        }
    } else {
        for (int c : cuts_)
            if (c >= 1 && static_cast<std::size_t>(c) < size)
                cuts.push_back(static_cast<std::size_t>(c));
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// Needs a non-empty pending_. The bytes are not output here but become events.
void Bus::transmitFirst(Nanos start)
{
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    const std::size_t size = p.bytes.size();
    // Each byte remembers its original slot, so after a drop the later ones still arrive at their
    // own times.
    std::vector<std::size_t> slotOf(size);
    for (std::size_t i = 0; i < size; ++i) slotOf[i] = i;
    if (!outFaults_.empty()) {
        const ByteFault f = outFaults_.front();
        outFaults_.pop_front();
        if (f.index >= 0 && static_cast<std::size_t>(f.index) < size) {
            const auto i = static_cast<std::size_t>(f.index);
            if (f.value) {
                p.bytes[i] = *f.value;
            } else {
                p.bytes.erase(p.bytes.begin() + f.index);
                slotOf.erase(slotOf.begin() + f.index);
            }
        }
    }
    const std::uint64_t gen = generation_;
    auto deliver = [this, gen](Nanos t, Bytes piece) {
        at(t, [this, gen, piece = std::move(piece)] {
            if (gen == generation_ && output) output(piece);
        });
    };
    if (pacing_) {
        // A paced line hands over each byte as it completes.
        for (std::size_t i = 0; i < p.bytes.size(); ++i)
            deliver(byteEnd(start, slotOf[i]), Bytes{p.bytes[i]});
    } else {
        std::size_t from = 0;
        for (std::size_t cut : cutsFor(p.bytes.size())) {
            deliver(start, Bytes(p.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                 p.bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
            from = cut;
        }
        deliver(start, Bytes(p.bytes.begin() + static_cast<std::ptrdiff_t>(from), p.bytes.end()));
    }
    // Uses the size before any drop: a lost byte still occupied the line.
    lineFree_ = size > 0 ? byteEnd(start, size - 1) : start;
    if (p.newAddress != 0) {
        // The new address counts once the reply has left.
        const std::uint64_t id = p.node;
        const int addr = p.newAddress;
        // Made after the deliveries, so at equal times the last byte is output before the address
        // changes.
        at(lineFree_, [this, id, addr] {
            if (Node* n = nodeById(id)) n->c->setAddress(addr);
        });
    }
}

// A reply is due once it is ready and the line is free; kNever means nothing waits.
Nanos Bus::nextDue() const
{
    Nanos due = events_.empty() ? kNever : events_.begin()->first.first;
    if (!pending_.empty()) due = std::min(due, std::max(pending_.front().ready, lineFree_));
    return due;
}

void Bus::runUntil(Nanos t)
{
    // Re-read everything on each turn: output may re-enter through the panel's writes.
    for (;;) {
        const Nanos e = events_.empty() ? kNever : events_.begin()->first.first;
        const Nanos l = pending_.empty() ? kNever : std::max(pending_.front().ready, lineFree_);
        // t must lie below kNever, since with both queues empty this test ends the loop.
        if (std::min(e, l) > t) break;
        // On a tie the event runs first.
        if (l < e) {
            now_ = std::max(now_, l);
            transmitFirst(l);
            continue;
        }
        auto it = events_.begin();
        // Taken out before the call: fn may add events or lead to a nested run, which must not
        // find this one again.
        auto fn = std::move(it->second);
        events_.erase(it);
        now_ = std::max(now_, e);
        fn();
    }
    now_ = std::max(now_, t);
}

// ---- Controls and faults.

void Bus::setTimeScale(double scale)
{
    // NaN, infinity, zero and negative values all mean instant moves.
    timeScale_ = std::isfinite(scale) && scale > 0 ? scale : 0.0;
}

// The setting belongs to the controller and stays with it when its address changes. An unknown
// address is ignored.
void Bus::silence(int address, const std::string& letters, int afterReplies)
{
    if (Node* n = nodeAt(address)) {
        n->silent = true;
        n->silentLetters = letters;
        n->speakFirst = std::max(0, afterReplies);
    }
}

void Bus::speak(int address)
{
    if (Node* n = nodeAt(address)) n->silent = false;
}

// Replaces an earlier delay; a count of 0 ends it.
void Bus::delayReplies(int address, int ms, int count)
{
    if (Node* n = nodeAt(address)) {
        n->lateBy = static_cast<Nanos>(std::max(0, ms)) * kNanosPerMs;
        n->lateCount = count;
    }
}

void Bus::dropByte(Toward way, int index)
{
    (way == Toward::Controllers ? inFaults_ : outFaults_).push_back({index, std::nullopt});
}

void Bus::corruptByte(Toward way, int index, std::uint8_t value)
{
    (way == Toward::Controllers ? inFaults_ : outFaults_).push_back({index, value});
}

// cutsFor looks at random_ first, so it must be cleared for these cuts to count. With pacing on
// neither is used, as bytes go singly.
void Bus::splitReplies(std::vector<int> cuts)
{
    random_.reset();
    cuts_ = std::move(cuts);
}

void Bus::splitRepliesRandomly(std::uint32_t seed)
{
    cuts_.clear();
    random_.emplace(seed);
}

void Bus::wholeReplies()
{
    cuts_.clear();
    random_.reset();
}

void Bus::powerCycle(int address, int offMs)
{
    Node* n = nodeAt(address);
    if (!n) return;
    const Nanos t = current();
    n->c->powerOff(t);
    n->powered = false;
    ++n->moveSerial;  // a move that was running never reports its end
    if (onMotion) onMotion();
    const std::uint64_t id = n->id;
    // Even with offMs 0 the restart is an event, so the notice is queued only on the next
    // runUntil.
    at(t + static_cast<Nanos>(std::max(0, offMs)) * kNanosPerMs, [this, id] {
        if (Node* node = nodeById(id)) {
            node->powered = true;
            queueReply(*node, node->c->powerOn(), now_);
        }
    });
}

void Bus::vanish(const std::string& text)
{
    // Frames and output pieces already scheduled stay in events_ but do nothing when due. Ends of
    // moves and restarts are not tied to the generation, so the controllers carry on.
    ++generation_;
    pending_.clear();
    parseState_ = 0;
    now_ = current();
    lineFree_ = inputFree_ = now_;
    // Called last, when the line is already reset.
    if (onVanish) onVanish(text);
}

}  // namespace kvt::sim
