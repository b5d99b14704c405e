// Byte tables of the command set: exactly what goes on the line.
#include <gtest/gtest.h>

#include "link/frame.h"
#include "rig/rig.h"

namespace kvt::test {
namespace {

// The payload comes from one of the command builders; bytes is the finished frame as hex text with
// single spaces, the form hexBytes returns.
struct FrameCase {
    const char* name;
    Payload payload;
    const char* bytes;
};

class CommandSet : public ::testing::TestWithParam<FrameCase> {};

// buildFrame puts 11 11 40 in front of the payload. Then come the address, the command letter, one
// register byte and four data bytes, ten in all.
TEST_P(CommandSet, EncodesTenBytes)
{
    const FrameCase& c = GetParam();
    Frame f = buildFrame(c.payload);
    EXPECT_EQ(hexBytes(f.data(), f.size()), c.bytes);
}

// Numbers go out low byte first: 500 is 0x01F4 and becomes F4 01 00 00, and -1 fills the four
// bytes with FF. setPulses takes its bytes already split in that order. writeRegisters puts the
// register and the count ahead of up to three values and sends zero for those left out. go and
// goFlag share the letter 47 and differ in the first data byte, 00 against 01.
INSTANTIATE_TEST_SUITE_P(
    AllCommands, CommandSet,
    ::testing::Values(
        FrameCase{"SetDirection", setDirection(1, 1), "11 11 40 01 44 00 01 00 00 00"},
        FrameCase{"SetSpeed", setSpeed(15, 19), "11 11 40 0F 53 00 13 00 00 00"},
        FrameCase{"SetPulses10000", setPulses(1, {0x10, 0x27, 0, 0}), "11 11 40 01 50 00 10 27 00 00"},
        FrameCase{"GoSequential", go(3), "11 11 40 03 47 00 00 00 00 00"},
        FrameCase{"GoSynchronizedToAll", go(0), "11 11 40 00 47 00 00 00 00 00"},
        FrameCase{"GoFlagArms", goFlag(2), "11 11 40 02 47 00 01 00 00 00"},
        FrameCase{"ReadSettings", readRegisters(1, 0x00, 4), "11 11 40 01 52 00 04 00 00 00"},
        FrameCase{"ReadRamp", readRegisters(1, 0x0A, 4), "11 11 40 01 52 0A 04 00 00 00"},
        FrameCase{"ScanProbe", readRegisters(10, 0x00, 1), "11 11 40 0A 52 00 01 00 00 00"},
        FrameCase{"WriteFlags", writeRegisters(2, 0x01, 3, 0x12, 0, 20), "11 11 40 02 57 01 03 12 00 14"},
        FrameCase{"WriteRamp", writeRegisters(2, 0x0A, 2, 150, 10), "11 11 40 02 57 0A 02 96 0A 00"},
        FrameCase{"WriteKeySpeed", writeRegisters(2, 0x0D, 1, 17), "11 11 40 02 57 0D 01 11 00 00"},
        FrameCase{"WriteAddress", writeRegisters(2, 0x00, 1, 5), "11 11 40 02 57 00 01 05 00 00"},
        FrameCase{"ReadAperture", readAperture(5), "11 11 40 05 4D 08 00 00 00 00"},
        FrameCase{"PulseHigh500", pulseHighTime(3, 500), "11 11 40 03 48 00 F4 01 00 00"},
        FrameCase{"PulseLow500", pulseLowTime(3, 500), "11 11 40 03 4C 00 F4 01 00 00"},
        FrameCase{"PulseCount20", pulseCount(3, 20), "11 11 40 03 4F 00 14 00 00 00"},
        FrameCase{"ValueMinusOne", valuePayload(1, 'H', 0, -1), "11 11 40 01 48 00 FF FF FF FF"},
        FrameCase{"ValueLargest", valuePayload(1, 'O', 0, 0x7FFFFFFF), "11 11 40 01 4F 00 FF FF FF 7F"},
        // 0x11 and 0x40 inside the payload are sent as they are: nothing is escaped.
        FrameCase{"SyncAndLeadBytesUnescaped", setPulses(0x11, {0x11, 0x40, 0x11, 0x40}),
                  "11 11 40 11 50 00 11 40 11 40"},
        FrameCase{"AllOnesPulse", setPulses(1, {0xFF, 0xFF, 0xFF, 0xFF}), "11 11 40 01 50 00 FF FF FF FF"}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes through the controller instead of calling buildFrame. A count of one after connect and send
// shows that connecting writes nothing and that the frame is not split.
TEST(CommandSet, SendWritesOneFrameInOneWrite)
{
    Rig rig;
    rig.connect();
    rig.ctrl.send(setPulses(1, {0x10, 0x27, 0, 0}));
    // ASSERT rather than EXPECT, because the next line indexes writes[0].
    ASSERT_EQ(rig.port.writes.size(), 1u);
    EXPECT_EQ(hex(rig.port.writes[0]), "11 11 40 01 50 00 10 27 00 00");
}

}  // namespace
}  // namespace kvt::test
