#include "display/display.h"

#include <array>
#include <cstddef>

namespace glasspane {

namespace {

constexpr std::uint16_t indexed(std::uint8_t index, std::uint8_t value) {
    return static_cast<std::uint16_t>(index | (value << 8));
}

constexpr std::uint8_t MaximumScanLine = 0x09;
constexpr std::uint8_t MemoryMode = 0x04;
constexpr std::uint8_t ModeControl = 0x17;
constexpr std::uint8_t UnderlineLocation = 0x14;
constexpr std::uint8_t MapMask = 0x02;

constexpr std::uint16_t LineBytes = 80;        // per screen line and plane
constexpr std::uint16_t RowBytes = 2 * LineBytes;  // a frame row: its red/blue and green lines
constexpr std::uint16_t PictureBytes = 32000;  // per plane: 400 lines
constexpr std::uint16_t ClearRun = 320;

}  // namespace

void setDisplayMode(Platform& platform) {
    platform.setVideoMode(GraphicsMode13h);
    // Each scan line its own line of memory, planar memory, byte addressing: 320 × 400.
    platform.outWord(CrtControllerPort, indexed(MaximumScanLine, 0x00));
    platform.outWord(SequencerPort, indexed(MemoryMode, 0x06));
    platform.outWord(CrtControllerPort, indexed(ModeControl, 0xE3));
    platform.outWord(CrtControllerPort, indexed(UnderlineLocation, 0x00));

    // A red/blue grid of 15 × 16 levels, then a green ramp of 16.
    platform.outByte(DacWriteIndexPort, 0);
    for (std::uint8_t r = 0; r < 15; ++r) {
        for (std::uint8_t b = 0; b < 16; ++b) {
            platform.outByte(DacDataPort, static_cast<std::uint8_t>(4 * r));
            platform.outByte(DacDataPort, 0);
            platform.outByte(DacDataPort, static_cast<std::uint8_t>(4 * b));
        }
    }
    for (std::uint8_t g = 0; g < 16; ++g) {
        platform.outByte(DacDataPort, 0);
        platform.outByte(DacDataPort, static_cast<std::uint8_t>(4 * g));
        platform.outByte(DacDataPort, 0);
    }

    // The mode set left the map mask at all four planes, so each zero reaches every plane.
    const std::array<std::uint8_t, ClearRun> zeros{};
    for (std::uint16_t offset = 0; offset < PictureBytes; offset += ClearRun) {
        platform.writeVideoMemory(offset, zeros);
    }
}

bool presentFrame(Platform& platform, ConstColorFrame frame) {
    // One frame row of one plane at a time: its red/blue line, then its green line.
    std::array<std::uint8_t, RowBytes> linePair;
    for (std::uint8_t plane = 0; plane < 4; ++plane) {
        platform.outWord(SequencerPort, indexed(MapMask, static_cast<std::uint8_t>(1u << plane)));
        for (std::uint16_t row = 0; row < 200; ++row) {
            const std::uint8_t* pixel = frame.data() + std::size_t{row} * 1280u + std::size_t{4u} * plane;
            for (std::uint16_t c = 0; c < LineBytes; ++c, pixel += 16) {
                linePair[c] = redBlueEntry(pixel[2], pixel[0]);
                linePair[LineBytes + c] = greenEntry(pixel[1]);
            }
            platform.writeVideoMemory(static_cast<std::uint16_t>(row * RowBytes), linePair);
        }
    }
    return platform.inByte(KeyboardDataPort) == EscPressCode;
}

}  // namespace glasspane
