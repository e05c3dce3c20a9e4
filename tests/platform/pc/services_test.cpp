// The DOS and keyboard-controller services of the emulated PC and its working memory.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/pc/emulated_pc.h"

namespace glasspane::pc {
namespace {

TEST(KeyboardController, DataPortHoldsTheLastScanCode) {
    EmulatedPc pc;
    EXPECT_EQ(pc.inByte(KeyboardDataPort), 0x00);
    pc.receiveScanCode(0x01);
    EXPECT_EQ(pc.inByte(KeyboardDataPort), 0x01);
    EXPECT_EQ(pc.inByte(KeyboardDataPort), 0x01);  // reading takes nothing away
    pc.receiveScanCode(0x81);
    EXPECT_EQ(pc.inByte(KeyboardDataPort), 0x81);
}

TEST(Console, CollectsTextsUpToTheirDollar) {
    EmulatedPc pc;
    pc.printText("Not enough memory\n\r$ignored");
    pc.printText("$");
    pc.printText("second$");
    EXPECT_EQ(pc.console(), "Not enough memory\n\rsecond");
}

TEST(Console, ExitCodeOnlyOnceTheProgramHasEnded) {
    EmulatedPc pc;
    EXPECT_FALSE(pc.exitCode().has_value());
    pc.exitProgram(0);
    ASSERT_TRUE(pc.exitCode().has_value());
    EXPECT_EQ(*pc.exitCode(), 0);

    EmulatedPc failed;
    failed.exitProgram(1);
    EXPECT_EQ(failed.exitCode(), std::optional<std::uint8_t>{1});
}

TEST(WorkingMemory, AZeroedParagraphAlignedBlock) {
    EmulatedPc pc;
    std::uint8_t* memory = pc.workingMemory();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % 16, 0u);
    for (std::uint32_t i = 0; i < WorkingMemoryBytes; ++i) ASSERT_EQ(memory[i], 0) << i;
    memory[0] = 1;
    memory[WorkingMemoryBytes - 1] = 2;  // the whole block is the caller's
    EXPECT_EQ(pc.workingMemory(), memory);
}

TEST(WorkingMemory, RefusedWhenATestAsks) {
    EmulatedPc pc;
    pc.refuseWorkingMemory(true);
    EXPECT_EQ(pc.workingMemory(), nullptr);
    pc.refuseWorkingMemory(false);
    EXPECT_NE(pc.workingMemory(), nullptr);
}

TEST(TimeOfDayService, ReadsTheCurrentTick) {
    EmulatedPc pc;
    pc.setTick(786520);  // noon
    const TimeOfDay noon = pc.timeOfDay();
    EXPECT_EQ(noon.hour, 12);
    EXPECT_EQ(noon.minute, 0);
    EXPECT_EQ(noon.second, 0);
    EXPECT_EQ(noon.hundredths, 0);
    EXPECT_EQ(pc.tick(), 786520u);
}

}  // namespace
}  // namespace glasspane::pc
