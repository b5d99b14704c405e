#include "panel/position_log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/numbers.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/wall_clock.h"

namespace kvt {

namespace {

// A unit or a client's name may hold a comma or a quote.
std::string csvField(const std::string& s)
{
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string reasonOf(int err)
{
    return err ? std::strerror(err) : "write failed";
}

// Whether a regular file ends in the middle of a line: a write cut short
// (a full disk) or an editor that leaves no line end.
bool endsInsideALine(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char last = '\n';
    if (std::fseek(f, -1, SEEK_END) == 0 && std::fread(&last, 1, 1, f) != 1) last = '\n';
    std::fclose(f);
    return last != '\n';
}

}  // namespace

std::string causeText(const MoveEnd& e)
{
    std::string what;
    switch (e.cause.what) {
        case MoveKind::Run:
            what = "run step " + std::to_string(e.step) + " of " + std::to_string(e.steps);
            break;
        case MoveKind::Jog:
            what = "jog";
            break;
        case MoveKind::StageReset:
            what = "stage reset";
            break;
        case MoveKind::MoveTo:
            what = "move to";
            break;
        case MoveKind::GoTo:
            what = "go to";
            break;
    }
    return e.cause.client.empty() ? what : "client " + e.cause.client + ": " + what;
}

std::string positionLogLine(const std::string& time, const MoveEnd& e)
{
    return time + "," + std::to_string(e.address) + "," + formatDouble(e.position) + "," +
           csvField(e.unit) + "," + trustWord(e.trust) + "," + csvField(causeText(e));
}

PositionLog::~PositionLog()
{
    close();
}

void PositionLog::close()
{
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool PositionLog::start(const std::string& path, std::string& why)
{
    // A file that cannot be written leaves the log as it was.
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) {
        why = fill(text(TxtPositionLogOpenFailed), path, reasonOf(errno));
        return false;
    }
    // A device or a pipe gets no header: it is not a file that starts here.
    std::error_code ec;
    const bool fresh = std::filesystem::is_regular_file(path, ec) &&
                       std::filesystem::file_size(path, ec) == 0 && !ec;
    // The next line starts on a line of its own, after what is there.
    const std::string lead = fresh ? std::string(kPositionLogHeader) + "\n" : endsInsideALine(path) ? "\n" : "";
    errno = 0;
    if (!lead.empty() && (std::fwrite(lead.data(), 1, lead.size(), f) != lead.size() || std::fflush(f) != 0)) {
        why = fill(text(TxtPositionLogOpenFailed), path, reasonOf(errno));
        std::fclose(f);
        return false;
    }
    close();
    file_ = f;
    path_ = path;
    problem_.clear();
    untold_ = false;
    return true;
}

void PositionLog::stop()
{
    close();
    problem_.clear();
    untold_ = false;
}

void PositionLog::moveEnded(const MoveEnd& e)
{
    if (!file_) return;
    const std::string line = positionLogLine(isoText(wall_->now()), e) + "\n";
    errno = 0;
    // One write of the whole line, then out of our buffer at once.
    if (std::fwrite(line.data(), 1, line.size(), file_) == line.size() && std::fflush(file_) == 0)
        return;
    problem_ = fill(text(TxtPositionLogWriteFailed), path_, reasonOf(errno));
    untold_ = true;
    close();
}

bool PositionLog::tellProblem()
{
    if (!untold_) return false;
    untold_ = false;
    screen_.message(problem_);
    return true;
}

}  // namespace kvt
