// The scan-out derives the picture from the registers: mode 13h as the BIOS leaves it, the
// 320 × 400 planar mode that four register writes make of it, and the states around them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/crt_controller.h"
#include "platform/pc/emulated_pc.h"
#include "platform/pc/scan_out.h"
#include "platform/pc/vga.h"

namespace glasspane::pc {
namespace {

// A byte that differs between neighbouring pixels, lines and planes.
std::uint8_t pattern(unsigned a, unsigned b) { return static_cast<std::uint8_t>(a * 7u + b * 13u + (b >> 4)); }

// Each test gets a newly built fixture, so the machine and the picture carry nothing over from one
// test to the next. Mode 13h comes first because the planar state is reached from its registers.
class ScanOut : public ::testing::Test {
protected:
    void SetUp() override { pc.setVideoMode(GraphicsMode13h); }

    // Each word holds a register number in its low byte and the value in its high byte. Starting
    // from mode 13h, the writes take the scan lines per row from two to one, switch chain-4 off,
    // and turn double word addressing into byte addressing, which takes both 17h = E3h and 14h =
    // 00h. The vertical timing is untouched, so 400 lines remain.
    void enterPlanarMode() {
        pc.outWord(CrtControllerPort, 0x0009);
        pc.outWord(SequencerPort, 0x0604);
        pc.outWord(CrtControllerPort, 0xE317);
        pc.outWord(CrtControllerPort, 0x0014);
    }

    // Every plane p, offsets 0..65535, holds pattern(p, offset).
    void fillPlanes() {
        // Chain-4 must be off before the fill: chained, an offset picks its own plane and lands on
        // a multiple of four, so the offsets in between would stay unfilled.
        std::vector<std::uint8_t> bytes(0x10000);
        for (std::uint8_t p = 0; p < 4; ++p) {
            for (unsigned offset = 0; offset < bytes.size(); ++offset) bytes[offset] = pattern(p, offset);
            // The map mask lets one plane through at a time: p = 2 gives 0402h, register 02h with
            // only bit 2 set.
            pc.outWord(SequencerPort, static_cast<std::uint16_t>(((1u << p) << 8) | 0x02u));
            pc.writeVideoMemory(0, std::span(bytes).first(0x8000));
            pc.writeVideoMemory(0x8000, std::span(bytes).subspan(0x8000));
        }
        // All four planes are opened again; otherwise the mask for plane 3 alone would stay in
        // force for later writes.
        pc.outWord(SequencerPort, 0x0F02);
    }

    // Lines lie one after another with the width as stride, so this holds only after a scan-out
    // has filled the picture; no bounds are checked.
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

// Registers 0Ch and 0Dh hold the high and low byte of the start address. 0150h is 336 = 4 × 80 +
// 16, so pixel (0, 0) comes from plane 0 at offset 336. The last byte shown is 336 + 31999 =
// 32335, well short of the 64 KiB wrap.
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

// Only the step from line to line grows; a line still shows 80 bytes, so half of each 160-byte
// stretch is skipped.
TEST_F(ScanOut, OffsetSetsTheDistanceBetweenLines) {
    enterPlanarMode();
    fillPlanes();
    pc.outWord(CrtControllerPort, 0x5013);  // 80 × 2 = 160 bytes a line
    pc.scanOut(picture);
    for (unsigned line : {0u, 1u, 7u, 399u}) {
        for (unsigned x = 0; x < 320; ++x) {
            // The mask expresses the 64 KiB wrap, but the furthest byte here, 160 × 399 + 79 =
            // 63919, stays below it.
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
        // The indices already have the pixel mask applied, so the palette is looked up without
        // masking again.
        bytes.insert(bytes.end(), {c.r, c.g, c.b, 0xFF});
    }
    return bytes;
}
// Copying the pixels as raw memory compares them in byte order, red first, whatever the byte order
// of the host's integers.
std::vector<std::uint8_t> bytesOf(const RgbaPicture& picture) {
    std::vector<std::uint8_t> bytes(picture.pixels.size() * 4);
    std::memcpy(bytes.data(), picture.pixels.data(), bytes.size());
    return bytes;
}

// Every entry a colour of its own, every component used: entry e is (e, 3e + 1, 5e + 2) mod 64.
void loadPalette(EmulatedPc& pc) {
    // One index write is enough: the DAC moves on to the next entry after every third byte, so 768
    // bytes fill all 256 entries.
    pc.outByte(DacWriteIndexPort, 0);
    for (unsigned e = 0; e < 256; ++e) {
        for (const unsigned c : {e, 3 * e + 1, 5 * e + 2}) pc.outByte(DacDataPort, static_cast<std::uint8_t>(c % 64));
    }
}

// A test under each form of turning indices into pixels, whatever form this processor would
// choose; a form the processor lacks is skipped, saying so. The form found is put back after.
class EveryTranslationForm : public ::testing::TestWithParam<TranslationForm> {
protected:
    // The chosen form is state outside the fixture and outlives the test. A skip here keeps the
    // test body from running, but GoogleTest still calls TearDown.
    void SetUp() override {
        if (!chooseTranslationForm(GetParam())) {
            GTEST_SKIP() << "this processor has no " << translationFormName(GetParam()) << " form";
        }
    }
    void TearDown() override { chooseTranslationForm(found_); }

private:
    // Initialised while the fixture is built, before SetUp changes the form, so it holds the form
    // to put back.
    TranslationForm found_ = translationForm();
};
// The form's name becomes part of the test name, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(ScanOut, EveryTranslationForm, ::testing::ValuesIn(TranslationForms),
                         [](const auto& info) { return std::string(translationFormName(info.param)); });

TEST_P(EveryTranslationForm, EveryWalkShowsOnePictureInEveryStateOfTheCard) {
    // The registers choose the walk; whichever they choose, the picture is the general walk's,
    // and its pixels are the DAC's colours of its indices. The planes hold every byte value.
    const struct {
        const char* what;
        // Whether walksLinesLinearly must accept the state; this pins down which walk is tested as
        // well as its picture.
        bool lineLinear;
        // A plain function pointer, so the lambdas below cannot capture anything.
        void (*change)(EmulatedPc&);
    } cases[] = {
        {"the planar mode", true, [](EmulatedPc&) {}},
        {"the pixel mask", true, [](EmulatedPc& pc) { pc.outByte(0x3C6, 0x7E); }},
        {"a start address", true, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0x500D); }},
        {"lines that wrap at 64 KiB", true, [](EmulatedPc& pc) {
             pc.outWord(CrtControllerPort, 0xFF0C);
             pc.outWord(CrtControllerPort, 0xF70D);  // FFF7h: nine addresses before the wrap
         }},
        {"rows shown twice", true, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0x0109); }},
        {"an odd offset", true, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0x2913); }},
        {"77 clocks a line", true, [](EmulatedPc& pc) {
             // Mode 13h leaves bit 7 of register 11h set, which protects 00h to 07h. Without this
             // write first, the next one would be dropped and the line would keep its 80 clocks.
             // The register holds the clocks less one: 4Ch is 76, for 77.
             pc.outWord(CrtControllerPort, 0x0E11);  // the timing registers unprotected
             pc.outWord(CrtControllerPort, 0x4C01);
         }},
        {"word addressing", false, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0xA317); }},
        {"row-scan bits in the address", false, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0xE117); }},
        {"counting by two", false, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0xEB17); }},
        {"chained memory", false, [](EmulatedPc& pc) { pc.outWord(SequencerPort, 0x0E04); }},
        {"mode 13h", false, [](EmulatedPc& pc) { pc.setVideoMode(GraphicsMode13h); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each case, so no register change leaks into the next.
        EmulatedPc machine;
        machine.setVideoMode(GraphicsMode13h);
        machine.outWord(CrtControllerPort, 0x0009);
        machine.outWord(SequencerPort, 0x0604);
        machine.outWord(CrtControllerPort, 0xE317);
        machine.outWord(CrtControllerPort, 0x0014);
        loadPalette(machine);
        std::vector<std::uint8_t> bytes(0x10000);
        // The planes are filled before the case's change, while chain-4 is still off and the map
        // mask works plane by plane. After the change to chained memory the same writes would land
        // elsewhere.
        for (std::uint8_t p = 0; p < 4; ++p) {
            for (unsigned offset = 0; offset < bytes.size(); ++offset) bytes[offset] = pattern(p, offset);
            machine.outWord(SequencerPort, static_cast<std::uint16_t>(((1u << p) << 8) | 0x02u));
            machine.writeVideoMemory(0, std::span(bytes).first(0x8000));
            machine.writeVideoMemory(0x8000, std::span(bytes).subspan(0x8000));
        }
        c.change(machine);
        const Vga& vga = machine.vga();
        EXPECT_EQ(walksLinesLinearly(vga), c.lineLinear);

        Picture walked;
        // The general walk is the reference: the indexed picture and both RGBA pictures are
        // compared with what it gives for the same card.
        scanOutPictureGeneral(vga, walked);
        Picture indexed;
        machine.scanOut(indexed);
        EXPECT_EQ(indexed.width, walked.width);
        ASSERT_EQ(indexed.indices, walked.indices);
        EXPECT_EQ(indexed.palette, walked.palette);

        const std::vector<std::uint8_t> expected = rgbaBytes(walked);
        RgbaPicture rgba;
        machine.scanOut(rgba);
        EXPECT_EQ(rgba.width, walked.width);
        EXPECT_EQ(rgba.height, walked.height);
        ASSERT_EQ(bytesOf(rgba), expected);
        RgbaPicture general;
        scanOutRgbaGeneral(vga, general);
        ASSERT_EQ(bytesOf(general), expected);
    }
}

TEST(PlaneInterleave, BothFormsGiveEachAddressesFourPlanesAcrossTheWrap) {
    Vga vga;
    // The planes are written directly, past the ports and the map mask, so only the interleaving
    // is under test.
    for (std::uint8_t p = 0; p < 4; ++p) {
        for (unsigned a = 0; a < PlaneBytes; ++a) vga.memory.plane(p)[a] = pattern(p, a);
    }
    // Lengths of 15, 16 and 17 lie around a block of sixteen. FFF0h + 16 ends exactly at the last
    // address, FFF7h + 80 wraps after nine addresses, and FFFFh + 2 reads FFFFh and then 0. A
    // count of zero must write nothing.
    const struct {
        std::uint16_t address;
        std::size_t count;
    } runs[] = {{0, 0}, {0, 1}, {3, 15}, {0, 16}, {5, 17}, {0x1000, 80}, {0xFFF0, 16}, {0xFFF7, 80}, {0xFFFF, 2}};
    for (const auto& run : runs) {
        std::vector<std::uint8_t> expected;
        for (std::size_t k = 0; k < run.count; ++k) {
            for (std::uint8_t p = 0; p < 4; ++p) expected.push_back(pattern(p, (run.address + k) & 0xFFFFu));
        }
        for (const auto interleave : {interleavePlanes, interleavePlanesPlain}) {
            // One spare byte behind the run shows a write past its end; for an empty run the
            // buffer is that byte alone.
            std::vector<std::uint8_t> out(expected.size() + 1, 0xA5);
            interleave(vga.memory, run.address, run.count, out.data());
            EXPECT_EQ(out.back(), 0xA5) << "wrote past the run at " << run.address;
            out.pop_back();
            EXPECT_EQ(out, expected) << run.address << " + " << run.count;
        }
    }
}

TEST_P(EveryTranslationForm, LooksUpWhatThePlainFormDoes) {
    // Every entry a colour of its own, with four distinct bytes; runs that end inside a step of
    // each form, and every pair of neighbouring indices in the longest.
    Dac dac;
    dac.writeWriteIndex(0);
    // The DAC keeps six bits of each value: entry 1 receives 22, 29 and 36.
    for (unsigned i = 0; i < 768; ++i) dac.writeData(static_cast<std::uint8_t>(i * 7 + i / 3));
    std::vector<std::uint8_t> indices;
    for (unsigned first = 0; first < 256; ++first) {
        for (unsigned second = 0; second < 256; ++second) {
            indices.insert(indices.end(), {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)});
        }
    }
    // The lengths lie at and on both sides of 8 and 64, so whole steps, leftovers and the empty
    // run all occur. The last takes in the full list, 65536 pairs of two indices.
    for (const std::size_t count : {0u, 1u, 2u, 7u, 8u, 9u, 63u, 64u, 65u, 320u, 1031u, 2u * 65536u}) {
        const auto in = std::span(indices).first(count);
        // The spare last element stays zero unless a form writes too far; an opaque pixel is never
        // zero, so the comparison would show it.
        std::vector<std::uint32_t> plain(count + 1, 0), form(count + 1, 0);
        translateIndicesPlain(dac.pixels(), in, plain.data());
        translateIndices(dac, in, form.data());
        ASSERT_EQ(form, plain) << count;
        // The plain form is checked against the table itself, since two forms could agree on the
        // same wrong pixels.
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(plain[i], dac.pixels()[in[i]]) << i;
    }
}

TEST_F(ScanOut, TextModeHasNoRgbaPicture) {
    pc.setVideoMode(TextMode03h);
    RgbaPicture rgba;
    // Leftover pixels from an earlier picture, which the scan-out must drop rather than leave
    // behind.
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

// Bits 0 to 4 hold the lines per row less one and bit 7 doubles the result; bits 5 and 6 play no
// part. So 81h gives (1 + 1) × 2 = 4, while 41h gives 2 and 60h gives 1.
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

// Overflow bit 1 is bit 8 of the end and overflow bit 6 is bit 9; the line count is one more. 1Fh
// with 8Fh makes 18Fh = 399, so 400 lines; 42h with DFh makes 3DFh = 991, so 992. BDh has both
// bits clear, leaving FFh + 1 = 256.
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

// Double word addressing multiplies the counter by four and wins over the word setting in 17h.
// Word addressing doubles it and fills bit 0 from a high counter bit: 8001h becomes 0002h once cut
// to 16 bits, and bit 15 makes it 0003h. Clear bits 0 and 1 of 17h bring in the row scan, so
// counter 1 on row 1 gives 2001h.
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
