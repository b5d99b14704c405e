#pragma once
// Message boxes wide enough for their title.
class QMessageBox;

namespace kvt {

// Qt leaves 50 pixels beside a box's title for its frame's icon and buttons,
// too few for most window managers, which then cut the title short. Call it
// once the box is complete, just before it is shown.
void keepTitleWhole(QMessageBox& box);

}  // namespace kvt
