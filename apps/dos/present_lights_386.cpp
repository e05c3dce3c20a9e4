// The lights' part of a pass for the DOS programs, with the two inner loops of lights_386.h: the
// same screen as the portable form (src/frame/present_lights.cpp) in about three fifths of the
// instructions. The planes are drawn straight into video memory, without a copy.
#include <cstdint>

#include "display/display.h"
#include "frame/system.h"
#include "lights_386.h"
#include "platform/dos/dos_platform.h"

namespace glasspane {

namespace {

// The disc's line bytes live in the pass tables, which the page switch zeroes with the frame:
// the byte behind them says whether they are there.
constexpr std::uint32_t LineBytesMarkAt = DiscTextureBytes;
constexpr std::uint8_t LineBytesMark = 1;
static_assert(LineBytesMarkAt < Buffers::PassTablesBytes);

const std::uint8_t* discLineBytes(const Buffers& buffers) {
    const auto tables = buffers.passTables();
    if (tables[LineBytesMarkAt] != LineBytesMark) {
        buildDiscLineBytes(buffers.discTexture(), tables.first<DiscTextureBytes>());
        tables[LineBytesMarkAt] = LineBytesMark;
    }
    return tables.data();
}

}  // namespace

bool presentLights(Platform& platform, const Buffers& buffers, const Lights& lights) {
    const LinePairWindow linePairs = buffers.linePairWindow();
    buildLightLinePairs(discLineBytes(buffers), lights, linePairs);
    std::uint8_t* const video = DosPlatform::linear(0xA0000u);
    const std::uint16_t* const map = buffers.refractionMap().data();
    for (std::uint8_t plane = 0; plane < 4; ++plane) {
        platform.outWord(SequencerPort, mapMaskWrite(plane));
        drawPlane(linePairs.data(), map + plane, video);
    }
    return platform.inByte(KeyboardDataPort) == EscPressCode;
}

}  // namespace glasspane
