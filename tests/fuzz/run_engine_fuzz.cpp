// Fuzz target: a connected core running a small program on the simulated bus
// while the input supplies stray reply bytes, time and operator events, all
// through the core's public entries. After every event:
//   - nothing goes to address 0 but a synchronized Go, and only when the
//     armed controllers are exactly one group of the program;
//   - the steps done never exceed the end-of-move replies from the addresses
//     sent a start (a jog or stage reset runs addresses the program may not
//     hold), nor the starts sent (a stray end of move that comes exactly
//     when a started move is awaited cannot be told from the real one, but no
//     step is done that was never started);
//   - no frame goes out while the link is idle unless the operator acted,
//     but the aperture's position query that an 'm' end of move asks for
//     (it reads, it moves nothing);
//   - after a Stop (the window's, or a session's, which also ends a scan),
//     until the next command, nothing goes out but the rest of the
//     synchronized group being armed and its start; once the run has ended,
//     nothing at all, however long the clock runs (a dwell or a pause of the
//     stopped run sends nothing, a command held behind it runs nothing);
//   - no run or jog starts but in the event of a command.
//
// Stops and clients' jogs (a travel typed, 点动执行 pressed, the field put
// back, whether the window shows the button on or not) come at any point.
//
// The first input byte chooses the program: three sequential steps on
// @1..@3 with a dwell of 300 ms after each, or two synchronized pairs of @1
// and @2. The rest is events.
//
// The program is built on the panel once, saved, and that session closed (its
// profile keeps each address's stage type). Every input starts a fresh core
// on that profile, which connects, selects the last address and its stage
// type, loads the file, adds the last step again by hand (so the program is
// unsaved, as when built) and runs it: the same program and controls as when
// every step is added anew, for a fraction of the cost.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "rig/sim_rig.h"
#include "rig/temp_dir.h"

namespace {

using namespace kvt;
using kvt::test::SimRig;

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "run engine: %s: %s\n", what, detail.c_str());
    std::abort();
}

struct Input {
    const std::uint8_t* p;
    std::size_t n;
    bool empty() const { return n == 0; }
    std::uint8_t next()
    {
        if (!n) return 0;
        --n;
        return *p++;
    }
};

// The end-of-move replies the log took: the letter 'k' or 'm' whatever follows
// it ("#01 ok ...", "#01 k A5 ...", "#01 m ..."); a letter written in hex came
// from an address the panel did not expect.
int endOfMoveAddress(const std::string& line)
{
    if (line.size() < 6 || line[0] != '#') return -1;
    const bool end = line.compare(4, 3, "ok ") == 0 || line.compare(4, 2, "k ") == 0 ||
                     line.compare(4, 2, "m ") == 0;
    return end ? std::stoi(line.substr(1, 2), nullptr, 16) : -1;
}

const std::vector<int>& programOrder(bool sync)
{
    static const std::vector<int> sequential{1, 2, 3}, sync2{1, 2, 2, 1};
    return sync ? sync2 : sequential;
}

// What the first session leaves: the saved program and the profile.
struct Prepared {
    std::map<std::string, std::map<std::string, std::string>> profile;
    std::string programFile;
};

Prepared prepare(bool sync, const kvt::test::TempDir& dir)
{
    SimRig rig;
    rig.connect();
    rig.advance(500);
    if (sync) rig.press(Sync2Radio);
    // A dwell after each sequential step, for stops and jogs to come during.
    if (!sync) rig.type(DelayEdit, "300");
    const std::vector<int>& addresses = programOrder(sync);
    for (int a : addresses) {
        rig.choose(AddressList, a - 1);
        rig.advance(300);
        rig.choose(StageTypeList, 0);
        rig.type(TravelEdit, "0.05");
        rig.press(AddButton);
    }
    if (rig.ctrl.program.count() != addresses.size())
        fail("set-up", "program has " + std::to_string(rig.ctrl.program.count()) + " steps; " +
                           rig.view.lastMessage());
    Prepared p;
    p.programFile = dir.file(std::string(sync ? "sync2" : "sequential") +
                             fileExtension(rig.ctrl.progState.runMode));
    rig.view.answers = {true, false};  // save; keep the program
    rig.view.files.push_back(p.programFile);
    rig.press(SaveButton);
    if (rig.ctrl.program.unsaved()) fail("set-up", "not saved; " + rig.view.lastMessage());
    rig.ctrl.onDestroy();
    p.profile = rig.profile.values;
    return p;
}

const Prepared& prepared(bool sync)
{
    static const kvt::test::TempDir dir;
    static const Prepared p[2] = {prepare(false, dir), prepare(true, dir)};
    return p[sync ? 1 : 0];
}

constexpr int kCommands[] = {RunButton,   JogButton,    StageResetButton, ScanButton,
                             ConnectButton, ClearButton, AddressList};

struct Session {
    SimRig rig;
    bool synchronized = false;
    std::vector<std::set<int>> groups;  // synchronized: the addresses of each group
    std::set<int> startedAddresses;  // sent a 'G', with or without its flag
    std::vector<int> endOfMoves = std::vector<int>(16, 0);
    std::size_t frames = 0;
    int starts = 0;  // steps whose start went out
    bool stopped = false;        // a Stop came, and no command since
    std::size_t sinceStop = 0;   // frames since that Stop
    Frame lastFrame;  // shown only when a check fails

    explicit Session(bool sync) : synchronized(sync)
    {
        rig.ctrl.replyObserver = [this](const std::string& line) {
            const int a = endOfMoveAddress(line);
            if (a >= 0 && a < 16) ++endOfMoves[static_cast<std::size_t>(a)];
        };
        rig.ctrl.frameObserver = [this](const Frame& f) { onFrame(f); };
        const Prepared& prep = prepared(sync);
        rig.profile.values = prep.profile;
        rig.connect();
        rig.advance(500);
        if (sync) {
            rig.press(Sync2Radio);
            groups = {{1, 2}};
        }
        const std::vector<int>& addresses = programOrder(sync);
        rig.choose(AddressList, addresses.back() - 1);
        rig.advance(300);
        rig.choose(StageTypeList, 0);
        rig.view.files.push_back(prep.programFile);
        rig.press(LoadButton);
        // The last step again, by hand: the program is unsaved, as when built.
        rig.press(DeleteButton);
        if (!sync) rig.type(DelayEdit, "300");
        rig.type(TravelEdit, "0.05");
        rig.press(AddButton);
        if (rig.ctrl.program.count() != addresses.size())
            fail("set-up", "program has " + std::to_string(rig.ctrl.program.count()) +
                               " steps; " + rig.view.lastMessage());
        rig.press(RunButton);
    }

    void onFrame(const Frame& f)
    {
        if (f.size() >= 5 && f[4] == 'M') return;  // the aperture's position query
        ++frames;
        lastFrame = f;
        // A start ('G' with a1 = 0): one step, or a whole synchronized group.
        if (f.size() >= 7 && f[4] == 'G' && f[6] == 0) starts += f[3] == 0 ? 2 : 1;
        if (f.size() >= 5 && f[4] == 'G' && f[3] != 0) startedAddresses.insert(f[3]);
        if (f.size() < 5 || f[3] != 0) return;
        if (!synchronized || f[4] != 'G') fail("frame to address 0", kvt::test::hex(f));
        std::set<int> armed;
        for (const sim::Controller* c : rig.bus.controllers())
            if (c->armed()) armed.insert(c->address());
        bool oneGroup = false;
        for (const auto& g : groups) oneGroup = oneGroup || g == armed;
        if (!oneGroup) {
            std::string s;
            for (int a : armed) s += " @" + std::to_string(a);
            fail("broadcast Go without its group armed", "armed:" + s);
        }
    }

    bool idle()
    {
        StageCtrl& c = rig.ctrl;
        return c.link.activeOperation == Operation::Idle && !c.engine.running() &&
               !c.scan.active() && !c.paused();
    }

    void checkSteps()
    {
        int ends = 0;
        for (int a : startedAddresses) ends += endOfMoves[static_cast<std::size_t>(a)];
        const int done = rig.ctrl.panel.doneCount;
        if (done > ends)
            fail("steps done without their end of move",
                 std::to_string(done) + " done, " + std::to_string(ends) + " end-of-move replies");
        if (done > starts)
            fail("steps done that were never started",
                 std::to_string(done) + " done, " + std::to_string(starts) + " started");
    }

    void event(Input& in)
    {
        const std::uint8_t op = in.next();
        const bool wasIdle = idle();
        const bool wasRunning = rig.ctrl.engine.running();
        const std::size_t before = frames;
        bool byOperator = false;
        switch (op % 6) {
            case 0: {  // raw bytes on the line
                std::vector<std::uint8_t> b(1 + in.next() % 12);
                for (auto& x : b) x = in.next();
                rig.ctrl.onReceive(b.data(), b.size());
                break;
            }
            case 1:  // time passes; the bus answers what it was sent
                rig.advance(in.next() * 4);
                break;
            case 2: {  // a whole reply nobody asked for
                static const char letters[] = "DSPGkmMR";
                const std::uint8_t address = in.next() % 6;
                const char letter = letters[in.next() % 8];
                std::vector<std::uint8_t> b = {0xA5, 0x00, '#', address,
                                               static_cast<std::uint8_t>(letter),
                                               letter == 'k' ? std::uint8_t('o') : std::uint8_t(0),
                                               0, 0, 0, 0};
                rig.ctrl.onReceive(b.data(), b.size());
                break;
            }
            case 4:  // Stop, as the window or a session sends it, whatever is shown
                rig.press(StopButton);
                if (rig.ctrl.scan.active()) rig.ctrl.guarded([&] { rig.ctrl.scan.finishNow(); });
                // A settings read or write is no run: Stop leaves it to its end.
                stopped = rig.ctrl.link.activeOperation != Operation::ReadingParameters &&
                          rig.ctrl.link.activeOperation != Operation::WritingParameters;
                sinceStop = 0;
                break;
            case 5: {  // a client's jog: its own travel, the operator's put back
                const std::string travel = rig.view.texts[TravelEdit];
                rig.type(TravelEdit, in.next() & 1 ? "0.3" : "-0.2");
                rig.press(JogButton);
                rig.type(TravelEdit, travel);
                byOperator = true;
                stopped = false;
                break;
            }
            default: {
                const int ctl = kCommands[in.next() % (sizeof kCommands / sizeof kCommands[0])];
                // The window delivers no click on a control it shows disabled.
                if (!rig.view.on(ctl)) break;
                byOperator = true;
                stopped = false;
                if (ctl == AddressList)
                    rig.choose(AddressList, in.next() % 5);
                else
                    rig.press(ctl);
                break;
            }
        }
        if (!byOperator && wasIdle && frames != before)
            fail("frame while the link is idle",
                 std::to_string(frames - before) + " frames, the last " + kvt::test::hex(lastFrame));
        // A command runs when it comes or is refused then: none held behind a
        // pause may start a run or jog later, on fields put back since.
        if (!byOperator && !wasRunning && rig.ctrl.engine.running())
            fail("a run or jog started with no command", kvt::test::hex(lastFrame));
        if (stopped && frames != before) {
            sinceStop += frames - before;
            // A member of the group being armed: its D S P and flag, for each
            // member of the pair, and the pair's start.
            const std::size_t owed = synchronized ? 4 * 2 + 1 : 0;
            if (!wasRunning || sinceStop > owed)
                fail("frame after a stop with no command since",
                     std::to_string(sinceStop) + " frames, the last " + kvt::test::hex(lastFrame));
        }
        checkSteps();
    }

    // The end of the input: time runs on well past every dwell and deadline.
    void runOut()
    {
        const std::size_t before = frames;
        rig.advance(30000);
        if (stopped && frames != before && (!synchronized || sinceStop + frames - before > 9))
            fail("frame long after a stop", kvt::test::hex(lastFrame));
        checkSteps();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every input then costs the same.
    prepared(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in{data, size};
    Session s(in.next() & 1);
    while (!in.empty()) s.event(in);
    s.runOut();
    return 0;
}
