/*
 * Turns a stage row and a microstep code into a resolution, and that into the speed options for
 * the lists. The constant tables fill every row of a StageTypeTable at construction; setBase can
 * then replace one row's figures. Selecting a row or code, or setting a base, leaves the speeds as
 * they were, so recomputeSpeeds has to follow before the speed texts or the highest index are
 * used. Before its first recompute a row has a single speed option with no number in it.
 */
#include "stage/stage_types.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kvt {

namespace {

// Base resolutions are the decimal constants of the stage makers; row 6 is
// 0.0006666666 exactly, not two thirds of a thousandth.
constexpr std::array<StageRow, StageTypeCount> kRows = {{
    {"KVT-ASeries", StageKind::Translation, "mm", 0.001},
    {"KVT-BSeries", StageKind::Translation, "mm", 0.001},
    {"KVT-CSeries", StageKind::Translation, "mm", 0.00125},
    {"KVT-DSeries", StageKind::Translation, "mm", 0.00025},
    {"KVT-ESeries", StageKind::Translation, "mm", 0.00125},
    {"KVT-F1", StageKind::Rotation, "deg", 0.0009},
    {"KVT-F2", StageKind::Rotation, "deg", 0.0006666666},
    {"KVT-F3", StageKind::Rotation, "deg", 0.0005},
    {"KVT-F4", StageKind::Rotation, "deg", 0.0004},
    {"KVT-F5", StageKind::Rotation, "deg", 0.0003},
    {"KVT-GSeries", StageKind::Lift, "mm", 0.0000026},
    {"KVT-8820", StageKind::Aperture, "mm", 0.00625},
    {"Others", StageKind::Custom, "mm", 0.001},
}};

// The position is the microstep code, so a new order would change the meaning of codes already
// held and of the default code 4.
constexpr std::array<int, kMicrostepCodeCount> kMicrosteps = {2, 8, 10, 16, 20, 32, 40, 64};

}  // namespace

const std::array<StageRow, StageTypeCount>& stageRows()
{
    return kRows;
}

std::vector<std::string> stageItemTexts()
{
    std::vector<std::string> out;
    for (const StageRow& r : kRows) out.emplace_back(r.itemText);
    return out;
}

bool validStageType(int row)
{
    return row >= 0 && row < StageTypeCount;
}

float toFloat(long double v)
{
    // NaN fails both comparisons below, so it is answered before them.
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

bool isRotationRow(int row)
{
    // Relies on the rotation rows standing next to each other in the enum.
    return row >= StageKvtF1 && row <= StageKvtF5;
}

MicrostepCode effectiveMicrostepCode(MicrostepCode code)
{
    return code >= 0 && code < kMicrostepCodeCount ? code : kDefaultMicrostepCode;
}

int microstepsOf(MicrostepCode code)
{
    return kMicrosteps[static_cast<std::size_t>(effectiveMicrostepCode(code))];
}

MicrostepCode microstepCodeOf(int microsteps)
{
    // Only an exact match counts: 16 gives code 3, while 15 gives -1, which microstepsOf later
    // treats as 20.
    for (int c = 0; c < kMicrostepCodeCount; ++c)
        if (kMicrosteps[static_cast<std::size_t>(c)] == microsteps) return c;
    return -1;
}

std::vector<std::string> microstepItemTexts()
{
    std::vector<std::string> out;
    for (int m : kMicrosteps) out.push_back(std::to_string(m));
    return out;
}

std::vector<std::string> numberItems(int count)
{
    std::vector<std::string> v;
    // A negative count cast to size_t would ask for a huge reserve; clamped to 0, it gives an
    // empty list.
    v.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 1; i <= count; ++i) v.push_back(std::to_string(i));
    return v;
}

std::string fixedText(double v, int decimals)
{
    // Formatted once; only a huge value needs a second pass.
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    if (n >= 0 && n < static_cast<int>(sizeof buf)) return std::string(buf, static_cast<std::size_t>(n));
    // One character more than the text, for the terminator snprintf writes; the resize below drops
    // it again.
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%.*f", decimals, v);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

std::string trimmedFixed(double v, int decimals)
{
    // Rounding comes before trimming, so 1.999 at two decimals becomes 2.00 and then "2.". A text
    // without a point is left alone, or 100 would shrink to 1.
    std::string s = fixedText(v, decimals);
    // Only zeros go; the point stays, as the lists always showed it.
    if (s.find('.') != std::string::npos)
        while (!s.empty() && s.back() == '0') s.pop_back();
    return s;
}

namespace {

void fillRow(StageTypeRow& r, double baseResolution, const std::string& unit)
{
    r.baseResolution = baseResolution;
    r.unit = unit;
    for (std::size_t c = 0; c < r.microstepOptions.size(); ++c) {
        MicrostepOption& o = r.microstepOptions[c];
        o.microsteps = kMicrosteps[c];
        // The base applies at 20 microsteps and the step shrinks as microsteps grow: 0.001 becomes
        // 0.01 at 2 microsteps and 0.0003125 at 64. The text is rounded to eight decimals, while
        // later speeds use the unrounded number.
        o.resolution = baseResolution * 20 / o.microsteps;
        o.text = trimmedFixed(o.resolution, 8);
    }
}

}  // namespace

StageTypeTable::StageTypeTable()
{
    // The listed rows' option texts are formatted once per process.
    static const std::array<StageTypeRow, StageTypeCount> listed = [] {
        std::array<StageTypeRow, StageTypeCount> rows{};
        for (std::size_t r = 0; r < rows.size(); ++r)
            fillRow(rows[r], kRows[r].baseResolution, kRows[r].unit);
        return rows;
    }();
    // Each table works on its own copy, so setBase on one never changes the shared rows.
    rows_ = listed;
}

void StageTypeTable::selectRow(int row)
{
    if (validStageType(row)) selected_ = row;
}

void StageTypeTable::setBase(int row, double baseResolution, const std::string& unit)
{
    if (!validStageType(row)) return;
    // The row's microstep code and speed options are kept; the speeds still reflect the old base
    // until they are recomputed.
    fillRow(rows_[static_cast<std::size_t>(row)], baseResolution, unit);
}

void StageTypeTable::selectMicrostepCode(MicrostepCode code)
{
    // The code belongs to the row, so each row keeps its own while another is selected.
    current().microstepCode = code;
}

std::vector<std::string> StageTypeTable::microstepOptionTexts() const
{
    std::vector<std::string> out;
    for (const MicrostepOption& o : current().microstepOptions)
        out.push_back(o.text + current().unit);
    return out;
}

double StageTypeTable::resolution(int row, MicrostepCode code) const
{
    // A negative row turns into a huge index, so at() throws std::out_of_range for it as for a row
    // past the end; a bad code falls back to code 4 instead.
    const StageTypeRow& r = rows_.at(static_cast<std::size_t>(row));
    return r.microstepOptions[static_cast<std::size_t>(effectiveMicrostepCode(code))].resolution;
}

double StageTypeTable::currentResolution() const
{
    return resolution(selected_, current().microstepCode);
}

void StageTypeTable::recomputeSpeeds()
{
    StageTypeRow& r = current();
    const double res = currentResolution();
    // Index 1 stays even when it is already too fast: a list is never empty.
    r.maxSpeedIndex = 1;
    for (int i = 1; i <= SpeedTable::kMaxIndex; ++i) {
        SpeedOption& o = r.speedOptions[static_cast<std::size_t>(i)];
        o.rate = SpeedTable::rate(i);
        o.speed = o.rate * res;
        o.text = trimmedFixed(o.speed, 2);
        // The limit itself is not offered: at 0.001 per pulse the rate must be below 40000.
        // Options past the highest index are filled in as well, but speedOptionTexts leaves them
        // out.
        if (o.speed < kSpeedLimit) r.maxSpeedIndex = i;
    }
}

std::vector<std::string> StageTypeTable::speedOptionTexts() const
{
    const StageTypeRow& r = current();
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(r.maxSpeedIndex));
    // Slot 0 is unused, so the text at list position 0 belongs to speed index 1.
    for (int i = 1; i <= r.maxSpeedIndex; ++i)
        out.push_back(r.speedOptions[static_cast<std::size_t>(i)].text + r.unit + "/s");
    return out;
}

}  // namespace kvt
