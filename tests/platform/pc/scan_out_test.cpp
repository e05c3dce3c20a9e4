// The scan-out derives the picture from the registers: mode 13h as the BIOS leaves it, and the
// 320 × 400 planar mode that the system's four register writes make of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/pc/crt_controller.h"
#include "platform/pc/emulated_pc.h"
#include "platform/pc/scan_out.h"
#include "platform/pc/vga.h"

namespace glasspane::pc {
namespace {

// A byte that differs between neighbouring pixels, lines and planes.
std::uint8_t pattern(unsigned a, unsigned b) { return static_cast<std::uint8_t>(a * 7u + b * 13u + (b >> 4)); }

class ScanOut : public ::testing::Test {
protected:
    void SetUp() override { pc.setVideoMode(GraphicsMode13h); }

    void enterPlanarMode() {
        pc.outWord(CrtControllerPort, 0x0009);
        pc.outWord(SequencerPort, 0x0604);
        pc.outWord(CrtControllerPort, 0xE317);
        pc.outWord(CrtControllerPort, 0x0014);
    }

    // Every plane p, offsets 0..65535, holds pattern(p, offset).
    void fillPlanes() {
        std::vector<std::uint8_t> bytes(0x10000);
        for (std::uint8_t p = 0; p < 4; ++p) {
            for (unsigned offset = 0; offset < bytes.size(); ++offset) bytes[offset] = pattern(p, offset);
            pc.outWord(SequencerPort, static_cast<std::uint16_t>(((1u << p) << 8) | 0x02u));
            pc.writeVideoMemory(0, std::span(bytes).first(0x8000));
            pc.writeVideoMemory(0x8000, std::span(bytes).subspan(0x8000));
        }
        pc.outWord(SequencerPort, 0x0F02);
    }

    std::uint8_t pixel(unsigned x, unsigned line) const { return picture.indices[line * picture.width + x]; }

    EmulatedPc pc;
    Picture picture;
};

TEST_F(ScanOut, Mode13hShows200ChainedLinesEachTwice) {
    std::vector<std::uint8_t> screen(320 * 200);
    for (unsigned y = 0; y < 200; ++y) {
        for (unsigned x = 0; x < 320; ++x) screen[320 * y + x] = pattern(x, y);
    }
    pc.writeVideoMemory(0, screen);
    pc.scanOut(picture);
    ASSERT_FALSE(picture.textMode);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 400);
    ASSERT_EQ(picture.indices.size(), 320u * 400u);
    for (unsigned line = 0; line < 400; ++line) {
        for (unsigned x = 0; x < 320; ++x) {
            ASSERT_EQ(pixel(x, line), pattern(x, line / 2)) << x << ", " << line;
        }
    }
}

TEST_F(ScanOut, TheSystemsFourWritesGive400DistinctPlanarLines) {
    enterPlanarMode();
    fillPlanes();
    pc.scanOut(picture);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 400);
    for (unsigned line = 0; line < 400; ++line) {
        for (unsigned x = 0; x < 320; ++x) {
            ASSERT_EQ(pixel(x, line), pattern(x % 4, 80 * line + x / 4)) << x << ", " << line;
        }
    }
}

TEST_F(ScanOut, StartAddressMovesThePictureThroughMemory) {
    enterPlanarMode();
    fillPlanes();
    pc.outWord(CrtControllerPort, 0x010C);  // start address 0150h: two lines and 16 bytes on
    pc.outWord(CrtControllerPort, 0x500D);
    pc.scanOut(picture);
    for (unsigned line : {0u, 1u, 200u, 399u}) {
        for (unsigned x = 0; x < 320; ++x) {
            ASSERT_EQ(pixel(x, line), pattern(x % 4, 0x150 + 80 * line + x / 4)) << x << ", " << line;
        }
    }
}

TEST_F(ScanOut, OffsetSetsTheDistanceBetweenLines) {
    enterPlanarMode();
    fillPlanes();
    pc.outWord(CrtControllerPort, 0x5013);  // 80 × 2 = 160 bytes a line
    pc.scanOut(picture);
    for (unsigned line : {0u, 1u, 7u, 399u}) {
        for (unsigned x = 0; x < 320; ++x) {
            ASSERT_EQ(pixel(x, line), static_cast<std::uint8_t>(pattern(x % 4, (160 * line + x / 4) & 0xFFFFu)))
                << x << ", " << line;
        }
    }
}

TEST_F(ScanOut, MaximumScanLineRepeatsRows) {
    enterPlanarMode();
    fillPlanes();
    pc.outWord(CrtControllerPort, 0x0309);  // each row four times
    pc.scanOut(picture);
    for (unsigned line = 0; line < 400; ++line) {
        ASSERT_EQ(pixel(5, line), pattern(1, 80 * (line / 4) + 1)) << line;
    }
}

TEST_F(ScanOut, PixelMaskFiltersTheIndices) {
    enterPlanarMode();
    fillPlanes();
    pc.outByte(0x3C6, 0x0F);
    pc.scanOut(picture);
    EXPECT_EQ(pixel(6, 3), pattern(2, 241) & 0x0F);
}

// The RGBA picture: the bytes red, green, blue, FFh of each index's palette colour, in order.
std::vector<std::uint8_t> rgbaBytes(const Picture& picture) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint8_t index : picture.indices) {
        const Rgb8& c = picture.palette[index];
        bytes.insert(bytes.end(), {c.r, c.g, c.b, 0xFF});
    }
    return bytes;
}
std::vector<std::uint8_t> bytesOf(const RgbaPicture& picture) {
    std::vector<std::uint8_t> bytes(picture.pixels.size() * 4);
    std::memcpy(bytes.data(), picture.pixels.data(), bytes.size());
    return bytes;
}

// The system's palette, as its display mode loads it: the red/blue grid, then the green ramp.
void loadSystemPalette(EmulatedPc& pc) {
    pc.outByte(0x3C8, 0);
    for (unsigned i = 0; i < 256; ++i) {
        pc.outByte(0x3C9, static_cast<std::uint8_t>(i < 240 ? 4 * (i / 16) : 0));
        pc.outByte(0x3C9, static_cast<std::uint8_t>(i < 240 ? 0 : 4 * (i - 240)));
        pc.outByte(0x3C9, static_cast<std::uint8_t>(i < 240 ? 4 * (i % 16) : 0));
    }
}

TEST_F(ScanOut, BothPathsShowOnePictureInTheSystemsStateAndInEachStateThatLeavesIt) {
    // The fast path is taken only where the registers show the system's picture; every case
    // shows the same colours through both paths. The planes hold every byte value, on both kinds of line.
    const struct {
        const char* what;
        bool fast;
        bool palette;  // only the palette leaves the system's picture: the indices stay on the fast path
        void (*change)(EmulatedPc&);
    } cases[] = {
        {"the system's mode and palette", true, false, [](EmulatedPc&) {}},
        {"one palette entry changed", false, true, [](EmulatedPc& pc) {
             pc.outByte(0x3C8, 17);
             for (int k = 0; k < 3; ++k) pc.outByte(0x3C9, 9);
         }},
        {"the last green entry changed", false, true, [](EmulatedPc& pc) {
             pc.outByte(0x3C8, 255);
             for (const std::uint8_t v : {0, 61, 0}) pc.outByte(0x3C9, v);
         }},
        {"the pixel mask", false, false, [](EmulatedPc& pc) { pc.outByte(0x3C6, 0x7F); }},
        {"the start address", false, false, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0x500D); }},
        {"rows shown twice", false, false, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0x0109); }},
        {"the offset", false, false, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0x2913); }},
        {"word addressing", false, false, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0xA317); }},
        {"mode 13h", false, false, [](EmulatedPc& pc) { pc.setVideoMode(GraphicsMode13h); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedPc machine;
        machine.setVideoMode(GraphicsMode13h);
        machine.outWord(CrtControllerPort, 0x0009);
        machine.outWord(SequencerPort, 0x0604);
        machine.outWord(CrtControllerPort, 0xE317);
        machine.outWord(CrtControllerPort, 0x0014);
        loadSystemPalette(machine);
        std::vector<std::uint8_t> bytes(0x10000);
        for (std::uint8_t p = 0; p < 4; ++p) {
            for (unsigned offset = 0; offset < bytes.size(); ++offset) bytes[offset] = pattern(p, offset);
            machine.outWord(SequencerPort, static_cast<std::uint16_t>(((1u << p) << 8) | 0x02u));
            machine.writeVideoMemory(0, std::span(bytes).first(0x8000));
            machine.writeVideoMemory(0x8000, std::span(bytes).subspan(0x8000));
        }
        c.change(machine);
        EXPECT_EQ(showsSystemPicture(machine.vga()), c.fast);

        Picture indexed;
        machine.scanOut(indexed);
        Picture walked;
        scanOutIndicesGeneral(machine.vga(), walked);
        ASSERT_EQ(indexed.indices, walked.indices);
        EXPECT_EQ(showsSystemMode(machine.vga()), c.fast || c.palette);
        if (showsSystemMode(machine.vga())) {
            for (const auto scan : {scanOutSystemIndices, scanOutSystemIndicesPlain}) {
                Picture straight;
                scan(machine.vga(), straight);
                ASSERT_EQ(straight.indices, walked.indices);
            }
        }
        const std::vector<std::uint8_t> expected = rgbaBytes(indexed);
        RgbaPicture rgba;
        machine.scanOut(rgba);
        EXPECT_EQ(rgba.width, indexed.width);
        EXPECT_EQ(rgba.height, indexed.height);
        ASSERT_EQ(bytesOf(rgba), expected);
        RgbaPicture general;
        scanOutRgbaGeneral(machine.vga(), general);
        ASSERT_EQ(bytesOf(general), expected);
        if (c.fast) {
            RgbaPicture plain;
            scanOutSystemPicturePlain(machine.vga(), plain);
            ASSERT_EQ(bytesOf(plain), expected);
        }
    }
}

TEST_F(ScanOut, TextModeHasNoRgbaPicture) {
    pc.setVideoMode(TextMode03h);
    RgbaPicture rgba;
    rgba.pixels.resize(10);
    pc.scanOut(rgba);
    EXPECT_TRUE(rgba.textMode);
    EXPECT_EQ(rgba.width, 0);
    EXPECT_TRUE(rgba.pixels.empty());
}

struct ScanLineCase {
    std::uint8_t maximumScanLine;
    std::uint16_t linesPerRow;
};

TEST(CrtControllerFields, LinesPerRowFromTheMaximumScanLine) {
    for (const ScanLineCase c : {ScanLineCase{0x00, 1}, ScanLineCase{0x01, 2}, ScanLineCase{0x41, 2},
                                 ScanLineCase{0x80, 2}, ScanLineCase{0x81, 4}, ScanLineCase{0x0F, 16},
                                 ScanLineCase{0x1F, 32}, ScanLineCase{0x60, 1}}) {
        CrtController crt;
        crt.writeIndex(0x09);
        crt.writeData(c.maximumScanLine);
        EXPECT_EQ(crt.scanLinesPerRow(), c.linesPerRow) << int{c.maximumScanLine};
    }
}

struct DisplayEndCase {
    std::uint8_t overflow;
    std::uint8_t end;
    std::uint16_t lines;
};

TEST(CrtControllerFields, VerticalDisplayEndTakesTwoOverflowBits) {
    for (const DisplayEndCase c : {DisplayEndCase{0x1F, 0x8F, 400}, DisplayEndCase{0x1D, 0x8F, 144},
                                   DisplayEndCase{0x42, 0xDF, 992}, DisplayEndCase{0x40, 0x00, 513},
                                   DisplayEndCase{0xBD, 0xFF, 256}}) {
        CrtController crt;
        crt.writeIndex(0x07);
        crt.writeData(c.overflow);
        crt.writeIndex(0x12);
        crt.writeData(c.end);
        EXPECT_EQ(crt.verticalDisplayLines(), c.lines) << int{c.overflow} << " " << int{c.end};
    }
}

struct AddressCase {
    std::uint8_t underline;    // 14h
    std::uint8_t modeControl;  // 17h
    std::uint16_t counter;
    std::uint16_t rowScan;
    std::uint16_t address;
};

TEST(CrtControllerFields, AddressingModes) {
    const AddressCase cases[] = {
        {0x40, 0xA3, 0x0010, 0, 0x0040},   // double word
        {0x40, 0xA3, 0x3FFF, 0, 0xFFFC},
        {0x00, 0xE3, 0x1234, 0, 0x1234},   // byte
        {0x00, 0x83, 0x2001, 0, 0x4003},   // word, bit 13 into bit 0
        {0x00, 0xA3, 0x2001, 0, 0x4002},   // word, bit 15 into bit 0
        {0x00, 0xA3, 0x8001, 0, 0x0003},
        {0x00, 0xE2, 0x0001, 1, 0x2001},   // row scan bit 0 into address bit 13
        {0x00, 0xE1, 0x0001, 2, 0x4001},   // row scan bit 1 into address bit 14
        {0x00, 0xE3, 0x0001, 3, 0x0001},
    };
    for (const AddressCase& c : cases) {
        CrtController crt;
        crt.writeIndex(0x14);
        crt.writeData(c.underline);
        crt.writeIndex(0x17);
        crt.writeData(c.modeControl);
        EXPECT_EQ(scanAddress(crt, c.counter, c.rowScan), c.address)
            << std::hex << int{c.underline} << " " << int{c.modeControl} << " " << c.counter;
    }
}

}  // namespace
}  // namespace glasspane::pc
