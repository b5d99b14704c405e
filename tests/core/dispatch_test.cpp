// Received bytes through the whole core: assembling, the log, and which
// feature each reply is handed to, in which order.
#include <gtest/gtest.h>

#include <random>

#include "rig/rig.h"

namespace kvt::test {
namespace {

using Route = Dispatch::Route;
using Routes = std::vector<Route>;

// Builds one ten-byte reply: the head A4 00 23, the address, the letter and five data bytes. For
// example reply(1, 'D', {0, 1, 0, 0, 0}) gives the same bytes as kDirectionAck. The data list is
// copied as it is, so a caller that passes other than five values changes the length of the frame.
Bytes reply(int addr, int letter, std::initializer_list<int> data = {0, 0, 0, 0, 0})
{
    Bytes b{0xA4, 0x00, 0x23, static_cast<std::uint8_t>(addr), static_cast<std::uint8_t>(letter)};
    for (int d : data) b.push_back(static_cast<std::uint8_t>(d));
    return b;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kDirectionAck{0xA4, 0x00, 0x23, 0x01, 0x44, 0x00, 0x01, 0x00, 0x00, 0x00};
// The same bytes as reply(2, 'k', {'o', 0xEF, 0, 0, 0}). The log writes the letter and the first
// data byte as "ok", in swapped order, which leaves four hex groups instead of five.
const Bytes kRestartFrom2{0xA4, 0x00, 0x23, 0x02, 0x6B, 0x6F, 0xEF, 0x00, 0x00, 0x00};

ProgramStep stepFor(int address)
{
    ProgramStep s;
    s.address = static_cast<std::uint8_t>(address);
    s.speedIndex = 10;
    s.setPulseValue(100);
    return s;
}

struct Dispatching : ::testing::Test {
    Rig rig;
    Routes routes;

    // The observer appends to this fixture's routes. A test that installs its own observer
    // replaces this one, and must push to routes itself if it still wants to check them.
    void SetUp() override
    {
        rig.connect();
        rig.ctrl.link.currentAddress = 1;
        rig.ctrl.dispatch.routeObserver = [this](Route r, const Reply&) { routes.push_back(r); };
    }
    StageCtrl& c() { return rig.ctrl; }
    // The length is compared first because the subtraction is unsigned: with a tail longer than s
    // it would wrap to a huge position and compare would throw.
    bool endsWith(const std::string& s, const std::string& tail)
    {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    }
};

TEST_F(Dispatching, DirectionAckIsLoggedTracedAndReachesTheEngine)
{
    // The reply comes from the current address, so its letter is written as the character D. A
    // reply that is not taken shows the letter in hex instead, as 44.
    const std::string line = "#01 D 00 01 00 00 00 \r\n";
    rig.receive(kDirectionAck);
    EXPECT_EQ(routes, Routes{Route::DirectionAck});
    EXPECT_EQ(c().link.lastReplyLine, line);
    EXPECT_EQ(c().log.lines(), 1);
    EXPECT_TRUE(endsWith(c().log.text(), line));
    EXPECT_TRUE(endsWith(c().log.trace(), line));
    EXPECT_TRUE(endsWith(rig.view.texts[LogEdit], line));
    EXPECT_EQ(rig.view.texts[TraceEdit], c().log.trace());
    EXPECT_EQ(rig.view.scrollLine, 1);
    EXPECT_EQ(c().link.replyLetter, 'D');
}

TEST_F(Dispatching, PiecesGiveTheSameAsOneDelivery)
{
    // Two replies, 20 bytes, are cut at i and j into three pieces. With i = 4 and j = 7 the first
    // cut falls right after the address byte and the second after two data bytes. The log and
    // routes of the single delivery above are the reference for every split.
    const Bytes in = kDirectionAck + reply(1, 'S', {0, 0x13, 0, 0, 0});
    rig.receive(in);
    const std::string whole = c().log.text();
    const Routes wholeRoutes = routes;
    ASSERT_EQ(wholeRoutes, (Routes{Route::DirectionAck, Route::SpeedAck}));

    for (std::size_t i = 0; i <= in.size(); ++i) {
        for (std::size_t j = i; j <= in.size(); j += 3) {
            // A new rig for each split, so that no half-assembled reply or log text from the split
            // before can leak into this one.
            Rig r;
            r.connect();
            r.ctrl.link.currentAddress = 1;
            Routes got;
            r.ctrl.dispatch.routeObserver = [&](Route x, const Reply&) { got.push_back(x); };
            // Pieces may be empty, for example the first when i is 0 or the second when j equals
            // i. An empty delivery must change nothing in the result.
            r.receive(Bytes(in.begin(), in.begin() + i));
            r.receive(Bytes(in.begin() + i, in.begin() + j));
            r.receive(Bytes(in.begin() + j, in.end()));
            EXPECT_EQ(r.ctrl.log.text(), whole) << i << "," << j;
            EXPECT_EQ(got, wholeRoutes) << i << "," << j;
        }
    }
}

TEST_F(Dispatching, OtherAddressInSequentialIsOnlyLogged)
{
    // The current address is 1 and the mode is sequential, so a reply from address 3 is not taken:
    // no route is reported, but its line still goes into the log.
    rig.receive(reply(3, 'D', {0, 1, 0, 0, 0}));
    EXPECT_TRUE(routes.empty());
    EXPECT_TRUE(endsWith(c().log.text(), "#03 44 00 01 00 00 00 \r\n"));
    EXPECT_EQ(c().log.lines(), 1);
}

TEST_F(Dispatching, SynchronizedModeAcceptsAnyAddressAndKeepsIt)
{
    c().progState.runMode = RunMode::Sync3;
    // The step is needed because a move end on an empty program is handed to nobody, as the
    // MoveEndWithoutSteps case below shows.
    c().program.append(stepFor(1));
    int seenAddress = -1;
    c().dispatch.routeObserver = [&](Route r, const Reply&) {
        routes.push_back(r);
        // Read inside the observer, this proves that the reply's address is already stored when
        // the route is reported, and not only after the event is over.
        seenAddress = c().link.replyAddress;
    };
    rig.receive(reply(3, 'k', {'o', 0, 0, 0, 0}));
    EXPECT_EQ(routes, Routes{Route::EndOfMove});
    EXPECT_EQ(seenAddress, 3);
    EXPECT_EQ(c().link.replyAddress, 3);
    EXPECT_TRUE(endsWith(c().log.text(), "#03 ok 00 00 00 00 \r\n"));
}

TEST_F(Dispatching, RestartNoticeShowsTheBoxFirstThenResetsTheRun)
{
    c().link.currentAddress = 2;
    c().program.append(stepFor(2));
    c().program.append(stepFor(2));
    // The step index, the operation, the panel and the timer are all moved away from their resting
    // state first, so that each reset checked below is a real change.
    c().progState.currentStep = 1;
    c().link.activeOperation = Operation::RunningProgram;
    c().panel.panelDisable();
    rig.clock.startTimer(RunTimerId, 100);
    // Both start with the opposite of what is expected, so the test also fails if the box never
    // opens and the lambda never runs.
    Operation duringBox = Operation::Idle;
    bool timerDuringBox = true;
    rig.view.onMessage = [&](const std::string&) {
        duringBox = c().link.activeOperation;
        timerDuringBox = rig.clock.running(RunTimerId);
    };

    rig.receive(kRestartFrom2);

    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"控制器重启!"});
    // This fixes the order around the box: the run timer is already stopped while the box is open,
    // so no tick can advance the run, but the operation is reset only after the box closes. The
    // steps themselves survive the restart; only the position goes back to 0.
    EXPECT_EQ(duringBox, Operation::RunningProgram);
    EXPECT_FALSE(timerDuringBox);
    EXPECT_EQ(routes, Routes{Route::Restart});
    EXPECT_EQ(c().progState.currentStep, 0u);
    EXPECT_EQ(c().link.activeOperation, Operation::Idle);
    EXPECT_EQ(c().program.count(), 2u);
    EXPECT_FALSE(c().engine.running());
    for (int id : {ScanButton, JogButton, AddButton, RunButton, DeleteButton, ClearButton})
        EXPECT_TRUE(rig.view.on(id)) << id;
    EXPECT_TRUE(endsWith(c().log.text(), "#02 ok EF 00 00 00 \r\n"));
}

TEST_F(Dispatching, RestartNoticeInASynchronizedModeKeepsItsRestrictions)
{
    c().progState.runMode = RunMode::Sync2;
    c().link.activeOperation = Operation::RunningProgram;
    // The current address is still 1. The reply from address 2 is taken because a synchronized
    // mode accepts other addresses.
    rig.receive(reply(2, 'k', {'o', 0xEE, 0, 0, 0}));
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"控制器重启!"});
    // Resetting the panel after a restart must not simply enable everything: Run comes back, while
    // jog and the delay stay off and auto-sequence stays checked, as Sync2 demands.
    EXPECT_TRUE(rig.view.on(RunButton));
    EXPECT_FALSE(rig.view.on(JogButton));
    EXPECT_FALSE(rig.view.on(DelayEdit));
    EXPECT_TRUE(rig.view.checked[AutoSequenceCheck]);
}

TEST_F(Dispatching, OnlyKOWithARestartCodeIsARestart)
{
    c().program.append(stepFor(1));
    // A restart needs three things at once: the letter k, o as the first data byte, and EF, EE or
    // 6D as the second. Failing the second or third condition makes it an ordinary end of move,
    // and the letter m adds the aperture query before that. The step appended above is what lets
    // the end of move show up as a route.
    struct {
        Bytes in;
        Routes expected;
    } cases[] = {
        {reply(1, 'k', {'o', 0xEF, 0, 0, 0}), {Route::Restart}},
        {reply(1, 'k', {'o', 0xEE, 0, 0, 0}), {Route::Restart}},
        {reply(1, 'k', {'o', 0x6D, 0, 0, 0}), {Route::Restart}},
        {reply(1, 'k', {'o', 0x00, 0, 0, 0}), {Route::EndOfMove}},
        {reply(1, 'k', {'o', 0xED, 0, 0, 0}), {Route::EndOfMove}},
        {reply(1, 'k', {0x00, 0xEF, 0, 0, 0}), {Route::EndOfMove}},
        {reply(1, 'm', {'o', 0xEF, 0, 0, 0}), {Route::ApertureQuery, Route::EndOfMove}},
    };
    for (const auto& k : cases) {
        // Only the recorded routes are reset between cases. The rig is shared, so each reply meets
        // the state the one before it left behind.
        routes.clear();
        rig.receive(k.in);
        EXPECT_EQ(routes, k.expected) << hex(k.in);
    }
    EXPECT_EQ(c().program.count(), 1u);
}

// What each reply is handed to, by the link's state.
struct RouteCase {
    // Also used as the test name suffix, so it must be unique in the table and hold only
    // characters that googletest accepts in a name.
    const char* name;
    Operation op;
    RunMode mode;
    bool steps;
    Bytes in;
    Routes expected;
};

// googletest finds this overload by argument-dependent lookup and prints the case name in a
// failure instead of a dump of the struct.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

// Taking Dispatching as base brings its SetUp along, so the rig is connected, the current address
// is 1 and routes are being recorded before the parameter is applied.
class Routing : public Dispatching, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(Routing, HandsTheReplyOverInOrder)
{
    const RouteCase& k = GetParam();
    c().link.activeOperation = k.op;
    c().progState.runMode = k.mode;
    if (k.steps) c().program.append(stepFor(1));
    rig.receive(k.in);
    EXPECT_EQ(routes, k.expected);
    // Holds for every case, also for those with no route: each reply gives one log line whether or
    // not anything takes it.
    EXPECT_EQ(c().log.lines(), 1);
}

const Operation Idle = Operation::Idle;
const RunMode Seq = RunMode::Sequential;

// Read the table with current address 1 in mind: in sequential mode replies from 5 and 9 are not
// taken, yet while scanning they still earn the scan credit, which comes before any route of the
// letter itself. Several letters depend on the operation: R is handed on while reading parameters
// but dropped when idle, and W counts only while writing.
INSTANTIATE_TEST_SUITE_P(
    Letters, Routing,
    ::testing::Values(
        RouteCase{"ScanCreditForAnyAddress", Operation::Scanning, Seq, false, reply(5, 'R'),
                  {Route::ScanCredit}},
        RouteCase{"ScanCreditThenPulse", Operation::Scanning, Seq, false, reply(1, 'H'),
                  {Route::ScanCredit, Route::PulseReply}},
        RouteCase{"PulseLowWhateverTheOperation", Operation::RunningProgram, Seq, false,
                  reply(1, 'L'), {Route::PulseReply}},
        RouteCase{"ReadWhileReading", Operation::ReadingParameters, Seq, false, reply(1, 'R'),
                  {Route::IdentStep}},
        RouteCase{"ReadWhileIdle", Idle, Seq, false, reply(1, 'R'), {}},
        RouteCase{"WriteWhileWriting", Operation::WritingParameters, Seq, false, reply(1, 'W'),
                  {Route::WriteReply}},
        RouteCase{"WriteWhileReading", Operation::ReadingParameters, Seq, false, reply(1, 'W'),
                  {}},
        RouteCase{"Speed", Idle, Seq, false, reply(1, 'S'), {Route::SpeedAck}},
        RouteCase{"Pulses", Idle, Seq, false, reply(1, 'P'), {Route::PulsesAck}},
        RouteCase{"StartInSequentialIsIgnored", Idle, Seq, false, reply(1, 'G'), {}},
        RouteCase{"StartInSync2", Idle, RunMode::Sync2, false, reply(2, 'G'), {Route::StartAck}},
        RouteCase{"Aperture", Idle, Seq, false, reply(1, 'M', {8, 0x40, 0x1F, 0, 0}),
                  {Route::ApertureReply}},
        RouteCase{"ApertureMoveEndWithoutSteps", Idle, Seq, false, reply(1, 'm'),
                  {Route::ApertureQuery}},
        RouteCase{"MoveEndWithoutSteps", Idle, Seq, false, reply(1, 'k'), {}},
        RouteCase{"MoveEndWithSteps", Idle, Seq, true, reply(1, 'k'), {Route::EndOfMove}},
        RouteCase{"UnknownLetter", Idle, Seq, true, reply(1, 'Z'), {}},
        RouteCase{"UntakenRestartGetsOnlyTheScanCredit", Operation::Scanning, Seq, true,
                  reply(9, 'k', {'o', 0xEF, 0, 0, 0}), {Route::ScanCredit}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dispatching, ReplyDuringABoxIsHandledBeforeItReturnsAndInOrder)
{
    c().link.currentAddress = 2;
    // The outer event ends in the middle of the next reply; the rest arrives
    // while the restart box is open.
    const Bytes next = reply(2, 'D', {0, 1, 0, 0, 0});
    // Sampled as the last act of the box. The value 2 proves that the nested reply was routed
    // before the box returned, and not queued until the outer event went on.
    std::size_t routesWhenBoxCloses = 0;
    rig.view.onMessage = [&](const std::string&) {
        rig.receive(Bytes(next.begin() + 4, next.end()));
        routesWhenBoxCloses = routes.size();
    };
    // The outer event carries the whole restart reply plus four bytes of the next one, up to its
    // address. The remaining six come in from inside the box, so the assembler has to keep its
    // partial reply across the nested event.
    rig.receive(kRestartFrom2 + Bytes(next.begin(), next.begin() + 4));
    EXPECT_EQ(routes, (Routes{Route::Restart, Route::DirectionAck}));
    EXPECT_EQ(routesWhenBoxCloses, 2u);
    EXPECT_TRUE(endsWith(c().log.text(), "#02 ok EF 00 00 00 \r\n#02 D 00 01 00 00 00 \r\n"));
}

TEST_F(Dispatching, APauseHoldsTheRestOfTheEventBack)
{
    std::vector<std::string> seen;
    c().dispatch.routeObserver = [&](Route r, const Reply&) {
        seen.push_back(r == Route::DirectionAck ? "D" : "S");
        // The pause is asked for while the second reply is already delivered but not yet routed.
        // That reply must wait until the 50 have passed and the continuation has run, otherwise it
        // would overtake the work that the pause separates.
        if (r == Route::DirectionAck) c().pause(50, [&] { seen.push_back("after pause"); });
    };
    rig.receive(kDirectionAck + reply(1, 'S'));
    EXPECT_EQ(seen, std::vector<std::string>{"D"});
    rig.advance(50);
    EXPECT_EQ(seen, (std::vector<std::string>{"D", "after pause", "S"}));
    EXPECT_EQ(c().log.lines(), 2);
    EXPECT_EQ(rig.view.scrollLine, 2);
}

// The window is brought up to date after the frame a reply leads to has been
// written, but before anything shows it: a box, a pause.
TEST_F(Dispatching, TheNextFrameLeavesBeforeTheWindowShowsTheReply)
{
    rig.type(ResolutionEdit, "0.001");
    c().program.append(stepFor(1));
    c().panel.totalCount = 1;
    rig.press(RunButton);
    std::vector<std::string> logAtSend;
    // Captures what the window shows at the moment a frame goes out. Since the new reply line is
    // not in it yet, the frame was written before the window was refreshed, so a slow redraw
    // cannot delay the answer.
    c().frameObserver = [&](const Frame&) { logAtSend.push_back(rig.view.texts[LogEdit]); };
    rig.receive(kDirectionAck);
    ASSERT_EQ(logAtSend.size(), 1u) << "the speed frame";
    EXPECT_EQ(logAtSend[0].find("#01 D"), std::string::npos) << logAtSend[0];
    EXPECT_TRUE(endsWith(rig.view.texts[LogEdit], "#01 D 00 01 00 00 00 \r\n"));
    EXPECT_EQ(rig.view.texts[TraceEdit], c().log.trace());

    std::string logInBox;
    // The box is the opposite case: the window must already show the reply that caused it when the
    // user sees the message.
    rig.view.onMessage = [&](const std::string&) { logInBox = rig.view.texts[LogEdit]; };
    rig.receive(reply(1, 'k', {'o', 0xEF, 0, 0, 0}));
    EXPECT_TRUE(endsWith(logInBox, "#01 ok EF 00 00 00 \r\n")) << logInBox;

    std::string logInPause;
    c().dispatch.routeObserver = [&](Route r, const Reply&) {
        // The continuation of a pause must likewise find the window refreshed, although the event
        // that received the reply has not finished its work.
        if (r == Route::DirectionAck)
            c().pause(50, [&] { logInPause = rig.view.texts[LogEdit]; });
    };
    rig.receive(kDirectionAck);
    rig.advance(50);
    EXPECT_TRUE(endsWith(logInPause, "#01 D 00 01 00 00 00 \r\n")) << logInPause;
}

TEST_F(Dispatching, APortFailureEndsOnlyThatReply)
{
    bool failed = false;
    c().dispatch.routeObserver = [&](Route r, const Reply&) {
        routes.push_back(r);
        if (!failed) {
            failed = true;
            // Stands in for a port failure during handling. It is thrown once only: the text must
            // reach the user as a message, and the S reply from the same delivery must still be
            // logged and routed.
            throw SerialError("The port is gone.");
        }
    };
    rig.receive(kDirectionAck + reply(1, 'S'));
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"The port is gone."});
    EXPECT_EQ(routes, (Routes{Route::DirectionAck, Route::SpeedAck}));
    EXPECT_EQ(c().log.lines(), 2);
}

TEST_F(Dispatching, LongDeliveryIsTakenWhole)
{
    Bytes in;
    // Gives 10000 bytes in one delivery. The first data byte counts modulo 256, so the last reply,
    // i = 999, carries 999 - 768 = 231, which is the E7 in the expected last line.
    for (int i = 0; i < 1000; ++i) in = in + reply(1, 'Z', {i & 0xFF, 0, 0, 0, 0});
    ASSERT_GT(in.size(), 2048u);
    rig.receive(in);
    EXPECT_EQ(c().log.lines(), 1000);
    EXPECT_TRUE(endsWith(c().log.text(), "#01 Z E7 00 00 00 00 \r\n"));
    EXPECT_EQ(rig.view.texts[LogEdit], c().log.text());
}

TEST_F(Dispatching, EverySerialEventEndsWithRefreshAndScroll)
{
    c().log.replace("a\r\nb\r\n", 2);
    c().panel.travel = 77;  // a copy changed, not yet shown
    // An event with no bytes waiting still has to copy the changed values to the window and scroll
    // to the log's last line.
    c().onCommEvent();
    EXPECT_EQ(rig.view.texts[TravelEdit], "77");
    EXPECT_EQ(rig.view.texts[LogEdit], "a\r\nb\r\n");
    EXPECT_EQ(rig.view.scrollLine, 2);

    c().panel.cycles = 5;
    // Two bytes cannot complete a reply, so this refresh comes from the event itself and not from
    // handling a reply.
    rig.receive(Bytes{0x00, 0xA4});
    EXPECT_EQ(rig.view.texts[CyclesEdit], "5");
}

// ---- Hostile input: the log stays well formed and the assembler recovers.

// Checks that the log is a sequence of reply lines and counts them. A taken
// letter is written as the byte itself, whatever its value.
int wellFormedLines(const std::string& s, std::string& why)
{
    auto isHex = [](char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'); };
    auto hexGroup = [&](std::size_t at) {
        // Two upper-case hex digits and a space. The bounds test comes first and keeps each index
        // within s.
        return at + 3 <= s.size() && isHex(s[at]) && isHex(s[at + 1]) && s[at + 2] == ' ';
    };
    int n = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '#' || !hexGroup(i + 1)) {
            why = "bad start at " + std::to_string(i);
            return -1;
        }
        std::size_t p = i + 4;
        int groups;
        // The ok form has to be tested before the fallback, which would read "ok " as a bad hex
        // group. The raw letter form is recognised by the space right after one byte, where a hex
        // group has its second digit.
        if (s.compare(p, 3, "ok ") == 0) {
            p += 3;
            groups = 4;
        } else if (p + 2 <= s.size() && s[p + 1] == ' ') {
            p += 2;
            groups = 5;
        } else {
            groups = 6;
        }
        for (int g = 0; g < groups; ++g, p += 3) {
            if (!hexGroup(p)) {
                why = "bad group at " + std::to_string(p);
                return -1;
            }
        }
        // For "#01 D 00 01 00 00 00 " p is 4 after the address, 6 after the letter and 21 after
        // five groups, where the line end must stand. Each part was checked against the size
        // before p moved past it, so p never exceeds s.size() and compare cannot throw.
        if (s.compare(p, 2, "\r\n") != 0) {
            why = "no line end at " + std::to_string(p);
            return -1;
        }
        i = p + 2;
        ++n;
    }
    return n;
}

struct Hostile {
    const char* name;
    Bytes in;
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name << " (" << h.in.size() << " bytes)"; }

std::vector<Hostile> hostileInputs()
{
    // The fixed seed repeats the same bytes on each run, so a failure can be reproduced. The
    // distributions are not specified bit for bit by the standard, so another standard library may
    // produce a different stream.
    std::mt19937 gen(20240611);
    std::uniform_int_distribution<int> any(0, 255), pick(0, 3);
    Bytes random, biased, markers, hashes, heads, cuts, alternating;
    for (int i = 0; i < 4096; ++i) random.push_back(static_cast<std::uint8_t>(any(gen)));
    const std::uint8_t favourites[] = {0xA4, 0xA5, 0x23, 0x6B};
    // pick returns 0 to 3, so about three bytes in four come from the favourites and the rest are
    // arbitrary. This produces false and broken reply heads far more often than plain random bytes
    // do.
    for (int i = 0; i < 4096; ++i)
        biased.push_back(pick(gen) ? favourites[pick(gen)] : static_cast<std::uint8_t>(any(gen)));
    markers.assign(300, 0xA4);
    for (int i = 0; i < 300; ++i) alternating.push_back(i % 2 ? 0xA5 : 0xA4);
    hashes.assign(300, 0x23);
    for (int i = 0; i < 100; ++i) heads = heads + Bytes{0xA4, 0x00, 0x23};
    const Bytes r = reply(1, 'k', {'o', 0xEF, 0, 0, 0});
    // Puts a prefix of 0 to 9 bytes before a complete reply, ten times over: 45 bytes of prefixes
    // and 100 of replies.
    for (std::size_t k = 0; k < r.size(); ++k) cuts = cuts + Bytes(r.begin(), r.begin() + k) + r;
    return {{"RandomBytes", random}, {"MarkersHashesAndK", biased}, {"MarkersOnly", markers},
            {"AlternatingMarkers", alternating}, {"HashFlood", hashes},
            {"ReplyHeadsOnly", heads}, {"ReplyCutAtEveryPosition", cuts}};
}

class HostileInput : public ::testing::TestWithParam<std::tuple<Hostile, RunMode>> {};

TEST_P(HostileInput, LogStaysWellFormedAndTheNextReplyIsFound)
{
    const auto& [h, mode] = GetParam();
    std::string logs[2];
    // The first pass delivers the input whole, the second one byte per event, each on its own rig.
    // Both logs must be equal at the end, so the result may not depend on how the bytes were
    // grouped.
    for (int byteByByte = 0; byteByByte < 2; ++byteByByte) {
        Rig rig;
        rig.connect();
        rig.ctrl.progState.runMode = mode;
        rig.ctrl.link.currentAddress = 1;
        // Starts from an empty log, because wellFormedLines accepts nothing but reply lines.
        rig.ctrl.log.replace("", 0);
        if (byteByByte) {
            for (std::uint8_t b : h.in) rig.receive(Bytes{b});
        } else {
            rig.receive(h.in);
        }
        // Eight quiet bytes end whatever was in progress; a clean reply follows.
        rig.receive(Bytes(8, 0x00) + reply(1, 'D', {0, 1, 0, 0, 0}));
        const std::string log = rig.ctrl.log.text();
        std::string why;
        EXPECT_EQ(wellFormedLines(log, why), rig.ctrl.log.lines()) << why;
        const std::string clean = "#01 D 00 01 00 00 00 \r\n";
        // Guards the subtraction in the next line, which would wrap around on a shorter log.
        ASSERT_GE(log.size(), clean.size());
        EXPECT_EQ(log.substr(log.size() - clean.size()), clean);
        EXPECT_EQ(rig.view.texts[LogEdit], log);
        // The trace has an upper bound whatever arrives, while the log edit above must match the
        // whole log.
        EXPECT_LE(rig.ctrl.log.trace().size(), 600u);
        logs[byteByByte] = log;
    }
    EXPECT_EQ(logs[0], logs[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, HostileInput,
    ::testing::Combine(::testing::ValuesIn(hostileInputs()),
                       ::testing::Values(RunMode::Sequential, RunMode::Sync4)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == RunMode::Sequential ? "Sequential" : "Sync4");
    });

}  // namespace
}  // namespace kvt::test
