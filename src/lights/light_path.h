// The lights' path: one 3D point turned by three angles per light and projected to an offset.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace glasspane {

// Entry i: round(1024 × sin(2πi/256)) + 128. The +128 belongs to every entry.
extern const std::array<std::int16_t, 256> SineTable;

struct SinCos {
    std::int16_t sine = 0;
    std::int16_t cosine = 0;
};

struct Point3 {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
};

struct ScreenOffset {
    std::int16_t sx = 0;  // columns
    std::int16_t sy = 0;  // rows
};

// One light's three angles, 256 units to a turn; only their low 8 bits ever change.
struct LightState {
    std::uint16_t a = 100;
    std::uint16_t b = 100;
    std::uint16_t c = 100;
};

using Lights = std::array<LightState, 3>;

inline constexpr Point3 LightPoint{25, 25, 25};
inline constexpr std::uint32_t LightsPartAt = 1500;  // hundredths after start-up

SinCos sinCos(std::uint8_t angle, std::int16_t k);

// One offset per point, in the order of the points; `offsets` is at least as long as `points`.
void projectPoints(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::span<const Point3> points,
                   std::span<ScreenOffset> offsets);

// Adds step to all nine angles; from now ≥ 1500 on lights 1 and 2 take a second step and light 2
// a third.
void advanceLights(Lights& lights, std::uint8_t step, std::uint32_t now);

}  // namespace glasspane
