// The memory plan: every large buffer has a fixed place in WorkingMemory, back to back, each on a
// paragraph boundary, in the order below. Positions are in paragraphs above the load segment; the
// program segment takes the first 0x1000.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "shapes/buffers.h"

namespace glasspane {

namespace MemoryPlan {
inline constexpr std::uint16_t LightWindowAt = ProgramSegmentParagraphs;
inline constexpr std::uint16_t LightWindowParagraphs = 0x3E8;
inline constexpr std::uint16_t DiscTextureAt = LightWindowAt + LightWindowParagraphs;        // 0x13E8
inline constexpr std::uint16_t DiscTextureParagraphs = 0xFA0;
inline constexpr std::uint16_t RefractionMapAt = DiscTextureAt + DiscTextureParagraphs;      // 0x2388
inline constexpr std::uint16_t RefractionMapParagraphs = 0x1F40;
inline constexpr std::uint16_t ColorFrameAt = RefractionMapAt + RefractionMapParagraphs;     // 0x42C8
inline constexpr std::uint16_t ColorFrameParagraphs = 0x3E80;
inline constexpr std::uint16_t BuffersEnd = ColorFrameAt + ColorFrameParagraphs;             // 0x8148
// Behind the four buffers, the windows of lights 1 and 2, so that a pass holds all three windows
// at once; light 0's is the LightWindow.
inline constexpr std::uint16_t SecondLightWindowAt = BuffersEnd;                               // 0x8148
inline constexpr std::uint16_t ThirdLightWindowAt = SecondLightWindowAt + LightWindowParagraphs;  // 0x8530
inline constexpr std::uint16_t WindowsEnd = ThirdLightWindowAt + LightWindowParagraphs;        // 0x8918
static_assert(WindowsEnd <= ProgramParagraphs, "the buffers fit in WorkingMemory");
static_assert(LightWindowParagraphs * 16u == LightWindowBytes && DiscTextureParagraphs * 16u == DiscTextureBytes &&
              RefractionMapParagraphs * 16u == RefractionMapEntries * 2u && ColorFrameParagraphs * 16u == ColorFrameBytes);

// Byte offset of a buffer inside WorkingMemory.
constexpr std::uint32_t byteOffset(std::uint16_t paragraphAboveLoadSegment) {
    return (std::uint32_t{paragraphAboveLoadSegment} - LightWindowAt) * 16u;
}
}  // namespace MemoryPlan

// The buffers laid out in one WorkingMemory block (16-byte aligned, WorkingMemoryBytes long).
// A page build borrows two ReliefPlanes from them: the first 64000 bytes of the ColorFrame and of
// the RefractionMap. A pass that draws the planes straight from the three windows stores no
// channel: it keeps the planes' lines and the line-pair window in the ColorFrame's memory instead.
// The frame hands them out at its calls; no routine below it sees the plan.
class Buffers {
public:
    explicit Buffers(std::uint8_t* workingMemory) : base_(workingMemory) {}

    LightWindow lightWindow() const { return LightWindow{at(MemoryPlan::LightWindowAt), LightWindowBytes}; }
    DiscTexture discTexture() const { return DiscTexture{at(MemoryPlan::DiscTextureAt), DiscTextureBytes}; }
    RefractionMap refractionMap() const {
        // The block is 16-byte aligned and the map starts on a paragraph, so the words are aligned.
        return RefractionMap{reinterpret_cast<std::uint16_t*>(at(MemoryPlan::RefractionMapAt)),
                             RefractionMapEntries};
    }
    ColorFrame colorFrame() const { return ColorFrame{at(MemoryPlan::ColorFrameAt), ColorFrameBytes}; }
    // The windows of lights 0, 1 and 2.
    LightWindow lightWindow(std::uint8_t light) const {
        constexpr std::uint16_t At[3] = {MemoryPlan::LightWindowAt, MemoryPlan::SecondLightWindowAt,
                                         MemoryPlan::ThirdLightWindowAt};
        return LightWindow{at(At[light]), LightWindowBytes};
    }

    // What the ColorFrame's memory holds in a pass drawn without it: the planes' lines, then the
    // line-pair window.
    PlanePictures planePictures() const { return PlanePictures{at(MemoryPlan::ColorFrameAt), PlanePicturesBytes}; }
    LinePairWindow linePairWindow() const {
        static_assert(PlanePicturesBytes + 2u * LinePairWindowEntries <= ColorFrameBytes && PlanePicturesBytes % 16u == 0);
        return LinePairWindow{reinterpret_cast<std::uint16_t*>(at(MemoryPlan::ColorFrameAt) + PlanePicturesBytes),
                              LinePairWindowEntries};
    }
    // Behind the line-pair window, the rest of the ColorFrame's memory: tables that such a pass
    // may keep from one pass to the next, zeroed with the frame at every page switch.
    static constexpr std::uint32_t PassTablesBytes = ColorFrameBytes - PlanePicturesBytes - 2u * LinePairWindowEntries;
    std::span<std::uint8_t, PassTablesBytes> passTables() const {
        return std::span<std::uint8_t, PassTablesBytes>{
            at(MemoryPlan::ColorFrameAt) + PlanePicturesBytes + 2u * LinePairWindowEntries, PassTablesBytes};
    }

    // The two planes that a page build borrows.
    ReliefPlane firstReliefPlane() const { return ReliefPlane{at(MemoryPlan::ColorFrameAt), ReliefPlaneBytes}; }
    ReliefPlane secondReliefPlane() const { return ReliefPlane{at(MemoryPlan::RefractionMapAt), ReliefPlaneBytes}; }

    std::uint8_t* workingMemory() const { return base_; }

private:
    std::uint8_t* at(std::uint16_t paragraph) const { return base_ + MemoryPlan::byteOffset(paragraph); }
    std::uint8_t* base_;
};

}  // namespace glasspane
