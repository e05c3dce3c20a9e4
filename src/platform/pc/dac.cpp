#include "platform/pc/dac.h"

namespace glasspane::pc {

void Dac::writeData(std::uint8_t value) {
    entries_[writeIndex_][component_] = static_cast<std::uint8_t>(value & 0x3Fu);
    if (++component_ == 3) {
        component_ = 0;
        writeIndex_ = static_cast<std::uint8_t>(writeIndex_ + 1u);  // 255 wraps to 0
    }
}

}  // namespace glasspane::pc
