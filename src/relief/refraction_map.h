// The refraction map: for every frame pixel, the LightWindow byte seen through the glass there.
#pragma once

#include <cstdint>

#include "shapes/buffers.h"

namespace glasspane {

inline constexpr std::uint16_t BlackWindowByte = 15999;  // the LightWindow's last byte, always 0

// Writes the entries of rows 2..197, columns 2..317 from the finished relief; all others are left
// as they were (the caller has set every entry to BlackWindowByte).
void computeRefractionMap(ConstReliefPlane relief, RefractionMap map);

}  // namespace glasspane
