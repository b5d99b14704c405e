#pragma once
// The two sizes of the main window and the ">>"/"<<" label that flips
// between them: the narrow one cuts the activity log off.
namespace kvt {

class Panel;
class View;

struct WindowSize {
    int width;
    int height;
};

// The panel is 500 high; the status line below it takes 22.
inline constexpr WindowSize kCollapsedRect{510, 522};
inline constexpr WindowSize kExpandedRect{800, 522};

inline constexpr const char* kCollapsedLabel = ">>";
inline constexpr const char* kExpandedLabel = "<<";

// Click on label 1052.
void toggleWindowWidth(View& view, Panel& panel);

}  // namespace kvt
