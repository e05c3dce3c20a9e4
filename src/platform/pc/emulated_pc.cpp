/*
 * Runs the platform services against a simulated machine held in one heap block. The program
 * writes through ports, display memory and mode sets, while the front-end feeds in ticks and scan
 * codes and pulls out pictures. The VGA's write calls return whether the shown picture may differ,
 * and that result moves pictureVersion, so a front-end can compare counts before it scans out.
 */
#include "platform/pc/emulated_pc.h"

#include <array>
#include <string>

#include "platform/pc/bios_video.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/scan_out.h"
#include "platform/pc/vga.h"
#include "platform/tick_clock.h"

namespace glasspane::pc {

// Owned by the EmulatedPc through a raw pointer: made in the constructor, deleted in the
// destructor. The class is not copyable, so no second object can delete it.
struct EmulatedPc::Machine {
    Vga vga;
    std::uint32_t tick = 0;
    KeyboardController keyboard;
    bool refuseWorkingMemory = false;
    std::string console;
    std::optional<std::uint8_t> exitCode;
    std::uint64_t pictureVersion = 0;
    // The block behind the program segment; paragraph-aligned like the DOS memory it stands for.
    alignas(16) std::array<std::uint8_t, WorkingMemoryBytes> workingMemory{};
};

EmulatedPc::EmulatedPc() : machine_(new Machine()) {
    // DOS leaves the machine in colour text mode.
    setBiosVideoMode(machine_->vga, TextMode03h);
}

EmulatedPc::~EmulatedPc() { delete machine_; }

// Text is appended and the "$" itself is left out; a text that begins with "$" adds nothing.
void EmulatedPc::printText(const char* dollarEndedText) {
    // DOS prints up to the "$"; the C terminator stops a text that lacks one.
    for (const char* c = dollarEndedText; *c != '$' && *c != '\0'; ++c) machine_->console += *c;
}

TimeOfDay EmulatedPc::timeOfDay() { return timeOfDayAtTick(machine_->tick); }

// Only records the code. Control returns to the caller, and a second call replaces the first code.
void EmulatedPc::exitProgram(std::uint8_t code) { machine_->exitCode = code; }

void EmulatedPc::setVideoMode(std::uint8_t mode) {
    // A known mode counts as a change even when it is the current one; an unknown mode leaves the
    // count alone.
    if (setBiosVideoMode(machine_->vga, mode)) ++machine_->pictureVersion;
}

void EmulatedPc::outWord(std::uint16_t port, std::uint16_t value) {
    // As out dx, ax: the low byte to the port, the high byte to the next one.
    outByte(port, static_cast<std::uint8_t>(value & 0xFFu));
    // The index has to arrive before its data: 2813h at 3D4h first selects register 13h, then
    // writes 28h to it through 3D5h.
    outByte(static_cast<std::uint16_t>(port + 1u), static_cast<std::uint8_t>(value >> 8));
}

void EmulatedPc::outByte(std::uint16_t port, std::uint8_t value) {
    // The handles test comes first, so a write to any other port is dropped without effect.
    if (Vga::handles(port) && machine_->vga.outByte(port, value)) ++machine_->pictureVersion;
}

std::uint8_t EmulatedPc::inByte(std::uint16_t port) {
    // Reading has a side effect: the next waiting scan code moves into the port, so two reads in a
    // row may differ.
    if (port == KeyboardDataPort) return machine_->keyboard.read();
    if (Vga::handles(port)) return machine_->vga.inByte(port);
    return 0xFF;  // an undecoded port floats high
}

void EmulatedPc::writeVideoMemory(std::uint16_t offset, std::span<const std::uint8_t> bytes) {
    if (machine_->vga.writeMemory(offset, bytes)) ++machine_->pictureVersion;
}

std::uint8_t* EmulatedPc::workingMemory() {
    // Refusal hides the block without clearing it; once it is lifted, the same address and bytes
    // come back.
    return machine_->refuseWorkingMemory ? nullptr : machine_->workingMemory.data();
}

// The remainder keeps the tick within one day: 1,573,040 becomes 0, midnight.
void EmulatedPc::setTick(std::uint32_t tick) { machine_->tick = tick % TicksPerDay; }

std::uint32_t EmulatedPc::tick() const { return machine_->tick; }

void EmulatedPc::receiveScanCode(std::uint8_t code) { machine_->keyboard.receive(code); }

std::size_t EmulatedPc::scanCodesWaiting() const { return machine_->keyboard.unread(); }

void EmulatedPc::refuseWorkingMemory(bool refuse) { machine_->refuseWorkingMemory = refuse; }

void EmulatedPc::scanOut(Picture& picture) const { scanOutPicture(machine_->vga, picture); }

void EmulatedPc::scanOut(RgbaPicture& picture) const { scanOutRgba(machine_->vga, picture); }

std::uint64_t EmulatedPc::pictureVersion() const { return machine_->pictureVersion; }

const Vga& EmulatedPc::vga() const { return machine_->vga; }

bool EmulatedPc::textMode() const { return machine_->vga.textMode(); }

// The view points into the growing string, so a later printText can leave it dangling; copy it to
// keep it.
std::string_view EmulatedPc::console() const { return machine_->console; }

std::optional<std::uint8_t> EmulatedPc::exitCode() const { return machine_->exitCode; }

std::uint8_t EmulatedPc::sequencerRegister(std::uint8_t index) const {
    return machine_->vga.sequencer.reg(index);
}

std::uint8_t EmulatedPc::crtControllerRegister(std::uint8_t index) const {
    return machine_->vga.crtController.reg(index);
}

std::array<std::uint8_t, 3> EmulatedPc::dacEntry(std::uint8_t entry) const {
    return machine_->vga.dac.entry(entry);
}

std::uint8_t EmulatedPc::planeByte(std::uint8_t plane, std::uint16_t offset) const {
    // Just the low two bits of the plane number count, so plane 4 reads plane 0.
    return machine_->vga.memory.plane(plane & 3u)[offset];
}

}  // namespace glasspane::pc
