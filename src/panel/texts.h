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
// The port had to close before the last %1 bytes written to it could leave.
inline const char* const kPortNotDrained = "串口关闭时仍有%1个字节未能发出。";
// Notes of the frame trace (its start value, and what a running program notes
// before some of its frames).
inline const char* const kTraceStart = "start";
inline const char* const kTraceSendADir = "SendADir()";
inline const char* const kTraceSendASpeed = "SendASpeed()";
inline const char* const kTraceSendGoFlag = "SendGoFlag()";
// Unit labels 1029 and 1047, direction list items, the scan wait window.
inline const char* const kUnitMm = "(mm)";
inline const char* const kUnitDeg = "(deg)";
inline const char* const kDirectionRemote = "REMOTE";
inline const char* const kDirectionLocal = "LOCAL";
inline const char* const kScanWaitTitle = "正在扫描中.......";
inline const char* const kScanWaitHint = "请等待提示扫描结果！";
// Program files that cannot be written or read: %1 the path, %2 the system's reason.
inline const char* const kProgramSaveFailed = "方案文件 %1 无法保存：%2";
inline const char* const kProgramLoadFailed = "方案文件 %1 无法读取：%2";
// An event that ran out of memory ended; what it had begun is undone.
inline const char* const kOutOfMemory = "内存不足，操作未完成。";
// A log line after a pause during which more replies came than are kept.
inline const char* const kRepliesDropped = "暂停期间收到的应答过多，已丢弃%1条。";
// A port that went away without saying why: %1 its name.
inline const char* const kPortVanished = "串口%1已断开（适配器被拔出或已被关闭）。";
// A run or jog the operator stopped: %1 the step it ended at, %2 of how many.
inline const char* const kRunStopped = "运行已停止：已完成%1步，共%2步。";
// The last line of a listing run over several cycles.
inline const char* const kCyclesNote = "以上方案循环执行%1次";
// A run whose cycles would make more steps than the counters hold: %1 steps,
// %2 cycles.
inline const char* const kRunTooLong = "方案共%1步，循环%2次后过长，无法运行。";
// %1 lines at the end of a loaded file that do not make a whole step.
inline const char* const kProgramLinesIgnored = "文件末尾有%1行不足一条完整的命令，已忽略。";
// While a program runs, its steps stay as they are.
inline const char* const kRunningNoModeChange = "方案正在运行，运行结束后才能切换运行方式！";
inline const char* const kRunningNoLoad = "方案正在运行，运行结束后才能调入方案！";
inline const char* const kRunningNoEdit = "方案正在运行，运行结束后才能修改方案！";
// Custom stage dialog (146): kind list, the label of the step value, formulas.
inline const char* const kCustomKindTranslation = "平移台";
inline const char* const kCustomKindRotation = "转台";
inline const char* const kCustomKindOther = "其他";
inline const char* const kStepDistanceLabel = "单步位移";
inline const char* const kStepAngleLabel = "单步转角";
inline const char* const kTranslationFormula = "单步位移=丝杠导程×步距角÷360÷驱动器细分数";
inline const char* const kRotationFormula = "单步转角=步距角/(驱动器细分数×传动比)";
// OK with a step value that no travel could be divided by (it must still read
// as a positive number with six decimals).
inline const char* const kCustomStepInvalid =
    "单步位移（转角）必须是不小于0.000001的数，请检查步距角、丝杠导程、传动比或单步位移！";
// A loaded program file that holds no step: %1 the path.
inline const char* const kProgramFileEmpty = "方案文件 %1 是空的，其中没有命令。";
// The profile (%1 its path): not a plain file or far too large to be one of
// ours, so neither read nor rewritten; or not writable at shutdown.
inline const char* const kProfileNotAFile = "配置文件 %1 不是普通文件，未读取也不会改写，本次使用默认设置。";
inline const char* const kProfileTooLarge = "配置文件 %1 超过1MB，不是本程序的配置文件，未读取也不会改写，本次使用默认设置。";
inline const char* const kProfileWriteFailed = "配置文件 %1 无法写入，本次的台型和分辨率设置未能保存！";
// A step that no controller could carry out (a hand-edited file): the run does
// not start. %1 is the step's number, counted from 1.
inline const char* const kStepBadAddress = "方案第%1步的控制器地址无效（应为@1～@F），方案不能运行！";
inline const char* const kStepBadDirection = "方案第%1步的方向无效（应为REMOTE或LOCAL），方案不能运行！";
inline const char* const kStepBadSpeed = "方案第%1步的速度无效（应为1～19），方案不能运行！";
// A port that could not be opened, shown after the port's own text. %1 the
// port, %2 the group that owns the device.
inline const char* const kPortNoPermission =
    "当前用户没有打开串口 %1 的权限。\n请把用户加入拥有该设备的用户组 %2，在终端中执行：\n"
    "sudo usermod -aG %2 $USER\n然后注销并重新登录。";
inline const char* const kPortNoPermissionAnyGroup =
    "当前用户没有打开串口 %1 的权限。\n请把用户加入拥有该设备的用户组（通常是 dialout），"
    "在终端中执行：\nsudo usermod -aG dialout $USER\n然后注销并重新登录。";
inline const char* const kPortInUse = "串口 %1 已被其他程序占用。请先关闭占用它的程序，再连接。";
// A synchronized group that does not hold one step for each of @1..@%2.
inline const char* const kSyncGroupBroken = "方案第%1步所在的同步组应为@1～@%2各一条指令，方案停止运行！";

// Yes/No before closing the window or the port would cut work short or lose
// it: one line for each thing at risk, then the question.
inline const char* const kAtRiskRun = "电动台正在运行（方案或点动），控制器会继续执行已发出的指令。";
inline const char* const kAtRiskScan = "正在扫描控制器地址。";
inline const char* const kAtRiskRead = "正在读取控制器参数。";
inline const char* const kAtRiskWrite = "正在写控制器参数，控制器的设置可能只写了一部分。";
inline const char* const kAtRiskPulse = "控制器正在输出时间脉冲。";
// %1: the number of steps.
inline const char* const kAtRiskProgram = "方案（%1条命令）尚未保存，将会丢失。";
inline const char* const kAskExit = "确定要退出吗？";
inline const char* const kAskExitCaption = "退出";
inline const char* const kAskDisconnect = "确定要断开连接吗？";
inline const char* const kAskDisconnectCaption = "断开连接";

}  // namespace kvt
