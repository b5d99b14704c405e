// The ">>" label switches the main window between its narrow and wide sizes.
#include <gtest/gtest.h>

#include "rig/rig.h"

namespace kvt::test {
namespace {

TEST(WindowWidth, LabelFlipsBetweenNarrowAndWide)
{
    Rig rig;
    rig.view.texts[WidthLabel] = ">>";  // the layout's text
    rig.start();
    EXPECT_EQ(rig.view.width, 510);
    EXPECT_EQ(rig.view.height, 522);

    const struct {
        const char* label;
        int width;
    } expected[] = {{"<<", 800}, {">>", 510}, {"<<", 800}};
    for (const auto& e : expected) {
        rig.press(WidthLabel);
        EXPECT_EQ(rig.view.texts[WidthLabel], e.label);
        EXPECT_EQ(rig.view.width, e.width);
        EXPECT_EQ(rig.view.height, 522);
    }
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_TRUE(rig.port.writes.empty());
}

}  // namespace
}  // namespace kvt::test
