#pragma once
// The string table: every text the operator sees, by its id.
#include <functional>
#include <string>
#include <vector>

#include "base/run_mode.h"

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
    TxtMoveToNoTarget = 300,
    TxtMoveToUnknown = 301,  // %1 "@1", %2 the shown position, %3 the target
    TxtMoveToThere = 302,
    TxtMoveToDone = 303,
    // %1 "@1", %2 where the pulses ended, %3 the target, %4 one pulse's travel
    TxtMoveToRounded = 304,
    TxtMoveToBeyondLimit = 305,
    TxtActivityMovingTo = 306,
    // The position log: %1 the file, %2 the system's reason.
    TxtPositionLogOpenFailed = 450,
    TxtPositionLogWriteFailed = 451,
    TxtPositionLogWriting = 452,  // %1 the file
    TxtPositionLogOff = 453,
    TxtPositionLogFilter = 454,
    TxtNotInteger = 61712,
    TxtNotNumber = 61713,
    TxtIntRange = 61714,
    TxtNumRange = 61715,
    TxtTooLong = 61716,
};

// Marks a Chinese source text for the translation file (tools/texts_ts.py
// collects every KVT_TR literal under src/); it leaves the text as it is.
#define KVT_TR(s) s

// The translator turns a Chinese source text into the chosen language; none
// (the default) keeps the Chinese. The Qt side installs one for English.
using Translator = std::function<std::string(const char* source)>;
void setTranslator(Translator t);
// The source text in the chosen language.
std::string tr(const char* source);

// A fixed text of the table: it reads in the chosen language wherever it is
// used as a string.
struct Text {
    const char* source;
    operator std::string() const { return tr(source); }
    std::string str() const { return tr(source); }
    friend bool operator==(const std::string& a, const Text& b) { return a == b.str(); }
    friend bool operator==(const Text& a, const std::string& b) { return b == a.str(); }
    friend std::string operator+(const std::string& a, const Text& b) { return a + b.str(); }
    friend std::string operator+(const Text& a, const std::string& b) { return a.str() + b; }
};

// The text of a string-table id in the chosen language; empty for an id the
// table does not hold.
const std::string& text(int id);
// Every id the table holds.
std::vector<int> textIds();
// The box for a program whose step count is no whole number of groups of
// mode `m` (empty for sequential, where every count fits).
const std::string& wrongStepCountText(RunMode m);

// %1 and %2 replaced by the given pieces.
std::string fill(const std::string& pattern, const std::string& a1, const std::string& a2 = {});

// Fixed texts that are not in the string table.
inline const char* const kProductName = "StageCtrl";
inline const char* const kCannotOpenPort = "cannot open serial port!";
inline const char* const kTravelTooLong = "Error:The travel is too long!";
inline constexpr Text kControllerRestart{KVT_TR("控制器重启!")};
inline const char* const kConnectCaption = "Connect";
inline const char* const kDisconnectCaption = "Disconnect";
// The port had to close before the last %1 bytes written to it could leave.
inline constexpr Text kPortNotDrained{KVT_TR("串口关闭时仍有%1个字节未能发出。")};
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
inline constexpr Text kScanWaitTitle{KVT_TR("正在扫描中.......")};
inline constexpr Text kScanWaitHint{KVT_TR("请等待提示扫描结果！")};
// Program files that cannot be written or read: %1 the path, %2 the system's reason.
inline constexpr Text kProgramSaveFailed{KVT_TR("方案文件 %1 无法保存：%2")};
inline constexpr Text kProgramLoadFailed{KVT_TR("方案文件 %1 无法读取：%2")};
// An event that ran out of memory ended; what it had begun is undone.
inline constexpr Text kOutOfMemory{KVT_TR("内存不足，操作未完成。")};
// A log line after a pause during which more replies came than are kept.
inline constexpr Text kRepliesDropped{KVT_TR("暂停期间收到的应答过多，已丢弃%1条。")};
// A port that went away without saying why: %1 its name.
inline constexpr Text kPortVanished{KVT_TR("串口%1已断开（适配器被拔出或已被关闭）。")};
// A run or jog the operator stopped: %1 the steps done, %2 of how many.
inline constexpr Text kRunStopped{KVT_TR("运行已停止：已完成%1步，共%2步。")};
// The status line, the progress display and the positions table.
inline constexpr Text kStatusNoPort{KVT_TR("未选择串口")};
inline constexpr Text kStatusOpen{KVT_TR("%1 已打开")};
inline constexpr Text kStatusClosed{KVT_TR("%1 未打开")};
inline constexpr Text kActivityIdle{KVT_TR("空闲")};
inline constexpr Text kActivityReading{KVT_TR("正在读取%1")};
inline constexpr Text kActivityWriting{KVT_TR("正在写入%1")};
inline constexpr Text kActivityScanning{KVT_TR("正在扫描%1（共15个地址）")};
inline constexpr Text kActivityJogging{KVT_TR("点动%1")};
inline constexpr Text kActivityRunning{KVT_TR("运行第%1步，共%2步")};
// A synchronized run counts the groups its steps make.
inline constexpr Text kActivityRunningGroup{KVT_TR("运行第%1组，共%2组")};
inline constexpr Text kActivityStageReset{KVT_TR("平移台复位%1")};
// Stop was heard: %1 whose move is awaited, %2 about how long it still takes.
inline constexpr Text kStopWaiting{KVT_TR("正在停止：等待%1当前移动结束（约%2）")};
// The same beside the counters, where room is short.
inline constexpr Text kStopWaitingShort{KVT_TR("正在停止，%1还需约%2")};
inline constexpr Text kActivityPulses{KVT_TR("脉冲输出%1")};
// A command that needs the line while a pulse chain waits for %1's reply.
inline constexpr Text kPulseLineBusy{KVT_TR("线路正忙：请等当前操作结束后再输出脉冲。")};
inline constexpr Text kPulseHoldsLine{KVT_TR("脉冲输出正在等待%1的回复，线路占用中，请稍后再试。")};
inline constexpr Text kScanLeft{KVT_TR("扫描最多还需%1")};
inline constexpr Text kTimeElapsed{KVT_TR("已用 %1")};
inline constexpr Text kTimeLeft{KVT_TR("剩余 %1")};
inline constexpr Text kTimePlanned{KVT_TR("预计 %1")};
inline constexpr Text kAxisAddress{KVT_TR("地址")};
inline constexpr Text kAxisModel{KVT_TR("型号")};
inline constexpr Text kAxisStage{KVT_TR("平移台类型")};
inline constexpr Text kAxisPosition{KVT_TR("位置")};
inline constexpr Text kAxisMoving{KVT_TR("运动中")};
inline constexpr Text kAxisState{KVT_TR("状态")};  // the header over 运动中
// An address's last timed move: the speed list's figure (%1) beside the speed
// it went at on the line (%2).
inline constexpr Text kAxisSpeeds{KVT_TR("速度 %1，实测 %2")};
inline constexpr Text kAxisLimits{KVT_TR("限位")};
// The positions table's menu on an address and its limits dialog.
inline constexpr Text kSetLimitsItem{KVT_TR("设置限位…")};
inline constexpr Text kConfirmPositionItem{KVT_TR("确认位置")};
inline constexpr Text kLimitsDialogTitle{KVT_TR("%1的限位")};  // %1 "@1"
inline constexpr Text kLimitMinLabel{KVT_TR("下限：")};
inline constexpr Text kLimitMaxLabel{KVT_TR("上限：")};
inline constexpr Text kLimitsBlankNote{KVT_TR("留空表示不设该限位。")};
inline constexpr Text kLimitsNoUnit{KVT_TR("（单位未定）")};
// %1 the field ("下限"), %2 what was typed.
inline constexpr Text kLimitNotNumber{KVT_TR("%1“%2”不是数字。")};
inline constexpr Text kLimitMinName{KVT_TR("下限")};
inline constexpr Text kLimitMaxName{KVT_TR("上限")};
inline constexpr Text kLimitsNoRange{KVT_TR("下限大于上限，限位未修改。")};
// The window's row of the position log.
inline constexpr Text kPositionLogToggle{KVT_TR("位置记录")};
inline constexpr Text kPositionLogChoose{KVT_TR("选择文件…")};
inline constexpr Text kPositionLogTip{KVT_TR("每次移动结束时，在CSV文件末尾追加一行：时间、地址、位置、单位、位置是否可信、由什么引起")};
// The last line of a listing run over several cycles.
inline constexpr Text kCyclesNote{KVT_TR("以上方案循环执行%1次")};
// A run whose cycles would make more steps than the counters hold: %1 steps,
// %2 cycles.
inline constexpr Text kRunTooLong{KVT_TR("方案共%1步，循环%2次后过长，无法运行。")};
// %1 lines at the end of a loaded file that do not make a whole step.
inline constexpr Text kProgramLinesIgnored{KVT_TR("文件末尾有%1行不足一条完整的命令，已忽略。")};
// While a program runs, its steps stay as they are.
inline constexpr Text kRunningNoModeChange{KVT_TR("方案正在运行，运行结束后才能切换运行方式！")};
inline constexpr Text kRunningNoLoad{KVT_TR("方案正在运行，运行结束后才能调入方案！")};
inline constexpr Text kRunningNoEdit{KVT_TR("方案正在运行，运行结束后才能修改方案！")};
// The program table and the path plot.
// An edit that would leave a synchronized group without one step for each of
// @1..@%2: %1 the first step of that group, counted from 1.
inline constexpr Text kEditBreaksGroup{KVT_TR("这样修改后，第%1步所在的同步组不再是@1～@%2各一条指令，修改未执行！")};
// A travel cannot become pulses for an address whose stage is not known: %1 "@3".
inline constexpr Text kNoStageForAddress{KVT_TR("%1还没有选择平移台类型，无法换算行程。请先在面板上为它选择平移台类型！")};
inline constexpr Text kSyncNoDelay{KVT_TR("同步运行时各步没有延时，延时不能修改！")};
inline constexpr Text kMoveAdjacentOnly{KVT_TR("只能移动相邻的几行，请重新选择！")};
inline constexpr Text kTableButton{KVT_TR("方案表…")};
inline constexpr Text kTableWindowTitle{KVT_TR("方案表与路径图")};
inline constexpr Text kColumnStep{KVT_TR("步")};
inline constexpr Text kColumnAddress{KVT_TR("地址")};
inline constexpr Text kColumnDirection{KVT_TR("方向")};
inline constexpr Text kColumnSpeed{KVT_TR("速度")};
inline constexpr Text kColumnTravel{KVT_TR("行程")};
inline constexpr Text kColumnPulses{KVT_TR("脉冲数")};
inline constexpr Text kColumnDelay{KVT_TR("延时(ms)")};
inline constexpr Text kColumnStart{KVT_TR("预计开始")};
inline constexpr Text kInsertBefore{KVT_TR("在前插入")};
inline constexpr Text kInsertAfter{KVT_TR("在后插入")};
inline constexpr Text kDeleteRows{KVT_TR("删除所选")};
inline constexpr Text kMoveUp{KVT_TR("上移")};
inline constexpr Text kMoveDown{KVT_TR("下移")};
inline constexpr Text kUndo{KVT_TR("撤销")};
inline constexpr Text kRedo{KVT_TR("重做")};
inline constexpr Text kSavePlot{KVT_TR("保存图片…")};
inline constexpr Text kUndoEdit{KVT_TR("修改第%1步")};
inline constexpr Text kUndoInsert{KVT_TR("插入%1步")};
inline constexpr Text kUndoDelete{KVT_TR("删除%1步")};
inline constexpr Text kUndoMove{KVT_TR("移动%1步")};
inline constexpr Text kPlotTitle{KVT_TR("各地址位置（相对运行开始）随预计时间的变化")};
inline constexpr Text kPlotTimeAxis{KVT_TR("预计时间 (s)")};
inline constexpr Text kPlotPositionAxis{KVT_TR("位置 (%1)")};
inline constexpr Text kPlotNoUnit{KVT_TR("位置 (单位未定)")};
inline constexpr Text kPlotCurrent{KVT_TR("当前位置")};
inline constexpr Text kPlotImageFilter{KVT_TR("图片 (*.png *.svg)")};
inline constexpr Text kPlotSaveFailed{KVT_TR("图片 %1 无法保存。")};
// The window's plot draws each address from where it stands when the panel
// vouches for its position; %1 the others ("@2、@3").
inline constexpr Text kPlotTitlePlaced{KVT_TR("各地址位置随预计时间的变化")};
inline constexpr Text kPlotTitlePartlyPlaced{KVT_TR("各地址位置随预计时间的变化（%1相对运行开始）")};
// A program step that would end beyond a limit.
inline constexpr Text kStepBeyondLimits{KVT_TR("超出限位")};
// Custom stage dialog (146): kind list, the label of the step value, formulas.
inline constexpr Text kCustomKindTranslation{KVT_TR("平移台")};
inline constexpr Text kCustomKindRotation{KVT_TR("转台")};
inline constexpr Text kCustomKindOther{KVT_TR("其他")};
inline constexpr Text kStepDistanceLabel{KVT_TR("单步位移")};
inline constexpr Text kStepAngleLabel{KVT_TR("单步转角")};
inline constexpr Text kTranslationFormula{KVT_TR("单步位移=丝杠导程×步距角÷360÷驱动器细分数")};
inline constexpr Text kRotationFormula{KVT_TR("单步转角=步距角/(驱动器细分数×传动比)")};
// OK with a step value that no travel could be divided by (it must still read
// as a positive number with six decimals).
inline constexpr Text kCustomStepInvalid{KVT_TR("单步位移（转角）必须是不小于0.000001的数，请检查步距角、丝杠导程、传动比或单步位移！")};
// A loaded program file that holds no step: %1 the path.
inline constexpr Text kProgramFileEmpty{KVT_TR("方案文件 %1 是空的，其中没有命令。")};
// The profile (%1 its path): not a plain file or far too large to be one of
// ours, so neither read nor rewritten; or not writable at shutdown.
inline constexpr Text kProfileNotAFile{KVT_TR("配置文件 %1 不是普通文件，未读取也不会改写，本次使用默认设置。")};
inline constexpr Text kProfileTooLarge{KVT_TR("配置文件 %1 超过1MB，不是本程序的配置文件，未读取也不会改写，本次使用默认设置。")};
inline constexpr Text kProfileWriteFailed{KVT_TR("配置文件 %1 无法写入，本次的台型和分辨率设置未能保存！")};
// A step that no controller could carry out (a hand-edited file): the run does
// not start. %1 is the step's number, counted from 1.
inline constexpr Text kStepBadAddress{KVT_TR("方案第%1步的控制器地址无效（应为@1～@F），方案不能运行！")};
inline constexpr Text kStepBadDirection{KVT_TR("方案第%1步的方向无效（应为REMOTE或LOCAL），方案不能运行！")};
inline constexpr Text kStepBadSpeed{KVT_TR("方案第%1步的速度无效（应为1～19），方案不能运行！")};
// A port that could not be opened, shown after the port's own text. %1 the
// port, %2 the group that owns the device.
inline constexpr Text kPortNoPermission{KVT_TR("当前用户没有打开串口 %1 的权限。\n请把用户加入拥有该设备的用户组 %2，在终端中执行：\n"
    "sudo usermod -aG %2 $USER\n然后注销并重新登录。")};
inline constexpr Text kPortNoPermissionAnyGroup{KVT_TR("当前用户没有打开串口 %1 的权限。\n请把用户加入拥有该设备的用户组（通常是 dialout），"
    "在终端中执行：\nsudo usermod -aG dialout $USER\n然后注销并重新登录。")};
inline constexpr Text kPortInUse{KVT_TR("串口 %1 已被其他程序占用。请先关闭占用它的程序，再连接。")};
// A synchronized group that does not hold one step for each of @1..@%2.
inline constexpr Text kSyncGroupBroken{KVT_TR("方案第%1步所在的同步组应为@1～@%2各一条指令，方案停止运行！")};

// Yes/No before closing the window or the port would cut work short or lose
// it: one line for each thing at risk, then the question.
inline constexpr Text kAtRiskRun{KVT_TR("电动台正在运行（方案或点动），控制器会继续执行已发出的指令。")};
inline constexpr Text kAtRiskScan{KVT_TR("正在扫描控制器地址。")};
inline constexpr Text kAtRiskRead{KVT_TR("正在读取控制器参数。")};
inline constexpr Text kAtRiskWrite{KVT_TR("正在写控制器参数，控制器的设置可能只写了一部分。")};
inline constexpr Text kAtRiskPulse{KVT_TR("控制器正在输出时间脉冲。")};
// %1: the number of steps.
inline constexpr Text kAtRiskProgram{KVT_TR("方案（%1条命令）尚未保存，将会丢失。")};
inline constexpr Text kAskExit{KVT_TR("确定要退出吗？")};
inline constexpr Text kAskExitCaption{KVT_TR("退出")};
inline constexpr Text kAskDisconnect{KVT_TR("确定要断开连接吗？")};
inline constexpr Text kAskDisconnectCaption{KVT_TR("断开连接")};
// An open that found no such device: %1 the port.
inline constexpr Text kPortMissing{KVT_TR("找不到串口%1（适配器未插上或已被拔出）。")};
// A profile that is there but cannot be read: %1 the file.
inline constexpr Text kProfileUnreadable{KVT_TR("配置文件 %1 无法读取（没有读取权限或读取出错），不会改写，本次使用默认设置。")};

// Travel limits and how far a position can be vouched for.
inline constexpr Text kLimitsBoth{KVT_TR("%1 ～ %2")};
inline constexpr Text kLimitUpper{KVT_TR("上限 %1")};
inline constexpr Text kLimitLower{KVT_TR("下限 %1")};
// A move refused before its first frame: %1 "@1", %2 where it would end.
inline constexpr Text kWouldReach{KVT_TR("%1将到达%2")};
inline constexpr Text kBeyondUpper{KVT_TR("超出上限%1")};
inline constexpr Text kBeyondLower{KVT_TR("超出下限%1")};
// %1 "@1将到达52 mm", %2 "超出上限50 mm".
inline constexpr Text kJogBeyondLimit{KVT_TR("点动未执行：%1，%2。")};
inline constexpr Text kRunBeyondLimit{KVT_TR("方案未运行：%1，%2。")};
// %1 the step counted from 1, %2 the cycle.
inline constexpr Text kRunStepAt{KVT_TR("第%1步")};
inline constexpr Text kRunStepOfCycleAt{KVT_TR("第%2次循环的第%1步")};
inline constexpr Text kListSeparator{KVT_TR("、")};
// Two clauses of one sentence.
inline constexpr Text kClauses{KVT_TR("%1，%2")};
// %1 the addresses ("@1、@2") whose limits cannot be checked.
inline constexpr Text kAskUnknownPosition{KVT_TR("%1的位置未知，限位无法检查，仍要移动吗？")};
inline constexpr Text kAskUnknownCaption{KVT_TR("位置未知")};
// Why a position is unknown (the positions table's tooltip).
inline constexpr Text kDoubtNotReferenced{KVT_TR("位置未知：启动后尚未复位或清零")};
inline constexpr Text kDoubtEndNotSeen{KVT_TR("位置未知：移动的结束应答未按时收到")};
inline constexpr Text kDoubtPortLost{KVT_TR("位置未知：移动时串口断开")};
inline constexpr Text kDoubtInterrupted{KVT_TR("位置未知：移动时程序退出")};
inline constexpr Text kDoubtStageChanged{KVT_TR("位置未知：平移台类型或分辨率已更改")};
inline constexpr Text kDoubtRestarted{KVT_TR("位置未知：移动时控制器重新启动")};
inline constexpr Text kDoubtUncleanEnd{KVT_TR("位置未知：上次未正常退出，位置未恢复")};
inline constexpr Text kDoubtMovedAtEnd{KVT_TR("位置未知：上次未正常退出时正在移动")};
inline constexpr Text kPositionRestoredNote{KVT_TR("上次正常退出时的位置，尚未确认")};
inline constexpr Text kPositionJournaledNote{KVT_TR("上次退出前记下的位置，尚未确认")};
inline constexpr Text kPositionBetween{KVT_TR("%1 与 %2 之间")};
inline constexpr Text kPositionBetweenNote{KVT_TR("%1，位于%2")};
// The positions journal.
inline constexpr Text kJournalNotUsed{KVT_TR("位置日志未启用，本次崩溃后位置将为未知：%1")};
inline constexpr Text kJournalNotRead{KVT_TR("位置日志未采用（%1），没有位置从中恢复")};
inline constexpr Text kJournalFailed{KVT_TR("位置日志写入失败（%1），已清空并停用：本次崩溃后位置将为未知")};
inline constexpr Text kJournalStale{KVT_TR("位置日志写入失败且无法清空（%1）：不发送移动，以免崩溃后恢复出错误的位置")};

// Other programs served the line. %1 how many attach (the status line).
inline constexpr Text kClientsAttached{KVT_TR("%1个客户端已连接")};
// The activity log names the client behind each command: %1 the client, %2 what it did.
inline constexpr Text kClientSaid{KVT_TR("客户端%1：%2")};
// A click while a client's command holds the line: %1 the client and its command.
inline constexpr Text kLineHeldByClient{KVT_TR("串口正由客户端使用（%1），请稍后再试。")};
inline constexpr Text kServeTcpMenu{KVT_TR("客户端TCP端口…")};
inline constexpr Text kServeTcpPrompt{KVT_TR("本机客户端可连接的TCP端口（127.0.0.1），0为不开：")};
// %1 why (the operating system's words).
inline constexpr Text kServeFailed{KVT_TR("无法为其他程序提供串口：%1")};

}  // namespace kvt
