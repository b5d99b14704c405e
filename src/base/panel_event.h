#pragma once
// What happened, as far as the enabling of the main window's controls goes.

namespace kvt {

enum class PanelEvent {
    StartUp,
    PortOpened,
    PortClosed,
    AddressKnown,     // an address whose settings are stored was selected
    ReadStarted,      // parameter read: first request sent
    ReadStep1,        // parameter read: settings taken, identification asked
    ReadFinished,     // parameter read: identification taken
    SettingsTimeout,  // no complete read or write within its time
    ScanStarted,
    ScanFoundSome,
    ScanFoundNone,
    RunStarted,
    RunEnded,
    RunAborted,  // time-out, restart notice, stop: the program stays
    RunStopping,  // stop asked: the run ends after the move on the line
    StepAdded,
    ProgramEmptied,  // by delete or clear
    ProgramLoaded,
    ProgramSaved,
    ModeSequential,
    ModeSynchronized,
    AutoSequenceTicked,
    AutoSequenceCleared,
    StageTypeChosen,  // a row stored for the selected address
    SettingsWritten,
};

}  // namespace kvt
