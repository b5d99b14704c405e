// Reading a controller's settings and identification on the first selection
// of its address, and the settings time-out.
#include <gtest/gtest.h>

#include <algorithm>

#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

// The three requests of one identification, in the order they are sent. The sixth byte is the
// first register and the seventh the count: four registers from 0, four from 10 (0x0A), then four
// from 4.
const std::string kReadSettings = "11 11 40 01 52 00 04 00 00 00";
const std::string kReadSpeeds = "11 11 40 01 52 0A 04 00 00 00";
const std::string kReadIdent = "11 11 40 01 52 04 04 00 00 00";

bool endsWith(const std::string& s, const std::string& tail)
{
    // The length test must come first. For a shorter s the unsigned subtraction would wrap, and
    // compare would throw out_of_range.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Holds one simulated bus, by default a single model 7310 at address 1. A derived fixture passes
// another bus to the constructor, since the rig is built there and SetUp only connects it.
class Identification : public ::testing::Test {
protected:
    explicit Identification(std::vector<sim::ControllerSpec> bus = {{1, 7310}}) : rig(bus) {}
    void SetUp() override { rig.connect(); }

    AddressRecord& record(int address) { return rig.ctrl.records.ofAddress(address); }
    // Addresses count from 1 and list rows from 0. The advance is long enough for the three
    // requests and their replies.
    void select(int address)
    {
        rig.choose(AddressList, address - 1);
        rig.advance(200);
    }

    SimRig rig;
};

TEST_F(Identification, Model7310FillsRecordPanelAndTrace)
{
    record(1).stageType = StageKvtA;
    // A value other than 10, so that the 10 expected below can only come from the read.
    rig.ctrl.panel.speedIndex = 3;
    select(1);

    // The whole list is compared, which also rules out an aperture query for this model.
    EXPECT_EQ(rig.frames(), (std::vector<std::string>{kReadSettings, kReadSpeeds, kReadIdent}));
    EXPECT_TRUE(endsWith(rig.ctrl.log.trace(), "KVT7310,Ver01")) << rig.ctrl.log.trace();
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"控制器KVT-7310,Ver01连接成功"});
    EXPECT_EQ(rig.view.texts[ModelEdit], "KVT-7310,Ver01");
    EXPECT_EQ(rig.ctrl.panel.speedIndex, 10);
    EXPECT_EQ(rig.view.texts[SpeedMirror], "10");
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);

    // Registers 0..3 and 10..13 of the simulated controller.
    const AddressRecord& r = record(1);
    // The code is a list row, one less than the bus address, so address 1 gives 0. Below,
    // microstep code 4 is likewise the row for 20 microsteps.
    EXPECT_EQ(r.deviceAddressCode, 0);
    EXPECT_EQ(r.controllerFlags, 0);
    EXPECT_EQ(r.microstepCode, 4);
    EXPECT_EQ(r.stepFactor, 150);
    EXPECT_EQ(r.startSpeed, 10);
    EXPECT_EQ(r.keySpeed, 17);
    EXPECT_EQ(r.resolution, 0.001);
    // The panel keeps a float and the record a double. Comparing this one with plain 0.001 would
    // fail through rounding.
    EXPECT_EQ(rig.ctrl.panel.stepResolution, 0.001f);
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0.001");
    EXPECT_EQ(rig.view.selection(StageTypeList), StageKvtA);
    EXPECT_EQ(rig.view.selection(DeviceAddressList), 0);
    EXPECT_EQ(rig.view.selection(MicrostepList), 4);
    EXPECT_EQ(rig.view.texts[TravelUnitLabel], "(mm)");
    EXPECT_EQ(rig.view.items[SpeedList].size(), 19u);

    for (int ctl :
         {ScanButton, JogButton, AddButton, RunButton, DeleteButton, ClearButton, StageResetButton})
        EXPECT_TRUE(rig.view.on(ctl)) << ctl;
    EXPECT_FALSE(rig.clock.running(SettingsTimerId));
}

// Silencing the controller holds the read open, so its intermediate state can be checked; 100 is
// far short of the time-out at 5000.
TEST_F(Identification, PanelIsDisabledWhileReading)
{
    rig.bus.silence(1);
    rig.choose(AddressList, 0);
    rig.advance(100);
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::ReadingParameters);
    for (int ctl : {ScanButton, JogButton, AddButton, RunButton})
        EXPECT_FALSE(rig.view.on(ctl)) << ctl;
}

TEST_F(Identification, SilentAfterFirstReplyTimesOutAndReadsAgain)
{
    record(1).stageType = StageKvtA;
    // One reply still gets through before the silence. That is why the second request is sent and
    // then stays unanswered.
    rig.bus.silence(1, "", 1);
    rig.choose(AddressList, 0);
    // Pins the limit from both sides: nothing is reported at 4999 after the selection, and the
    // time-out comes at 5000.
    rig.advance(4999);
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_EQ(rig.frames(), (std::vector<std::string>{kReadSettings, kReadSpeeds}));
    rig.advance(1);

    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>{"该址控制器没有响应，请检查控制器地址和硬件连接!"});
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    // The time-out discards what the first reply brought and also replaces the stage type set
    // above. The device code of -1 marks the record as unread, which makes the next selection read
    // again.
    EXPECT_EQ(record(1).stageType, StageOthers);
    EXPECT_EQ(record(1).deviceAddressCode, -1);
    EXPECT_EQ(rig.view.selection(AddressList), -1);
    EXPECT_EQ(rig.ctrl.panel.addressIndex, -1);
    EXPECT_TRUE(rig.view.on(ScanButton));
    for (int ctl : {JogButton, AddButton, RunButton, DeleteButton, ClearButton})
        EXPECT_FALSE(rig.view.on(ctl)) << ctl;
    EXPECT_EQ(rig.ctrl.paramRead.identStage(), 0);

    // The next selection starts again from register 0.
    rig.bus.speak(1);
    // Drops the frames of the failed attempt, so the comparison below covers the second one alone.
    rig.port.writes.clear();
    rig.view.messages.clear();
    select(1);
    EXPECT_EQ(rig.frames(), (std::vector<std::string>{kReadSettings, kReadSpeeds, kReadIdent}));
    EXPECT_EQ(rig.view.messages.front(), "控制器KVT-7310,Ver01连接成功");
}

class ApertureIdentification : public Identification {
protected:
    ApertureIdentification() : Identification({{1, 8820}}) {}
};

// The stored row 3 belongs to another stage, and the model read from the controller overrides it
// in the record, the list and the stage table alike.
TEST_F(ApertureIdentification, SwitchesToApertureRowWithoutQuery)
{
    record(1).stageType = StageKvtD;
    select(1);

    // No aperture query: the list showed row 3 when the box was confirmed.
    EXPECT_EQ(rig.frames(), (std::vector<std::string>{kReadSettings, kReadSpeeds, kReadIdent}));
    // The resolution in the second message is a float printed to ten decimals: 0.00625 is stored
    // as about 0.00625000009, hence 0.0062500001. The record holds the exact double.
    EXPECT_EQ(rig.view.messages,
              (std::vector<std::string>{"控制器KVT-8820,Ver01连接成功",
                                        "KVT-8820电动光阑分辨率是:0.0062500001(mm)"}));
    EXPECT_EQ(record(1).stageType, StageKvt8820);
    EXPECT_EQ(record(1).resolution, 0.00625);
    EXPECT_EQ(rig.view.selection(StageTypeList), StageKvt8820);
    EXPECT_EQ(rig.ctrl.stageTable.selectedRow(), StageKvt8820);
    EXPECT_EQ(rig.view.texts[ModelEdit], "KVT-8820,Ver01");
}

// With the aperture row already stored, a fourth frame follows the three reads and its reply fills
// in the position.
TEST_F(ApertureIdentification, StoredApertureRowQueriesThePosition)
{
    record(1).stageType = StageKvt8820;
    select(1);
    ASSERT_EQ(rig.frames().size(), 4u);
    EXPECT_EQ(rig.frames()[3], "11 11 40 01 4D 08 00 00 00 00");
    EXPECT_DOUBLE_EQ(record(1).position, 25.0);
}

// The row an address shows after its first read: a stored row as it is (the
// aperture controller always ends on its own row), no stored row gives the
// aperture row to an aperture and no row at all to anything else.
TEST(StageTypeRule, StoredRowAndModelGiveTheRowShown)
{
    const std::string apertureQuery = "11 11 40 01 4D 08 00 00 00 00";
    // Rows run from 0 to 12, so "13" and "-1" count as no stored row. A usable row survives on a
    // controller that is no aperture, even row 11. On an 8820 the result is row 11 throughout, but
    // the query is left out when another usable row, such as 3, was stored.
    const struct {
        const char* stored;  // nullptr: no entry in the profile
        int model;
        int shown;
        bool query;
    } cases[] = {
        {nullptr, 7310, kNoStageType, false}, {nullptr, 7520, kNoStageType, false},
        {"13", 7310, kNoStageType, false},    {"-1", 7310, kNoStageType, false},
        {nullptr, 8820, StageKvt8820, true},  {"13", 8820, StageKvt8820, true},
        {"3", 7310, StageKvtD, false},        {"11", 7310, StageKvt8820, false},
        {"12", 7520, StageOthers, false},     {"3", 8820, StageKvt8820, false},
        {"11", 8820, StageKvt8820, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.stored ? k.stored : "none") + " " + std::to_string(k.model));
        SimRig rig({{1, k.model}});
        // Profile keys count from 0, so KVT0 belongs to address 1. The value is written before
        // connect and the selection, and a fresh rig per case keeps one row from leaking into the
        // next.
        if (k.stored) rig.profile.values["KVT-XX"]["KVT0"] = k.stored;
        rig.connect();
        rig.choose(AddressList, 0);
        rig.advance(300);
        EXPECT_EQ(rig.view.selection(StageTypeList), k.shown);
        EXPECT_EQ(rig.ctrl.records.ofAddress(1).stageType, k.shown);
        const auto frames = rig.frames();
        EXPECT_EQ(std::count(frames.begin(), frames.end(), apertureQuery), k.query ? 1 : 0);
    }
}

// No stage chosen: nothing that moves goes out until the operator picks one.
TEST(StageTypeRule, UnchosenStageRefusesToMoveUntilARowIsPicked)
{
    SimRig rig({{3, 7310}});
    rig.connect();
    rig.choose(AddressList, 2);
    rig.advance(300);
    ASSERT_EQ(rig.view.selection(StageTypeList), -1);
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0");
    EXPECT_EQ(rig.view.items[SpeedList], numberItems(19));  // no unit per second known
    for (int ctl : {JogButton, AddButton, StageResetButton}) EXPECT_TRUE(rig.view.on(ctl)) << ctl;

    // Baseline taken after the identification frames, so that only what the refused presses send
    // would change it.
    const std::size_t sent = rig.port.writes.size();
    rig.view.messages.clear();
    // Travel and resolution are both filled in, which leaves the unchosen stage type as the reason
    // for the refusals.
    rig.type(TravelEdit, "10");
    rig.type(ResolutionEdit, "0.001");  // a typed resolution is not a stage type
    for (int ctl : {JogButton, AddButton, StageResetButton}) {
        SCOPED_TRACE(ctl);
        rig.press(ctl);
        EXPECT_EQ(rig.view.lastMessage(), "\"请选择电动台的分辨率。\"");
    }
    // One refusal per button. Checking the last message alone would miss an extra one.
    EXPECT_EQ(rig.view.messages.size(), 3u);
    EXPECT_EQ(rig.port.writes.size(), sent);
    EXPECT_TRUE(rig.ctrl.program.empty());
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);

    // Reselecting the address keeps it unchosen; the profile keeps no row for it.
    rig.choose(AddressList, 2);
    EXPECT_EQ(rig.view.selection(StageTypeList), -1);
    // An unchosen row is saved as no entry at all, not as -1.
    rig.ctrl.stagePanel.saveRecords();
    EXPECT_EQ(rig.profile.values["KVT-XX"].count("KVT2"), 0u);

    // Picked: 10 mm at 0.001 mm go out as 20000 pulses, and the row is kept.
    rig.view.messages.clear();
    rig.choose(StageTypeList, StageKvtA);
    // With a resolution known, the speed list changes from plain numbers to speeds in mm/s.
    EXPECT_EQ(rig.view.items[SpeedList].front(), "1.17mm/s");
    // The travel of 10 typed before the refusals is still in the edit. At 0.001 mm it makes 10000
    // units, and the move sends two pulses for each.
    rig.press(JogButton);
    rig.advance(30000);
    EXPECT_EQ(rig.position(3), 20000);
    rig.ctrl.onDestroy();
    // The row is stored as its number in text, so StageKvtA becomes "0" under the key for address
    // 3.
    EXPECT_EQ(rig.profile.values["KVT-XX"]["KVT2"], "0");
}

// Replies crafted byte by byte on a recording port.
class ReadReplies : public ::testing::Test {
protected:
    // Leaves address 1 selected with its first read outstanding. No simulated controller answers
    // on this rig, so the tests supply the replies in order.
    void SetUp() override
    {
        rig.connect();
        rig.ctrl.records.ofAddress(1).stageType = StageKvtA;
        rig.choose(AddressList, 0);
    }
    // Builds a ten-byte reply from address 1 to a register read. d3 to d6 carry the four registers
    // in ascending order: reply(1, 0, 0, 20) means bus address 1, flags 0 and 20 microsteps.
    void reply(int d3, int d4, int d5, int d6, int d7 = 0)
    {
        rig.receive({0xA4, 0x00, 0x23, 0x01, 'R', static_cast<std::uint8_t>(d3),
                     static_cast<std::uint8_t>(d4), static_cast<std::uint8_t>(d5),
                     static_cast<std::uint8_t>(d6), static_cast<std::uint8_t>(d7)});
    }
    Rig rig;
};

TEST_F(ReadReplies, MicrostepAndBusAddressTables)
{
    // Bus addresses 1 to 15 map to codes 0 to 14; 0, 16 and 0xFF give -1. Microsteps are looked
    // up: 2 gives 0, 20 gives 4, 64 gives 7, and 12 has no row and gives -1. The two lookups are
    // independent, so one can fail while the other holds.
    const struct {
        int bus, microsteps;
        int deviceCode, microstepCode;
    } cases[] = {{1, 20, 0, 4},  {15, 64, 14, 7}, {3, 2, 2, 0},     {1, 12, 0, -1},
                 {0, 20, -1, 4}, {16, 20, -1, 4}, {0xFF, 20, -1, 4}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.bus);
        // Each case needs its own rig, because the one in the fixture already has a read under way
        // and a completed read is not repeated.
        Rig r;
        r.connect();
        r.ctrl.records.ofAddress(1).stageType = StageKvtA;
        r.choose(AddressList, 0);
        r.receive({0xA4, 0, 0x23, 1, 'R', static_cast<std::uint8_t>(k.bus), 0, 0,
                   static_cast<std::uint8_t>(k.microsteps), 0});
        EXPECT_EQ(r.ctrl.panel.params.deviceAddressCode, k.deviceCode);
        EXPECT_EQ(r.ctrl.panel.params.microstepCode, k.microstepCode);
        EXPECT_EQ(r.view.selection(DeviceAddressList), k.deviceCode);
        // This reply and the next finish the exchange, so the record and the idle state can be
        // checked.
        r.receive({0xA4, 0, 0x23, 1, 'R', 150, 10, 0, 17, 0});
        r.receive({0xA4, 0, 0x23, 1, 'R', 0x54, 0x73, 0x10, 0x01, 0});
        // An address that is none leaves the record unread: the next selection reads again.
        EXPECT_EQ(r.ctrl.records.ofAddress(1).deviceAddressCode, k.deviceCode);
        EXPECT_EQ(r.ctrl.link.activeOperation, Operation::Idle);
    }
}

TEST_F(ReadReplies, UnknownModelGetsNoMessageButThePanel)
{
    reply(1, 0, 0, 20);
    reply(150, 10, 0, 17);
    // The first byte is a letter, 0x51 for Q. The others are printed as hex digits: 12 34 gives
    // 1234 and 0A gives Ver0A. An unlisted model is thus still shown and traced, and the panel is
    // released.
    reply(0x51, 0x12, 0x34, 0x0A);
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_EQ(rig.ctrl.panel.modelText, "KVQ-1234,Ver0A");
    EXPECT_TRUE(endsWith(rig.ctrl.log.trace(), "KVQ1234,Ver0A"));
    EXPECT_TRUE(rig.view.on(JogButton));
}

// The index is already 10 after the second reply, before the identification arrives. The list
// counts from 0, so index 10 is row 9.
TEST_F(ReadReplies, SpeedIndexIsTenAfterEveryRead)
{
    rig.ctrl.panel.speedIndex = 19;
    reply(1, 0, 0, 20);
    reply(150, 10, 0, 17);
    EXPECT_EQ(rig.ctrl.panel.speedIndex, 10);
    EXPECT_EQ(rig.view.selection(SpeedList), 9);
}

}  // namespace
}  // namespace kvt::test
