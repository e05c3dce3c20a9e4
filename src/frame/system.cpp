#include "frame/system.h"

#include "display/display.h"
#include "lights/disc_texture.h"
#include "relief/page_relief.h"

namespace glasspane {

// Line breaks are LF CR, in that order.
const char MemoryMessage[42] = "\n\rNot enough base memory! (Min.: 550K)\n\r$";
const char CreditsText[105] =
    "\n\r"
    "Credits:"
    "\n\r\n\r"
    "glasspane"
    "\n\r"
    "Pages of lettering in rippled glass, lit by red, green and blue."
    "\n\r\n\r"
    "06.02.1997"
    "$";

static_assert(sizeof(MemoryMessage) == 41 + 1);
static_assert(sizeof(CreditsText) == 104 + 1);

namespace {

// Zeroing in 32-bit stores; the count is a multiple of four.
void zeroWords(std::uint8_t* bytes, std::uint32_t count) {
    auto* words = reinterpret_cast<std::uint32_t*>(bytes);
    for (std::uint32_t i = 0; i < count / 4u; ++i) {
        words[i] = 0;
    }
}

}  // namespace

void clearWorkingMemory(std::uint8_t* workingMemory) { zeroWords(workingMemory, WorkingMemoryBytes); }

void clearColorFrame(ColorFrame frame) { zeroWords(frame.data(), ColorFrameBytes); }

System::System(Platform& platform, PagePictures pictures) : platform_(platform), pictures_(pictures) {}

Status System::startUp() {
    // The memory test comes first: nothing else has happened when it fails.
    std::uint8_t* const workingMemory = platform_.workingMemory();
    if (workingMemory == nullptr) {
        platform_.printText(MemoryMessage);
        platform_.exitProgram(MemoryExitCode);
        ended_ = true;
        return Status::Ended;
    }
    buffers_ = Buffers{workingMemory};
    clearWorkingMemory(workingMemory);
    buildDiscTexture(buffers_.discTexture());
    seedNoise(noise_, platform_.timeOfDay());
    setDisplayMode(platform_);
    startRunClock(clock_, platform_.timeOfDay());
    markPageSwitch(clock_);
    lastFrame_ = clock_.now;
    buildNextPage();
    return Status::Running;
}

Status System::runPass() {
    if (ended_) {
        return Status::Ended;
    }
    readRunClock(clock_, platform_.timeOfDay());
    const std::uint32_t elapsed = clock_.now - lastFrame_;
    lastFrame_ = clock_.now;
    // Only the low eight bits of elapsed count, and its two lowest bits are dropped.
    const auto step = static_cast<std::uint8_t>((elapsed & 0xFFu) >> 2);
    advanceLights(lights_, step, clock_.now);

    if (clock_.sinceSwitch >= PageSeconds) {
        const ColorFrame frame = buffers_.colorFrame();
        clearColorFrame(frame);
        if (presentFrame(platform_, frame)) {
            return quitProgram();  // Esc on the black frame: the next page is never built
        }
        buildNextPage();
        markPageSwitch(clock_);
    }

    if (presentLights(platform_, buffers_, lights_)) {
        return quitProgram();
    }
    return Status::Running;
}

void System::buildNextPage() {
    // The page build's two relief planes borrow the first 64000 bytes of the ColorFrame and of
    // the RefractionMap: the pass draws the screen without reading the frame's memory first, and
    // the map is rewritten by the build itself once the second plane has been read for the last time.
    noiseAtPageBuild_ = noise_;
    buildPage(pageIndex_, noise_, pictures_, buffers_.firstReliefPlane(), buffers_.secondReliefPlane(),
              buffers_.refractionMap());
}

Status System::quitProgram() {
    platform_.setVideoMode(TextMode03h);
    platform_.printText(CreditsText);
    platform_.exitProgram(EscExitCode);
    ended_ = true;
    return Status::Ended;
}

}  // namespace glasspane
