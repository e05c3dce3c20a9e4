// An emulated PC for modern hosts: the platform services as a model of the machine. A VGA at
// register level (sequencer, CRT controller, DAC, four planes, scan-out), the DOS time of day from
// a BIOS tick count, the keyboard controller's data port with the keyboard's queue, a console and the exit code.
// A front-end feeds it ticks and scan codes and asks it for the current picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/pc/picture.h"
#include "platform/platform.h"

namespace glasspane::pc {

struct Vga;

class EmulatedPc final : public Platform {
public:
    EmulatedPc();
    ~EmulatedPc();
    EmulatedPc(const EmulatedPc&) = delete;
    EmulatedPc& operator=(const EmulatedPc&) = delete;

    // Platform services.
    void printText(const char* dollarEndedText) override;
    TimeOfDay timeOfDay() override;
    void exitProgram(std::uint8_t code) override;
    void setVideoMode(std::uint8_t mode) override;
    void outWord(std::uint16_t port, std::uint16_t value) override;
    void outByte(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t inByte(std::uint16_t port) override;
    void writeVideoMemory(std::uint16_t offset, std::span<const std::uint8_t> bytes) override;
    std::uint8_t* workingMemory() override;

    // Front-end side.
    void setTick(std::uint32_t tick);                 // BIOS ticks since midnight, 0..1573039
    std::uint32_t tick() const;
    // A byte from the keyboard: port 60h delivers it once the bytes before it have each been
    // read once.
    void receiveScanCode(std::uint8_t code);
    std::size_t scanCodesWaiting() const;             // received, not yet read at port 60h
    void refuseWorkingMemory(bool refuse);            // makes the memory test fail
    void scanOut(Picture& picture) const;             // reuses picture's storage
    void scanOut(RgbaPicture& picture) const;         // the same as RGBA pixels
    // A count that moves whenever what the scan-out shows may have changed: a mode set, a
    // register or DAC value that the scan-out reads set to another value, display memory
    // written with bytes other than those it held. Equal counts, the same picture.
    std::uint64_t pictureVersion() const;
    bool textMode() const;
    std::string_view console() const;                 // every DOS text so far, without the "$"
    std::optional<std::uint8_t> exitCode() const;     // set once the program has ended

    // Register state, for tests.
    std::uint8_t sequencerRegister(std::uint8_t index) const;
    std::uint8_t crtControllerRegister(std::uint8_t index) const;
    std::array<std::uint8_t, 3> dacEntry(std::uint8_t entry) const;  // 6-bit red, green, blue
    std::uint8_t planeByte(std::uint8_t plane, std::uint16_t offset) const;
    const Vga& vga() const;

private:
    struct Machine;
    Machine* machine_;
};

}  // namespace glasspane::pc
