// Display memory: four planes of 64 KiB. A CPU write at offset a of the A000h window reaches, by
// the sequencer's memory mode: with chain-4, plane a & 3 at plane offset a & ~3; otherwise every
// plane at offset a. In each case only planes enabled in the map mask are written.
// A write says whether it changed a byte, so a run rewritten with the bytes it holds changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace glasspane::pc {

inline constexpr std::uint32_t PlaneBytes = 0x10000;
inline constexpr std::uint8_t PlaneCount = 4;

struct CpuWriteRouting {
    std::uint8_t mapMask = 0x0F;
    bool chain4 = false;
};

class VideoMemory {
public:
    using Plane = std::array<std::uint8_t, PlaneBytes>;

    bool write(std::uint16_t offset, std::span<const std::uint8_t> bytes, CpuWriteRouting routing);
    void fillPlane(std::uint8_t plane, std::uint8_t value) { planes_[plane].fill(value); }

    const Plane& plane(std::uint8_t index) const { return planes_[index]; }
    Plane& plane(std::uint8_t index) { return planes_[index]; }

private:
    std::array<Plane, PlaneCount> planes_{};
};

}  // namespace glasspane::pc
