#pragma once
// The positions journal beside the profile's file ("StageCtrl.ini.journal"),
// handed to the core before its start-up. A profile that is not used has no
// journal either: the stages its positions are summed in would not be kept.
#include <memory>

#include "platform/journal_file.h"

namespace kvt {

class IniProfile;
class StageCtrl;

// Keep what it returns as long as the core: the journal is written up to
// the core's shutdown.
std::unique_ptr<platform::JournalFile> attachJournal(StageCtrl& core, const IniProfile& profile);

}  // namespace kvt
