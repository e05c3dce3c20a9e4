// The live run reads the host's clock at start-up and at every pass, and a close request ends it
// as Esc would.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/live_run.h"
#include "host/simulated_run.h"

namespace glasspane::host {
namespace {

// A host clock that gives the ticks it is told to, one reading each.
struct ScriptedClock {
    std::vector<std::uint32_t> ticks;
    std::size_t readings = 0;
    std::uint32_t operator()() { return ticks.at(readings++); }
};

TEST(LiveRun, EveryPassReadsTheClockAnew) {
    ScriptedClock clock{{1'000, 1'004, 1'004, 1'573'039 + 20}};
    LiveRun run([&clock] { return clock(); });
    ASSERT_EQ(run.startUp(), Status::Running);
    EXPECT_EQ(run.pc().tick(), 1'000u);
    for (const std::uint32_t expected : {1'004u, 1'004u, 19u}) {  // the last one past midnight
        ASSERT_EQ(run.runPass(), Status::Running);
        EXPECT_EQ(run.pc().tick(), expected);
    }
    EXPECT_EQ(clock.readings, 4u);
}

// On the same ticks, a live run shows what the simulated run shows.
TEST(LiveRun, ShowsTheSimulatedRunsPictureOnItsTicks) {
    SimulatedRun simulated(4'529'678, 70);
    std::uint64_t pass = 0;
    LiveRun live([&] { return pass == 0 ? simulated.clock().startTick() : simulated.clock().passTick(pass - 1); });
    ASSERT_EQ(simulated.startUp(), Status::Running);
    ASSERT_EQ(live.startUp(), Status::Running);
    for (pass = 1; pass <= 3; ++pass) {
        ASSERT_EQ(simulated.runPass(), Status::Running);
        ASSERT_EQ(live.runPass(), Status::Running);
    }
    pc::Picture expected;
    pc::Picture shown;
    simulated.pc().scanOut(expected);
    live.pc().scanOut(shown);
    EXPECT_EQ(shown.indices, expected.indices);
    EXPECT_EQ(shown.palette, expected.palette);
}

TEST(LiveRun, ACloseRequestEndsTheNextPassAsEscDoes) {
    LiveRun run([] { return 500u; });
    ASSERT_EQ(run.startUp(), Status::Running);
    ASSERT_EQ(run.runPass(), Status::Running);
    run.key(*keyForDomCode("KeyA"), true);
    ASSERT_EQ(run.runPass(), Status::Running);  // another key leaves it running
    run.requestClose();
    EXPECT_EQ(run.runPass(), Status::Ended);
    EXPECT_EQ(run.pc().exitCode(), std::optional<std::uint8_t>{EscExitCode});
    EXPECT_EQ(run.pc().console(), std::string_view(CreditsText).substr(0, std::string_view(CreditsText).find('$')));
    EXPECT_TRUE(run.pc().textMode());
}

TEST(LiveRun, EscFromTheKeyboardEndsIt) {
    LiveRun run([] { return 500u; });
    ASSERT_EQ(run.startUp(), Status::Running);
    run.key(*keyForHidUsage(0x29), true);
    EXPECT_EQ(run.runPass(), Status::Ended);
}

}  // namespace
}  // namespace glasspane::host
