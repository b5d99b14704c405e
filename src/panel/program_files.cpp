/*
 * Moves the motion program between memory and a file, with the operator's consent asked through
 * the view. Saving works on a copy of the steps, and loading fills a separate buffer, so a failed
 * transfer leaves the program as it was. Both directions hand the file code a callback that turns
 * raw counts into percent for the shell, and both close that display before any result is told.
 * Since a run can begin or end while a box is open, the engine is asked again after a box, before
 * steps are replaced or emptied.
 */
#include "panel/program_files.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "base/buttons.h"
#include "base/screen.h"
#include "base/texts.h"
#include "link/activity_log.h"
#include "panel/editing.h"
#include "panel/engine.h"
#include "panel/panel.h"
#include "program/program_desk.h"

namespace kvt {

FileChoice programFileChoice(RunMode m, bool save)
{
    const std::string ext = fileExtension(m);
    FileChoice c;
    c.save = save;
    // One label and pattern pair closed by a double bar: an extension of ".abc" gives
    // "(*.abc)|*.abc||" after the label.
    c.filter = tr(KVT_TR("文本文档")) + "(*" + ext + ")|*" + ext + "||";
    c.initialName = "*" + ext;
    return c;
}

bool ProgramFiles::countFits(std::size_t count)
{
    const RunMode m = program_.programState().runMode;
    // With groups of 3, 7 steps leave 1 over and are refused; 0 steps leave nothing over and pass.
    if (count % static_cast<std::size_t>(groupSize(m)) == 0) return true;
    screen_.message(wrongStepCountText(m));
    return false;
}

FileProgress ProgramFiles::progress(std::uint64_t threshold)
{
    // The callback keeps a pointer to this object, so it must not outlive it; the threshold is
    // copied.
    return [this, threshold](std::uint64_t done, std::uint64_t total) {
        // Both thresholds in use are above zero, so a total that gets past this test cannot make
        // the division below divide by zero.
        if (!fileProgress_ || total < threshold) return;
        const int percent = static_cast<int>(std::min<std::uint64_t>(done * 100 / total, 100));
        // Only a new whole percent reaches the shell: of 200000 steps, 2000 to 3999 all give 1.
        // The resting value -1 lets 0 percent through as the first.
        if (percent == shownPercent_) return;
        shownPercent_ = percent;
        fileProgress_(percent);
    };
}

void ProgramFiles::endProgress()
{
    // The closing -1 goes out only if a percent was shown, so small files leave the shell
    // undisturbed.
    if (shownPercent_ >= 0 && fileProgress_) fileProgress_(-1);
    shownPercent_ = -1;
}

void ProgramFiles::save()
{
    MotionProgram& program = program_.motionProgram();
    // What the question counts is what gets written, even if a run ends and
    // empties the program while a box is open.
    const std::vector<ProgramStep> steps = program.steps();
    // Taken together with the copy, so that the saved mark below names the steps written and not a
    // later state of the program.
    const std::uint64_t revision = program.revision();
    const RunMode mode = program_.programState().runMode;
    if (!view_.ask(text(TxtSaveAskHead) + std::to_string(steps.size()) + text(TxtSaveAskTail),
                   text(TxtSaveCaption)))
        return;
    if (!countFits(steps.size())) return;
    const auto chosen = view_.chooseFile(programFileChoice(mode, true));
    if (!chosen) return;

    const std::string path = withExtension(*chosen, fileExtension(mode));
    const auto failed = writeProgramFile(path, steps, progress(kProgressSteps));
    endProgress();
    if (failed) {
        screen_.message(fill(kProgramSaveFailed, path, *failed));
        return;
    }
    program.markSaved(revision);

    // A running program keeps its steps: the emptying is not offered.
    if (engine_.running()) return;
    if (!view_.ask(text(TxtEmptyAfterSave), text(TxtSaveCaption))) return;
    // A run may have started while the question was open, and its steps must not be taken away.
    if (engine_.running()) {
        screen_.message(kRunningNoEdit);
        return;
    }
    program_.emptyProgram();
    log_.replace("", 0);
    buttons_.apply(PanelEvent::ProgramSaved);
    panel_.refreshPanel();
}

void ProgramFiles::load()
{
    MotionProgram& program = program_.motionProgram();
    ProgramState& state = program_.programState();
    if (engine_.running()) {
        screen_.message(kRunningNoLoad);
        return;
    }
    const auto chosen = view_.chooseFile(programFileChoice(state.runMode, false));
    if (!chosen) return;
    if (engine_.running()) {
        screen_.message(kRunningNoLoad);
        return;
    }

    // The file is read whole before anything in memory changes.
    ProgramFileContent content;
    std::optional<std::string> failed;
    try {
        failed = readProgramFile(*chosen, content, progress(kProgressBytes));
    } catch (const std::bad_alloc&) {
        // Lets go of the steps read so far before the failure text is built.
        content = {};
        failed = std::make_error_code(std::errc::not_enough_memory).message();
    }
    endProgress();
    if (failed) {
        screen_.message(fill(kProgramLoadFailed, *chosen, *failed));
        return;
    }

    Panel& p = panel_;
    p.programName = fileTitle(*chosen);
    p.setText(ProgramNameEdit, p.programName);
    program.replace(std::move(content.steps));
    // The revision is read after the replacement, so the mark belongs to the loaded steps.
    program.markSaved(program.revision());
    const auto count = static_cast<std::int32_t>(program.count());
    p.totalCount = count;
    markTrailingGroup(program, state);
    if (content.ignoredLines > 0)
        screen_.message(fill(kProgramLinesIgnored, std::to_string(content.ignoredLines)));
    else if (count == 0)
        screen_.message(fill(kProgramFileEmpty, *chosen));
    if (!countFits(program.count())) return;

    log_.replace(programListing(program, true), count);
    buttons_.apply(PanelEvent::ProgramLoaded);
    p.refreshPanel();
}

}  // namespace kvt
