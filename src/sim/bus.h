#pragma once
// The virtual bus: controllers sharing one line, on the bus's own time line.
// A transport feeds it the bytes the panel writes (with their time), asks
// when it next has something to do, and lets it run up to a time; bytes for
// the panel come out of `output`, one call per arrival.
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sim/controller.h"

namespace kvt::sim {

using Bytes = std::vector<std::uint8_t>;
constexpr Nanos kNever = std::numeric_limits<Nanos>::max();
constexpr Nanos kNanosPerMs = 1000000;
// One byte on the line: 10 bits (start, 8 data, stop) at 9600 baud.
constexpr double kByteNanos = 1e9 * 10.0 / 9600.0;
inline const char* const kVanishedText = "The device has been removed from the system.";

// Which way a damaged byte travels: in a frame the panel writes, or in a reply.
enum class Toward { Controllers, Panel };

class Bus {
public:
    explicit Bus(const std::vector<ControllerSpec>& controllers = {});
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // ---- Controllers. Adding one means it was already running; with powerUp
    // it is switched on now and sends its restart notice.
    Controller& add(const ControllerSpec& spec, bool powerUp = false);
    // The controller answering at an address (the first, should two share it).
    Controller* controller(int address);
    const Controller* controller(int address) const;
    std::vector<const Controller*> controllers() const;

    // ---- The line.
    void receive(const std::uint8_t* data, std::size_t n, Nanos at);
    void receive(const Bytes& b, Nanos at) { receive(b.data(), b.size(), at); }
    Nanos nextDue() const;
    void runUntil(Nanos t);
    Nanos now() const { return now_; }
    // Where the transport's time is now; control calls (faults) act at that time.
    std::function<Nanos()> timeSource;
    // Bytes reaching the panel, one call per arrival.
    std::function<void(const Bytes&)> output;
    // Every frame taken off the line (its ten bytes), for logs.
    std::function<void(const Bytes&)> onFrame;
    // The port vanished; the text is what the port reports.
    std::function<void(const std::string&)> onVanish;
    // A controller's position or moving state changed: a move started or
    // ended, or power was lost under it.
    std::function<void()> onMotion;

    // ---- Controls.
    // Move durations against real time: 1 real time, 0.01 a hundred times faster, 0 instant.
    void setTimeScale(double scale);
    // How many of a move's counts a controller takes in one pulse period (at
    // least 1): at 2 its moves take half the panel's model of time.
    void setCountsPerPulse(int counts) { countsPerPulse_ = counts > 1 ? counts : 1; }
    // Bytes take their time on the line (10 bits at 9600 baud) in both directions.
    void setPacing(bool on) { pacing_ = on; }

    // ---- Faults.
    // Replies with these letters are not sent ("" : every reply, notices and
    // ends of moves too); the controller still acts. The first afterReplies
    // replies still go out.
    void silence(int address, const std::string& letters = "", int afterReplies = 0);
    void speak(int address);
    // The next `count` replies of a controller (every one when count < 0) leave `ms` late.
    void delayReplies(int address, int ms, int count = 1);
    // The next frame written (Controllers) or the next reply sent (Panel)
    // loses its byte at `index`, or has it replaced by `value`. Several calls
    // damage successive frames or replies.
    void dropByte(Toward way, int index);
    void corruptByte(Toward way, int index, std::uint8_t value);
    // Every reply arrives in pieces cut before these byte positions (1..9).
    void splitReplies(std::vector<int> cuts);
    // Every reply arrives in one to three pieces cut at random.
    void splitRepliesRandomly(std::uint32_t seed);
    void wholeReplies();
    // Power off now, back on after offMs with the restart notice.
    void powerCycle(int address, int offMs = 0);
    // The port disappears: what is on the line is lost; the transport reports it.
    void vanish(const std::string& text = kVanishedText);

private:
    struct Node {
        std::uint64_t id;
        std::unique_ptr<Controller> c;
        bool powered = true;
        std::uint64_t moveSerial = 0;
        bool silent = false;
        std::string silentLetters;
        int speakFirst = 0;
        Nanos lateBy = 0;
        int lateCount = 0;
    };
    struct Pending {
        Nanos ready;
        Bytes bytes;  // marker, filler, reply
        std::uint64_t node;
        int newAddress;
    };
    struct ByteFault {
        int index;
        std::optional<std::uint8_t> value;  // none: the byte is lost
    };

    Nanos current() const;
    Node* nodeAt(int address);
    Node* nodeById(std::uint64_t id);
    void at(Nanos t, std::function<void()> fn);
    void takeFrame(const Bytes& frame);
    void queueReply(Node& n, const Reply& r, Nanos ready, int newAddress = 0);
    void transmitFirst(Nanos start);
    void endMove(std::uint64_t node, std::uint64_t serial);
    Nanos byteEnd(Nanos start, std::size_t i) const;
    std::vector<std::size_t> cutsFor(std::size_t size);

    std::vector<Node> nodes_;
    std::uint64_t nextNode_ = 1;
    std::map<std::pair<Nanos, std::uint64_t>, std::function<void()>> events_;
    std::uint64_t nextEvent_ = 0;
    std::uint64_t generation_ = 0;  // a vanished port loses what was under way
    std::deque<Pending> pending_;
    Nanos lineFree_ = 0;   // toward the panel
    Nanos inputFree_ = 0;  // toward the controllers
    Nanos now_ = 0;

    // Frame parser: 0x11 0x11 '@' then seven bytes, whatever they are.
    int parseState_ = 0;
    Bytes frame_;

    double timeScale_ = 1.0;
    int countsPerPulse_ = 1;
    bool pacing_ = false;
    std::deque<ByteFault> inFaults_, outFaults_;
    std::vector<int> cuts_;
    std::optional<std::mt19937> random_;
};

}  // namespace kvt::sim
