// The motion program: one record per step, changed only at its end, and the
// listing the activity log shows for it.
#include <gtest/gtest.h>

#include "program/motion_program.h"
#include "rig/make_step.h"
#include "rig/rig.h"

namespace kvt::test {
namespace {


// Checks how a motion program stores its steps, how they read as listing text, and what state a
// started controller begins in. A listing case holds one step with its expected line, with and
// without the trailing T field; the step goes into a fresh program and programListing is compared
// with both texts. Other tests append, remove, replace and clear steps, compare the run mode
// table, and split a pulse value into bytes. The last test alone needs a Rig, which must be
// started before its state is read.
struct ListingCase {
    ProgramStep step;
    const char* withDelay;
    const char* withoutDelay;
};

TEST(ProgramListing, OneLinePerStepMirroringItsCommands)
{
    // Address, speed and pulse bytes are hexadecimal but the delay is decimal: speed 19 shows as
    // S13, and 20000 pulses, 0x4E20, as 20 4E 00 00 with the low byte first.
    const ListingCase cases[] = {
        {makeStep(1, 0, 19, 20000, 0), "@01 D00 S13 P00 20 4E 00 00 T0\r\n",
         "@01 D00 S13 P00 20 4E 00 00\r\n"},
        {makeStep(10, 1, 1, 1, 5), "@0A D01 S01 P00 01 00 00 00 T5\r\n",
         "@0A D01 S01 P00 01 00 00 00\r\n"},
        {makeStep(15, 0, 7, 0, 16777215), "@0F D00 S07 P00 00 00 00 00 T16777215\r\n",
         "@0F D00 S07 P00 00 00 00 00\r\n"},
        {makeStep(12, 1, 19, 0xFFFFFFFFu, 0), "@0C D01 S13 P00 FF FF FF FF T0\r\n",
         "@0C D01 S13 P00 FF FF FF FF\r\n"},
        {makeStep(3, 0, 2, 0x80000000u, 10), "@03 D00 S02 P00 00 00 00 80 T10\r\n",
         "@03 D00 S02 P00 00 00 00 80\r\n"},
    };
    for (const ListingCase& c : cases) {
        MotionProgram p;
        // A program left over from the previous case would put that case's line in front of the
        // expected one.
        p.append(c.step);
        EXPECT_EQ(programListing(p, true), c.withDelay);
        EXPECT_EQ(programListing(p, false), c.withoutDelay);
    }
}

TEST(ProgramListing, AddressesTenToFifteenAreTwoHexDigits)
{
    MotionProgram p;
    for (int a = 10; a <= 15; ++a) p.append(makeStep(a, 0, 1, 0, 0));
    // Lines come in the order of appending, and each ends in its own CR LF, the last one included.
    EXPECT_EQ(programListing(p, false),
              "@0A D00 S01 P00 00 00 00 00\r\n@0B D00 S01 P00 00 00 00 00\r\n"
              "@0C D00 S01 P00 00 00 00 00\r\n@0D D00 S01 P00 00 00 00 00\r\n"
              "@0E D00 S01 P00 00 00 00 00\r\n@0F D00 S01 P00 00 00 00 00\r\n");
}

TEST(ProgramListing, EmptyProgramGivesEmptyListing)
{
    MotionProgram p;
    EXPECT_EQ(programListing(p, true), "");
    EXPECT_EQ(programListing(p, false), "");
}

TEST(MotionProgram, PulseValueIsKeptAsItsFourBytesLeastSignificantFirst)
{
    ProgramStep s = makeStep(1, 0, 1, 0xFFFFFFFFu, 0);
    EXPECT_EQ(s.pulseBytes, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(s.pulseValue(), 0xFFFFFFFFu);
    // Writing a new value must overwrite the four FF bytes; one left behind would show up in the
    // value read back.
    s.setPulseValue(0x12345678u);
    EXPECT_EQ(s.pulseBytes, (std::array<std::uint8_t, 4>{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(s.pulseValue(), 0x12345678u);
    s.setPulseValue(2147483648u);  // 2^31 stays unsigned
    EXPECT_EQ(s.pulseValue(), 2147483648u);
}

TEST(MotionProgram, AppendRemoveAndReplaceWorkOnWholeSteps)
{
    MotionProgram p;
    EXPECT_TRUE(p.empty());
    p.append(makeStep(1, 0, 19, 20000, 0, 10.0));
    p.append(makeStep(2, 1, 5, 300, 40, -1.5));
    // The listing with delays serves as a snapshot: once the third step is taken off again, the
    // text of the first two must match it exactly.
    const std::string before = programListing(p, true);

    p.append(makeStep(9, 1, 3, 7, 7, 2.0));
    ASSERT_EQ(p.count(), 3u);
    p.removeLast();
    EXPECT_EQ(p.count(), 2u);
    EXPECT_EQ(programListing(p, true), before);

    // Steps are indexed from 0, so step(1) is the second one appended, with address 2. Its fields
    // are checked before replace discards it.
    const ProgramStep& s = p.step(1);
    EXPECT_EQ(s.address, 2);
    EXPECT_EQ(s.direction, 1);
    EXPECT_EQ(s.speedIndex, 5);
    EXPECT_EQ(s.pulseValue(), 300u);
    EXPECT_EQ(s.delayMs, 40);
    EXPECT_EQ(s.signedTravel, -1.5);

    // Replacing drops both old steps instead of adding to them, so the count goes from 2 to 1.
    p.replace({makeStep(4, 0, 1, 1, 0)});
    EXPECT_EQ(p.count(), 1u);
    EXPECT_EQ(p.step(0).address, 4);

    p.clear();
    EXPECT_TRUE(p.empty());
    p.removeLast();  // nothing to remove: still empty, no fault
    EXPECT_EQ(p.count(), 0u);
}

TEST(RunMode, GroupSizesAndFileTypes)
{
    const struct {
        RunMode mode;
        int group;
        const char* ext;
    } table[] = {{RunMode::Sequential, 1, ".sc1"},
                 {RunMode::Sync2, 2, ".sc2"},
                 {RunMode::Sync3, 3, ".sc3"},
                 {RunMode::Sync4, 4, ".sc4"}};
    for (const auto& row : table) {
        EXPECT_EQ(groupSize(row.mode), row.group);
        EXPECT_STREQ(fileExtension(row.mode), row.ext);
    }
    // A value no radio button gives reads as the sequential mode.
    EXPECT_EQ(groupSize(static_cast<RunMode>(7)), 1);
    EXPECT_STREQ(fileExtension(static_cast<RunMode>(-1)), ".sc1");
}

TEST(ProgramState, StartsEmptySequentialWithNothingWritten)
{
    Rig rig;
    rig.start();
    EXPECT_TRUE(rig.ctrl.program.empty());
    EXPECT_EQ(rig.ctrl.progState.runMode, RunMode::Sequential);
    EXPECT_EQ(rig.ctrl.progState.autoSequence, 0);
    // Groups are looked up by address, 1 to 4, so the loop starts at 1 and leaves entry 0 alone.
    for (int a = 1; a <= 4; ++a) EXPECT_EQ(rig.ctrl.progState.syncGroupWritten[a], 0);
    EXPECT_EQ(rig.ctrl.progState.currentStep, 0u);
    EXPECT_EQ(rig.ctrl.panel.doneCount, 0);
    EXPECT_EQ(rig.ctrl.panel.totalCount, 0);
    EXPECT_EQ(rig.ctrl.panel.programName, "");
    EXPECT_EQ(rig.view.texts[TotalEdit], "0");
    EXPECT_EQ(rig.view.texts[DoneEdit], "0");
    EXPECT_EQ(rig.view.texts[ProgramNameEdit], "");
}

}  // namespace
}  // namespace kvt::test
