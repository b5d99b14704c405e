#pragma once
// Control numbers of the window layouts. Sub-dialogs reuse numbers of the
// main window (1066, 1097), so the names carry the dialog where they clash.

namespace kvt {

enum ControlId : int {
    // Buttons shared by every dialog.
    IdOk = 1,
    IdCancel = 2,

    // Main window (dialog 102).
    SerialControl = 1000,
    PortList = 1001,
    ConnectButton = 1002,
    LogEdit = 1003,
    DirectionMirror = 1007,
    SpeedMirror = 1008,
    TravelEdit = 1009,
    RunButton = 1010,
    AddButton = 1011,
    SaveButton = 1012,
    CyclesEdit = 1013,
    ScanButton = 1014,
    JogButton = 1015,
    LoadButton = 1016,
    DeleteButton = 1017,
    ClearButton = 1018,
    TotalEdit = 1019,
    DoneEdit = 1020,
    AddressList = 1021,
    ProgramNameEdit = 1025,
    FlagsCheck = 1026,
    StepFactorEdit = 1027,
    StartSpeedEdit = 1028,
    TravelUnitLabel = 1029,
    PositionEdit = 1030,
    ZeroButton = 1031,
    ResolutionEdit = 1032,
    StageTypeLabel = 1033,
    MicrostepList = 1034,
    DeviceAddressList = 1035,
    ResolutionLabel = 1036,
    KeySpeedEdit = 1037,
    DelayLabel = 1038,
    DelayEdit = 1039,
    StageTypeList = 1041,
    TraceEdit = 1042,
    ResolutionUnitLabel = 1047,
    SequentialRadio = 1048,
    Sync2Radio = 1049,
    Sync3Radio = 1050,
    AutoSequenceCheck = 1051,
    WidthLabel = 1052,
    EmptyFrame = 1053,
    StageResetButton = 1054,
    ParamButton = 1055,
    PulseButton = 1066,
    // Not in the original layout: ends a run or a jog after what is on the line.
    StopButton = 1200,
    // The named positions (位置点): the main window's button and its dialog.
    MarksButton = 1320,
    MarksTable = 1321,
    MarkNameEdit = 1322,
    MarkAddressList = 1323,
    MarkSaveButton = 1324,
    MarkGoButton = 1325,
    MarkInsertButton = 1326,
    MarkRenameButton = 1327,
    MarkDeleteButton = 1328,
    MarkExportButton = 1329,
    MarkImportButton = 1330,
    MarkNoteLabel = 1331,
    SpeedList = 1090,
    KeySpeedList = 1091,
    DirectionList = 1093,
    ModelEdit = 1095,
    Sync4Radio = 1107,
    SpinControl = 1109,
    ApertureButton = 1110,
    // Move to a position beside the position field, and the key pair that jogs.
    MoveToButton = 1300,
    MoveToEdit = 1301,
    JogForwardKey = 1302,   // Ctrl+Right: direction 0 (REMOTE)
    JogBackwardKey = 1303,  // Ctrl+Left: direction 1 (LOCAL)

    // Device parameter dialog (140).
    ParamPulseOutputCheck = 1056,
    ParamControlInputCheck = 1057,
    ParamAddressList = 1058,
    ParamStepFactorEdit = 1060,
    ParamDecayList = 1063,
    ParamMicrostepList = 1065,
    ParamDefaultsButton = 1066,
    ParamReturnCheck = 1068,
    ParamInputRadio0 = 1078,
    ParamInputRadio1 = 1079,
    ParamInputRadio2 = 1080,
    ParamInputRadio3 = 1085,
    ParamStartSpeedList = 1088,
    ParamKeySpeedList = 1089,
    ParamMicrostepsEdit = 1097,

    // Pulse output dialog (145).
    PulseHighEdit = 1081,
    PulseLowEdit = 1082,
    PulseCountEdit = 1083,
    PulseStartButton = 1086,
    PulseDefaultsButton = 1066,

    // Custom stage dialog (146).
    CustomMicrostepsEdit = 1097,
    CustomStepAngleEdit = 1098,
    CustomLeadEdit = 1099,
    CustomStepValueEdit = 1100,
    CustomKindList = 1101,
    CustomUnitEdit = 1102,
    CustomGearRatioEdit = 1104,
    CustomFormulaLabel = 1105,
    CustomStepValueLabel = 1106,

    // The position log's row of the main window.
    PositionLogCheck = 1380,
    PositionLogFileButton = 1381,
    PositionLogStatus = 1382,
};

// Dialog numbers of the layouts.
enum DialogId : int {
    AboutDialog = 100,
    MainDialog = 102,
    ScanWaitDialog = 130,
    ParamDialog = 140,
    PulseDialog = 145,
    CustomStageDialog = 146,
};

}  // namespace kvt
