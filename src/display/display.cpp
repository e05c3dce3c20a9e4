#include "display/display.h"

#include <array>
#include <cstddef>

// Where the build targets SSE2 (never for DOS), the planes' lines go sixteen bytes at a store and
// the line-pair window is built sixteen entries at a time; elsewhere lookups and single bytes
// take fewer instructions.
#if defined(__SSE2__)
#include <emmintrin.h>
#define GLASSPANE_SSE2_PLANES 1
#endif

namespace glasspane {

namespace {

constexpr std::uint16_t indexed(std::uint8_t index, std::uint8_t value) {
    return static_cast<std::uint16_t>(index | (value << 8));
}

constexpr std::uint8_t MaximumScanLine = 0x09;
constexpr std::uint8_t MemoryMode = 0x04;
constexpr std::uint8_t ModeControl = 0x17;
constexpr std::uint8_t UnderlineLocation = 0x14;

constexpr std::uint16_t LineBytes = 80;        // per screen line and plane
constexpr std::uint16_t RowBytes = 2 * LineBytes;  // a frame row: its red/blue and green lines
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
    for (std::uint16_t offset = 0; offset < PlanePictureBytes; offset += ClearRun) {
        platform.writeVideoMemory(offset, zeros);
    }
}

bool presentFrame(Platform& platform, ConstColorFrame frame) {
    // One frame row of one plane at a time: its red/blue line, then its green line.
    std::array<std::uint8_t, RowBytes> linePair;
    for (std::uint8_t plane = 0; plane < 4; ++plane) {
        platform.outWord(SequencerPort, mapMaskWrite(plane));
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

namespace {

// Per channel byte: the red level's part of the red/blue entry, and the green entry.
constexpr auto RedParts = [] {
    std::array<std::uint8_t, 256> parts{};
    for (unsigned red = 0; red < 256; ++red) parts[red] = redBlueEntry(static_cast<std::uint8_t>(red), 0);
    return parts;
}();
constexpr auto GreenEntries = [] {
    std::array<std::uint8_t, 256> entries{};
    for (unsigned green = 0; green < 256; ++green) entries[green] = greenEntry(static_cast<std::uint8_t>(green));
    return entries;
}();

}  // namespace

void buildLinePairWindowPlain(ConstLightWindow red, ConstLightWindow green, ConstLightWindow blue,
                              LinePairWindow linePairs) {
    // Two lookups and a shift an entry, with no branch for red's top level.
    for (std::size_t k = 0; k < LinePairWindowEntries; ++k) {
        const auto redBlue = static_cast<std::uint8_t>(RedParts[red[k]] | (blue[k] >> 4));
        linePairs[k] = static_cast<std::uint16_t>(redBlue | (GreenEntries[green[k]] << 8));
    }
}

void buildLinePairWindow(ConstLightWindow red, ConstLightWindow green, ConstLightWindow blue,
                         LinePairWindow linePairs) {
#if GLASSPANE_SSE2_PLANES
    // The entries' own arithmetic, which the compiler turns into sixteen entries a step.
    for (std::size_t k = 0; k < LinePairWindowEntries; ++k) {
        linePairs[k] = static_cast<std::uint16_t>(redBlueEntry(red[k], blue[k]) | (greenEntry(green[k]) << 8));
    }
#else
    buildLinePairWindowPlain(red, green, blue, linePairs);
#endif
}

namespace {

// One group of four pixels: a byte of each plane's red/blue line and one of its green line.
template <std::size_t Plane>
inline void drawPixel(const std::uint16_t* pairs, const std::uint16_t* entry, std::uint8_t* line) {
    const std::uint16_t pair = pairs[entry[Plane]];
    line[Plane * PlanePictureBytes] = static_cast<std::uint8_t>(pair);
    line[Plane * PlanePictureBytes + LineBytes] = static_cast<std::uint8_t>(pair >> 8);
}
inline void drawGroup(const std::uint16_t* pairs, const std::uint16_t* entry, std::uint8_t* line) {
    drawPixel<0>(pairs, entry, line);
    drawPixel<1>(pairs, entry, line);
    drawPixel<2>(pairs, entry, line);
    drawPixel<3>(pairs, entry, line);
}

}  // namespace

void drawPlanePicturesPlain(ConstLinePairWindow linePairs, ConstRefractionMap map, PlanePictures planes) {
    // The map is read once, in order; a group of four pixels gives one byte to each plane's
    // red/blue line and one to its green line, at the same offsets in all four planes.
    const std::uint16_t* pairs = linePairs.data();
    const std::uint16_t* entry = map.data();
    for (std::uint16_t row = 0; row < 200; ++row) {
        std::uint8_t* line = planes.data() + std::size_t{row} * RowBytes;
        // Two groups a step; each pixel's pair is stored as soon as it is read, so that a
        // processor with few registers keeps one pair at a time.
        for (std::uint16_t c = 0; c < LineBytes; c += 2, entry += 8, line += 2) {
            drawGroup(pairs, entry, line);
            drawGroup(pairs, entry + 4, line + 1);
        }
    }
}

#if GLASSPANE_SSE2_PLANES
namespace {

// The line pairs of eight pixels of one plane, 4i + plane for i = 0..7 from `entry` on.
template <int Plane>
__m128i gatherEight(const std::uint16_t* pairs, const std::uint16_t* entry) {
    __m128i v = _mm_cvtsi32_si128(pairs[entry[Plane]]);
    v = _mm_insert_epi16(v, pairs[entry[4 + Plane]], 1);
    v = _mm_insert_epi16(v, pairs[entry[8 + Plane]], 2);
    v = _mm_insert_epi16(v, pairs[entry[12 + Plane]], 3);
    v = _mm_insert_epi16(v, pairs[entry[16 + Plane]], 4);
    v = _mm_insert_epi16(v, pairs[entry[20 + Plane]], 5);
    v = _mm_insert_epi16(v, pairs[entry[24 + Plane]], 6);
    v = _mm_insert_epi16(v, pairs[entry[28 + Plane]], 7);
    return v;
}

// Sixteen bytes of the plane's red/blue line and sixteen of its green line, from 64 pixels.
template <int Plane>
void drawSixteen(const std::uint16_t* pairs, const std::uint16_t* entry, std::uint8_t* line) {
    const __m128i first = gatherEight<Plane>(pairs, entry);
    const __m128i second = gatherEight<Plane>(pairs, entry + 32);
    const __m128i lowBytes = _mm_set1_epi16(0xFF);
    std::uint8_t* at = line + Plane * PlanePictureBytes;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                     _mm_packus_epi16(_mm_and_si128(first, lowBytes), _mm_and_si128(second, lowBytes)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at + LineBytes),
                     _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8)));
}

}  // namespace
#endif

void drawPlanePictures(ConstLinePairWindow linePairs, ConstRefractionMap map, PlanePictures planes) {
#if GLASSPANE_SSE2_PLANES
    const std::uint16_t* pairs = linePairs.data();
    const std::uint16_t* entry = map.data();
    for (std::uint16_t row = 0; row < 200; ++row) {
        std::uint8_t* line = planes.data() + std::size_t{row} * RowBytes;
        for (std::uint16_t c = 0; c < LineBytes; c += 16, entry += 64, line += 16) {
            drawSixteen<0>(pairs, entry, line);
            drawSixteen<1>(pairs, entry, line);
            drawSixteen<2>(pairs, entry, line);
            drawSixteen<3>(pairs, entry, line);
        }
    }
#else
    drawPlanePicturesPlain(linePairs, map, planes);
#endif
}

bool presentThroughMap(Platform& platform, ConstLinePairWindow linePairs, ConstRefractionMap map,
                       PlanePictures planes) {
    drawPlanePictures(linePairs, map, planes);
    for (std::uint8_t plane = 0; plane < 4; ++plane) {
        platform.outWord(SequencerPort, mapMaskWrite(plane));
        platform.writeVideoMemory(0, planes.subspan(std::size_t{plane} * PlanePictureBytes, PlanePictureBytes));
    }
    return platform.inByte(KeyboardDataPort) == EscPressCode;
}

}  // namespace glasspane
