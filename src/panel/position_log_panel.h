#pragma once
// The window's position log: a check box that turns it on and off, the file
// it goes to, and a label that says which; both kept in the profile so that
// the window logs again where it left off. stagectl logs only as it is told
// (--log-csv, log FILE) and never reads this choice.
#include <optional>
#include <string>

namespace kvt {

class PositionLog;
class Profile;
class Screen;
class View;

inline constexpr const char* kPositionLogSection = "PositionLog";
inline constexpr const char* kPositionLogFileKey = "File";
inline constexpr const char* kPositionLogOnKey = "On";

class PositionLogPanel {
public:
    PositionLogPanel(View& view, Screen& screen, Profile& profile, PositionLog& log)
        : view_(view), screen_(screen), profile_(profile), log_(log)
    {
    }
    // The window's start: the last choice, said when its file cannot be written.
    void restore();
    void toggle();      // PositionLogCheck
    void chooseFile();  // PositionLogFileButton
    // After every event: a write that failed is said, and the check box goes off.
    void follow();
    // The check box and the label as the log stands (also after a change of language).
    void show();

private:
    std::optional<std::string> pick();
    void start(const std::string& file);
    void remember();

    View& view_;
    Screen& screen_;
    Profile& profile_;
    PositionLog& log_;
    std::string file_;
};

}  // namespace kvt
