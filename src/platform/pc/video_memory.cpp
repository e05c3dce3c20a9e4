/*
 * Stores a run of CPU bytes in the planes chosen by the routing and reports whether any stored
 * byte differs from before. Unchained runs that fit the segment are compared and copied whole;
 * chained or wrapping runs go byte by byte.
 */
#include "platform/pc/video_memory.h"

#include <cstring>

namespace glasspane::pc {

bool VideoMemory::write(std::uint16_t offset, std::span<const std::uint8_t> bytes,
                        CpuWriteRouting routing) {
    const std::uint8_t mask = routing.mapMask & 0x0Fu;
    bool changed = false;
    // The sum is wider than 16 bits, so it cannot wrap: at offset FFFFh one byte fits, two take
    // the loop.
    if (!routing.chain4 && offset + bytes.size() <= PlaneBytes) {
        for (std::uint8_t p = 0; p < PlaneCount; ++p) {
            if (((mask >> p) & 1u) == 0 || bytes.empty()) continue;
            std::uint8_t* at = planes_[p].data() + offset;
            if (std::memcmp(at, bytes.data(), bytes.size()) != 0) {
                std::memcpy(at, bytes.data(), bytes.size());
                changed = true;
            }
        }
        return changed;
    }
    // Byte by byte, the 16-bit offset wrapping as it does in the segment.
    std::uint16_t a = offset;
    const auto put = [&](std::uint8_t& byte, std::uint8_t value) {
        changed = changed || byte != value;
        byte = value;
    };
    for (const std::uint8_t value : bytes) {
        if (routing.chain4) {
            const unsigned p = a & 3u;
            // Offset 5 reaches plane 1 at offset 4; a masked-off plane drops the byte, but the
            // offset still advances.
            if ((mask >> p) & 1u) put(planes_[p][a & ~3u], value);
        } else {
            for (unsigned p = 0; p < PlaneCount; ++p) {
                if ((mask >> p) & 1u) put(planes_[p][a], value);
            }
        }
        a = static_cast<std::uint16_t>(a + 1u);
    }
    return changed;
}

}  // namespace glasspane::pc
