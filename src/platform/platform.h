// The machine services the system may call, and nothing else: the DOS, BIOS, VGA and keyboard
// operations of a PC. Each host provides one implementation (an emulated PC on modern hosts, the
// real machine under DOS); the core never names a host.
#pragma once

#include <cstdint>
#include <span>

#include "platform/program_paragraphs.h"

namespace glasspane {

// DOS time of day (int 21h function 2Ch).
struct TimeOfDay {
    std::uint8_t hour = 0;        // 0..23
    std::uint8_t minute = 0;      // 0..59
    std::uint8_t second = 0;      // 0..59
    std::uint8_t hundredths = 0;  // 0..99
};

inline constexpr std::uint16_t SequencerPort = 0x3C4;     // 16-bit out: index low, value high
inline constexpr std::uint16_t CrtControllerPort = 0x3D4; // 16-bit out: index low, value high
inline constexpr std::uint16_t DacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t DacDataPort = 0x3C9;
inline constexpr std::uint16_t KeyboardDataPort = 0x60;

// What port 60h delivers when Esc goes down (set 1); the system ends when it sees it.
inline constexpr std::uint8_t EscPressCode = 0x01;

inline constexpr std::uint8_t GraphicsMode13h = 0x13;
inline constexpr std::uint8_t TextMode03h = 0x03;

// The program's memory from its load segment on, in paragraphs (platform/program_paragraphs.h).
inline constexpr std::uint16_t ProgramSegmentParagraphs = GLASSPANE_PROGRAM_SEGMENT_PARAGRAPHS;
inline constexpr std::uint16_t WorkingMemoryParagraphs = GLASSPANE_WORKING_MEMORY_PARAGRAPHS;
inline constexpr std::uint16_t ProgramParagraphs = GLASSPANE_PROGRAM_PARAGRAPHS;  // 0x8940
inline constexpr std::uint32_t WorkingMemoryBytes = std::uint32_t{WorkingMemoryParagraphs} * 16u;
// On a 640 KiB machine the highest load segment at which everything still fits below A000h.
inline constexpr std::uint16_t HighestLoadSegment = 0xA000 - ProgramParagraphs;  // 0x16C0

// The memory test's arithmetic: the program's paragraphs from `loadSegment` against the top of the
// memory DOS gave it. An unsigned comparison; a top below the load segment never fits.
constexpr bool memoryFits(std::uint16_t loadSegment, std::uint16_t topOfMemory) {
    return topOfMemory >= loadSegment &&
           static_cast<std::uint16_t>(topOfMemory - loadSegment) >= ProgramParagraphs;
}

class Platform {
public:
    // int 21h function 09h: the text up to its "$" goes to standard output.
    virtual void printText(const char* dollarEndedText) = 0;
    // int 21h function 2Ch: advances once per BIOS timer tick.
    virtual TimeOfDay timeOfDay() = 0;
    // int 21h function 4Ch. On DOS it does not return; a host records the code and returns, and
    // the core then unwinds without doing anything more.
    virtual void exitProgram(std::uint8_t code) = 0;
    // int 10h function 00h.
    virtual void setVideoMode(std::uint8_t mode) = 0;
    // A 16-bit out to an index port (3C4h, 3D4h): index in the low byte, value in the high byte.
    virtual void outWord(std::uint16_t port, std::uint16_t value) = 0;
    // A byte out (3C8h, 3C9h).
    virtual void outByte(std::uint16_t port, std::uint8_t value) = 0;
    // A byte in (60h).
    virtual std::uint8_t inByte(std::uint16_t port) = 0;
    // A run of bytes into video memory from segment A000h, offset `offset` on; each byte lands in
    // every plane that the map mask enables. offset + size never exceeds 65536.
    virtual void writeVideoMemory(std::uint16_t offset, std::span<const std::uint8_t> bytes) = 0;
    // The memory test: the WorkingMemoryBytes block behind the program segment, 16-byte aligned,
    // or nullptr when it cannot be had. Asked once, at start-up.
    virtual std::uint8_t* workingMemory() = 0;

protected:
    Platform() = default;
    ~Platform() = default;
    Platform(const Platform&) = default;
    Platform& operator=(const Platform&) = default;
};

}  // namespace glasspane
