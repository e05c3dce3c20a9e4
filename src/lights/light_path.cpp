#include "lights/light_path.h"

namespace glasspane {

namespace {

// The table is built by the compiler from a fixed-point Taylor series, so no floating point and no
// start-up code reach the program. Values are held with 28 fraction bits; the rounding to whole
// units of 1/1024 is far from any half (at least 0.015 away), so this precision settles every entry.
constexpr int FractionBits = 28;
constexpr std::int64_t One = std::int64_t{1} << FractionBits;
constexpr std::int64_t Pi = 843314857;  // π × 2^28, rounded

// sin(π × i / 128) for i in 0..64 (the first quadrant), in 28-bit fixed point.
consteval std::int64_t quarterSine(int i) {
    const std::int64_t x = Pi * i / 128;
    const std::int64_t xx = x * x / One;
    std::int64_t term = x;
    std::int64_t sum = x;
    for (int n = 1; n <= 12; ++n) {
        term = term * xx / One / ((std::int64_t{2} * n) * (std::int64_t{2} * n + 1));
        sum += (n % 2 == 1) ? -term : term;
    }
    return sum;
}

// round(1024 × sin(2πi / 256)) for any i in 0..255, from the first quadrant by symmetry.
consteval std::int16_t roundedSine(int i) {
    const int half = i % 128;
    const int inQuadrant = half <= 64 ? half : 128 - half;
    const auto magnitude = static_cast<std::int16_t>((quarterSine(inQuadrant) * 1024 + One / 2) / One);
    return i < 128 ? magnitude : static_cast<std::int16_t>(-magnitude);
}

consteval std::array<std::int16_t, 256> makeSineTable() {
    std::array<std::int16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(roundedSine(i) + 128);
    }
    return table;
}

// Low 16 bits of a value, as a two's complement word.
constexpr std::int16_t word(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

// A 16-bit product: only the low 16 bits count.
constexpr std::int16_t wordProduct(std::int16_t a, std::int16_t b) {
    return word(std::int32_t{a} * std::int32_t{b});
}

// A full 32-bit product of two words (it cannot overflow 32 bits).
constexpr std::int32_t longProduct(std::int16_t a, std::int16_t b) {
    return std::int32_t{a} * std::int32_t{b};
}

// 32-bit sum and difference, wrapping.
constexpr std::int32_t longSum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t longDifference(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The low 8 bits advance and wrap; the upper 8 bits never take a carry.
constexpr std::uint16_t advanceAngle(std::uint16_t angle, std::uint8_t step) {
    return static_cast<std::uint16_t>((angle & 0xFF00u) | static_cast<std::uint8_t>(angle + step));
}

void advanceLight(LightState& light, std::uint8_t step) {
    light.a = advanceAngle(light.a, step);
    light.b = advanceAngle(light.b, step);
    light.c = advanceAngle(light.c, step);
}

}  // namespace

constexpr std::array<std::int16_t, 256> SineTable = makeSineTable();

static_assert(SineTable[0] == 128 && SineTable[64] == 1152 && SineTable[128] == 128 &&
              SineTable[192] == -896);

SinCos sinCos(std::uint8_t angle, std::int16_t k) {
    // Division truncates toward zero, as signed division does.
    const auto sine = longProduct(SineTable[angle], k) / 1024;
    const auto cosine = longProduct(SineTable[static_cast<std::uint8_t>(angle + 64)], k) / 1024;
    return SinCos{static_cast<std::int16_t>(sine), static_cast<std::int16_t>(cosine)};
}

void projectPoints(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::span<const Point3> points,
                   std::span<ScreenOffset> offsets) {
    const SinCos turnA = sinCos(a, 127);
    const SinCos turnB = sinCos(b, 127);
    const SinCos turnC = sinCos(c, 127);
    const std::int16_t sA = turnA.sine;
    const std::int16_t cA = turnA.cosine;
    const std::int16_t sB = turnB.sine;
    const std::int16_t cB = turnB.cosine;
    const std::int16_t sC = turnC.sine;
    const std::int16_t cC = turnC.cosine;

    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point3 p = points[i];
        // b turns the point in the x–z plane.
        const std::int16_t x1 = word(wordProduct(p.x, cB) - wordProduct(p.z, sB));
        const std::int16_t z1 = word(wordProduct(p.x, sB) + wordProduct(p.z, cB));
        // c turns it in the y–z plane; these products need all 32 bits before the division.
        const std::int16_t y1 = word(wordProduct(p.y, cC) - word(longProduct(z1, sC) / 128));
        const std::int16_t z2 = word(wordProduct(p.y, sC) + word(longProduct(z1, cC) / 128));
        // The depth sets the divisor of the perspective.
        const std::int16_t divisor = word(16384 - z2 / 2);
        // a turns the projected offset in the screen plane.
        const std::int32_t across = longDifference(longProduct(x1, cA), longProduct(y1, sA));
        const std::int32_t down = longSum(longProduct(y1, cA), longProduct(x1, sA));
        offsets[i] = ScreenOffset{word(across / divisor), word(down / divisor)};
    }
}

void advanceLights(Lights& lights, std::uint8_t step, std::uint32_t now) {
    for (LightState& light : lights) {
        advanceLight(light, step);
    }
    // From 15 seconds on the lights part: light 1 moves at twice and light 2 at three times the
    // speed of light 0.
    if (now >= LightsPartAt) {
        advanceLight(lights[1], step);
        advanceLight(lights[2], step);
        advanceLight(lights[2], step);
    }
}

}  // namespace glasspane
