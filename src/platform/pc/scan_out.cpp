#include "platform/pc/scan_out.h"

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

}  // namespace glasspane::pc
