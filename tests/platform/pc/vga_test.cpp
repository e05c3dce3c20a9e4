// The VGA's units as the system programs them: register writes, the DAC, CPU write routing and
// the BIOS mode sets.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/pc/emulated_pc.h"
#include "platform/pc/scan_out.h"

namespace glasspane::pc {
namespace {

// Lets a test write its bytes as a braced list at an offset into the video window.
void writeBytes(EmulatedPc& pc, std::uint16_t offset, const std::vector<std::uint8_t>& bytes) {
    pc.writeVideoMemory(offset, bytes);
}

// The seventh byte is stored as the red of entry 7 at once, without waiting for green and blue;
// the green still has its initial zero.
TEST(Dac, WriteIndexMovesOnAfterEveryThirdByte) {
    EmulatedPc pc;
    pc.outByte(DacWriteIndexPort, 5);
    for (std::uint8_t v : {1, 2, 3, 4, 5, 6, 7}) pc.outByte(DacDataPort, v);
    EXPECT_EQ(pc.dacEntry(5), (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(pc.dacEntry(6), (std::array<std::uint8_t, 3>{4, 5, 6}));
    EXPECT_EQ(pc.dacEntry(7)[0], 7);
    EXPECT_EQ(pc.dacEntry(7)[1], 0);
}

// Without the restart, 21 would land in the green of entry 9 and 23 in the red of entry 10.
TEST(Dac, WritingTheIndexRestartsAtRed) {
    EmulatedPc pc;
    pc.outByte(DacWriteIndexPort, 9);
    pc.outByte(DacDataPort, 11);  // red of 9, then abandoned
    pc.outByte(DacWriteIndexPort, 9);
    for (std::uint8_t v : {21, 22, 23}) pc.outByte(DacDataPort, v);
    EXPECT_EQ(pc.dacEntry(9), (std::array<std::uint8_t, 3>{21, 22, 23}));
}

// The top two bits are dropped, not clamped: FFh becomes 3Fh, but 40h becomes 0. After entry 255
// the next three bytes go to entry 0.
TEST(Dac, ComponentsKeepSixBitsAndTheIndexWrapsAfter255) {
    EmulatedPc pc;
    pc.outByte(DacWriteIndexPort, 255);
    for (std::uint8_t v : {0xFF, 0x40, 0x3F, 0x01, 0x02, 0x03}) pc.outByte(DacDataPort, v);
    EXPECT_EQ(pc.dacEntry(255), (std::array<std::uint8_t, 3>{0x3F, 0x00, 0x3F}));
    EXPECT_EQ(pc.dacEntry(0), (std::array<std::uint8_t, 3>{1, 2, 3}));
}

// The remainders stay below 64, so the six-bit cut changes none of them. As 61 is not a multiple
// of 3, the values drift against the entries and a slipped byte shows: entry 21 starts at byte 63
// and holds 2, 3, 4.
TEST(Dac, TheWholePaletteInOneRunOf768Bytes) {
    EmulatedPc pc;
    pc.outByte(DacWriteIndexPort, 0);
    for (unsigned i = 0; i < 768; ++i) pc.outByte(DacDataPort, static_cast<std::uint8_t>(i % 61));
    for (unsigned e = 0; e < 256; ++e) {
        for (unsigned c = 0; c < 3; ++c) {
            ASSERT_EQ(pc.dacEntry(static_cast<std::uint8_t>(e))[c], (3 * e + c) % 61) << e;
        }
    }
}

// The DAC's table holds, for every index, the colour of entry (index AND mask) as an RGBA pixel,
// whichever of the entries and the mask was written last; its pair table, every two such pixels
// side by side.
TEST(Dac, ItsPixelsAndPairsFollowEveryEntryAndMaskWrite) {
    // A failed ASSERT leaves only this lambda, so the test carries on with its next step and mask.
    const auto expectPixels = [](const Dac& dac) {
        for (unsigned i = 0; i < 256; ++i) {
            const Rgb8 c = dac.colour(static_cast<std::uint8_t>(i & dac.pixelMask()));
            const std::uint32_t pixel = dac.pixels()[i];
            // Read as bytes in memory, so the expected order is red, green, blue, FFh on any host.
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&pixel);
            ASSERT_EQ((std::array<std::uint8_t, 4>{bytes[0], bytes[1], bytes[2], bytes[3]}),
                      (std::array<std::uint8_t, 4>{c.r, c.g, c.b, 0xFF}))
                << "index " << i << ", mask " << int{dac.pixelMask()};
        }
        // Wrong pairs are counted and asserted once, rather than with an assertion for each of the
        // 65536 pairs.
        std::size_t wrongPairs = 0;
        for (unsigned second = 0; second < 256; ++second) {
            for (unsigned first = 0; first < 256; ++first) {
                const std::uint32_t both[2] = {dac.pixels()[first], dac.pixels()[second]};
                // The first pixel of a pair is the low part of the table index and lies first in
                // memory: first = 3, second = 2 is element 3 + 512 = 515.
                wrongPairs += std::memcmp(&dac.pixelPairs()[first + 256 * second], both, sizeof both) != 0;
            }
        }
        ASSERT_EQ(wrongPairs, 0u) << "mask " << int{dac.pixelMask()};
    };
    for (const std::uint8_t mask : {0xFF, 0x0F, 0xF0, 0x7E, 0x01, 0x00}) {
        SCOPED_TRACE(int{mask});
        Dac dac;
        // The tables must already be right before anything has been written to the DAC.
        expectPixels(dac);
        dac.writePixelMask(mask);
        dac.writeWriteIndex(0);
        for (unsigned i = 0; i < 768; ++i) dac.writeData(static_cast<std::uint8_t>(i * 7 + i / 3));
        expectPixels(dac);
        // Widening the mask again must bring back entries that the narrow mask hid, so the tables
        // have to be rebuilt from the stored entries.
        dac.writePixelMask(0xFF);
        expectPixels(dac);
        dac.writePixelMask(mask);
        // ANDing with the mask picks an entry that the mask lets through, so its change is
        // visible: mask 0Fh gives entry 0Ah, which sixteen different indices show. Checking after
        // each byte catches a table that waits for the third component.
        dac.writeWriteIndex(mask & 0x5Au);  // one entry redrawn, a component at a time
        for (const std::uint8_t v : {63, 0, 33}) {
            dac.writeData(v);
            expectPixels(dac);
        }
    }
}

TEST(ModeSet, Mode13hLoadsItsStandardRegisters) {
    EmulatedPc pc;
    pc.setVideoMode(GraphicsMode13h);
    const std::array<std::uint8_t, 5> sequencer{0x03, 0x01, 0x0F, 0x00, 0x0E};
    // The position is the register number. 09h = 41h shows each row twice, 14h = 40h selects
    // double words, and 07h = 1Fh with 12h = 8Fh gives 400 lines.
    const std::array<std::uint8_t, 25> crtController{
        0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};
    for (std::uint8_t i = 0; i < sequencer.size(); ++i) EXPECT_EQ(pc.sequencerRegister(i), sequencer[i]) << int{i};
    for (std::uint8_t i = 0; i < crtController.size(); ++i) {
        EXPECT_EQ(pc.crtControllerRegister(i), crtController[i]) << int{i};
    }
    EXPECT_FALSE(pc.textMode());
}

TEST(ModeSet, Mode13hClearsAllFourPlanes) {
    EmulatedPc pc;
    pc.setVideoMode(GraphicsMode13h);
    pc.outWord(SequencerPort, 0x0604);  // planar, so one write reaches every plane
    // The mode set left the map mask at 0Fh, so each byte goes into all four planes. The last
    // offset gets a value of its own to show that the fill reached the end.
    writeBytes(pc, 0, std::vector<std::uint8_t>(0x10000 - 1, 0xAB));
    writeBytes(pc, 0xFFFF, {0xCD});
    // Confirms that the memory is dirty first; otherwise the zeros found below would prove nothing
    // about the second mode set.
    ASSERT_EQ(pc.planeByte(3, 0xFFFF), 0xCD);
    pc.setVideoMode(GraphicsMode13h);
    for (std::uint8_t p = 0; p < 4; ++p) {
        for (unsigned offset = 0; offset < 0x10000; ++offset) {
            ASSERT_EQ(pc.planeByte(p, static_cast<std::uint16_t>(offset)), 0) << int{p} << " " << offset;
        }
    }
}

// A new machine is in text mode without any mode set, and going back from mode 13h must restore
// it. In text mode the scan-out sets the flag and leaves no indices.
TEST(ModeSet, TextModeBeforeAnyModeSetAndAfterMode03h) {
    EmulatedPc pc;
    EXPECT_TRUE(pc.textMode());  // as DOS leaves the machine
    pc.setVideoMode(GraphicsMode13h);
    pc.setVideoMode(TextMode03h);
    EXPECT_TRUE(pc.textMode());
    Picture picture;
    pc.scanOut(picture);
    EXPECT_TRUE(picture.textMode);
    EXPECT_TRUE(picture.indices.empty());
}

TEST(ModeSet, TextModeDoesNotDecodeTheA000Window) {
    EmulatedPc pc;
    pc.setVideoMode(TextMode03h);
    // Plane 2 is compared with what it held before the write, so the test does not depend on what
    // the text mode set puts there.
    const std::uint8_t before = pc.planeByte(2, 0);
    writeBytes(pc, 0, {0x5A, 0x5A, 0x5A, 0x5A});
    for (std::uint8_t p = 0; p < 4; ++p) EXPECT_NE(pc.planeByte(p, 0), 0x5A) << int{p};
    EXPECT_EQ(pc.planeByte(2, 0), before);
}

// A word sends its low byte to the index port and its high byte to the data port one above: 0604h
// is 04h to 3C4h, then 06h to 3C5h. The CRT controller answers at 3D4h here even before a mode
// set.
TEST(Sequencer, WordOutAndTwoByteOutsAreTheSame) {
    EmulatedPc word;
    EmulatedPc bytes;
    word.outWord(SequencerPort, 0x0604);
    word.outWord(CrtControllerPort, 0xE317);
    bytes.outByte(0x3C4, 0x04);
    bytes.outByte(0x3C5, 0x06);
    bytes.outByte(0x3D4, 0x17);
    bytes.outByte(0x3D5, 0xE3);
    EXPECT_EQ(word.sequencerRegister(0x04), 0x06);
    EXPECT_EQ(bytes.sequencerRegister(0x04), 0x06);
    EXPECT_EQ(word.crtControllerRegister(0x17), 0xE3);
    EXPECT_EQ(bytes.crtControllerRegister(0x17), 0xE3);
}

// The second write goes to offset 1001 with only plane 3 open, so planes 0 and 2 keep the 22h from
// the first and plane 1 stays at the zero of the mode set.
TEST(CpuWrites, MapMaskChoosesThePlanesOfAPlanarWrite) {
    EmulatedPc pc;
    pc.setVideoMode(GraphicsMode13h);
    pc.outWord(SequencerPort, 0x0604);  // chain-4 off
    pc.outWord(SequencerPort, 0x0502);  // planes 0 and 2
    writeBytes(pc, 1000, {0x11, 0x22});
    pc.outWord(SequencerPort, 0x0802);  // plane 3 alone
    writeBytes(pc, 1001, {0x33});
    // One row a plane, with offsets 1000 and 1001 as its columns.
    const std::array<std::array<std::uint8_t, 2>, 4> expected{{
        {0x11, 0x22}, {0x00, 0x00}, {0x11, 0x22}, {0x00, 0x33}}};
    for (std::uint8_t p = 0; p < 4; ++p) {
        EXPECT_EQ(pc.planeByte(p, 1000), expected[p][0]) << int{p};
        EXPECT_EQ(pc.planeByte(p, 1001), expected[p][1]) << int{p};
    }
}

// The low two address bits choose the plane and are cleared in the offset: address 101 goes to
// plane 1 at offset 100, and address 104 to plane 0 at offset 104.
TEST(CpuWrites, ChainFourSpreadsConsecutiveBytesOverThePlanes) {
    EmulatedPc pc;
    pc.setVideoMode(GraphicsMode13h);
    writeBytes(pc, 100, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7});
    for (unsigned a = 100; a < 108; ++a) {
        EXPECT_EQ(pc.planeByte(a & 3u, static_cast<std::uint16_t>(a & ~3u)), 0xA0 + (a - 100)) << a;
    }
    // Nothing reaches the offsets in between.
    EXPECT_EQ(pc.planeByte(0, 101), 0);
    EXPECT_EQ(pc.planeByte(1, 101), 0);
}

// The address picks the plane and the mask can then refuse it. The byte 11h is lost, not moved to
// another plane.
TEST(CpuWrites, ChainFourStillObeysTheMapMask) {
    EmulatedPc pc;
    pc.setVideoMode(GraphicsMode13h);
    pc.outWord(SequencerPort, 0x0D02);  // every plane but 1
    writeBytes(pc, 0, {0x10, 0x11, 0x12, 0x13});
    EXPECT_EQ(pc.planeByte(0, 0), 0x10);
    EXPECT_EQ(pc.planeByte(1, 0), 0x00);
    EXPECT_EQ(pc.planeByte(2, 0), 0x12);
    EXPECT_EQ(pc.planeByte(3, 0), 0x13);
}

// Register 07h held 1Fh, and writing 00h clears only its bit 4, leaving 0Fh. Register 11h itself
// is not protected, so writing 0Eh there clears bit 7 and the same write to 01h then takes effect.
TEST(CrtController, WriteProtectKeepsTheTimingRegisters) {
    EmulatedPc pc;
    pc.setVideoMode(GraphicsMode13h);  // 11h = 8Eh: registers 00h..07h protected
    pc.outWord(CrtControllerPort, 0x2701);
    pc.outWord(CrtControllerPort, 0x0007);  // only bit 4 (line compare bit 8) gets through
    EXPECT_EQ(pc.crtControllerRegister(0x01), 0x4F);
    EXPECT_EQ(pc.crtControllerRegister(0x07), 0x0F);
    pc.outWord(CrtControllerPort, 0x0E11);
    pc.outWord(CrtControllerPort, 0x2701);
    EXPECT_EQ(pc.crtControllerRegister(0x01), 0x27);
}

// Both modes set bit 0 of the miscellaneous output: the CRT controller answers at 3D4h, and
// its monochrome address 3B4h decodes nothing.
TEST(CrtController, AnswersAtItsColourAddressOnly) {
    // Both mode sets load 28h into the offset register, so a write through 3B4h that got in would
    // show as 55h.
    for (const std::uint8_t mode : {GraphicsMode13h, TextMode03h}) {
        EmulatedPc pc;
        pc.setVideoMode(mode);
        pc.outWord(0x3B4, 0x5513);
        EXPECT_EQ(pc.crtControllerRegister(0x13), 0x28) << int{mode};
        pc.outWord(CrtControllerPort, 0x5513);
        EXPECT_EQ(pc.crtControllerRegister(0x13), 0x55) << int{mode};
    }
}

// The six bits move up by two and their own top two bits fill the gap: 16 gives 64 + 1 = 65, 48
// gives 192 + 3 = 195, and 63 reaches the full 255.
TEST(Palette, SixBitComponentsWidenWithTheirTopBitsRepeated) {
    struct Case {
        std::uint8_t six;
        std::uint8_t eight;
    };
    for (const Case c : {Case{0, 0}, Case{1, 4}, Case{15, 60}, Case{16, 65}, Case{32, 130},
                         Case{48, 195}, Case{56, 227}, Case{60, 243}, Case{63, 255}}) {
        EXPECT_EQ(expandDacComponent(c.six), c.eight) << int{c.six};
    }
    // Strictly rising values mean that no two of the 64 levels merge.
    for (unsigned v = 1; v < 64; ++v) {
        EXPECT_GT(expandDacComponent(static_cast<std::uint8_t>(v)),
                  expandDacComponent(static_cast<std::uint8_t>(v - 1)));
    }
}

// Six bytes from index 239 run on into entry 240. The palette carries the widened eight-bit
// values, so 56 and 60 appear as 227 and 243.
TEST(Palette, ThePictureCarriesTheDacColours) {
    EmulatedPc pc;
    pc.setVideoMode(GraphicsMode13h);
    pc.outByte(DacWriteIndexPort, 239);
    for (std::uint8_t v : {56, 0, 60, 0, 60, 0}) pc.outByte(DacDataPort, v);
    Picture picture;
    pc.scanOut(picture);
    EXPECT_EQ(picture.palette[239], (Rgb8{227, 0, 243}));
    EXPECT_EQ(picture.palette[240], (Rgb8{0, 243, 0}));
    EXPECT_EQ(picture.palette[0], (Rgb8{0, 0, 0}));
}

}  // namespace
}  // namespace glasspane::pc
