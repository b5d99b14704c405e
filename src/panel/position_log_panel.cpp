/*
 * Ties the position log to its check box, status text and profile entries. file_ is the name to
 * use next, while the log itself says whether it is on, so after each attempt the display and the
 * saved flag are taken from the log and not from the click.
 */
#include "panel/position_log_panel.h"

#include "base/control_ids.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"
#include "panel/position_log.h"
#include "stage/profile.h"

namespace kvt {

namespace {

std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void PositionLogPanel::restore()
{
    file_ = profile_.readText(kPositionLogSection, kPositionLogFileKey, "");
    // A failed start is not written back, so the profile still says on and the next restore tries
    // again.
    if (!file_.empty() && profile_.readInt(kPositionLogSection, kPositionLogOnKey, 0) == 1) start(file_);
    show();
}

void PositionLogPanel::toggle()
{
    // The box holds the wanted state; show() clears it again when no file was chosen or the log
    // could not start.
    if (!view_.isChecked(PositionLogCheck)) {
        log_.stop();
    } else if (file_.empty()) {
        if (const auto chosen = pick()) start(*chosen);
    } else {
        start(file_);
    }
    remember();
    show();
}

void PositionLogPanel::chooseFile()
{
    const auto chosen = pick();
    if (!chosen) return;
    // A log that is on goes on in the new file, or where it was when that
    // cannot be written.
    if (log_.on())
        start(*chosen);
    else
        file_ = *chosen;
    remember();
    show();
}

void PositionLogPanel::follow()
{
    // The log has already gone off by itself; the saved flag is left alone.
    if (log_.tellProblem()) show();
}

std::optional<std::string> PositionLogPanel::pick()
{
    FileChoice c;
    c.save = true;
    c.appends = true;
    c.filter = text(TxtPositionLogFilter);
    c.initialName = file_.empty() ? "positions.csv" : file_;
    return view_.chooseFile(c);
}

void PositionLogPanel::start(const std::string& file)
{
    std::string why;
    // The name changes only on success, so a file that cannot be opened does not displace the
    // previous one.
    if (log_.start(file, why))
        file_ = file;
    else
        screen_.message(why);
}

void PositionLogPanel::remember()
{
    profile_.writeText(kPositionLogSection, kPositionLogFileKey, file_);
    profile_.writeText(kPositionLogSection, kPositionLogOnKey, log_.on() ? "1" : "0");
}

void PositionLogPanel::show()
{
    view_.setChecked(PositionLogCheck, log_.on());
    view_.setText(PositionLogStatus, log_.on() ? fill(text(TxtPositionLogWriting), baseName(file_))
                                               : text(TxtPositionLogOff));
}

}  // namespace kvt
