// The DOS platform's own arithmetic, on the host: the memory test's edge.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/dos/dos_platform.h"

namespace glasspane {
namespace {

TEST(DosMemoryTest, FitsUpToLoadSegment16C0OnA640KMachine) {
    struct Case {
        std::uint16_t load;
        std::uint16_t top;
        bool fits;
    };
    const Case cases[] = {
        {0x16C0, 0xA000, true},  {0x16C1, 0xA000, false}, {0x0192, 0xA000, true},
        {0x0192, 0x8AD1, false}, {0x0192, 0x8AD2, true},  {0x9000, 0x8000, false},
        {0xF000, 0x7940, false},  // the sum would wrap past FFFFh
    };
    for (const Case& c : cases) {
        EXPECT_EQ(memoryFits(c.load, c.top), c.fits) << std::hex << c.load << " " << c.top;
    }
}

}  // namespace
}  // namespace glasspane
