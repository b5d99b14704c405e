#pragma once
// The string table's ids of the scan patterns' texts (the table holds them
// in both languages).
#include "base/texts.h"

namespace kvt {

enum PatternTextId : int {
    TxtPatternTitle = 400,
    TxtPatternLine = 401,
    TxtPatternRaster = 402,
    TxtPatternSerpentine = 403,
    TxtPatternShape = 404,
    TxtPatternAddress = 405,
    TxtPatternStart = 406,
    TxtPatternStep = 407,
    TxtPatternCount = 408,
    TxtPatternFastAxis = 409,
    TxtPatternDwell = 410,
    TxtPatternPasses = 411,
    TxtPatternPoints = 412,
    TxtPatternAppend = 413,
    TxtPatternReplace = 414,
    TxtPatternAskReplace = 415,
    TxtPatternWrite = 416,
    TxtPatternTooMany = 420,
    TxtPatternTwoAddresses = 421,
    TxtPatternBadAxis = 422,
    TxtPatternBadDwell = 423,
    TxtPatternZeroStep = 424,
    TxtPatternSyncLine = 425,
    TxtPatternSyncDwell = 426,
    TxtPatternMode = 427,
    TxtPatternNoStage = 428,
    TxtPatternSpeed = 429,
};

// The program window's button that opens the dialog.
inline constexpr Text kPatternButton{KVT_TR("扫描图案…")};

}  // namespace kvt
