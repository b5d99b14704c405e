#include "panel/program_files.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "panel/enabling.h"
#include "panel/stage_ctrl.h"
#include "base/texts.h"
#include "panel/editing.h"

namespace kvt {

FileChoice programFileChoice(RunMode m, bool save)
{
    const std::string ext = fileExtension(m);
    FileChoice c;
    c.save = save;
    c.filter = tr(KVT_TR("文本文档")) + "(*" + ext + ")|*" + ext + "||";
    c.initialName = "*" + ext;
    return c;
}

bool ProgramFiles::countFits(std::size_t count)
{
    const RunMode m = c_.progState.runMode;
    if (count % static_cast<std::size_t>(groupSize(m)) == 0) return true;
    c_.message(wrongStepCountText(m));
    return false;
}

FileProgress ProgramFiles::progress(std::uint64_t threshold)
{
    return [this, threshold](std::uint64_t done, std::uint64_t total) {
        if (!c_.fileProgress || total < threshold) return;
        const int percent = static_cast<int>(std::min<std::uint64_t>(done * 100 / total, 100));
        if (percent == shownPercent_) return;
        shownPercent_ = percent;
        c_.fileProgress(percent);
    };
}

void ProgramFiles::endProgress()
{
    if (shownPercent_ >= 0 && c_.fileProgress) c_.fileProgress(-1);
    shownPercent_ = -1;
}

void ProgramFiles::save()
{
    // What the question counts is what gets written, even if a run ends and
    // empties the program while a box is open.
    const std::vector<ProgramStep> steps = c_.program.steps();
    const std::uint64_t revision = c_.program.revision();
    const RunMode mode = c_.progState.runMode;
    if (!c_.view.ask(text(TxtSaveAskHead) + std::to_string(steps.size()) + text(TxtSaveAskTail),
                     text(TxtSaveCaption)))
        return;
    if (!countFits(steps.size())) return;
    const auto chosen = c_.view.chooseFile(programFileChoice(mode, true));
    if (!chosen) return;

    const std::string path = withExtension(*chosen, fileExtension(mode));
    const auto failed = writeProgramFile(path, steps, progress(kProgressSteps));
    endProgress();
    if (failed) {
        c_.message(fill(kProgramSaveFailed, path, *failed));
        return;
    }
    c_.program.markSaved(revision);

    // A running program keeps its steps: the emptying is not offered.
    if (c_.engine.running()) return;
    if (!c_.view.ask(text(TxtEmptyAfterSave), text(TxtSaveCaption))) return;
    if (c_.engine.running()) {
        c_.message(kRunningNoEdit);
        return;
    }
    c_.emptyProgram();
    c_.log.replace("", 0);
    applyEnabling(c_, PanelEvent::ProgramSaved);
    c_.panel.refreshPanel();
}

void ProgramFiles::load()
{
    if (c_.engine.running()) {
        c_.message(kRunningNoLoad);
        return;
    }
    const auto chosen = c_.view.chooseFile(programFileChoice(c_.progState.runMode, false));
    if (!chosen) return;
    if (c_.engine.running()) {
        c_.message(kRunningNoLoad);
        return;
    }

    // The file is read whole before anything in memory changes.
    ProgramFileContent content;
    std::optional<std::string> failed;
    try {
        failed = readProgramFile(*chosen, content, progress(kProgressBytes));
    } catch (const std::bad_alloc&) {
        content = {};
        failed = std::make_error_code(std::errc::not_enough_memory).message();
    }
    endProgress();
    if (failed) {
        c_.message(fill(kProgramLoadFailed, *chosen, *failed));
        return;
    }

    Panel& p = c_.panel;
    p.programName = fileTitle(*chosen);
    p.setText(ProgramNameEdit, p.programName);
    c_.program.replace(std::move(content.steps));
    c_.program.markSaved(c_.program.revision());
    const auto count = static_cast<std::int32_t>(c_.program.count());
    p.totalCount = count;
    markTrailingGroup(c_.program, c_.progState);
    if (content.ignoredLines > 0)
        c_.message(fill(kProgramLinesIgnored, std::to_string(content.ignoredLines)));
    else if (count == 0)
        c_.message(fill(kProgramFileEmpty, *chosen));
    if (!countFits(c_.program.count())) return;

    c_.log.replace(programListing(c_.program, true), count);
    applyEnabling(c_, PanelEvent::ProgramLoaded);
    p.refreshPanel();
}

}  // namespace kvt
