// GLASSTST.COM START FPS PASS [PAGES]: the system with the simulated clock, showing the page
// pictures file PAGES when one is named, read as GLASS.COM reads it. Start-up reads at the start
// tick, pass k at the tick of pass k; after pass PASS the picture is held until Esc is pressed,
// and the next pass sees it and ends the run as ever. Only Esc: other keys, the Ctrl of an
// emulator's screenshot key among them, leave the picture held. Passes before PASS draw nothing: each pass rewrites
// the whole picture, and they still read their clock, advance the lights and switch pages.
#include "frame/system.h"
#include "display/display.h"
#include "cli/arguments.h"
#include "run/simulated_clock.h"
#include "pages_file.h"
#include "platform/dos/dos_platform.h"

namespace glasspane {
namespace {

constexpr char Usage[] = "usage: GLASSTST HH:MM:SS.cc FPS PASS [PAGES]\r\n$";

class TestPlatform final : public Platform {
public:
    constexpr TestPlatform() = default;

    void printText(const char* text) override { machine_.printText(text); }
    TimeOfDay timeOfDay() override { return timeOfDayAtTick(tick_); }
    void exitProgram(std::uint8_t code) override { machine_.exitProgram(code); }
    void setVideoMode(std::uint8_t mode) override { machine_.setVideoMode(mode); }
    // A pass that draws nothing enables no plane, so that what it writes into video memory
    // straight, past writeVideoMemory, reaches none either.
    void outWord(std::uint16_t port, std::uint16_t value) override {
        constexpr std::uint16_t NoPlane = mapMaskWrite(0) & 0x00FFu;  // the map mask's index, value 0
        const bool mapMask = port == SequencerPort && (value & 0x00FFu) == NoPlane;
        machine_.outWord(port, mapMask && !drawing_ ? NoPlane : value);
    }
    void outByte(std::uint16_t port, std::uint8_t value) override { machine_.outByte(port, value); }
    std::uint8_t inByte(std::uint16_t port) override { return machine_.inByte(port); }
    void writeVideoMemory(std::uint16_t offset, std::span<const std::uint8_t> bytes) override {
        if (drawing_) {
            machine_.writeVideoMemory(offset, bytes);
        }
    }
    std::uint8_t* workingMemory() override { return machine_.workingMemory(); }

    std::uint32_t tick_ = 0;
    bool drawing_ = true;

private:
    DosPlatform machine_;
};

constinit TestPlatform platform;

void holdUntilEsc() {
    DosPlatform machine;
    while (machine.inByte(KeyboardDataPort) != EscPressCode) {
    }
}

}  // namespace
}  // namespace glasspane

extern "C" [[noreturn]] void glasspaneMain() {
    using namespace glasspane;
    std::span<const char> line = commandLine();
    std::string_view word;
    std::uint32_t start = 0;
    std::uint32_t fps = 0;
    std::uint32_t heldPass = 0;
    if (!nextWord(line, word) || !parseTimeOfDay(word, start) || !nextWord(line, word) ||
        !parseNumber(word, fps) || fps == 0 || fps > 1000 || !nextWord(line, word) ||
        !parseNumber(word, heldPass)) {
        platform.printText(Usage);
        platform.exitProgram(1);
    }
    std::string_view pagesFile;
    if (nextWord(line, pagesFile)) {
        if (nextWord(line, word)) {
            platform.printText(Usage);
            platform.exitProgram(1);
        }
        readPagesFile(platform, pagesFile);
    }

    const SimulatedClock clock{start, fps};
    platform.tick_ = clock.startTick();
    System system{platform, dosPagePictures()};
    if (system.startUp() == Status::Running) {
        for (std::uint32_t pass = 0;; ++pass) {
            platform.tick_ = clock.passTick(pass);
            platform.drawing_ = pass >= heldPass;
            if (system.runPass() == Status::Ended) {
                break;
            }
            if (pass == heldPass) {
                holdUntilEsc();
            }
        }
    }
    __builtin_unreachable();
}
