// A WorkingMemory block for tests and benchmarks: 16-byte aligned, like the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/memory_plan.h"
#include "platform/platform.h"
#include "relief/page_relief.h"

namespace glasspane::testing {

// A page build in the planes the memory plan lends it, as the frame makes the call.
inline void buildPageIn(const Buffers& buffers, std::uint8_t& pageIndex, NoiseGenerator& noise,
                        PagePictures pictures) {
    buildPage(pageIndex, noise, pictures, buffers.firstReliefPlane(), buffers.secondReliefPlane(),
              buffers.refractionMap());
}

class WorkingMemoryBlock {
public:
    explicit WorkingMemoryBlock(std::uint8_t fill = 0) : paragraphs_(WorkingMemoryBytes / 16) { fillWith(fill); }

    std::uint8_t* data() { return paragraphs_.front().bytes; }
    const std::uint8_t* data() const { return paragraphs_.front().bytes; }
    Buffers buffers() { return Buffers{data()}; }

    void fillWith(std::uint8_t value) {
        for (Paragraph& paragraph : paragraphs_) {
            for (std::uint8_t& byte : paragraph.bytes) {
                byte = value;
            }
        }
    }

private:
    struct alignas(16) Paragraph {
        std::uint8_t bytes[16];
    };
    std::vector<Paragraph> paragraphs_;
};

}  // namespace glasspane::testing
