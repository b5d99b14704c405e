// Travel limits are checked before a move's first frame, from the position
// the panel keeps and how far it can vouch for it; a move that stays inside
// sends exactly what it sends without limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "panel/panel_status.h"
#include "program/limit_check.h"
#include "rig/make_step.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

using Lines = std::vector<std::string>;

enum class Action { JogInside, JogOutside, RunInside, RunLeavesInCycle2, Sync2Leaves, StageReset };

const char* name(Action a)
{
    switch (a) {
        case Action::JogInside: return "jog inside";
        case Action::JogOutside: return "jog outside";
        case Action::RunInside: return "run inside";
        case Action::RunLeavesInCycle2: return "run leaving at step 7 of cycle 2";
        case Action::Sync2Leaves: return "Sync2 group leaving";
        case Action::StageReset: return "stage reset";
    }
    return "";
}

struct Outcome {
    Lines frames, messages, questions;
    double position1 = 0, position2 = 0;
    PositionTrust trust1 = PositionTrust::Unknown;
};

// @1 and @2 are translation stages at 3 mm; with limits, -5 .. 10.5 mm.
struct Limits {
    SimRig rig;
    Lines frames;

    Limits(bool limited, PositionTrust trust)
    {
        rig.bus.setTimeScale(0);
        rig.connect();
        rig.ctrl.frameObserver = [this](const Frame& f) { frames.push_back(hexBytes(f.data(), f.size())); };
        for (int a = 1; a <= 2; ++a) {
            AddressRecord& r = rig.ctrl.records.ofAddress(a);
            r.stageType = r.summedStageType = StageKvtA;
            r.resolution = r.summedResolution = 1;
            r.deviceAddressCode = a - 1;
            r.position = 3;
            r.trust = trust;
            if (limited) r.limits = {-5.0, 10.5};
        }
        rig.view.select(StageTypeList, StageKvtA);
        rig.type(ResolutionEdit, "1");
        rig.ctrl.panel.stepResolution = 1;
    }
    void select(int address)
    {
        rig.view.select(AddressList, address - 1);
        rig.ctrl.panel.addressIndex = address - 1;
        rig.ctrl.panel.selectedAddress = static_cast<std::uint8_t>(address);
    }
    void add(int address, double travel)
    {
        select(address);
        rig.ctrl.panel.direction = travel < 0 ? 1 : 0;
        rig.view.select(DirectionList, travel < 0 ? 1 : 0);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.15g", travel < 0 ? -travel : travel);
        rig.type(TravelEdit, buf);
        rig.type(DelayEdit, "0");
        ASSERT_TRUE(rig.ctrl.addStep.add()) << rig.view.lastMessage();
    }
    void jog(double travel)
    {
        select(1);
        rig.view.select(DirectionList, 0);
        rig.type(TravelEdit, std::to_string(travel));
        rig.press(JogButton);
    }
    // Seven steps up by 1 mm, one down by 6: the peak is at step 7, a cycle
    // raises it by 1 mm.
    void run(const char* cycles)
    {
        for (int i = 0; i < 7; ++i) add(1, 1);
        add(1, -6);
        rig.type(CyclesEdit, cycles);
        rig.press(RunButton);
    }
    void act(Action a)
    {
        const std::size_t before = frames.size();
        switch (a) {
            case Action::JogInside: jog(2); break;
            case Action::JogOutside: jog(10); break;
            case Action::RunInside: run("1"); break;
            case Action::RunLeavesInCycle2: run("2"); break;
            case Action::Sync2Leaves:
                rig.ctrl.progState.runMode = RunMode::Sync2;
                rig.ctrl.progState.autoSequence = 1;
                add(1, 1);
                add(2, 10);
                rig.press(RunButton);
                break;
            case Action::StageReset:
                select(1);
                rig.type(TravelEdit, "10");  // the panel's travel, which a reset does not go
                rig.press(StageResetButton);
                break;
        }
        rig.advance(60000);
        frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(before));
    }
    Outcome outcome() const
    {
        const auto& r1 = rig.ctrl.records.ofAddress(1);
        return {frames, rig.view.messages, questionTexts(), r1.position,
                rig.ctrl.records.ofAddress(2).position, r1.trust};
    }
    Lines questionTexts() const
    {
        Lines q;
        for (const auto& [t, caption] : rig.view.questions) q.push_back(caption + ": " + t);
        return q;
    }
};

Outcome carryOut(Action a, bool limited, PositionTrust trust, std::deque<bool> answers = {})
{
    Limits l(limited, trust);
    l.rig.view.messages.clear();
    l.rig.view.answers = std::move(answers);
    l.act(a);
    return l.outcome();
}

const std::string kDone = "方案执行完毕!";

TEST(TravelLimits, AreCheckedBeforeTheFirstFrame)
{
    const Action actions[] = {Action::JogInside,   Action::JogOutside,  Action::RunInside,
                              Action::RunLeavesInCycle2, Action::Sync2Leaves, Action::StageReset};
    const PositionTrust trusts[] = {PositionTrust::Known, PositionTrust::Unknown, PositionTrust::Restored};
    for (Action a : actions) {
        const Outcome free = carryOut(a, false, PositionTrust::Known);
        ASSERT_FALSE(free.frames.empty()) << name(a);
        for (bool limited : {false, true})
            for (PositionTrust t : trusts) {
                SCOPED_TRACE(testing::Message() << name(a) << (limited ? ", limits" : ", no limits")
                                                << ", " << trustWord(t));
                const Outcome o = carryOut(a, limited, t);
                const bool asked = limited && t == PositionTrust::Unknown && a != Action::StageReset;
                const bool beyond = a == Action::JogOutside || a == Action::RunLeavesInCycle2 ||
                                    a == Action::Sync2Leaves;
                const bool refused = asked || (limited && beyond && a != Action::StageReset);
                EXPECT_EQ(o.questions,
                          asked ? Lines{"位置未知: " + std::string(a == Action::Sync2Leaves ? "@1、@2" : "@1") +
                                        "的位置未知，限位无法检查，仍要移动吗？"}
                                : Lines{});
                if (refused) {
                    EXPECT_EQ(o.frames, Lines{});
                    EXPECT_DOUBLE_EQ(o.position1, 3);
                    EXPECT_DOUBLE_EQ(o.position2, 3);
                    EXPECT_EQ(o.trust1, t);
                    if (asked) {
                        EXPECT_EQ(o.messages, Lines{});  // the operator said No: nothing more to say
                        continue;
                    }
                    const char* said = a == Action::JogOutside
                                           ? "点动未执行：@1将到达13 mm，超出上限10.5 mm。"
                                       : a == Action::RunLeavesInCycle2
                                           ? "方案未运行：第2次循环的第7步，@1将到达11 mm，超出上限10.5 mm。"
                                           : "方案未运行：第2步，@2将到达13 mm，超出上限10.5 mm。";
                    EXPECT_EQ(o.messages, Lines{said});
                    continue;
                }
                // Inside, or nothing to check: exactly the frames of the same move without limits.
                EXPECT_EQ(o.frames, free.frames);
                EXPECT_EQ(o.messages, free.messages);
                EXPECT_DOUBLE_EQ(o.position1, free.position1);
                EXPECT_DOUBLE_EQ(o.position2, free.position2);
                EXPECT_EQ(o.trust1, a == Action::StageReset ? PositionTrust::Known : t);
            }
    }
}

// What each move does to the positions, and Yes to the question moves unchecked.
TEST(TravelLimits, PositionsAfterAndYesMovesUnchecked)
{
    // A completed stage reset leaves the stage at its home end: 0, known.
    for (PositionTrust t : {PositionTrust::Known, PositionTrust::Unknown, PositionTrust::Restored}) {
        const Outcome reset = carryOut(Action::StageReset, true, t);
        EXPECT_EQ(reset.messages, Lines{kDone});
        EXPECT_DOUBLE_EQ(reset.position1, 0);
        EXPECT_EQ(reset.trust1, PositionTrust::Known);
    }
    EXPECT_DOUBLE_EQ(carryOut(Action::JogInside, true, PositionTrust::Known).position1, 5);
    EXPECT_DOUBLE_EQ(carryOut(Action::RunInside, true, PositionTrust::Known).position1, 4);
    const Outcome sync = carryOut(Action::Sync2Leaves, false, PositionTrust::Known);
    EXPECT_EQ(sync.messages, Lines{kDone});
    EXPECT_DOUBLE_EQ(sync.position2, 13);

    const Outcome yes = carryOut(Action::JogOutside, true, PositionTrust::Unknown, {true});
    EXPECT_EQ(yes.frames, carryOut(Action::JogOutside, false, PositionTrust::Known).frames);
    EXPECT_DOUBLE_EQ(yes.position1, 13);
    EXPECT_EQ(yes.trust1, PositionTrust::Unknown);
}

// One side set, crossed several cycles in: a cycle moves each address by
// its net travel, so only the side it drifts toward is reached late, at the
// step nearest that side, and the run of one cycle fewer stays inside.
TEST(TravelLimits, OneSideCrossedSeveralCyclesIn)
{
    // @1: up 2, up 2, down 3 (net +1 a cycle, the peak at the second step);
    // @2 the same downward.
    auto program = [](int address, int sign) {
        return std::vector<ProgramStep>{makeStep(address, 0, 10, 0, 0, 2.0 * sign),
                                        makeStep(address, 0, 10, 0, 0, 2.0 * sign),
                                        makeStep(address, 0, 10, 0, 0, -3.0 * sign)};
    };
    struct Case {
        const char* what;
        int sign;
        std::optional<double> min, max;
        std::size_t cycles;
        std::optional<LimitBreach> breach;
        std::vector<bool> beyond;
    };
    const Case cases[] = {
        // From 0 the peak of cycle k is k + 4: on the limit in cycle 7, beyond in cycle 8.
        {"max only, reached in the last cycle", 1, std::nullopt, 10.0, 7, std::nullopt, {false, false, false}},
        {"max only, beyond in cycle 8", 1, std::nullopt, 10.0, 8, LimitBreach{1, 7, 1, 11, 10, true}, {false, true, false}},
        {"max only, every step beyond by cycle 11", 1, std::nullopt, 10.0, 11, LimitBreach{1, 7, 1, 11, 10, true},
         {true, true, true}},
        {"max only, drifting away", -1, std::nullopt, 10.0, 10000, std::nullopt, {false, false, false}},
        {"min only, beyond in cycle 8", -1, -10.0, std::nullopt, 8, LimitBreach{1, 7, 1, -11, -10, false},
         {false, true, false}},
        {"min only, reached in the last cycle", -1, -10.0, std::nullopt, 7, std::nullopt, {false, false, false}},
        {"min only, drifting away", 1, -10.0, std::nullopt, 10000, std::nullopt, {false, false, false}},
        {"min only, crossed late in a long run", -1, -1000.5, std::nullopt, 10000,
         LimitBreach{1, 997, 1, -1001, -1000.5, false}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AxisStarts starts{};
        starts[1].limits = {c.min, c.max};
        const auto steps = program(1, c.sign);
        const auto b = firstBreach(steps, c.cycles, starts);
        ASSERT_EQ(b.has_value(), c.breach.has_value());
        if (b) {
            EXPECT_EQ(b->step, c.breach->step);
            EXPECT_EQ(b->cycle, c.breach->cycle);
            EXPECT_EQ(b->address, 1);
            EXPECT_DOUBLE_EQ(b->position, c.breach->position);
            EXPECT_DOUBLE_EQ(b->limit, c.breach->limit);
            EXPECT_EQ(b->upper, c.breach->upper);
        }
        EXPECT_EQ(stepsBeyondLimits(steps, c.cycles, starts), c.beyond);
    }

    // Two addresses: the first breach in the run's order is the earlier cycle,
    // though its step comes later in the program.
    AxisStarts starts{};
    starts[1].limits = {std::nullopt, 10.0};  // @1 beyond in cycle 8 (index 7), step 1
    starts[2].limits = {-6.0, std::nullopt};  // @2 beyond in cycle 4 (index 3), step 4
    std::vector<ProgramStep> both = program(1, 1);
    for (const ProgramStep& s : program(2, -1)) both.push_back(s);
    const auto b = firstBreach(both, 20, starts);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->address, 2);
    EXPECT_EQ(b->cycle, 3u);
    EXPECT_EQ(b->step, 4u);
    EXPECT_DOUBLE_EQ(b->position, -7);
}

// Through the panel: one side set, the run refused before its first frame in
// the cycle it would cross, with that cycle and step named; one cycle fewer runs.
TEST(TravelLimits, ARunCrossingOneSideLateIsRefusedByName)
{
    struct Case {
        std::optional<double> min, max;
        int sign;
        const char* cycles;
        const char* said;
    };
    // From 3 mm, seven steps of 1 mm and one of 6 back: the peak (or the
    // trough) of cycle k at step 7 is 3 ± (7 + k).
    const Case cases[] = {
        {std::nullopt, 14.5, 1, "6", "方案未运行：第6次循环的第7步，@1将到达15 mm，超出上限14.5 mm。"},
        {std::nullopt, 14.5, 1, "5", nullptr},
        {-8.5, std::nullopt, -1, "6", "方案未运行：第6次循环的第7步，@1将到达-9 mm，超出下限-8.5 mm。"},
        {-8.5, std::nullopt, -1, "5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cycles) + (c.max ? " cycles, max only" : " cycles, min only"));
        Limits l(false, PositionTrust::Known);
        l.rig.ctrl.records.ofAddress(1).limits = {c.min, c.max};
        for (int i = 0; i < 7; ++i) l.add(1, c.sign);
        l.add(1, -6 * c.sign);
        l.rig.type(CyclesEdit, c.cycles);
        l.rig.view.messages.clear();
        const std::size_t before = l.frames.size();
        l.rig.press(RunButton);
        l.rig.advance(600000);
        if (c.said) {
            EXPECT_EQ(l.rig.view.messages, Lines{c.said});
            EXPECT_EQ(l.frames.size(), before);
            EXPECT_DOUBLE_EQ(l.rig.ctrl.records.ofAddress(1).position, 3);
        } else {
            EXPECT_EQ(l.rig.view.messages, Lines{kDone});
            EXPECT_DOUBLE_EQ(l.rig.ctrl.records.ofAddress(1).position, 3 + 5 * c.sign);
        }
    }
}

}  // namespace
}  // namespace kvt::test
