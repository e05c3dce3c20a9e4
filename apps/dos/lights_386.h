// The two inner loops of the DOS programs' pass, written for the 386 by hand, and the table they
// read: the line-pair window from the three lights' windows, read in place in a table of the
// disc's line bytes instead of cut, and one plane's line pairs through the refraction map, two
// pixels' bytes a store. The code is 32-bit code: GLASS.COM runs it in real mode with operand and
// address prefixes, and a 32-bit host program (tests/lights_386_test.cpp) holds it to the
// portable forms.
#pragma once

#include <cstdint>
#include <span>

#include "display/display.h"
#include "lights/light_path.h"
#include "lights/light_render.h"
#include "shapes/buffers.h"

namespace glasspane {

// For texture byte t, the red/blue entry of (t, t): its high nibble is the red part of an entry
// whose red byte is t, its low nibble the blue part, and with F0h set it is the green entry.
using DiscLineBytes = std::span<std::uint8_t, DiscTextureBytes>;

inline void buildDiscLineBytes(ConstDiscTexture texture, DiscLineBytes lineBytes) {
    for (std::uint32_t i = 0; i < DiscTextureBytes; ++i) {
        lineBytes[i] = redBlueEntry(texture[i], texture[i]);
    }
}

// The line-pair window from the disc's line bytes at the three windows' origins, four entries a
// step: the red light's red parts, the blue light's blue parts, the green light's bytes with F0h
// set, and the red/blue bytes and green bytes interleaved into entries by two byte exchanges.
inline void buildLinePairs(const std::uint8_t* red, std::int32_t blueFromRed, std::int32_t greenFromRed,
                           std::uint16_t* linePairs) {
    asm volatile(
        "pushl %%ebp\n\t"
        "pushl $100\n"  // window rows
        "1:\n\t"
        "movl $8, %%ebp\n"  // eight steps of 20 entries a row
        "2:\n\t"
        ".irp d, 0, 4, 8, 12, 16\n\t"
        "movl \\d(%%esi), %%eax\n\t"
        "andl $0xF0F0F0F0, %%eax\n\t"
        "movl \\d(%%esi,%%ebx), %%edx\n\t"
        "andl $0x0F0F0F0F, %%edx\n\t"
        "orl %%edx, %%eax\n\t"  // red/blue bytes of entries 0..3
        "movl \\d(%%esi,%%ecx), %%edx\n\t"
        "orl $0xF0F0F0F0, %%edx\n\t"  // green bytes of entries 0..3
        "xchgb %%ah, %%dl\n\t"
        "movw %%ax, 2*\\d(%%edi)\n\t"
        "movw %%dx, 2*\\d+2(%%edi)\n\t"
        "shrl $16, %%eax\n\t"
        "shrl $16, %%edx\n\t"
        "xchgb %%ah, %%dl\n\t"
        "movw %%ax, 2*\\d+4(%%edi)\n\t"
        "movw %%dx, 2*\\d+6(%%edi)\n\t"
        ".endr\n\t"
        "addl $20, %%esi\n\t"
        "addl $40, %%edi\n\t"
        "decl %%ebp\n\t"
        "jnz 2b\n\t"
        "addl $160, %%esi\n\t"  // to the next texture row
        "decl (%%esp)\n\t"
        "jnz 1b\n\t"
        "addl $4, %%esp\n\t"
        "popl %%ebp"
        : "+S"(red), "+D"(linePairs)
        : "b"(blueFromRed), "c"(greenFromRed)
        : "eax", "edx", "cc", "memory");
}

// One plane's 200 line pairs, straight into video memory behind its map mask: two pixels of the
// plane a step, their red/blue bytes one word store and their green bytes another. `entries` is
// the map from the plane's first pixel on. The upper halves of EAX and EDX stay 0, so that AX and
// DX index the line-pair window.
inline void drawPlane(const std::uint16_t* linePairs, const std::uint16_t* entries, std::uint8_t* video) {
    asm volatile(
        "xorl %%eax, %%eax\n\t"
        "xorl %%edx, %%edx\n\t"
        "movb $200, %%ch\n"  // frame rows
        "1:\n\t"
        "movb $2, %%cl\n"  // two steps of 40 bytes a line
        "2:\n\t"
        ".irp i, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19\n\t"
        "movw 16*\\i(%%esi), %%ax\n\t"
        "movw 16*\\i+8(%%esi), %%dx\n\t"
        "movw (%%ebx,%%eax,2), %%ax\n\t"
        "movw (%%ebx,%%edx,2), %%dx\n\t"
        "xchgb %%ah, %%dl\n\t"
        "movw %%ax, 2*\\i(%%edi)\n\t"  // red/blue line
        "movw %%dx, 2*\\i+80(%%edi)\n\t"  // green line
        ".endr\n\t"
        "addl $320, %%esi\n\t"
        "addl $40, %%edi\n\t"
        "decb %%cl\n\t"
        "jnz 2b\n\t"
        "addl $80, %%edi\n\t"  // past the green line
        "decb %%ch\n\t"
        "jnz 1b"
        : "+S"(entries), "+D"(video)
        : "b"(linePairs)
        : "eax", "ecx", "edx", "cc", "memory");
}

// The line-pair window of the three lights: what buildLinePairWindow makes of their cut windows.
inline void buildLightLinePairs(const std::uint8_t* lineBytes, const Lights& lights, LinePairWindow linePairs) {
    const std::uint32_t red = windowOrigin(lights[0]);
    const std::uint32_t green = windowOrigin(lights[1]);
    const std::uint32_t blue = windowOrigin(lights[2]);
    buildLinePairs(lineBytes + red, static_cast<std::int32_t>(blue - red), static_cast<std::int32_t>(green - red),
                   linePairs.data());
    // Each window's last byte is 0 after its cut, so the map's border entries show black.
    linePairs[LinePairWindowEntries - 1] = static_cast<std::uint16_t>(redBlueEntry(0, 0) | (greenEntry(0) << 8));
}

}  // namespace glasspane
