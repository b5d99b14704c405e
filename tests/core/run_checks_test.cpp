// The programs a run refuses before its first frame: runRefusal says what the
// engine's box says, for every reason, so that estimate and plot refuse the
// same files as run.
#include <gtest/gtest.h>

#include <ostream>

#include "base/texts.h"
#include "program/run_checks.h"
#include "rig/make_step.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

// Puts sound and faulty programs through two paths and requires the same answer from both.
// runRefusal is asked directly for its text; then the same steps, mode and cycles go into a
// connected simulated rig, where RunButton must either start the engine or show that very text. An
// empty expected text stands for a program that runs.
struct Refused {
    const char* name;
    RunMode mode;
    std::vector<ProgramStep> steps;
    std::size_t cycles;
    std::string says;  // the box; empty for a run that starts
};

void PrintTo(const Refused& c, std::ostream* os)
{
    *os << c.name;
}

// A step that passes the checks, so a faulty case differs from a sound one just where its name
// says.
ProgramStep good(int address)
{
    return makeStep(address, 0, 19, 100, 0, 0.1);
}

std::vector<Refused> cases()
{
    // 214749 x 10000 is 2147490000, just above 2^31 = 2147483648; one step fewer gives 2147480000,
    // which is below it.
    std::vector<ProgramStep> tooLong(214749, good(1));  // x 10000 cycles: past 2^31 run steps
    // Step numbers in the texts count from 1. For a broken group the second number is the group
    // size: steps 1 and 3 in Sync2 give "2", "2", although the fault is in the first group. Order
    // inside a group is free, as SoundSync2 shows with 2, 1 and then 1, 2.
    return {
        {"Sound", RunMode::Sequential, {good(1), good(2)}, 3, ""},
        {"SoundSync2", RunMode::Sync2, {good(2), good(1), good(1), good(2)}, 2, ""},
        {"AddressZero",
         RunMode::Sequential,
         {good(1), makeStep(0, 0, 19, 100)},
         1,
         fill(kStepBadAddress, "2")},
        {"Direction",
         RunMode::Sequential,
         {makeStep(1, 2, 19, 100)},
         1,
         fill(kStepBadDirection, "1")},
        {"SpeedZero",
         RunMode::Sequential,
         {good(1), good(1), makeStep(1, 0, 0, 100)},
         1,
         fill(kStepBadSpeed, "3")},
        {"SpeedPastTheTable",
         RunMode::Sequential,
         {makeStep(1, 0, 20, 100)},
         1,
         fill(kStepBadSpeed, "1")},
        {"NoWholeGroups",
         RunMode::Sync3,
         {good(1), good(2), good(3), good(1)},
         1,
         wrongStepCountText(RunMode::Sync3)},
        {"AddressTwiceInAGroup",
         RunMode::Sync2,
         {good(1), good(2), good(1), good(1)},
         1,
         fill(kSyncGroupBroken, "4", "2")},
        {"AddressOutsideTheGroup",
         RunMode::Sync2,
         {good(1), good(3)},
         1,
         fill(kSyncGroupBroken, "2", "2")},
        {"TooManyRunSteps", RunMode::Sequential, tooLong, 10000,
         fill(kRunTooLong, "214749", "10000")},
    };
}

class RunChecks : public ::testing::TestWithParam<Refused> {};

TEST_P(RunChecks, SaysWhatTheRunsBoxSays)
{
    const Refused& c = GetParam();
    const auto refused = runRefusal(c.steps, c.mode, c.cycles);
    // No refusal becomes an empty string, matching how the table marks a run that starts.
    EXPECT_EQ(refused.value_or(""), c.says);

    SimRig rig;
    rig.connect();
    rig.ctrl.program.replace(c.steps);
    rig.ctrl.progState.runMode = c.mode;
    rig.ctrl.progState.autoSequence = c.mode == RunMode::Sequential ? 0 : 1;
    rig.type(CyclesEdit, std::to_string(c.cycles));
    rig.type(ResolutionEdit, "1");
    // Counted before the press, so an older box cannot pass for the refusal.
    const std::size_t boxes = rig.view.messages.size();
    rig.press(RunButton);
    EXPECT_EQ(rig.ctrl.engine.running(), c.says.empty());
    if (!c.says.empty()) {
        ASSERT_GT(rig.view.messages.size(), boxes);
        EXPECT_EQ(rig.view.lastMessage(), c.says);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, RunChecks, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvt::test
