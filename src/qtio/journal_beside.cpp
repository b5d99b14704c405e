/*
 * Opens the journal next to the profile's file and attaches it to the core, or does neither when
 * the profile has a problem.
 */
#include "qtio/journal_beside.h"


#include "panel/stage_ctrl.h"
#include "qtio/ini_profile.h"

namespace kvt {

std::unique_ptr<platform::JournalFile> attachJournal(StageCtrl& core, const IniProfile& profile)
{
    if (profile.problem()) return nullptr;
    const std::string path = (profile.path() + QStringLiteral(".journal")).toStdString();
    platform::JournalFile::Opened o = platform::JournalFile::open(path);
    // The core gets a bare pointer; ownership goes to the caller.
    core.journal.attach(o.file.get(), std::move(o.content), std::move(o.problem));
    return std::move(o.file);
}

}  // namespace kvt
