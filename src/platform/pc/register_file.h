// The index/data pattern that the VGA's units share: a write to the index port picks a register,
// a write to the data port sets it. Index bits above the unit's index width are not decoded, and
// indices past the last register select nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace glasspane::pc {

template <std::size_t Count, std::uint8_t IndexMask>
class RegisterFile {
public:
    static constexpr std::size_t size = Count;

    void selectIndex(std::uint8_t index) { index_ = static_cast<std::uint8_t>(index & IndexMask); }
    std::uint8_t selectedIndex() const { return index_; }

    void write(std::uint8_t index, std::uint8_t value) {
        if (index < Count) registers_[index] = value;
    }
    std::uint8_t operator[](std::uint8_t index) const {
        return index < Count ? registers_[index] : std::uint8_t{0};
    }
    void load(std::span<const std::uint8_t, Count> values) {
        for (std::size_t i = 0; i < Count; ++i) registers_[i] = values[i];
    }

private:
    std::uint8_t index_ = 0;
    std::array<std::uint8_t, Count> registers_{};
};

}  // namespace glasspane::pc
