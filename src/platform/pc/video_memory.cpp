#include "platform/pc/video_memory.h"

#include <algorithm>

namespace glasspane::pc {

void VideoMemory::write(std::uint16_t offset, std::span<const std::uint8_t> bytes,
                        CpuWriteRouting routing) {
    const std::uint8_t mask = routing.mapMask & 0x0Fu;
    if (!routing.chain4 && offset + bytes.size() <= PlaneBytes) {
        for (std::uint8_t p = 0; p < PlaneCount; ++p) {
            if ((mask >> p) & 1u) std::copy(bytes.begin(), bytes.end(), planes_[p].begin() + offset);
        }
        return;
    }
    // Byte by byte, the 16-bit offset wrapping as it does in the segment.
    std::uint16_t a = offset;
    for (const std::uint8_t value : bytes) {
        if (routing.chain4) {
            const unsigned p = a & 3u;
            if ((mask >> p) & 1u) planes_[p][a & ~3u] = value;
        } else {
            for (unsigned p = 0; p < PlaneCount; ++p) {
                if ((mask >> p) & 1u) planes_[p][a] = value;
            }
        }
        a = static_cast<std::uint16_t>(a + 1u);
    }
}

}  // namespace glasspane::pc
