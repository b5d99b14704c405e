// The positions journal: before a move's first frame the journal knows it,
// after an unclean end each address comes back restored where the simulator
// says it stands or unknown with a range that holds it, and a journal that
// cannot be written or read costs no wrong position.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "panel/panel_status.h"
#include "rig/make_step.h"
#include "rig/memory_journal.h"
#include "rig/sim_rig.h"
#include "stage/journal_records.h"

namespace kvt::test {
namespace {

// One session of the panel over the simulated bus, its journal in memory,
// started on what the last one left: its profile and the journal a power cut
// or a kill left behind.
struct Session {
    MemoryJournal store;
    SimRig rig;
    Session(const FakeProfile* profile = nullptr, const std::string& journal = {}, std::string problem = {})
    {
        if (profile) rig.profile.values = profile->values;
        store.written = journal;
        store.durable = journal.size();
        rig.ctrl.journal.attach(&store, journal, std::move(problem));
        rig.connect();
    }
    // What a crash now leaves on the disk.
    std::string left() const { return store.written.substr(0, store.durable); }
    const AddressRecord& at(int a) { return rig.ctrl.records.ofAddress(a); }
    void waitForTheRun()
    {
        for (int i = 0; i < 6000 && rig.ctrl.engine.running(); ++i) rig.advance(50);
        rig.advance(200);
    }
};

// The address chosen on the panel, with its translation stage.
void select(SimRig& rig, int a)
{
    rig.view.select(StageTypeList, StageKvtA);
    rig.type(ResolutionEdit, "0.001");
    rig.view.select(AddressList, a - 1);
    rig.ctrl.panel.addressIndex = a - 1;
    rig.ctrl.panel.selectedAddress = static_cast<std::uint8_t>(a);
    rig.ctrl.panel.stepResolution = 0.001f;
}

// A translation stage at each address, zeroed: known at 0.
void zeroed(SimRig& rig, std::initializer_list<int> addresses)
{
    for (int a : addresses) {
        AddressRecord& r = rig.ctrl.records.ofAddress(a);
        r.stageType = r.summedStageType = StageKvtA;
        r.resolution = r.summedResolution = 0.001;
        r.deviceAddressCode = a - 1;
        select(rig, a);
        rig.press(ZeroButton);
        ASSERT_EQ(r.trust, PositionTrust::Known);
    }
}

void jog(SimRig& rig, int address, const std::string& travel)
{
    select(rig, address);
    rig.type(TravelEdit, travel);
    rig.press(JogButton);
}

TEST(PositionJournal, AMoveCaughtByACrashComesBackUnknownWithItsRangeAndItsEndRestored)
{
    Session s;
    zeroed(s.rig, {1});
    jog(s.rig, 1, "2");
    s.rig.advance(100);
    ASSERT_TRUE(s.rig.ctrl.engine.moving(1)) << s.rig.view.lastMessage();
    {
        Session after(&s.rig.profile, s.left());
        const AddressRecord& r = after.at(1);
        EXPECT_EQ(r.trust, PositionTrust::Unknown);
        ASSERT_TRUE(r.range);
        EXPECT_EQ(*r.range, (PositionRange{0, 2}));
        EXPECT_EQ(trustNote(r), "位置未知：上次未正常退出时正在移动，位于0 mm 与 2 mm 之间");
        const PanelStatus st = panelStatus(after.rig.ctrl);
        ASSERT_EQ(st.axes.size(), 1u);
        EXPECT_EQ(st.axes[0].trustNote, trustNote(r));
        // Limits take it as unknown: a move asks first (and is not made on No).
        ASSERT_TRUE(after.rig.ctrl.setLimits(1, {TravelLimits{-5.0, 5.0}}));
        jog(after.rig, 1, "1");
        EXPECT_FALSE(after.rig.view.questions.empty()) << after.rig.view.lastMessage();
        EXPECT_TRUE(after.rig.frames().empty());
        // A move from there carries its range along: it ends where it was going.
        after.rig.view.answers.push_back(true);
        jog(after.rig, 1, "1");
        after.waitForTheRun();
        EXPECT_EQ(after.at(1).trust, PositionTrust::Unknown);
        ASSERT_TRUE(after.at(1).range);
        EXPECT_EQ(*after.at(1).range, (PositionRange{1, 3}));
    }
    s.waitForTheRun();
    Session after(&s.rig.profile, s.left());
    EXPECT_EQ(after.at(1).trust, PositionTrust::Restored);
    EXPECT_EQ(after.at(1).position, 2);
    EXPECT_EQ(trustNote(after.at(1)), "上次退出前记下的位置，尚未确认");
    EXPECT_TRUE(after.rig.frames().empty());
}

// Where the simulated controllers stand, and the journal a power cut at that
// moment could leave: any cut of what was written after the last sync.
struct Moment {
    std::size_t durable, written;
    std::vector<std::int64_t> counts;  // @1, @2
};

TEST(PositionJournal, APowerCutAtAnyMomentNeverRestoresAWrongPosition)
{
    Session s;
    zeroed(s.rig, {1, 2});
    jog(s.rig, 1, "0.4");  // the start of the program is not 0
    s.waitForTheRun();
    // What a count is in mm, from a move of known travel.
    ASSERT_NE(s.rig.position(1), 0);
    const double perCount = s.at(1).position / static_cast<double>(s.rig.position(1));
    // Direction 0 counts up.
    const auto step = [perCount](int a, int dir, std::uint32_t pulses, int delay) {
        return makeStep(a, dir, 17, pulses, delay, (dir == 0 ? 1.0 : -1.0) * pulses * perCount);
    };

    std::vector<Moment> moments;
    const auto look = [&] {
        moments.push_back({s.store.durable, s.store.written.size(), {s.rig.position(1), s.rig.position(2)}});
    };
    s.store.onChange = look;
    // Every frame that starts a move (G) goes out after the journal made that move durable.
    const auto toBus = s.rig.port.peer;
    std::size_t starts = 0;
    s.rig.port.peer = [&](const Bytes& b) {
        look();
        // Sync, sync, lead, address, letter: every frame of a step, from its first on.
        const bool ofAStep = b.size() == 10 && (b[4] == 'D' || b[4] == 'S' || b[4] == 'P' || b[4] == 'G');
        if (ofAStep) {
            if (b[4] == 'G' && b[6] == 0) ++starts;  // a start, not an arming
            const JournalReading j = readJournal(s.left());
            const int a = b[3];
            for (int m = a == 0 ? 1 : a; m <= (a == 0 ? 2 : a); ++m) {
                ASSERT_TRUE(j.newest[static_cast<std::size_t>(m)]) << m;
                EXPECT_EQ(j.newest[static_cast<std::size_t>(m)]->kind, JournalRecord::Kind::Moving) << m;
            }
        }
        toBus(b);
    };
    const auto toCore = s.rig.bus.output;
    s.rig.bus.output = [&](const sim::Bytes& b) {
        look();
        toCore(b);
    };

    // Sequential with dwells and cycles, then a synchronized pair: every way a
    // run moves an address.
    auto& p = s.rig.ctrl.program;
    p.append(step(1, 1, 1500, 300));
    p.append(step(2, 0, 700, 0));
    p.append(step(1, 0, 900, 0));
    s.rig.type(CyclesEdit, "2");
    s.rig.press(RunButton);
    s.waitForTheRun();
    ASSERT_GE(starts, 6u) << s.rig.view.lastMessage() << " frames " << s.rig.frames().size();
    s.rig.ctrl.program.clear();
    s.rig.ctrl.progState.runMode = RunMode::Sync2;
    p.append(step(1, 0, 800, 0));
    p.append(step(2, 1, 1200, 0));
    s.rig.type(CyclesEdit, "1");
    s.rig.press(RunButton);
    s.waitForTheRun();
    look();
    s.store.onChange = nullptr;
    ASSERT_GE(starts, 7u) << s.rig.view.lastMessage();

    AddressRecords stages;
    stages.load(s.rig.profile);
    std::set<std::pair<std::size_t, std::vector<std::int64_t>>> tried;
    int restored = 0, ranged = 0;
    for (const Moment& m : moments) {
        for (std::size_t cut = m.durable; cut <= m.written; ++cut) {
            if (!tried.insert({cut, m.counts}).second) continue;
            AddressRecords r = stages;
            const JournalReading reading = readJournal(std::string_view(s.store.written).substr(0, cut));
            ASSERT_TRUE(reading.problem.empty()) << reading.problem;
            restoreFromJournal(r, reading);
            for (int a = 1; a <= 2; ++a) {
                const double truth = perCount * static_cast<double>(m.counts[static_cast<std::size_t>(a - 1)]);
                const AddressRecord& rec = r.ofAddress(a);
                ASSERT_NE(rec.trust, PositionTrust::Known);
                if (rec.trust == PositionTrust::Restored) {
                    ++restored;
                    ASSERT_NEAR(rec.position, truth, 1e-9) << "@" << a << " cut at " << cut;
                } else if (rec.range) {
                    ++ranged;
                    ASSERT_LE(rec.range->lo, truth + 1e-9) << "@" << a << " cut at " << cut;
                    ASSERT_GE(rec.range->hi, truth - 1e-9) << "@" << a << " cut at " << cut;
                }
            }
        }
    }
    // Both outcomes were seen, many times over.
    EXPECT_GT(restored, 20);
    EXPECT_GT(ranged, 20);
    // Any cut at all of the last records reads back without a refusal.
    for (std::size_t cut = 0; cut <= s.store.written.size(); ++cut)
        ASSERT_TRUE(readJournal(std::string_view(s.store.written).substr(0, cut)).problem.empty()) << cut;
}

TEST(PositionJournal, AGroupIsOneSyncBeforeItsFirstFrame)
{
    Session s;
    zeroed(s.rig, {1, 2});
    s.rig.ctrl.progState.runMode = RunMode::Sync2;
    auto& p = s.rig.ctrl.program;
    p.append(makeStep(1, 0, 17, 800, 0, 0.8));
    p.append(makeStep(2, 1, 17, 1200, 0, 1.2));
    const int before = s.store.syncs;
    std::vector<int> syncsAtFrame;
    const auto toBus = s.rig.port.peer;
    s.rig.port.peer = [&](const Bytes& b) {
        syncsAtFrame.push_back(s.store.syncs - before);
        toBus(b);
    };
    s.rig.press(RunButton);
    s.waitForTheRun();
    ASSERT_FALSE(syncsAtFrame.empty());
    // Both members' moves in one sync before the first frame; nothing more until the ends.
    EXPECT_EQ(syncsAtFrame.front(), 1);
    EXPECT_EQ(syncsAtFrame.back(), 1);
}

TEST(PositionJournal, ACleanShutdownRestoresAsBeforeAndAStaleMarkDoesNot)
{
    Session s;
    zeroed(s.rig, {1});
    jog(s.rig, 1, "2");
    s.waitForTheRun();
    s.rig.ctrl.onDestroy();
    {
        Session after(&s.rig.profile, s.left());
        EXPECT_EQ(after.at(1).trust, PositionTrust::Restored);
        EXPECT_EQ(trustNote(after.at(1)), "上次正常退出时的位置，尚未确认");
    }
    // The profile's mark was left from an earlier clean end, but the journal
    // saw a move start since.
    Session next(&s.rig.profile, s.left());
    jog(next.rig, 1, "20");
    next.rig.advance(60);
    ASSERT_TRUE(next.rig.ctrl.engine.moving(1)) << next.rig.view.lastMessage();
    FakeProfile stale = next.rig.profile;
    stale.values["Positions"]["CleanShutdown"] = "1";
    Session after(&stale, next.left());
    EXPECT_EQ(after.at(1).trust, PositionTrust::Unknown);
    ASSERT_TRUE(after.at(1).range);
    EXPECT_EQ(*after.at(1).range, (PositionRange{2, 22}));
}

struct Unwritable {
    const char* name;
    bool append, sync, replace;  // which of the store's calls fail
    bool moves;                  // the jog goes out
    const char* box;
};

TEST(PositionJournal, AJournalThatCannotBeWrittenIsEmptiedOrNothingMoves)
{
    const std::vector<Unwritable> cases = {
        {"append fails", true, false, false, true,
         "位置日志写入失败（disk full），已清空并停用：本次崩溃后位置将为未知"},
        {"sync fails", false, true, false, true,
         "位置日志写入失败（disk full），已清空并停用：本次崩溃后位置将为未知"},
        {"and it cannot be emptied", true, false, true, false,
         "位置日志写入失败且无法清空（disk full）：不发送移动，以免崩溃后恢复出错误的位置"},
    };
    for (const Unwritable& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        zeroed(s.rig, {1});
        const std::size_t framesBefore = s.rig.frames().size();
        const std::string written = s.store.written;
        if (c.append) s.store.appendError = "disk full";
        if (c.sync) s.store.syncError = "disk full";
        if (c.replace) s.store.replaceError = "disk full";
        jog(s.rig, 1, "2");
        EXPECT_EQ(s.rig.view.lastMessage(), c.box);
        s.waitForTheRun();
        if (c.moves) {
            EXPECT_GT(s.rig.frames().size(), framesBefore);
            EXPECT_EQ(s.at(1).position, 2);
            EXPECT_EQ(s.store.written, "");  // what is left tells nothing old
        } else {
            EXPECT_EQ(s.rig.frames().size(), framesBefore);
            EXPECT_EQ(s.store.written, written);
            // Each later move is refused alike.
            s.rig.view.messages.clear();
            jog(s.rig, 1, "2");
            EXPECT_EQ(s.rig.view.lastMessage(), c.box);
            EXPECT_EQ(s.rig.frames().size(), framesBefore);
        }
    }
}

struct Hostile {
    const char* name;
    std::string content;
    const char* note;  // the start-up note
};

TEST(PositionJournal, AJournalThatCannotBeTrustedRestoresNothing)
{
    JournalRecord p;
    p.address = 1;
    p.position = 2;
    p.unit = "mm";
    p.trust = PositionTrust::Known;
    const std::string good = encodeRecord(p);
    // A later version's record, whole and with a right checksum.
    const std::string later = sealedLine("KVTJ 2 P 1 2 mm known not-referenced - -");
    const std::vector<Hostile> cases = {
        {"garbage", std::string("\x01\x02garbage\n") + good, "位置日志未采用（damaged at line 1），没有位置从中恢复"},
        {"damaged between whole records", good + "KVTJ 1 P 1 5 mm known not-referenced - - 00000000\n" + good,
         "位置日志未采用（damaged at line 2），没有位置从中恢复"},
        {"a problem the file itself had", good, "位置日志未采用（too large），没有位置从中恢复"},
        {"a record of a later version", good + later,
         "位置日志未采用（written by a later version (line 2)），没有位置从中恢复"},
        {"empty: as before the journal", "", ""},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProfile profile;
        profile.values["KVT-XX"]["KVT0"] = "0";
        profile.values["Positions"]["Position0"] = "2";
        profile.values["Positions"]["Unit0"] = "mm";
        profile.values["Positions"]["State0"] = "known";
        const bool fileProblem = std::string(c.name) == "a problem the file itself had";
        Session s(&profile, fileProblem ? std::string() : c.content, fileProblem ? "too large" : "");
        EXPECT_EQ(s.rig.ctrl.journal.startNote(), c.note);
        EXPECT_EQ(s.at(1).trust, PositionTrust::Unknown);
        // Replaced at once by what is known now: it never grows from there.
        EXPECT_EQ(readJournal(s.store.written).problem, "");
    }
}

TEST(PositionJournal, AMoveLeftUnderWayByAnEndedRunIsUnknownOnceAnotherRunStarts)
{
    // Another controller's restart ends the jog; @1 goes on moving.
    Session s;
    zeroed(s.rig, {1});
    jog(s.rig, 1, "20");
    s.rig.advance(60);
    ASSERT_TRUE(s.rig.ctrl.engine.moving(1));
    s.rig.bus.powerCycle(2);
    s.rig.advance(50);
    ASSERT_FALSE(s.rig.ctrl.engine.running()) << s.rig.view.lastMessage();
    ASSERT_TRUE(s.rig.ctrl.engine.underWay(1));
    // A new run forgets that move: where @1 stands is no longer summed.
    jog(s.rig, 1, "1");
    EXPECT_EQ(s.at(1).trust, PositionTrust::Unknown);
    EXPECT_EQ(trustNote(s.at(1)), "位置未知：移动的结束应答未按时收到");
}

TEST(PositionJournal, ManyMovesKeepItSmall)
{
    Session s;
    zeroed(s.rig, {1});
    std::size_t largest = 0;
    s.store.onChange = [&] { largest = std::max(largest, s.store.written.size()); };
    for (int i = 0; i < 700; ++i) {
        jog(s.rig, 1, "0.001");
        s.waitForTheRun();
    }
    EXPECT_LT(largest, kJournalCompactBytes + 4096);
    Session after(&s.rig.profile, s.left());
    EXPECT_EQ(after.at(1).trust, PositionTrust::Restored);
    EXPECT_NEAR(after.at(1).position, 0.7, 1e-9);
}

}  // namespace
}  // namespace kvt::test
