// The sixteen address records: start-up and reset values, and their trip
// through the profile at start-up and shutdown.
#include <gtest/gtest.h>

#include <cfloat>
#include <iterator>

#include "rig/rig.h"
#include "stage/address_records.h"

namespace kvt::test {
namespace {

void expectStartUpSettings(const AddressRecord& r)
{
    EXPECT_EQ(r.deviceAddressCode, -1);
    EXPECT_EQ(r.controllerFlags, 0);
    EXPECT_EQ(r.microstepCode, 4);
    EXPECT_EQ(r.stepFactor, 150);
    EXPECT_EQ(r.startSpeed, 14);
    EXPECT_EQ(r.keySpeed, 17);
    EXPECT_EQ(r.position, 0.0);
}

TEST(AddressRecords, ProfileWithoutTheSectionsGivesNoStageAndOneThousandth)
{
    FakeProfile profile;
    AddressRecords records;
    records[3].position = 5;
    records.load(profile);
    for (int i = 0; i < AddressRecords::kCount; ++i) {
        EXPECT_EQ(records[i].stageType, kNoStageType) << i;
        EXPECT_EQ(records[i].resolution, 0.001) << i;
        EXPECT_FALSE(records[i].custom.stored) << i;
        expectStartUpSettings(records[i]);
    }
}

TEST(AddressRecords, StoredRowsAndResolutionsAreLoadedPerEntry)
{
    FakeProfile profile;
    profile.values["KVT-XX"]["KVT0"] = "5";
    profile.values["BJMM"]["BJMM0"] = "0.0009";
    profile.values["KVT-XX"]["KVT15"] = "12";
    profile.values["BJMM"]["BJMM15"] = "0.000313";
    AddressRecords records;
    records.load(profile);
    EXPECT_EQ(records[0].stageType, StageKvtF1);
    EXPECT_EQ(records[0].resolution, 0.0009);
    EXPECT_EQ(records[15].stageType, StageOthers);
    EXPECT_EQ(records[15].resolution, 0.000313);
    EXPECT_EQ(records[1].stageType, kNoStageType);
    expectStartUpSettings(records[0]);
}

TEST(AddressRecords, GarbageInTheProfileReadsAsNoStageAndTheDefaultResolution)
{
    FakeProfile profile;
    const char* rows[] = {"13", "-1", "99999", "2147483647"};
    const char* resolutions[] = {"abc", "", "0x10", "1e999", "-0.5", "0", "nan", "0.001mm"};
    for (int i = 0; i < 4; ++i) profile.values["KVT-XX"]["KVT" + std::to_string(i)] = rows[i];
    for (int i = 0; i < 8; ++i) profile.values["BJMM"]["BJMM" + std::to_string(i)] = resolutions[i];
    AddressRecords records;
    records.load(profile);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(records[i].stageType, kNoStageType) << rows[i];
    for (int i = 0; i < 8; ++i) EXPECT_EQ(records[i].resolution, 0.001) << resolutions[i];
}

TEST(AddressRecords, SavedWithDecimalRowAndSixDecimalResolution)
{
    FakeProfile profile;
    AddressRecords records;
    records.load(profile);
    records[0].stageType = StageKvtG;
    records[0].resolution = 0.0000026;
    records[14].stageType = StageOthers;
    records[14].resolution = 0.0003125;
    records.save(profile);
    // A stage never chosen writes no row, so that it reads as unchosen again.
    EXPECT_EQ(profile.values["KVT-XX"].size(), 2u);
    EXPECT_EQ(profile.values["BJMM"].size(), 16u);
    EXPECT_EQ(profile.values["KVT-XX"]["KVT0"], "10");
    EXPECT_EQ(profile.values["BJMM"]["BJMM0"], "0.000003");
    EXPECT_EQ(profile.values["KVT-XX"]["KVT14"], "12");
    EXPECT_EQ(profile.values["BJMM"]["BJMM14"], "0.000313");
    EXPECT_EQ(profile.values["KVT-XX"].count("KVT15"), 0u);
    EXPECT_EQ(profile.values["BJMM"]["BJMM15"], "0.001000");
}

// The custom stage of an address goes to a section of its own and comes back
// exactly; entries without one write nothing there.
TEST(AddressRecords, CustomStagesRoundTripThroughTheirSections)
{
    FakeProfile profile;
    AddressRecords records;
    records.load(profile);
    records[4].stageType = StageOthers;
    records[4].custom = {true, 2, 1.8f, 5.0f, 3.7f, "微米", 0.0003125 * 16 / 20};
    records.save(profile);
    EXPECT_EQ(profile.values.count("Others4"), 1u);
    EXPECT_EQ(profile.values.count("Others0"), 0u);

    AddressRecords again;
    again.load(profile);
    const CustomStageRecord& c = again[4].custom;
    EXPECT_TRUE(c.stored);
    EXPECT_EQ(c.kind, 2);
    EXPECT_EQ(c.stepAngle, 1.8f);
    EXPECT_EQ(c.lead, 5.0f);
    EXPECT_EQ(c.gearRatio, 3.7f);
    EXPECT_EQ(c.unit, "微米");
    EXPECT_EQ(c.baseResolution, 0.0003125 * 16 / 20);
    EXPECT_EQ(again[4].stageType, StageOthers);

    // Hand-edited mechanics that are no positive numbers keep the start values.
    profile.values["Others4"]["Lead"] = "-3";
    profile.values["Others4"]["GearRatio"] = "x";
    again.load(profile);
    EXPECT_EQ(again[4].custom.lead, 8.0f);
    EXPECT_EQ(again[4].custom.gearRatio, 10.0f);
    EXPECT_TRUE(again[4].custom.stored);
}

// The largest float is saved as its shortest text, 3.4028235e+38, which as a
// double lies just above it: it still reads back as itself. Past the point
// where it would round to infinity the start value stays.
TEST(AddressRecords, MechanicsAtTheFloatLimitReadBackAsSaved)
{
    FakeProfile profile;
    profile.values["Others1"] = {{"Kind", "0"},
                                 {"BaseResolution", "0.001"},
                                 {"StepAngle", "3.4028234e38"},
                                 {"Lead", "3.4028235e+38"},
                                 {"GearRatio", "3.4028236e38"}};
    AddressRecords records;
    records.load(profile);
    EXPECT_EQ(records[1].custom.stepAngle, FLT_MAX);
    EXPECT_EQ(records[1].custom.lead, FLT_MAX);
    EXPECT_EQ(records[1].custom.gearRatio, 10.0f);

    FakeProfile saved;
    records.save(saved);
    AddressRecords again;
    again.load(saved);
    EXPECT_EQ(again[1].custom.stepAngle, FLT_MAX);
    EXPECT_EQ(again[1].custom.lead, FLT_MAX);
}

// A time factor comes back as saved; one that is not a number in the range a
// controller could take is 1 and stays in the profile as it was written.
TEST(AddressRecords, TimeFactorsRoundTripAndAMalformedOneIsLeftAlone)
{
    FakeProfile profile;
    const char* stored[] = {"0.5", "2.25", "abc", "", "0", "-0.5", "nan", "inf", "1e999",
                            "100", "0.5x", "0x10"};
    const int count = static_cast<int>(std::size(stored));
    for (int i = 0; i < count; ++i) profile.values["MoveTime"]["MoveTime" + std::to_string(i)] = stored[i];
    AddressRecords records;
    records.load(profile);
    EXPECT_EQ(records[0].timeFactor, 0.5);
    EXPECT_EQ(records[1].timeFactor, 2.25);
    EXPECT_TRUE(records[1].timeFactorKnown);
    for (int i = 2; i < count; ++i) {
        EXPECT_EQ(records[i].timeFactor, 1.0) << stored[i];
        EXPECT_FALSE(records[i].timeFactorKnown) << stored[i];
    }
    EXPECT_EQ(records.timeFactors().of(1), 0.5);
    EXPECT_EQ(records.timeFactors().of(3), 1.0);

    records[2].timeFactor = 0.503;  // measured on the line
    records[2].timeFactorKnown = true;
    FakeProfile saved = profile;
    records.save(saved);
    for (int i = 3; i < count; ++i)
        EXPECT_EQ(saved.values["MoveTime"]["MoveTime" + std::to_string(i)], stored[i]);
    EXPECT_EQ(saved.values["MoveTime"].count("MoveTime15"), 0u);  // never known: never written
    AddressRecords again;
    again.load(saved);
    EXPECT_EQ(again[0].timeFactor, 0.5);
    EXPECT_EQ(again[1].timeFactor, 2.25);
    EXPECT_EQ(again[2].timeFactor, 0.503);
}

TEST(AddressRecords, ResetGivesOthersAndUnreadSettingsButKeepsThePosition)
{
    AddressRecord r;
    r.stageType = StageKvtF3;
    r.resolution = 0.5;
    r.deviceAddressCode = 4;
    r.controllerFlags = 0x10;
    r.microstepCode = 1;
    r.stepFactor = 3;
    r.startSpeed = 1;
    r.keySpeed = 2;
    r.position = -12.5;
    r.custom.stored = true;
    r.custom.baseResolution = 0.009;
    resetAddressRecord(r);
    // The stage's mechanics stay with the address.
    EXPECT_TRUE(r.custom.stored);
    EXPECT_EQ(r.custom.baseResolution, 0.009);
    EXPECT_EQ(r.stageType, StageOthers);
    EXPECT_EQ(r.resolution, 0.001);
    EXPECT_EQ(r.deviceAddressCode, -1);
    EXPECT_EQ(r.controllerFlags, 0);
    EXPECT_EQ(r.microstepCode, 4);
    EXPECT_EQ(r.stepFactor, 150);
    EXPECT_EQ(r.startSpeed, 14);
    EXPECT_EQ(r.keySpeed, 17);
    EXPECT_EQ(r.position, -12.5);
}

TEST(AddressRecords, StartUpLoadsAndShutdownWritesBack)
{
    Rig rig(std::vector<std::string>{});  // a machine without serial ports
    rig.profile.values["KVT-XX"]["KVT2"] = "7";
    rig.profile.values["BJMM"]["BJMM2"] = "0.0005";
    rig.start();
    EXPECT_EQ(rig.ctrl.records[2].stageType, StageKvtF3);
    EXPECT_EQ(rig.ctrl.records[2].resolution, 0.0005);
    EXPECT_EQ(rig.view.items[StageTypeList].size(), 13u);
    EXPECT_EQ(rig.view.selection(StageTypeList), -1);  // nothing chosen at start-up

    rig.ctrl.onDestroy();
    EXPECT_EQ(rig.profile.values["KVT-XX"]["KVT2"], "7");
    EXPECT_EQ(rig.profile.values["BJMM"]["BJMM2"], "0.000500");
    EXPECT_EQ(rig.profile.values["KVT-XX"].count("KVT0"), 0u);
    EXPECT_EQ(rig.profile.values["BJMM"]["BJMM0"], "0.001000");
}

}  // namespace
}  // namespace kvt::test
