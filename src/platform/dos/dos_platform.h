// The platform services on a real DOS machine: int 21h, int 10h, the VGA and keyboard ports, and
// flat 32-bit offsets from the program segment (the start-up stub gives every data segment a
// 4 GiB limit) to reach WorkingMemory and video memory.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/platform.h"

extern "C" {
// Set by the start-up stub: the program segment, and the PSP's top-of-memory segment.
extern std::uint16_t dosLoadSegment;
extern std::uint16_t dosTopOfMemory;
// The program segment prefix at offset 0 of the program segment.
extern const std::uint8_t dosProgramSegmentPrefix[256];
}

namespace glasspane {

class DosPlatform final : public Platform {
public:
    constexpr DosPlatform() = default;

    void printText(const char* dollarEndedText) override;
    TimeOfDay timeOfDay() override;
    void exitProgram(std::uint8_t code) override;
    void setVideoMode(std::uint8_t mode) override;
    void outWord(std::uint16_t port, std::uint16_t value) override;
    void outByte(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t inByte(std::uint16_t port) override;
    void writeVideoMemory(std::uint16_t offset, std::span<const std::uint8_t> bytes) override;
    std::uint8_t* workingMemory() override;

    // Flat offset of a linear address from the program segment, kept out of the compiler's sight
    // so that no constant address above FFFFh reaches the assembler.
    static std::uint8_t* linear(std::uint32_t address);
};

// The command line from the PSP, up to its carriage return.
std::span<const char> commandLine();

// The next word of `line`, past spaces and tabs, taken off its front; false when none is left.
bool nextWord(std::span<const char>& line, std::string_view& word);

}  // namespace glasspane
