// Stage geometry: rows, microstep codes, resolution options and speed lists.
#include <gtest/gtest.h>

#include "stage/stage_types.h"

namespace kvt {
namespace {

// Pins down the numbers behind the stage lists: a row gives a base resolution and a unit, a
// microstep code scales it, and the speed texts come from that resolution times the pulse rate of
// each index. The bases hold at 20 microsteps, so the resolution is base * 20 / microsteps.
// StageTypeTable keeps the selected row and code, and the tests call recomputeSpeeds after
// changing them and before reading the speed texts.
TEST(StageRows, ThirteenRowsWithTheirUnitsAndDecimalBases)
{
    const auto& rows = stageRows();
    EXPECT_EQ(stageItemTexts(),
              (std::vector<std::string>{"KVT-ASeries", "KVT-BSeries", "KVT-CSeries", "KVT-DSeries",
                                        "KVT-ESeries", "KVT-F1", "KVT-F2", "KVT-F3", "KVT-F4",
                                        "KVT-F5", "KVT-GSeries", "KVT-8820", "Others"}));
    const double bases[] = {0.001,  0.001,  0.00125, 0.00025,   0.00125, 0.0009, 0.0006666666,
                            0.0005, 0.0004, 0.0003,  0.0000026, 0.00625, 0.001};
    for (int r = 0; r < StageTypeCount; ++r) {
        // Compared exactly: a base stored as float would already differ from its decimal here.
        EXPECT_EQ(rows[r].baseResolution, bases[r]) << r;
        EXPECT_STREQ(rows[r].unit, isRotationRow(r) ? "deg" : "mm") << r;
    }
    EXPECT_EQ(rows[StageKvtG].kind, StageKind::Lift);
    EXPECT_EQ(rows[StageKvt8820].kind, StageKind::Aperture);
    EXPECT_EQ(rows[StageKvtE].kind, StageKind::Translation);
    EXPECT_EQ(rows[StageKvtF5].kind, StageKind::Rotation);
}

TEST(MicrostepCodes, BothWaysAndUnknownCodesCountAsTwenty)
{
    const int numbers[] = {2, 8, 10, 16, 20, 32, 40, 64};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(microstepsOf(c), numbers[c]);
        EXPECT_EQ(microstepCodeOf(numbers[c]), c);
    }
    for (int c : {-1, 8, 100, -100}) EXPECT_EQ(microstepsOf(c), 20) << c;
    // The way back has no such fallback: 12 gives -1, and -1 in turn is read as 20 microsteps.
    for (int n : {0, 1, 12, 21, 255}) EXPECT_EQ(microstepCodeOf(n), -1) << n;
    EXPECT_EQ(microstepItemTexts(),
              (std::vector<std::string>{"2", "8", "10", "16", "20", "32", "40", "64"}));
}

TEST(SpeedTable, RatesOfTheNineteenIndices)
{
    EXPECT_EQ(SpeedTable::rate(1), 1174);
    EXPECT_EQ(SpeedTable::rate(10), 2133);
    EXPECT_EQ(SpeedTable::rate(17), 5872);
    EXPECT_EQ(SpeedTable::rate(18), 7899);
    EXPECT_EQ(SpeedTable::rate(19), 23697);
    // Outside 1..19 the rate is 0, so a caller that divides by it must check the index first.
    EXPECT_EQ(SpeedTable::rate(0), 0);
    EXPECT_EQ(SpeedTable::rate(20), 0);
}

TEST(OptionTexts, TrailingZerosGoThePointStays)
{
    EXPECT_EQ(trimmedFixed(0.0025, 8), "0.0025");
    EXPECT_EQ(trimmedFixed(0.000390625, 8), "0.00039063");
    EXPECT_EQ(trimmedFixed(7.899, 2), "7.9");
    // 2.00 loses both zeros but not the point; fixedText below trims nothing and just rounds.
    EXPECT_EQ(trimmedFixed(2.0, 2), "2.");
    EXPECT_EQ(fixedText(0.0000026, 6), "0.000003");
}

TEST(StageTypeTable, StartsOnRowZeroAndIgnoresRowsOutsideTheList)
{
    StageTypeTable t;
    EXPECT_EQ(t.selectedRow(), 0);
    t.selectRow(StageKvtF2);
    EXPECT_EQ(t.selectedRow(), StageKvtF2);
    // 13 is the first row past the end. A bad row leaves the selection as it was, with no clamping
    // and no return to row 0.
    for (int bad : {-1, 13, 1000}) {
        t.selectRow(bad);
        EXPECT_EQ(t.selectedRow(), StageKvtF2);
    }
}

TEST(StageTypeTable, MicrostepOptionsOfRowZero)
{
    StageTypeTable t;
    EXPECT_EQ(t.microstepOptionTexts(),
              (std::vector<std::string>{"0.01mm", "0.0025mm", "0.002mm", "0.00125mm", "0.001mm",
                                        "0.000625mm", "0.0005mm", "0.0003125mm"}));
    t.selectRow(StageKvtF2);
    // 0.0006666666 * 20 / 64 is 0.000208333, rounded to eight decimals.
    EXPECT_EQ(t.microstepOptionTexts().back(), "0.00020833deg");
}

struct SpeedCase {
    int row;
    MicrostepCode code;
    std::size_t count;
    const char* first;
    const char* last;
};

TEST(StageTypeTable, SpeedListsEndBelowFortyUnitsPerSecond)
{
    // KVT-8820 at code 4: 1174 * 0.00625 is 7.34 at index 1 and 5872 * 0.00625 is 36.7 at index
    // 17; index 18 would give 49.4, past 40, so the list has 17 entries.
    const SpeedCase cases[] = {
        {StageKvtA, 4, 19, "1.17mm/s", "23.7mm/s"},
        {StageKvt8820, 4, 17, "7.34mm/s", "36.7mm/s"},
        {StageKvtA, 0, 15, "11.74mm/s", "39.26mm/s"},
        {StageKvtF1, 4, 19, "1.06deg/s", "21.33deg/s"},
        {StageKvtA, -1, 19, "1.17mm/s", "23.7mm/s"},  // not read yet: 20 microsteps
        // Nothing is below the limit: index 1 alone.
        {StageKvt8820, 0, 1, "73.38mm/s", "73.38mm/s"},
    };
    for (const SpeedCase& c : cases) {
        StageTypeTable t;
        t.selectRow(c.row);
        t.selectMicrostepCode(c.code);
        t.recomputeSpeeds();
        const auto texts = t.speedOptionTexts();
        ASSERT_EQ(texts.size(), c.count) << c.row << "/" << c.code;
        // Indices start at 1 and the list has no gaps, so its length is also the highest index.
        EXPECT_EQ(t.maxSpeedIndex(), static_cast<int>(c.count));
        EXPECT_EQ(texts.front(), c.first);
        EXPECT_EQ(texts.back(), c.last);
    }
}

TEST(StageTypeTable, ResolutionAtACodeAndTheUnitWord)
{
    StageTypeTable t;
    EXPECT_DOUBLE_EQ(t.resolution(StageKvt8820, 4), 0.00625);
    EXPECT_DOUBLE_EQ(t.resolution(StageKvtA, 0), 0.01);
    EXPECT_DOUBLE_EQ(t.resolution(StageKvtA, 9), 0.001);  // outside 0..7: code 4
    t.selectRow(StageKvtF3);
    t.selectMicrostepCode(7);
    EXPECT_DOUBLE_EQ(t.currentResolution(), 0.0005 * 20 / 64);
    EXPECT_EQ(t.unitWord(), "deg");
}

TEST(StageTypeTable, OthersTakesANewBaseAndUnit)
{
    StageTypeTable t;
    t.setBase(StageOthers, 0.0045, "deg");
    t.selectRow(StageOthers);
    EXPECT_EQ(t.unitWord(), "deg");
    EXPECT_EQ(t.microstepOptionTexts()[4], "0.0045deg");
    t.recomputeSpeeds();
    // 0.0045 * 1174 is 5.283, shown with two decimals.
    EXPECT_EQ(t.speedOptionTexts().front(), "5.28deg/s");
}

}  // namespace
}  // namespace kvt
