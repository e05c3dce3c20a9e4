// The DOS and keyboard-controller services of the emulated PC and its working memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pc/emulated_pc.h"

namespace glasspane::pc {
namespace {

// Bytes received and ports read, in the order they happen: "r" is a read of port 60h.
struct KeyboardCase {
    const char* name;
    std::vector<int> events;          // a byte received, or -1 for a read
    std::vector<std::uint8_t> reads;  // what the reads gave, in order
};

TEST(KeyboardController, DeliversOneByteARead) {
    constexpr int Read = -1;
    const KeyboardCase cases[] = {
        {"power-on value", {Read, Read}, {0x00, 0x00}},
        // A read takes nothing away: the last byte stays until another comes.
        {"last byte stays", {0x01, Read, Read, 0x81, Read}, {0x01, 0x01, 0x81}},
        // Press and release between two polls: each is seen by one.
        {"quick tap", {0x01, 0x81, Read, Read, Read}, {0x01, 0x81, 0x81}},
        {"tap after a read", {0x1E, Read, 0x01, 0x81, Read, Read}, {0x1E, 0x01, 0x81}},
        // A byte that comes once the one before was read takes its place at once.
        {"read then replaced", {0x01, Read, 0x81, 0x1E, Read, Read}, {0x01, 0x81, 0x1E}},
        {"extended key", {0xE0, 0x48, 0xE0, 0xC8, Read, Read, Read, Read}, {0xE0, 0x48, 0xE0, 0xC8}},
    };
    for (const KeyboardCase& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedPc pc;
        std::vector<std::uint8_t> reads;
        for (int event : c.events) {
            if (event == Read) reads.push_back(pc.inByte(KeyboardDataPort));
            else pc.receiveScanCode(static_cast<std::uint8_t>(event));
        }
        EXPECT_EQ(reads, c.reads);
        EXPECT_EQ(pc.scanCodesWaiting(), 0u);
    }
}

// More bytes than the keyboard holds between two reads: the oldest waiting ones are lost, and
// the last byte received is still the last delivered.
TEST(KeyboardController, AnOverrunLosesTheOldestNeverTheLast) {
    EmulatedPc pc;
    pc.receiveScanCode(0x01);  // in the buffer
    for (std::uint8_t code = 0x10; code < 0x30; ++code) pc.receiveScanCode(code);
    EXPECT_EQ(pc.scanCodesWaiting(), 17u);
    EXPECT_EQ(pc.inByte(KeyboardDataPort), 0x01);
    EXPECT_EQ(pc.inByte(KeyboardDataPort), 0x20);  // 10h..1Fh were lost
    std::uint8_t last = 0;
    while (pc.scanCodesWaiting() > 0) last = pc.inByte(KeyboardDataPort);
    EXPECT_EQ(last, 0x2F);
    EXPECT_EQ(pc.inByte(KeyboardDataPort), 0x2F);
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
