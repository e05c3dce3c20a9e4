// The simulated run puts each reading of the system at the simulated clock's tick.
#include <gtest/gtest.h>

#include "host/simulated_run.h"

namespace glasspane::host {
namespace {

using pc::Picture;

TEST(SimulatedRun, StartUpAndPassesReadAtTheirTicks) {
    SimulatedRun run(8'639'990, 1);  // 23:59:59.90, one pass a second
    EXPECT_EQ(run.startUp(), Status::Running);
    EXPECT_EQ(run.pc().tick(), 1'573'039u);
    EXPECT_EQ(run.passesRun(), 0u);
    EXPECT_EQ(run.runPass(), Status::Running);
    EXPECT_EQ(run.pc().tick(), run.clock().passTick(0));
    EXPECT_EQ(run.runPass(), Status::Running);
    EXPECT_EQ(run.pc().tick(), 17u);  // past midnight
    EXPECT_EQ(run.passesRun(), 2u);

    Picture picture;
    run.pc().scanOut(picture);
    EXPECT_FALSE(picture.textMode);
    EXPECT_EQ(picture.width, 320);
    EXPECT_EQ(picture.height, 400);
}

TEST(SimulatedRun, EscEndsTheRun) {
    SimulatedRun run(0, 70);
    ASSERT_EQ(run.startUp(), Status::Running);
    run.pc().receiveScanCode(EscPressCode);
    EXPECT_EQ(run.runPass(), Status::Ended);
    EXPECT_EQ(run.pc().exitCode(), std::optional<std::uint8_t>{0});
    EXPECT_TRUE(run.pc().textMode());
    EXPECT_EQ(run.passesRun(), 1u);
}

}  // namespace
}  // namespace glasspane::host
