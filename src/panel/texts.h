#pragma once
// The string table: every text the operator sees, by its id.
#include <string>

namespace kvt {

enum TextId : int {
    TxtAboutMenu = 101,
    TxtConnected = 102,
    TxtController = 103,
    TxtSelectPort = 104,
    TxtWriteDone = 105,
    TxtSelectAxis = 106,
    TxtOpenPortFirst = 107,
    TxtModeSequential = 108,
    TxtModeSync2 = 109,
    TxtRunDone = 111,
    TxtBadAddress = 112,
    TxtBadMicrosteps = 113,
    TxtBadStepFactor = 114,
    TxtBadStartSpeed = 115,
    TxtBadKeySpeed = 116,
    TxtCountSync2 = 117,
    TxtCountSync3 = 118,
    TxtCountSync4 = 119,
    TxtNoProgram = 120,
    TxtSyncCycles = 121,
    TxtSync2Addresses = 122,
    TxtSync3Addresses = 123,
    TxtSync4Addresses = 124,
    TxtProgramCleared = 126,
    TxtSelectAddressFirst = 130,
    TxtSelectStageType = 131,
    TxtBadMicrostepsRes = 132,
    TxtSyncRunDone = 133,
    TxtNoResponse = 134,
    TxtScanNothing = 135,
    TxtBusyRead = 136,
    TxtChooseResolution = 137,
    TxtEnterResolution = 138,
    TxtModeSync3 = 140,
    TxtModeSync4 = 141,
    TxtTranslationRes = 142,
    TxtRotationRes = 143,
    TxtApertureRes = 144,
    TxtLiftRes = 145,
    TxtTimeout = 146,
    TxtControllerPrefix = 147,
    TxtScanFound = 148,
    TxtGroupTail = 149,
    TxtGroupHead = 150,
    TxtFormula = 151,
    TxtPulseRunning = 153,
    TxtEmptyAfterSave = 203,
    TxtPulseNotAllowed = 205,
    TxtSaveCaption = 206,
    TxtSaveAskHead = 207,
    TxtSaveAskTail = 208,
    TxtHelp1 = 209,
    TxtHelp2 = 210,
    TxtNotInteger = 61712,
    TxtNotNumber = 61713,
    TxtIntRange = 61714,
    TxtNumRange = 61715,
    TxtTooLong = 61716,
};

// The text of a string-table id; empty for an id the table does not hold.
const std::string& text(int id);

// %1 and %2 replaced by the given pieces.
std::string fill(const std::string& pattern, const std::string& a1, const std::string& a2 = {});

// Fixed texts that are not in the string table.
inline const char* const kProductName = "StageCtrl";
inline const char* const kCannotOpenPort = "cannot open serial port!";
inline const char* const kTravelTooLong = "Error:The travel is too long!";
inline const char* const kControllerRestart = "控制器重启!";
inline const char* const kProgramClearedNotice = "方案已清空";
inline const char* const kConnectCaption = "Connect";
inline const char* const kDisconnectCaption = "Disconnect";

}  // namespace kvt
