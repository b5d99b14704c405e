#pragma once
// Program files: plain text, nine lines per step (address, direction, speed
// index, the four pulse bytes least significant first, delay, travel).
// Reading is a byte-driven state machine: memory grows with the steps read,
// never with the length of a line, and the pieces may be cut anywhere.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/motion_program.h"
#include "program/number_scanners.h"

namespace kvt {

class ProgramFileReader {
public:
    // Bytes of the file in order, cut anywhere.
    void feed(const char* data, std::size_t n);
    void feed(std::string_view s) { feed(s.data(), s.size()); }
    // End of the file: a last line without LF counts; an incomplete last step
    // is dropped (its lines are counted in ignoredLines()).
    void finish();

    const std::vector<ProgramStep>& steps() const { return steps_; }
    std::vector<ProgramStep> takeSteps() { return std::move(steps_); }
    std::uint64_t ignoredLines() const { return ignored_; }

private:
    const char* plainLine(const char* p, const char* end);
    void storeInt(std::int32_t v);
    void nextField();
    void endLine();

    std::vector<ProgramStep> steps_;
    ProgramStep step_;
    int field_ = 0;          // which of the nine lines of a step the current line is
    bool inLine_ = false;    // the current line has bytes
    bool skipping_ = false;  // its number has ended: skip to the LF
    IntScanner int_;
    DecimalScanner number_;
    std::uint64_t ignored_ = 0;
};

// The nine lines of one step, each ending with CR LF ("%d" and "%f" forms).
void appendStepLines(std::string& out, const ProgramStep& s);
std::string programFileText(const std::vector<ProgramStep>& steps);

// The path the operator chose, with the extension appended unless the path
// already contains it somewhere (compared case-sensitively).
std::string withExtension(const std::string& path, const std::string& ext);
// The file name up to its last "." (the whole name when it has none).
std::string fileTitle(const std::string& path);

// bytes done, bytes in all (0 when unknown)
using FileProgress = std::function<void(std::uint64_t, std::uint64_t)>;

// Writes a temporary file beside the target and renames it over the target,
// so that a failed save leaves the old file as it was. Nothing on success,
// otherwise the system's reason.
std::optional<std::string> writeProgramFile(const std::string& path,
                                            const std::vector<ProgramStep>& steps,
                                            const FileProgress& progress = {});

struct ProgramFileContent {
    std::vector<ProgramStep> steps;
    std::uint64_t ignoredLines = 0;
};

// Reads a whole file; on failure the system's reason and no content.
std::optional<std::string> readProgramFile(const std::string& path, ProgramFileContent& out,
                                           const FileProgress& progress = {});

}  // namespace kvt
