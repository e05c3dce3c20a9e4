// The system's spine: start-up, one pass of the main loop, and the exit. A host drives it: it
// calls startUp once and then runPass until a call says the system has ended.
#pragma once

#include <cstdint>

#include "doors/exit_codes.h"
#include "frame/memory_plan.h"
#include "frame/run_clock.h"
#include "lights/light_path.h"
#include "platform/platform.h"
#include "relief/noise.h"
#include "shapes/buffers.h"

namespace glasspane {

enum class Status : std::uint8_t { Running, Ended };

inline constexpr std::uint32_t PageSeconds = 1000;  // hundredths a page is shown

// The two DOS texts, "$"-ended; line breaks are LF CR.
extern const char MemoryMessage[42];  // 41 bytes and the C terminator
extern const char CreditsText[105];   // 104 bytes and the C terminator

class System {
public:
    // `pictures` are the five page pictures (the built-in ones unless a host supplies others).
    System(Platform& platform, PagePictures pictures);

    // The memory test, the memory plan and the start-up order up to and including page 0.
    // Ended when the memory exit was taken.
    Status startUp();
    // One pass of the main loop. Ended when Esc was seen: text mode, credits, exit code 0.
    Status runPass();

    bool ended() const { return ended_; }

    // Lasting state, for tests and benchmarks to look at.
    const RunClock& runClock() const { return clock_; }
    const Lights& lights() const { return lights_; }
    std::uint8_t pageIndex() const { return pageIndex_; }
    std::uint32_t lastFrame() const { return lastFrame_; }
    const NoiseGenerator& noise() const { return noise_; }
    const Buffers& buffers() const { return buffers_; }
    // What the last page build started from: with the page index before it and the pictures it
    // fully determines that page's grain and relief, which the build's planes no longer hold.
    const NoiseGenerator& noiseAtPageBuild() const { return noiseAtPageBuild_; }
    PagePictures pictures() const { return pictures_; }

private:
    void buildNextPage();
    Status quitProgram();

    Platform& platform_;
    PagePictures pictures_;
    Buffers buffers_{nullptr};
    RunClock clock_{};
    NoiseGenerator noise_{};
    NoiseGenerator noiseAtPageBuild_{};
    Lights lights_{};
    std::uint8_t pageIndex_ = 0;
    std::uint32_t lastFrame_ = 0;
    bool ended_ = false;
};

// The lights' part of a pass and its Esc poll: each light's window cut from the disc, the three
// made one line-pair window, and the screen drawn through the refraction map straight into the
// planes' lines (scratch in the ColorFrame's memory). It shows what renderLight(0, 2), (1, 1),
// (2, 0) and presentFrame would, without storing the channels. True on Esc. In its own file
// (present_lights.cpp), so that a build may link a form of its own: the DOS programs' is written
// for the 386.
bool presentLights(Platform& platform, const Buffers& buffers, const Lights& lights);

// clearWorkingMemory and clearColorFrame: zeroing in 32-bit stores.
void clearWorkingMemory(std::uint8_t* workingMemory);
void clearColorFrame(ColorFrame frame);

}  // namespace glasspane
