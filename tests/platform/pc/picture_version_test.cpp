// The picture version moves with every write that may change what the scan-out shows, and only
// then: a front-end that presents on a moved version shows every change and skips the rest.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pc/emulated_pc.h"

namespace glasspane::pc {
namespace {

// The 320 × 400 planar mode with a palette and a picture in all four planes.
void enterPlanarPicture(EmulatedPc& pc) {
    // The mode set comes first because the four writes after it change only what differs from mode
    // 13h. In each word the low byte is the register's index and the high byte its new value.
    pc.setVideoMode(GraphicsMode13h);
    pc.outWord(CrtControllerPort, 0x0009);
    // Chained addressing off, so that the map mask alone decides which planes a write reaches.
    pc.outWord(SequencerPort, 0x0604);
    // Byte addressing here and double-word addressing off in the next write: the address counter
    // then steps through the plane's bytes one by one.
    pc.outWord(CrtControllerPort, 0xE317);
    pc.outWord(CrtControllerPort, 0x0014);
    pc.outByte(DacWriteIndexPort, 0);
    // The data port takes red, green and blue in turn and moves to the next entry after each
    // three, so entry 1 holds 3, 4, 5. The DAC cases below build on these values.
    for (unsigned i = 0; i < 768; ++i) pc.outByte(DacDataPort, static_cast<std::uint8_t>(i % 64));
    // 80 bytes a line for 400 lines.
    std::vector<std::uint8_t> bytes(32000);
    for (unsigned i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    pc.writeVideoMemory(0, bytes);  // every plane behind the mode's full map mask
}

// The bytes that enterPlanarPicture left at offsets first to first + count - 1. Writing them back
// at offset first therefore changes nothing.
std::vector<std::uint8_t> run(std::uint8_t first, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>((first + i) * 7);
    return bytes;
}

TEST(PictureVersion, MovesForWhatChangesThePictureAndForNothingElse) {
    const struct {
        const char* what;
        bool moves;
        void (*write)(EmulatedPc&);
    } cases[] = {
        {"a run rewritten with its own bytes", false, [](EmulatedPc& pc) { pc.writeVideoMemory(100, run(100, 320)); }},
        {"a run with one byte changed", true, [](EmulatedPc& pc) {
             auto bytes = run(100, 320);
             // Only the last of the 320 bytes differs, so a comparison that stops early would miss
             // the change.
             bytes[319] ^= 1u;
             pc.writeVideoMemory(100, bytes);
         }},
        {"one plane's byte changed", true, [](EmulatedPc& pc) {
             // Map mask 8: plane 3 alone takes the write. Its byte at offset 5 was 35 and becomes
             // 0.
             pc.outWord(SequencerPort, 0x0802);
             pc.writeVideoMemory(5, std::vector<std::uint8_t>{0});
         }},
        {"a run behind an empty map mask", false, [](EmulatedPc& pc) {
             pc.outWord(SequencerPort, 0x0002);
             pc.writeVideoMemory(0, std::vector<std::uint8_t>(64, 0x55));
         }},
        {"a chained write of the bytes there", false, [](EmulatedPc& pc) {
             // With chaining on, the low two address bits choose the plane: addresses 400 to 403
             // are offset 400 of planes 0 to 3, each of which holds F0h already.
             pc.outWord(SequencerPort, 0x0E04);
             pc.writeVideoMemory(400, std::vector<std::uint8_t>{0xF0, 0xF0, 0xF0, 0xF0});  // 400 × 7 mod 256
         }},
        {"a DAC entry written with its own colour", false, [](EmulatedPc& pc) {
             pc.outByte(DacWriteIndexPort, 1);
             for (const std::uint8_t v : {3, 4, 5}) pc.outByte(DacDataPort, v);
         }},
        {"a DAC entry's blue changed", true, [](EmulatedPc& pc) {
             pc.outByte(DacWriteIndexPort, 1);
             for (const std::uint8_t v : {3, 4, 6}) pc.outByte(DacDataPort, v);
         }},
        {"a component's bits above six", false, [](EmulatedPc& pc) {
             pc.outByte(DacWriteIndexPort, 1);
             // The DAC keeps six bits: C3h and 03h are the same red, the one entry 1 has.
             pc.outByte(DacDataPort, 0xC3);
         }},
        {"the pixel mask kept", false, [](EmulatedPc& pc) { pc.outByte(0x3C6, 0xFF); }},
        {"the pixel mask changed", true, [](EmulatedPc& pc) { pc.outByte(0x3C6, 0x7F); }},
        {"the start address", true, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0x500D); }},
        {"the start address kept", false, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0x000D); }},
        {"the offset", true, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0x2913); }},
        {"the line compare, never shown", false, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0x1018); }},
        {"a protected timing register", false, [](EmulatedPc& pc) { pc.outWord(CrtControllerPort, 0x2001); }},
        {"the map mask", false, [](EmulatedPc& pc) { pc.outWord(SequencerPort, 0x0102); }},
        {"chained memory, the same picture", false, [](EmulatedPc& pc) { pc.outWord(SequencerPort, 0x0E04); }},
        {"the graphics controller's memory window", false, [](EmulatedPc& pc) { pc.outWord(0x3CE, 0x0106); }},
        {"text mode through the graphics controller", true, [](EmulatedPc& pc) { pc.outWord(0x3CE, 0x0E06); }},
        {"the same mode set again", true, [](EmulatedPc& pc) { pc.setVideoMode(GraphicsMode13h); }},
        {"a mode the BIOS does not set", false, [](EmulatedPc& pc) { pc.setVideoMode(0x12); }},
        {"a key and a tick", false, [](EmulatedPc& pc) {
             pc.receiveScanCode(0x01);
             pc.inByte(KeyboardDataPort);
             pc.setTick(1000);
         }},
    };
    // Each case gets a machine of its own, so no write can depend on the one before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmulatedPc pc;
        enterPlanarPicture(pc);
        RgbaPicture before;
        pc.scanOut(before);
        // Read after the first scan-out, so that only the case's own write can account for a
        // difference.
        const std::uint64_t version = pc.pictureVersion();
        c.write(pc);
        EXPECT_EQ(pc.pictureVersion() != version, c.moves);
        // An unmoved version promises an unchanged picture, so the pixels are compared too. A
        // moved one promises nothing: setting the same mode again moves it.
        if (pc.pictureVersion() == version) {
            RgbaPicture after;
            pc.scanOut(after);
            EXPECT_EQ(after.pixels, before.pixels);
        }
    }
}

TEST(PictureVersion, TextModeWritesLeaveItWhereItIs) {
    EmulatedPc pc;  // DOS's text mode: the window at A000h reaches nothing
    const std::uint64_t version = pc.pictureVersion();
    // The write reaches no plane, so the version must stay, whatever the bytes are.
    pc.writeVideoMemory(0, std::vector<std::uint8_t>(100, 0x41));
    EXPECT_EQ(pc.pictureVersion(), version);
    pc.setVideoMode(GraphicsMode13h);
    EXPECT_GT(pc.pictureVersion(), version);
}

}  // namespace
}  // namespace glasspane::pc
