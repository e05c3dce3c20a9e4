// The progress bar fits the terminal it is drawn on: never as wide as the terminal (a line that
// fills the last column wraps on many terminals, and the bar then scrolls instead of being
// redrawn in place), saying less as the room shrinks.
#include <gtest/gtest.h>

#include <string>

#include "progress.h"

namespace glasspane::record {
namespace {

struct WidthCase {
    int columns;
    const char* mustShow;  // a part the bar keeps at this width
};

TEST(ProgressBar, FitsTheTerminalsWidth) {
    const WidthCase cases[] = {
        {200, "frames/s"}, {80, "frames/s"}, {60, "frames/s"}, {40, "left"},
        {30, "1234/98765"}, {20, "1234/98765"}, {11, "1234/98765"}, {5, "1234"}, {1, ""},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.columns);
        const std::string text = Progress::barText(1234, 98765, 2.5, c.columns);
        EXPECT_LT(static_cast<int>(text.size()), c.columns) << text;
        EXPECT_NE(text.find(c.mustShow), std::string::npos) << text;
    }
}

TEST(ProgressBar, FillsWithTheFramesDone) {
    EXPECT_EQ(Progress::barText(0, 10, 0, 80).substr(0, 32), "[" + std::string(30, '.') + "]");
    EXPECT_EQ(Progress::barText(5, 10, 1, 80).substr(0, 32), "[" + std::string(15, '#') + std::string(15, '.') + "]");
    EXPECT_EQ(Progress::barText(10, 10, 1, 80).substr(0, 32), "[" + std::string(30, '#') + "]");
}

}  // namespace
}  // namespace glasspane::record
