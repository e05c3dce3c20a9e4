// The memory plan: every large buffer has a fixed place in WorkingMemory, back to back, each on a
// paragraph boundary, in the order below. Positions are in paragraphs above the load segment; the
// program segment takes the first 0x1000.
#pragma once

#include <cstdint>
#include <span>

namespace glasspane {

namespace MemoryPlan {
inline constexpr std::uint16_t ProgramSegment = 0x1000;  // paragraphs of code, data and stack
inline constexpr std::uint16_t LightWindowAt = 0x1000;
inline constexpr std::uint16_t LightWindowParagraphs = 0x3E8;
inline constexpr std::uint16_t DiscTextureAt = LightWindowAt + LightWindowParagraphs;        // 0x13E8
inline constexpr std::uint16_t DiscTextureParagraphs = 0xFA0;
inline constexpr std::uint16_t RefractionMapAt = DiscTextureAt + DiscTextureParagraphs;      // 0x2388
inline constexpr std::uint16_t RefractionMapParagraphs = 0x1F40;
inline constexpr std::uint16_t ColorFrameAt = RefractionMapAt + RefractionMapParagraphs;     // 0x42C8
inline constexpr std::uint16_t ColorFrameParagraphs = 0x3E80;
inline constexpr std::uint16_t BuffersEnd = ColorFrameAt + ColorFrameParagraphs;             // 0x8148
inline constexpr std::uint16_t WorkingMemoryParagraphs = 0x7940;
inline constexpr std::uint16_t End = ProgramSegment + WorkingMemoryParagraphs;              // 0x8940
// On a 640 KiB machine the highest load segment at which everything still fits below A000h.
inline constexpr std::uint16_t HighestLoadSegment = 0xA000 - End;                            // 0x16C0

// Byte offset of a buffer inside WorkingMemory.
constexpr std::uint32_t byteOffset(std::uint16_t paragraphAboveLoadSegment) {
    return (std::uint32_t{paragraphAboveLoadSegment} - LightWindowAt) * 16u;
}
}  // namespace MemoryPlan

inline constexpr std::uint32_t LightWindowBytes = 160u * 100u;
inline constexpr std::uint32_t DiscTextureBytes = 320u * 200u;
inline constexpr std::uint32_t RefractionMapEntries = 320u * 200u;
inline constexpr std::uint32_t ColorFrameBytes = 320u * 200u * 4u;
inline constexpr std::uint32_t ReliefPlaneBytes = 320u * 200u;

using LightWindow = std::span<std::uint8_t, LightWindowBytes>;
using DiscTexture = std::span<std::uint8_t, DiscTextureBytes>;
using RefractionMap = std::span<std::uint16_t, RefractionMapEntries>;
using ColorFrame = std::span<std::uint8_t, ColorFrameBytes>;
// A ReliefPlane has no memory of its own: it borrows the first 64000 bytes of a larger buffer.
using ReliefPlane = std::span<std::uint8_t, ReliefPlaneBytes>;

using ConstLightWindow = std::span<const std::uint8_t, LightWindowBytes>;
using ConstDiscTexture = std::span<const std::uint8_t, DiscTextureBytes>;
using ConstRefractionMap = std::span<const std::uint16_t, RefractionMapEntries>;
using ConstColorFrame = std::span<const std::uint8_t, ColorFrameBytes>;
using ConstReliefPlane = std::span<const std::uint8_t, ReliefPlaneBytes>;

// The four buffers laid out in one WorkingMemory block (16-byte aligned, WorkingMemoryBytes long).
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

    // The two planes that a page build borrows: the first 64000 bytes of the ColorFrame and of
    // the RefractionMap.
    ReliefPlane firstReliefPlane() const { return ReliefPlane{at(MemoryPlan::ColorFrameAt), ReliefPlaneBytes}; }
    ReliefPlane secondReliefPlane() const { return ReliefPlane{at(MemoryPlan::RefractionMapAt), ReliefPlaneBytes}; }

    std::uint8_t* workingMemory() const { return base_; }

private:
    std::uint8_t* at(std::uint16_t paragraph) const { return base_ + MemoryPlan::byteOffset(paragraph); }
    std::uint8_t* base_;
};

}  // namespace glasspane
