// Move to a position: a jog of (target - position) with that jog's very
// frames, refused or asked about as any move, and the position the counts
// reach kept and said when the counts cannot end at the target.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "program/move_to_step.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

using Lines = std::vector<std::string>;

// @1 a translation stage read at 0.001 mm (a count travels 0.0005 mm), at 3 mm.
struct Stage {
    SimRig rig;
    Lines frames;

    Stage(PositionTrust trust, bool limited)
    {
        rig.bus.setTimeScale(0);
        rig.connect();
        rig.ctrl.records.ofAddress(1).stageType = StageKvtA;
        rig.choose(AddressList, 0);
        rig.advance(100);
        AddressRecord& r = rig.ctrl.records.ofAddress(1);
        r.position = 3;
        r.trust = trust;
        if (limited) r.limits = {-5.0, 10.5};
        rig.choose(AddressList, 0);  // the field shows the position
        rig.view.messages.clear();
        rig.ctrl.frameObserver = [this](const Frame& f) { frames.push_back(hexBytes(f.data(), f.size())); };
    }
    double position() { return rig.ctrl.records.ofAddress(1).position; }
};

// The frames of a plain jog of @1 from the same start.
Lines jogFrames(double travel)
{
    Stage s(PositionTrust::Known, false);
    s.rig.choose(DirectionList, travel < 0 ? 1 : 0);
    s.rig.type(TravelEdit, formatDouble(travel < 0 ? -travel : travel));
    s.rig.press(JogButton);
    s.rig.advance(60000);
    EXPECT_EQ(s.rig.view.messages, Lines{"方案执行完毕!"});
    return s.frames;
}

struct Case {
    const char* name;
    PositionTrust trust;
    bool limited;
    const char* target;
    std::deque<bool> answers;
    std::optional<double> jog;  // the jog whose frames go; none: nothing is sent
    double after;               // the position the panel keeps afterwards
    Lines questions, messages;
};

const std::string kAsk = "位置未知: @1的位置未知，要从显示的位置3 mm移动到";

TEST(MoveTo, IsAJogOfTheDifferenceCheckedAndAskedAsAnyMove)
{
    using T = PositionTrust;
    const Case cases[] = {
        {"up inside the limits", T::Known, true, "10.5", {}, 7.5, 10.5, {}, {"@1已移动到10.5 mm。"}},
        {"down", T::Restored, false, "-1.25", {}, -4.25, -1.25, {}, {"@1已移动到-1.25 mm。"}},
        {"counts overshoot by more than half a count", T::Known, false, "3.0012", {}, 0.0012, 3.0015, {},
         {"@1已移动到3.0015 mm，不是目标3.0012 mm：行程只能是整数个脉冲（每个脉冲0.0005 mm）。"}},
        {"within half a count stays", T::Known, false, "3.0002", {}, std::nullopt, 3, {},
         {"@1已在3 mm，未发送指令。"}},
        {"beyond the upper limit", T::Known, true, "10.6", {}, std::nullopt, 3, {},
         {"移动未执行：@1将到达10.6 mm，超出上限10.5 mm。"}},
        {"unknown, No", T::Unknown, false, "12", {false}, std::nullopt, 3, {kAsk + "12 mm吗？"}, {}},
        // Asked once: Yes takes the shown position, so the limits still apply.
        {"unknown, Yes", T::Unknown, true, "-4", {true}, -7, -4, {kAsk + "-4 mm吗？"}, {"@1已移动到-4 mm。"}},
        {"unknown, Yes, beyond", T::Unknown, true, "-6", {true}, std::nullopt, 3, {kAsk + "-6 mm吗？"},
         {"移动未执行：@1将到达-6 mm，超出下限-5 mm。"}},
        {"blank target", T::Known, false, " ", {}, std::nullopt, 3, {}, {"请输入要移动到的位置。"}},
        {"not a number", T::Known, false, "12mm", {}, std::nullopt, 3, {}, {"请键入一个数。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s(c.trust, c.limited);
        s.rig.type(CyclesEdit, "3");  // a jog's cycles; a move to goes once
        s.rig.view.answers = c.answers;
        s.rig.type(MoveToEdit, c.target);
        s.rig.press(MoveToButton);
        s.rig.advance(60000);
        Lines asked;
        for (const auto& [t, caption] : s.rig.view.questions) asked.push_back(caption + ": " + t);
        EXPECT_EQ(asked, c.questions);
        EXPECT_EQ(s.rig.view.messages, c.messages);
        EXPECT_EQ(s.frames, c.jog ? jogFrames(*c.jog) : Lines{});
        EXPECT_DOUBLE_EQ(s.position(), c.after);
        EXPECT_EQ(s.rig.ctrl.records.ofAddress(1).trust, c.trust);
        EXPECT_EQ(s.rig.view.texts[PositionEdit], formatDouble(c.after));
        EXPECT_EQ(s.rig.view.texts[CyclesEdit], "3");
        EXPECT_EQ(s.rig.view.texts[MoveToEdit], c.target);
        EXPECT_EQ(s.rig.ctrl.link.activeOperation, Operation::Idle);
        EXPECT_TRUE(s.rig.view.on(MoveToButton));
    }
}

// What the controller counted is what the panel keeps: a move to from there
// lands where the counts say, however the travels round.
TEST(MoveTo, KeepsThePositionTheCountsReach)
{
    Stage s(PositionTrust::Known, false);
    const std::int64_t start = s.rig.position(1);
    for (const char* target : {"3.0012", "7.77777", "-0.3333", "0.0001"}) {
        s.rig.type(MoveToEdit, target);
        s.rig.press(MoveToButton);
        s.rig.advance(60000);
        EXPECT_NEAR(s.position(), 3 + static_cast<double>(s.rig.position(1) - start) * 0.0005, 1e-9) << target;
    }
}

// The step the panel and named positions build: its count, direction and travel.
TEST(MoveTo, StepOfTheDifference)
{
    struct Step {
        double position, target;
        double resolution;
        bool aperture;
        MoveToStep::Kind kind;
        std::uint32_t count;
        int direction;
        double reached;
        bool rounded;
    };
    using K = MoveToStep::Kind;
    const Step steps[] = {
        {3, 12.5, 0.001, false, K::Move, 19000, 0, 12.5, false},
        {3, 2, 0.01, false, K::Move, 201, 1, 1.995, true},  // counted on the float, which lies below 0.01
        {0, 2.5, 0, true, K::Move, 801, 0, 801.0 / 320, true},  // the + 1 is a whole count here
        {1, 1.002, 0.01, false, K::Stay, 0, 0, 1, false},
        {1, 1, 0, false, K::Refused, 0, 0, 0, false},  // no resolution to count with
    };
    for (const Step& s : steps) {
        const MoveToStep m = moveToStep(2, s.position, s.target, s.resolution, s.aperture, 7, 40);
        SCOPED_TRACE(testing::Message() << s.position << " -> " << s.target);
        ASSERT_EQ(m.kind, s.kind);
        if (s.kind == K::Refused) {
            EXPECT_EQ(m.error, "请输入电动台的分辨率。例如0.001。");
            continue;
        }
        EXPECT_NEAR(m.reached, s.reached, 1e-9);
        EXPECT_EQ(m.rounded(s.target), s.rounded);
        if (s.kind == K::Stay) continue;
        EXPECT_EQ(m.step.pulseValue(), s.count);
        EXPECT_EQ(m.step.direction, s.direction);
        EXPECT_EQ(m.step.address, 2);
        EXPECT_EQ(m.step.speedIndex, 7);
        EXPECT_EQ(m.step.delayMs, 40);
        EXPECT_NEAR(m.step.signedTravel, s.reached - s.position, 1e-12);
    }
}

}  // namespace
}  // namespace kvt::test
