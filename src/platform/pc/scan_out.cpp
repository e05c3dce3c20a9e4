#include "platform/pc/scan_out.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define GLASSPANE_SSE2_SCAN_OUT 1
#endif

namespace glasspane::pc {

std::uint16_t scanAddress(const CrtController& crtController, std::uint16_t counter,
                          std::uint16_t rowScan) {
    unsigned address = counter;
    if (crtController.doubleWordMode()) {
        address = counter << 2;
    } else if (!crtController.byteMode()) {
        const bool wrapAt15 = (crtController.reg(0x17) & 0x20u) != 0;
        address = (counter << 1) | ((counter >> (wrapAt15 ? 15 : 13)) & 1u);
    }
    const unsigned modeControl = crtController.reg(0x17);
    if ((modeControl & 0x01u) == 0) address = (address & ~0x2000u) | ((rowScan & 1u) << 13);
    if ((modeControl & 0x02u) == 0) address = (address & ~0x4000u) | ((rowScan & 2u) << 13);
    return static_cast<std::uint16_t>(address);
}

namespace {
constexpr unsigned SystemClocks = 80;
constexpr unsigned SystemLines = 400;
}  // namespace

namespace {

void sizeSystemIndices(Picture& picture) {
    picture.width = static_cast<std::uint16_t>(SystemClocks * PlaneCount);
    picture.height = static_cast<std::uint16_t>(SystemLines);
    picture.indices.resize(std::size_t{picture.width} * picture.height);
}

}  // namespace

void scanOutSystemIndicesPlain(const Vga& vga, Picture& picture) {
    sizeSystemIndices(picture);
    std::uint8_t* out = picture.indices.data();
    // A line is 80 addresses, each giving the pixels of planes 0..3 in turn.
    for (std::size_t address = 0; address < std::size_t{SystemClocks} * SystemLines; ++address, out += 4) {
        out[0] = vga.memory.plane(0)[address];
        out[1] = vga.memory.plane(1)[address];
        out[2] = vga.memory.plane(2)[address];
        out[3] = vga.memory.plane(3)[address];
    }
}

void scanOutSystemIndices(const Vga& vga, Picture& picture) {
#if GLASSPANE_SSE2_SCAN_OUT
    sizeSystemIndices(picture);
    auto* out = reinterpret_cast<__m128i*>(picture.indices.data());
    // Sixteen addresses of the four planes at a time, interleaved into the 64 pixels' order.
    for (std::size_t address = 0; address < std::size_t{SystemClocks} * SystemLines; address += 16, out += 4) {
        const auto load = [&](std::uint8_t p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(vga.memory.plane(p).data() + address));
        };
        const __m128i p0 = load(0), p1 = load(1), p2 = load(2), p3 = load(3);
        const __m128i p01Low = _mm_unpacklo_epi8(p0, p1), p01High = _mm_unpackhi_epi8(p0, p1);
        const __m128i p23Low = _mm_unpacklo_epi8(p2, p3), p23High = _mm_unpackhi_epi8(p2, p3);
        _mm_storeu_si128(out, _mm_unpacklo_epi16(p01Low, p23Low));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(p01Low, p23Low));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(p01High, p23High));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(p01High, p23High));
    }
#else
    scanOutSystemIndicesPlain(vga, picture);
#endif
}

void scanOutPicture(const Vga& vga, Picture& picture) {
    for (unsigned i = 0; i < 256; ++i) {
        const Dac::Entry& entry = vga.dac.entry(static_cast<std::uint8_t>(i));
        picture.palette[i] = {expandDacComponent(entry[0]), expandDacComponent(entry[1]),
                              expandDacComponent(entry[2])};
    }
    picture.textMode = vga.textMode();
    if (picture.textMode) {
        picture.width = 0;
        picture.height = 0;
        picture.indices.clear();
        return;
    }

    if (showsSystemMode(vga)) {
        scanOutSystemIndices(vga, picture);
        return;
    }
    scanOutIndicesGeneral(vga, picture);
}

void scanOutIndicesGeneral(const Vga& vga, Picture& picture) {
    const CrtController& crt = vga.crtController;
    const unsigned clocks = crt.horizontalDisplayClocks();
    picture.width = static_cast<std::uint16_t>(clocks * PlaneCount);
    picture.height = crt.verticalDisplayLines();
    picture.indices.resize(std::size_t{picture.width} * picture.height);

    const unsigned linesPerRow = crt.scanLinesPerRow();
    const unsigned rowAdvance = crt.rowAdvance();
    const unsigned clocksPerAddress = crt.clocksPerAddress();
    const std::uint8_t pixelMask = vga.dac.pixelMask();
    const auto& planes = vga.memory;

    unsigned rowStart = crt.startAddress();
    unsigned rowScan = 0;
    std::uint8_t* out = picture.indices.data();
    for (unsigned line = 0; line < picture.height; ++line) {
        for (unsigned clock = 0; clock < clocks; ++clock) {
            const auto counter = static_cast<std::uint16_t>(rowStart + clock / clocksPerAddress);
            const std::uint16_t address =
                scanAddress(crt, counter, static_cast<std::uint16_t>(rowScan));
            for (std::uint8_t p = 0; p < PlaneCount; ++p) {
                *out++ = static_cast<std::uint8_t>(planes.plane(p)[address] & pixelMask);
            }
        }
        if (++rowScan == linesPerRow) {
            rowScan = 0;
            rowStart = (rowStart + rowAdvance) & 0xFFFFu;
        }
    }
}

namespace {

// An RGBA pixel: the bytes red, green, blue, FFh in memory order, whatever the host's byte order.
std::uint32_t rgbaPixel(const Rgb8& colour) {
    const std::uint8_t bytes[4] = {colour.r, colour.g, colour.b, 0xFF};
    std::uint32_t pixel;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

Rgb8 dacColour(const Dac& dac, unsigned index) {
    const Dac::Entry& entry = dac.entry(static_cast<std::uint8_t>(index));
    return {expandDacComponent(entry[0]), expandDacComponent(entry[1]), expandDacComponent(entry[2])};
}

void sizeFor(RgbaPicture& picture, std::uint16_t width, std::uint16_t height) {
    picture.textMode = false;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(std::size_t{width} * height);
}

#if GLASSPANE_SSE2_SCAN_OUT
// 16 indices of the system's palette to their colour bytes: index i < 240 shows red level i div 16
// and blue level i mod 16, i ≥ 240 green level i mod 16; a level n of the DAC's 4n gives
// (4n << 2) | (4n >> 4), that is 16n + n div 4.
void systemColours(__m128i indices, __m128i& red, __m128i& green, __m128i& blue) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(indices, 4), nibble);
    const __m128i low = _mm_and_si128(indices, nibble);
    const auto level = [](__m128i n) {
        // n is 0..15 in every byte: neither shift carries a bit into the neighbouring byte that
        // the mask does not clear.
        return _mm_or_si128(_mm_slli_epi16(n, 4), _mm_and_si128(_mm_srli_epi16(n, 2), _mm_set1_epi8(0x03)));
    };
    const __m128i greenRamp = _mm_cmpeq_epi8(high, nibble);
    const __m128i lowLevel = level(low);
    red = _mm_andnot_si128(greenRamp, level(high));
    blue = _mm_andnot_si128(greenRamp, lowLevel);
    green = _mm_and_si128(greenRamp, lowLevel);
}

// Sixteen pixels in a row, in index order, as 64 bytes of RGBA.
void storeSystemPixels(__m128i indices, std::uint32_t* out) {
    __m128i red, green, blue;
    systemColours(indices, red, green, blue);
    const __m128i opaque = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i redGreenLow = _mm_unpacklo_epi8(red, green);
    const __m128i redGreenHigh = _mm_unpackhi_epi8(red, green);
    const __m128i blueAlphaLow = _mm_unpacklo_epi8(blue, opaque);
    const __m128i blueAlphaHigh = _mm_unpackhi_epi8(blue, opaque);
    auto* at = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(at, _mm_unpacklo_epi16(redGreenLow, blueAlphaLow));
    _mm_storeu_si128(at + 1, _mm_unpackhi_epi16(redGreenLow, blueAlphaLow));
    _mm_storeu_si128(at + 2, _mm_unpacklo_epi16(redGreenHigh, blueAlphaHigh));
    _mm_storeu_si128(at + 3, _mm_unpackhi_epi16(redGreenHigh, blueAlphaHigh));
}

void scanOutSystemPictureSse2(const Vga& vga, RgbaPicture& picture) {
    sizeFor(picture, SystemClocks * PlaneCount, SystemLines);
    std::uint32_t* out = picture.pixels.data();
    for (unsigned line = 0; line < SystemLines; ++line) {
        const unsigned row = line * SystemClocks;
        for (unsigned clock = 0; clock < SystemClocks; clock += 16, out += 64) {
            // Sixteen addresses of the four planes, interleaved into the 64 pixels' order.
            const auto load = [&](std::uint8_t p) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(vga.memory.plane(p).data() + row + clock));
            };
            const __m128i p0 = load(0), p1 = load(1), p2 = load(2), p3 = load(3);
            const __m128i p01Low = _mm_unpacklo_epi8(p0, p1), p01High = _mm_unpackhi_epi8(p0, p1);
            const __m128i p23Low = _mm_unpacklo_epi8(p2, p3), p23High = _mm_unpackhi_epi8(p2, p3);
            storeSystemPixels(_mm_unpacklo_epi16(p01Low, p23Low), out);
            storeSystemPixels(_mm_unpackhi_epi16(p01Low, p23Low), out + 16);
            storeSystemPixels(_mm_unpacklo_epi16(p01High, p23High), out + 32);
            storeSystemPixels(_mm_unpackhi_epi16(p01High, p23High), out + 48);
        }
    }
}
#endif

}  // namespace

bool showsSystemMode(const Vga& vga) {
    const CrtController& crt = vga.crtController;
    return !vga.textMode() && crt.horizontalDisplayClocks() == SystemClocks && crt.verticalDisplayLines() == SystemLines &&
           crt.scanLinesPerRow() == 1 && crt.startAddress() == 0 && crt.rowAdvance() == SystemClocks &&
           crt.clocksPerAddress() == 1 && crt.byteMode() && !crt.doubleWordMode() && (crt.reg(0x17) & 0x03u) == 0x03u &&
           vga.dac.pixelMask() == 0xFF;
}

bool showsSystemPicture(const Vga& vga) {
    if (!showsSystemMode(vga)) return false;
    for (unsigned i = 0; i < 256; ++i) {
        const Dac::Entry& entry = vga.dac.entry(static_cast<std::uint8_t>(i));
        const Dac::Entry expected =
            i < 240 ? Dac::Entry{static_cast<std::uint8_t>(4 * (i / 16)), 0, static_cast<std::uint8_t>(4 * (i % 16))}
                    : Dac::Entry{0, static_cast<std::uint8_t>(4 * (i - 240)), 0};
        if (entry != expected) return false;
    }
    return true;
}

void scanOutRgbaGeneral(const Vga& vga, RgbaPicture& picture) {
    Picture indexed;
    scanOutPicture(vga, indexed);
    picture.textMode = indexed.textMode;
    picture.width = indexed.width;
    picture.height = indexed.height;
    picture.pixels.resize(indexed.indices.size());
    for (std::size_t i = 0; i < indexed.indices.size(); ++i) {
        picture.pixels[i] = rgbaPixel(indexed.palette[indexed.indices[i]]);
    }
}

void scanOutSystemPicturePlain(const Vga& vga, RgbaPicture& picture) {
    std::uint32_t palette[256];
    for (unsigned i = 0; i < 256; ++i) palette[i] = rgbaPixel(dacColour(vga.dac, i));
    sizeFor(picture, SystemClocks * PlaneCount, SystemLines);
    std::uint32_t* out = picture.pixels.data();
    for (unsigned line = 0; line < SystemLines; ++line) {
        const unsigned row = line * SystemClocks;
        for (unsigned clock = 0; clock < SystemClocks; ++clock, out += 4) {
            out[0] = palette[vga.memory.plane(0)[row + clock]];
            out[1] = palette[vga.memory.plane(1)[row + clock]];
            out[2] = palette[vga.memory.plane(2)[row + clock]];
            out[3] = palette[vga.memory.plane(3)[row + clock]];
        }
    }
}

void scanOutRgba(const Vga& vga, RgbaPicture& picture) {
    if (!showsSystemPicture(vga)) {
        scanOutRgbaGeneral(vga, picture);
        return;
    }
#if GLASSPANE_SSE2_SCAN_OUT
    scanOutSystemPictureSse2(vga, picture);
#else
    scanOutSystemPicturePlain(vga, picture);
#endif
}

}  // namespace glasspane::pc
