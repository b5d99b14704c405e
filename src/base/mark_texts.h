/*
 * Numbers the string-table entries that belong to the named positions, from 350 to 380 without a
 * gap.
 */
#pragma once
// String-table ids of the named positions (位置点); their texts are in texts.cpp.
namespace kvt {

// The values are written out, so adding or moving a line shifts no other id. A new one must not
// collide with the table's other ids, such as those of the scan patterns from 400 on.
enum MarkTextId : int {
    TxtMarksTitle = 350,
    TxtMarkNameBlank = 351,
    TxtMarkNameBad = 352,
    TxtMarkNoAddress = 353,
    TxtMarkUnknown = 354,
    TxtMarkReplaceAsk = 355,
    TxtMarkReplaced = 356,
    TxtMarkNotFound = 357,
    TxtMarkNameTaken = 358,
    TxtMarkAlreadyThere = 359,
    TxtMarkUnitChanged = 360,
    TxtMarkNoStage = 361,
    TxtMarkSyncGroup = 362,
    TxtMarkSyncRow = 363,
    TxtMarkFileLine = 364,
    TxtMarkFileHeader = 365,
    TxtMarkLineFields = 366,
    TxtMarkLineAxis = 367,
    TxtMarkLineAddressTwice = 368,
    TxtMarkLineNameTwice = 369,
    TxtMarkFileTooLarge = 370,
    TxtMarkTooMany = 371,
    TxtMarkReadFailed = 372,
    TxtMarkWriteFailed = 373,
    TxtMarkImported = 374,
    TxtMarkExported = 375,
    TxtMarkSaved = 376,
    TxtMarkAskUnknown = 377,
    TxtMarkNoMarks = 378,
    TxtMarkDeleteAsk = 379,
    TxtMarkTravelFault = 380,
};

}  // namespace kvt
