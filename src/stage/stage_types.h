#pragma once
// Stage geometry: the rows of the stage type list, microstep codes, the
// controllers' speed table, and the table that turns a row and a microstep
// setting into a resolution and the speed options shown in the lists.
#include <array>
#include <string>
#include <vector>

#include "base/timing.h"

namespace kvt {

// Rows of the stage type list 1041, in list order; the row is the value kept
// in the address records and the profile.
enum StageType : int {
    StageKvtA = 0,
    StageKvtB,
    StageKvtC,
    StageKvtD,
    StageKvtE,
    StageKvtF1,
    StageKvtF2,
    StageKvtF3,
    StageKvtF4,
    StageKvtF5,
    StageKvtG,
    StageKvt8820,
    StageOthers,
    StageTypeCount
};

// What the stage is: picks the word of the confirmation box.
enum class StageKind { Translation, Rotation, Lift, Aperture, Custom };

struct StageRow {
    const char* itemText;
    StageKind kind;
    const char* unit;
    double baseResolution;  // unit per pulse at 20 microsteps
};

// The 13 rows; "Others" holds its values until the custom stage is confirmed.
const std::array<StageRow, StageTypeCount>& stageRows();
std::vector<std::string> stageItemTexts();
bool validStageType(int row);
// An address whose stage the operator has not chosen yet: no row is shown and
// nothing moves it until one is chosen.
constexpr int kNoStageType = -1;
// Rows 5..9 move in degrees.
bool isRotationRow(int row);
// The 32-bit float a resolution is kept in; past the float range it is the
// infinity of its sign (a plain cast would be undefined there).
float toFloat(long double v);

// A MicrostepCode 0..7 stands for 2, 8, 10, 16, 20, 32, 40, 64 microsteps.
using MicrostepCode = int;
constexpr int kMicrostepCodeCount = 8;
constexpr MicrostepCode kDefaultMicrostepCode = 4;  // 20 microsteps
// The number of microsteps of a code; any other code (-1: not read yet) is 20.
int microstepsOf(MicrostepCode code);
// The code of a microstep number read from a controller; -1 when not listed.
MicrostepCode microstepCodeOf(int microsteps);
// A code outside 0..7 counts as code 4.
MicrostepCode effectiveMicrostepCode(MicrostepCode code);
std::vector<std::string> microstepItemTexts();  // "2".."64"
std::vector<std::string> numberItems(int count);  // "1".."count"

// Speed indices 1..19 and their motor pulse rates (pulses per second).
// Speeds below this many units per second are offered in the speed lists.
constexpr double kSpeedLimit = 40.0;

// The "%.Nf" form of a number ("%f" is six decimals).
std::string fixedText(double v, int decimals);
// "%.8f" / "%.2f" forms with trailing '0' characters removed (2.00 -> "2.").
std::string trimmedFixed(double v, int decimals);

struct MicrostepOption {
    int microsteps = 0;
    double resolution = 0;
    std::string text;
};

struct SpeedOption {
    int rate = 0;
    double speed = 0;  // units per second
    std::string text;
};

struct StageTypeRow {
    double baseResolution = 0;
    std::string unit;
    MicrostepCode microstepCode = kDefaultMicrostepCode;
    std::array<MicrostepOption, kMicrostepCodeCount> microstepOptions{};
    int maxSpeedIndex = 1;
    std::array<SpeedOption, SpeedTable::kMaxIndex + 1> speedOptions{};  // index 1..19 used
};

// The main window's stage table. It always has a valid selected row.
class StageTypeTable {
public:
    StageTypeTable();

    // A row outside 0..12 leaves the selection as it was.
    void selectRow(int row);
    int selectedRow() const { return selected_; }
    const StageTypeRow& row(int r) const { return rows_.at(static_cast<std::size_t>(r)); }

    // Stores a row's base resolution and unit and recomputes its microstep options.
    void setBase(int row, double baseResolution, const std::string& unit);

    // Stored as given; looked up as code 4 when outside 0..7.
    void selectMicrostepCode(MicrostepCode code);

    // The eight option texts of the selected row with its unit ("0.001mm"), code order.
    std::vector<std::string> microstepOptionTexts() const;

    // Speeds of the selected row at its selected microstep code; the options
    // run up to the last index below the speed limit, and always hold index 1.
    void recomputeSpeeds();
    int maxSpeedIndex() const { return current().maxSpeedIndex; }
    // The option texts 1..maxSpeedIndex with unit and "/s" ("1.17mm/s").
    std::vector<std::string> speedOptionTexts() const;

    // The selected row's resolution at its selected microstep code.
    double currentResolution() const;
    // A row's resolution at a microstep code (outside 0..7: code 4).
    double resolution(int row, MicrostepCode code) const;
    // The selected row's unit, without parentheses.
    const std::string& unitWord() const { return current().unit; }

private:
    const StageTypeRow& current() const { return rows_[static_cast<std::size_t>(selected_)]; }
    StageTypeRow& current() { return rows_[static_cast<std::size_t>(selected_)]; }

    std::array<StageTypeRow, StageTypeCount> rows_{};
    int selected_ = 0;
};

}  // namespace kvt
