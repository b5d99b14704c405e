#pragma once
// `stagectl plot`: a program file's path drawn into a PNG or SVG file, without
// a window or a port.
#include <QSize>
#include <iosfwd>
#include <string>

#include "program/motion_program.h"

namespace kvt {

struct PlotFileRequest {
    std::string file;
    RunMode mode = RunMode::Sequential;
    long cycles = 1;
    std::string out;
    QSize size{1200, 700};
    std::string profilePath;  // the addresses' units; empty: the window's profile
    std::string language = "zh";  // the picture's texts, as --lang gives them
};

// Exit status: 0 written, 1 the file cannot be read, drawn or written.
// Creates its own QApplication on the offscreen platform.
int plotFile(int argc, char** argv, const PlotFileRequest& r, std::ostream& err);

}  // namespace kvt
