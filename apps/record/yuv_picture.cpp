#include "yuv_picture.h"

#include <cstring>

namespace glasspane::record {

namespace {

// BT.709 (Kr 0.2126, Kb 0.0722) scaled to the limited range: luma 16-235 over 219 steps and
// chroma 16-240 around 128 over 224, in 16-bit fixed point. Each row of coefficients sums to
// what the range asks of white (luma) or to zero (chroma), so grey stays grey.
constexpr int Shift = 16;
constexpr double Scale = 1 << Shift;
constexpr int fixed(double value) { return static_cast<int>(value * Scale + (value < 0 ? -0.5 : 0.5)); }
constexpr double Kr = 0.2126, Kb = 0.0722, Kg = 1 - Kr - Kb;
constexpr double LumaSteps = 219.0 / 255.0, ChromaSteps = 224.0 / 255.0;
constexpr int YR = fixed(LumaSteps * Kr), YG = fixed(LumaSteps * Kg), YB = fixed(LumaSteps * Kb);
constexpr int UR = fixed(-ChromaSteps * Kr / (2 * (1 - Kb))), UG = fixed(-ChromaSteps * Kg / (2 * (1 - Kb)));
constexpr int UB = -UR - UG;
constexpr int VG = fixed(-ChromaSteps * Kg / (2 * (1 - Kr))), VB = fixed(-ChromaSteps * Kb / (2 * (1 - Kr)));
constexpr int VR = -VG - VB;
constexpr int LumaBase = (16 << Shift) + (1 << (Shift - 1));
constexpr int ChromaBase = (128 << Shift) + (1 << (Shift - 1));

inline std::uint8_t luma(int r, int g, int b) {
    return static_cast<std::uint8_t>((YR * r + YG * g + YB * b + LumaBase) >> Shift);
}
// Of a sum of `1 << extra` pixels' channels: the mean's chroma, rounded once.
template <int Extra = 0>
inline std::uint8_t blue(int r, int g, int b) {
    return static_cast<std::uint8_t>((UR * r + UG * g + UB * b + (ChromaBase << Extra)) >> (Shift + Extra));
}
template <int Extra = 0>
inline std::uint8_t red(int r, int g, int b) {
    return static_cast<std::uint8_t>((VR * r + VG * g + VB * b + (ChromaBase << Extra)) >> (Shift + Extra));
}

}  // namespace

std::uint32_t yuvWidth(YuvLayout layout, std::uint32_t width) {
    return layout == YuvLayout::DoubledFourTwoZero ? width * 2 : width;
}
std::uint32_t yuvHeight(YuvLayout layout, std::uint32_t height) {
    return layout == YuvLayout::DoubledFourTwoZero ? height * 2 : height;
}

std::uint64_t yuvBytes(YuvLayout layout, std::uint32_t width, std::uint32_t height) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    switch (layout) {
    case YuvLayout::DoubledFourTwoZero: return pixels * 4 + pixels * 2;
    case YuvLayout::FourFourFour: return pixels * 3;
    case YuvLayout::FourTwoZero: return pixels + pixels / 2;
    }
    return 0;
}

std::uint32_t yuvFourCc(YuvLayout layout) {
    auto code = [](char a, char b, char c, char d) {
        return std::uint32_t(std::uint8_t(a)) << 24 | std::uint32_t(std::uint8_t(b)) << 16 |
               std::uint32_t(std::uint8_t(c)) << 8 | std::uint8_t(d);
    };
    return layout == YuvLayout::FourFourFour ? code('4', '4', '4', 'P') : code('I', '4', '2', '0');
}

const char* yuvPixelFormat(YuvLayout layout) { return layout == YuvLayout::FourFourFour ? "yuv444p" : "yuv420p"; }

namespace {

// The layouts' loops, written plainly enough for the compiler to make vector code of them: one
// row at a time, each plane through a pointer of its own. Integer arithmetic, so every form
// below gives the same bytes.
[[gnu::always_inline]] inline void convert(const std::uint8_t* __restrict rgb, std::size_t width, std::size_t height,
                                           YuvLayout layout, std::uint8_t* __restrict out) {
    switch (layout) {
    case YuvLayout::DoubledFourTwoZero: {
        const std::size_t lumaWidth = width * 2;
        std::uint8_t* __restrict u = out + lumaWidth * height * 2;
        std::uint8_t* __restrict v = u + width * height;
        for (std::size_t row = 0; row < height; ++row, rgb += width * 3, u += width, v += width) {
            std::uint8_t* __restrict line = out + 2 * row * lumaWidth;
            for (std::size_t x = 0; x < width; ++x) {
                const int r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
                const std::uint8_t y = luma(r, g, b);
                line[2 * x] = y;
                line[2 * x + 1] = y;
                u[x] = blue(r, g, b);
                v[x] = red(r, g, b);
            }
            std::memcpy(line + lumaWidth, line, lumaWidth);
        }
        break;
    }
    case YuvLayout::FourFourFour: {
        const std::size_t pixels = width * height;
        std::uint8_t* __restrict y = out;
        std::uint8_t* __restrict u = y + pixels;
        std::uint8_t* __restrict v = u + pixels;
        for (std::size_t p = 0; p < pixels; ++p) {
            const int r = rgb[3 * p], g = rgb[3 * p + 1], b = rgb[3 * p + 2];
            y[p] = luma(r, g, b);
            u[p] = blue(r, g, b);
            v[p] = red(r, g, b);
        }
        break;
    }
    case YuvLayout::FourTwoZero: {
        const std::size_t chromaWidth = width / 2;
        std::uint8_t* __restrict u = out + width * height;
        std::uint8_t* __restrict v = u + chromaWidth * (height / 2);
        for (std::size_t row = 0; row + 1 < height; row += 2, u += chromaWidth, v += chromaWidth) {
            const std::uint8_t* __restrict top = rgb + row * width * 3;
            const std::uint8_t* __restrict bottom = top + width * 3;
            std::uint8_t* __restrict upper = out + row * width;
            std::uint8_t* __restrict lower = upper + width;
            for (std::size_t x = 0; x + 1 < width; x += 2) {
                const std::uint8_t* p = top + 3 * x;
                const std::uint8_t* q = bottom + 3 * x;
                upper[x] = luma(p[0], p[1], p[2]);
                upper[x + 1] = luma(p[3], p[4], p[5]);
                lower[x] = luma(q[0], q[1], q[2]);
                lower[x + 1] = luma(q[3], q[4], q[5]);
                const int r = p[0] + p[3] + q[0] + q[3], g = p[1] + p[4] + q[1] + q[4], b = p[2] + p[5] + q[2] + q[5];
                u[x / 2] = blue<2>(r, g, b);
                v[x / 2] = red<2>(r, g, b);
            }
        }
        break;
    }
    }
}

void convertPlain(const std::uint8_t* rgb, std::size_t width, std::size_t height, YuvLayout layout, std::uint8_t* out) {
    convert(rgb, width, height, layout, out);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same loops for the wider vectors of newer processors, chosen once by the processor.
__attribute__((target("avx2"))) void convertAvx2(const std::uint8_t* rgb, std::size_t width, std::size_t height,
                                                 YuvLayout layout, std::uint8_t* out) {
    convert(rgb, width, height, layout, out);
}
__attribute__((target("avx512f,avx512bw"))) void convertAvx512(const std::uint8_t* rgb, std::size_t width,
                                                               std::size_t height, YuvLayout layout,
                                                               std::uint8_t* out) {
    convert(rgb, width, height, layout, out);
}
#endif

using Convert = void (*)(const std::uint8_t*, std::size_t, std::size_t, YuvLayout, std::uint8_t*);

Convert chosenConvert() {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return convertAvx512;
    if (__builtin_cpu_supports("avx2")) return convertAvx2;
#endif
    return convertPlain;
}

}  // namespace

void toYuv(const host::RgbImage& image, YuvLayout layout, std::vector<std::uint8_t>& out) {
    static const Convert convertFor = chosenConvert();
    out.resize(yuvBytes(layout, image.width, image.height));
    convertFor(image.rgb.data(), image.width, image.height, layout, out.data());
}

}  // namespace glasspane::record
