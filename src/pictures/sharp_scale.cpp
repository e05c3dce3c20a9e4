#include "pictures/sharp_scale.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <tmmintrin.h>
#define GLASSPANE_SSSE3_PIXELS 1  // chosen at run time, where the processor has it
#endif

namespace glasspane::host {

namespace {

// Weights are in 1/256.
constexpr std::uint32_t One = 256;

// Where one output position samples the source along an axis: two source positions and the
// weight of the second. The upscaled axis has `source × factor` positions (factor the least
// whole number that covers `target`), sampled at the target's pixel centres and filtered
// linearly; upscaled position u is source position u / factor.
struct Tap {
    std::uint32_t first;
    std::uint32_t second;
    std::uint32_t weight;  // of `second`, 0..255; `second` is `first` where it is 0
};

std::vector<Tap> taps(std::uint32_t source, std::uint32_t target) {
    const std::uint32_t factor = (target + source - 1) / source;
    const std::uint64_t upscaled = std::uint64_t{source} * factor;
    std::vector<Tap> result(target);
    // The centre of output pixel x in upscaled pixels, less half a pixel: a sample between
    // upscaled pixels floor(u) and floor(u) + 1, as (2x + 1) × upscaled / (2 × target) − 1/2,
    // that is numerator / denominator with the numerator (2x + 1) × upscaled − target. The
    // numerator grows by 2 × upscaled a pixel: its whole part and remainder are carried along.
    const std::uint64_t denominator = 2 * std::uint64_t{target};
    const std::uint64_t step = 2 * upscaled;
    const std::uint64_t stepWhole = step / denominator;
    const std::uint64_t stepRemainder = step % denominator;
    std::int64_t numerator = static_cast<std::int64_t>(upscaled) - static_cast<std::int64_t>(target);
    // Once the numerator is positive: whole × denominator + remainder.
    std::uint64_t carriedWhole = 0;
    std::uint64_t remainder = 0;
    bool carried = false;
    for (std::uint32_t x = 0; x < target; ++x, numerator += static_cast<std::int64_t>(step)) {
        std::uint64_t whole = 0;
        std::uint32_t weight = 0;
        if (numerator > 0) {
            if (!carried) {
                carriedWhole = static_cast<std::uint64_t>(numerator) / denominator;
                remainder = static_cast<std::uint64_t>(numerator) % denominator;
                carried = true;
            } else {
                carriedWhole += stepWhole;
                remainder += stepRemainder;
                if (remainder >= denominator) {
                    remainder -= denominator;
                    ++carriedWhole;
                }
            }
            whole = carriedWhole;
            // The remainder is under the denominator, at most 2 × 65535: in 1/256 it fits 32 bits.
            weight = (static_cast<std::uint32_t>(remainder) * One + static_cast<std::uint32_t>(denominator) / 2) /
                     static_cast<std::uint32_t>(denominator);
        }
        std::uint64_t next = whole + 1 < upscaled ? whole + 1 : whole;
        if (weight == One) {  // rounded up to the next pixel
            whole = next;
            next = whole + 1 < upscaled ? whole + 1 : whole;
            weight = 0;
        }
        const auto first = static_cast<std::uint32_t>(whole / factor);
        const auto second = static_cast<std::uint32_t>(next / factor);
        // Two upscaled pixels of one source pixel mix to that pixel whatever the weight
        // (a × (256 − w) + a × w is a × 256), and a weight of 0 takes nothing of the second: either
        // way the sample takes the first whole, and says so alike, so that like rows are seen.
        if (second == first || weight == 0) result[x] = {first, first, 0};
        else result[x] = {first, second, weight};
    }
    return result;
}

// Neighbouring output columns that sample the source alike, as one run: `count` pixels of
// source column `first` mixed with `first + 1` by `weight` (0: the column whole).
struct ColumnRun {
    std::uint32_t first;
    std::uint32_t weight;
    std::uint32_t count;
};

std::vector<ColumnRun> columnRuns(const std::vector<Tap>& across) {
    std::vector<ColumnRun> runs;
    for (const Tap& column : across) {
        if (!runs.empty() && runs.back().first == column.first && runs.back().weight == column.weight)
            ++runs.back().count;
        else
            runs.push_back({column.first, column.weight, 1});
    }
    return runs;
}

// An output row's two source lines at the source's width, the filter being linear before its one
// rounding: `blended` the lines mixed down in 1/256 (each at most 255 × 256, so 16 bits), and
// `line` the row's pixels where a column is taken whole. A row that takes one line whole is that
// line, and has no `blended` (`whole`): a column that mixes two takes them from the line itself.
class RowLines {
public:
    explicit RowLines(const RgbImage& source)
        : source_(source), values_(std::size_t{source.width} * 3), rounded_(values_), blended_(values_) {}

    void prepare(const Tap& row) {
        const std::uint8_t* upper = source_.rgb.data() + row.first * values_;
        whole_ = row.weight == 0;
        if (whole_) {
            line_ = upper;
            return;
        }
        blendDown(upper, source_.rgb.data() + row.second * values_, row.weight);
        line_ = rounded_.data();
    }

    const std::uint8_t* line() const { return line_; }
    bool whole() const { return whole_; }
    // Channel `channel` of source column `column` mixed with the next one by `weight`: the whole
    // filter's one rounding. Of a whole line, each value v stands for v × 256 in `blended`, and
    // (256 × a + 32768) / 65536 is (a + 128) / 256.
    std::uint32_t mixed(std::uint32_t column, std::uint32_t weight, int channel) const {
        const std::size_t at = 3 * std::size_t{column} + static_cast<std::size_t>(channel);
        if (whole_) return (line_[at] * (One - weight) + line_[at + 3] * weight + One / 2) / One;
        return (blended_[at] * (One - weight) + blended_[at + 3] * weight + One * One / 2) / (One * One);
    }

private:
    void blendDown(const std::uint8_t* upper, const std::uint8_t* lower, std::uint32_t weight) {
        std::size_t i = 0;
        std::uint16_t* blended = blended_.data();
        std::uint8_t* rounded = rounded_.data();
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i upperWeight = _mm_set1_epi16(static_cast<short>(One - weight));
        const __m128i lowerWeight = _mm_set1_epi16(static_cast<short>(weight));
        const __m128i half = _mm_set1_epi16(static_cast<short>(One / 2));
        for (; i + 16 <= values_; i += 16) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
            // Each product and their sum at most 255 × 256: the low 16 bits are the whole value.
            const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(u, zero), upperWeight),
                                              _mm_mullo_epi16(_mm_unpacklo_epi8(l, zero), lowerWeight));
            const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(u, zero), upperWeight),
                                               _mm_mullo_epi16(_mm_unpackhi_epi8(l, zero), lowerWeight));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(blended + i), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(blended + i + 8), high);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rounded + i),
                             _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(low, half), 8),
                                              _mm_srli_epi16(_mm_add_epi16(high, half), 8)));
        }
#endif
        for (; i < values_; ++i) {
            blended[i] = static_cast<std::uint16_t>(upper[i] * (One - weight) + lower[i] * weight);
            rounded[i] = static_cast<std::uint8_t>((blended[i] + One / 2) / One);
        }
    }

    const RgbImage& source_;
    std::size_t values_;
    bool whole_ = true;
    std::vector<std::uint8_t> rounded_;
    std::vector<std::uint16_t> blended_;
    const std::uint8_t* line_ = nullptr;
};

// `count` copies of one pixel from `to` on; returns the end.
std::uint32_t* fillPixels(std::uint32_t* to, std::uint32_t count, std::uint32_t pixel) {
#if defined(__SSE2__)
    if (count >= 4) {  // four at a store, a last one overlapping the one before it
        const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
        for (std::uint32_t at = 0; at + 4 <= count; at += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), four);
        if (count % 4 != 0) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - 4), four);
        return to + count;
    }
#endif
    return std::fill_n(to, count, pixel);
}

#if GLASSPANE_SSSE3_PIXELS
// Four pixels a step, their twelve bytes shuffled into sixteen; the last load reads sixteen bytes,
// so the steps stop six pixels before the end. Returns how many pixels were done.
__attribute__((target("ssse3"))) std::size_t toPixelsSsse3(const std::uint8_t* rgb, std::size_t count,
                                                          std::uint32_t* to) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::size_t x = 0;
    for (; x + 6 <= count; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm_or_si128(_mm_shuffle_epi8(bytes, order), opaque));
    }
    return x;
}
#endif

// `count` RGB pixels as 32-bit pixels 0xFFRRGGBB.
void toPixels(const std::uint8_t* rgb, std::size_t count, std::uint32_t* to) {
    std::size_t x = 0;
#if GLASSPANE_SSSE3_PIXELS
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) {
        x = toPixelsSsse3(rgb, count, to);
        rgb += 3 * x;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Four bytes at a load (red, green, blue and the next pixel's red), turned round so that
        // red is the high byte of the three; the last pixel has no fourth byte to load.
        for (; x + 1 < count; ++x, rgb += 3) {
            std::uint32_t four;
            std::memcpy(&four, rgb, 4);
            to[x] = 0xFF000000u | __builtin_bswap32(four) >> 8;
        }
    }
    for (; x < count; ++x, rgb += 3) to[x] = 0xFF000000u | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
}

// Four copies of one pixel from `to` on.
inline void storeFour(std::uint32_t* to, std::uint32_t pixel) {
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_set1_epi32(static_cast<int>(pixel)));
#else
    to[0] = to[1] = to[2] = to[3] = pixel;
#endif
}

// Each of `count` pixels `factor` times, from `to` on.
void repeatPixels(const std::uint32_t* from, std::size_t count, std::uint32_t factor, std::uint32_t* to) {
    std::size_t x = 0;
#if defined(__SSE2__)
    if (factor == 4) {  // four pixels at a load, each spread over a store of its own
        for (; x + 4 <= count; x += 4, to += 16) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_shuffle_epi32(four, 0x00));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), _mm_shuffle_epi32(four, 0x55));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_shuffle_epi32(four, 0xAA));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 12), _mm_shuffle_epi32(four, 0xFF));
        }
    } else if (factor > 4) {  // stores of four, the last overlapping the one before it
        for (; x < count; ++x, to += factor) {
            const __m128i one = _mm_set1_epi32(static_cast<int>(from[x]));
            for (std::uint32_t at = 0; at + 4 < factor; at += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), one);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + factor - 4), one);
        }
    }
#endif
    for (; x < count; ++x, to += factor) std::fill_n(to, factor, from[x]);
}

// `count` copies of one RGB pixel from `to` on, eight bytes at a store (two pixels and a part
// of a third, the part rewritten by the next store), the last three or six bytes on their own so
// that nothing past the copies is touched; returns the end of the copies.
std::uint8_t* fillRgb(std::uint8_t* to, std::uint32_t count, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    const std::size_t bytes = std::size_t{count} * 3;
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t pixel = r | g << 8 | b << 16;
        const std::uint64_t repeated = pixel | pixel << 24 | pixel << 48;  // r g b r g b r g
        std::size_t at = 0;
        for (; at + 8 <= bytes; at += 6) std::memcpy(to + at, &repeated, 8);
        if (at < bytes) std::memcpy(to + at, &repeated, bytes - at);  // whole pixels: 3 or 6 bytes
    } else {
        for (std::size_t at = 0; at < bytes; at += 3) {
            to[at] = static_cast<std::uint8_t>(r);
            to[at + 1] = static_cast<std::uint8_t>(g);
            to[at + 2] = static_cast<std::uint8_t>(b);
        }
    }
    return to + bytes;
}

// The whole factor by which every source column becomes that many output columns, or 0.
std::uint32_t wholeFactor(std::uint32_t source, std::uint32_t target) {
    return target % source == 0 ? target / source : 0;
}

// Every row of the output, in order, by `emit(row, to)` for a row to work out and `copy(to)` for
// one that samples the source as the row before it does.
template <class Emit, class Copy>
void eachRow(const RgbImage& source, std::uint16_t height, RowLines& lines, Emit emit, Copy copy) {
    const std::vector<Tap> down = taps(source.height, height);
    for (std::size_t y = 0; y < down.size(); ++y) {
        const Tap& row = down[y];
        if (y > 0 && row.first == down[y - 1].first && row.second == down[y - 1].second &&
            row.weight == down[y - 1].weight) {
            copy(y);
            continue;
        }
        lines.prepare(row);
        emit(y);
    }
}


// Pixel `at[0]` mixed with `at[1]` by `weight` (1..255), each channel rounded once:
// (a × (256 − w) + b × w + 128) / 256.
inline std::uint32_t mixPixels(const std::uint32_t* at, std::uint32_t weight) {
#if defined(__SSE2__)
    const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));  // a, b
    // Channel by channel, a's beside b's, as 16-bit values.
    const __m128i pairs = _mm_unpacklo_epi8(_mm_unpacklo_epi8(two, _mm_srli_si128(two, 4)), _mm_setzero_si128());
    const __m128i weights = _mm_set1_epi32(static_cast<int>(weight << 16 | (One - weight)));
    const __m128i sums = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), _mm_set1_epi32(One / 2)), 8);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sums, sums), sums);
    return 0xFF000000u | static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
#else
    std::uint32_t pixel = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        pixel |= ((at[0] >> shift & 0xFF) * (One - weight) + (at[1] >> shift & 0xFF) * weight + One / 2) / One << shift;
    return pixel;
#endif
}

// An output row's two source lines mixed at the source's width, the filter being linear before
// its one rounding: `blended` the lines mixed down in 1/256 (four 16-bit channels a pixel, blue
// first, as the pixel's bytes lie), and the row's pixels rounded from them where a column is
// taken whole.
class PixelLines {
public:
    // A pixel's load reads two pixels' channels: one pixel to spare past the end.
    explicit PixelLines(std::size_t columns) : columns_(columns), rounded_(columns), blended_(4 * (columns + 1)) {}

    // The pixels of `upper` mixed with `lower` by `weight` (1..255), rounded.
    const std::uint32_t* blend(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t weight) {
        std::size_t x = 0;
        std::uint16_t* blended = blended_.data();
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i upperWeight = _mm_set1_epi16(static_cast<short>(One - weight));
        const __m128i lowerWeight = _mm_set1_epi16(static_cast<short>(weight));
        const __m128i half = _mm_set1_epi16(static_cast<short>(One / 2));
        for (; x + 4 <= columns_; x += 4) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
            const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
            // Each product and their sum at most 255 × 256: the low 16 bits are the whole value.
            const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(u, zero), upperWeight),
                                              _mm_mullo_epi16(_mm_unpacklo_epi8(l, zero), lowerWeight));
            const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(u, zero), upperWeight),
                                               _mm_mullo_epi16(_mm_unpackhi_epi8(l, zero), lowerWeight));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(blended + 4 * x), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(blended + 4 * x + 8), high);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rounded_.data() + x),
                             _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(low, half), 8),
                                              _mm_srli_epi16(_mm_add_epi16(high, half), 8)));
        }
#endif
        for (; x < columns_; ++x) {
            std::uint32_t pixel = 0;
            for (int channel = 0; channel < 4; ++channel) {
                const int shift = 8 * channel;
                const auto value = static_cast<std::uint16_t>((upper[x] >> shift & 0xFF) * (One - weight) +
                                                              (lower[x] >> shift & 0xFF) * weight);
                blended[4 * x + channel] = value;
                pixel |= static_cast<std::uint32_t>((value + One / 2) / One) << shift;
            }
            rounded_[x] = pixel;
        }
        return rounded_.data();
    }

    // Column `column` of the blended lines mixed with the next one by `weight` (1..255), each
    // channel rounded once: (a × (256 − w) + b × w + 32768) / 65536.
    std::uint32_t mixed(std::uint32_t column, std::uint32_t weight) const {
        const std::uint16_t* at = blended_.data() + 4 * std::size_t{column};
#if defined(__SSE2__)
        const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));  // a's channels, b's
        // a's beside b's, less 32768 so that the signed multiply takes them (the weights sum to
        // 256, so the sum is 32768 × 256 less than the true one).
        const __m128i pairs = _mm_xor_si128(_mm_unpacklo_epi16(two, _mm_srli_si128(two, 8)),
                                            _mm_set1_epi16(static_cast<short>(0x8000)));
        const __m128i weights = _mm_set1_epi32(static_cast<int>(weight << 16 | (One - weight)));
        const __m128i sums = _mm_srli_epi32(
            _mm_add_epi32(_mm_madd_epi16(pairs, weights), _mm_set1_epi32(static_cast<int>(32768 * One + One * One / 2))), 16);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(sums, sums), sums);
        return 0xFF000000u | static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
#else
        std::uint32_t pixel = 0xFF000000u;
        for (int channel = 0; channel < 3; ++channel)
            pixel |= (at[channel] * (One - weight) + at[channel + 4] * weight + One * One / 2) / (One * One)
                     << (8 * channel);
        return pixel;
#endif
    }

private:
    std::size_t columns_;
    std::vector<std::uint32_t> rounded_;
    std::vector<std::uint16_t> blended_;
};
}  // namespace

void scaleSharp(const RgbImage& source, std::uint16_t width, std::uint16_t height, RgbImage& out) {
    const std::vector<ColumnRun> runs = columnRuns(taps(source.width, width));
    RowLines lines(source);
    out.width = width;
    out.height = height;
    const std::size_t stride = std::size_t{width} * 3;
    out.rgb.resize(stride * height);
    // A run's copies go eight bytes at a store, up to seven past the run: the next run or row
    // writes over them, and the last row is put together beside the output and copied in.
    constexpr std::size_t Slack = 8;
    std::vector<std::uint8_t> lastRow(stride + Slack);
    const std::uint32_t factor = wholeFactor(source.width, width);
    const auto emit = [&](std::size_t y) {
        std::uint8_t* const start = y + 1 < height ? out.rgb.data() + y * stride : lastRow.data();
        std::uint8_t* to = start;
        if (factor != 0) {  // every column whole, each source column `factor` times
            const std::uint8_t* p = lines.line();
            for (std::size_t x = 0; x < source.width; ++x, p += 3) to = fillRgb(to, factor, p[0], p[1], p[2]);
        } else {
            for (const ColumnRun& run : runs) {
                if (run.weight == 0) {
                    const std::uint8_t* p = lines.line() + 3 * run.first;
                    to = fillRgb(to, run.count, p[0], p[1], p[2]);
                } else {
                    to = fillRgb(to, run.count, lines.mixed(run.first, run.weight, 0),
                                 lines.mixed(run.first, run.weight, 1), lines.mixed(run.first, run.weight, 2));
                }
            }
        }
        if (start == lastRow.data()) std::memcpy(out.rgb.data() + y * stride, start, stride);
    };
    const auto copy = [&](std::size_t y) {
        std::uint8_t* to = out.rgb.data() + y * stride;
        std::memcpy(to, to - stride, stride);
    };
    eachRow(source, height, lines, emit, copy);
}

void scaleSharpToArgb32(const RgbImage& source, std::uint16_t width, std::uint16_t height,
                        std::vector<std::uint32_t>& out) {
    out.resize(std::size_t{width} * height);
    scaleSharpToArgb32(source, width, height, out.data(), width);
}

void scaleSharpToArgb32(const RgbImage& source, std::uint16_t width, std::uint16_t height,
                        std::uint32_t* out, std::size_t pitch) {
    const std::vector<ColumnRun> runs = columnRuns(taps(source.width, width));
    const std::uint32_t factor = wholeFactor(source.width, width);
    const std::size_t columns = source.width;
    // Source lines as pixels, each once: the rows take lines in order, at most two neighbours at
    // a time, so an even and an odd one are kept.
    std::vector<std::uint32_t> kept(2 * columns);
    std::size_t keptLine[2] = {source.height, source.height};
    const auto pixelLine = [&](std::size_t y) -> const std::uint32_t* {
        std::uint32_t* const line = kept.data() + (y & 1) * columns;
        if (keptLine[y & 1] != y) {
            toPixels(source.rgb.data() + y * columns * 3, columns, line);
            keptLine[y & 1] = y;
        }
        return line;
    };
    // The runs apart: whole runs of at most four pixels that begin four or more before the row's
    // end are stored four pixels at once, left to right, each writing over the excess of the one
    // before; the other whole runs, and then the mixing ones, exactly.
    struct Placed {
        std::uint32_t start;
        ColumnRun run;
    };
    std::vector<Placed> wide;
    std::vector<Placed> exact;
    std::vector<Placed> mixing;
    for (std::size_t i = 0, at = 0; i < runs.size(); at += runs[i].count, ++i) {
        const Placed placed{static_cast<std::uint32_t>(at), runs[i]};
        if (runs[i].weight != 0) mixing.push_back(placed);
        else if (at + 4 <= width && runs[i].count <= 4 && exact.empty()) wide.push_back(placed);
        else exact.push_back(placed);
    }
    PixelLines lines(columns);
    std::vector<std::uint32_t> mixed(mixing.size());
    const auto emit = [&](std::size_t y, const Tap& row) {
        std::uint32_t* const to = out + y * pitch;
        const std::uint32_t* const upper = pixelLine(row.first);
        const std::uint32_t* const line =
            row.weight == 0 ? upper : lines.blend(upper, pixelLine(row.second), row.weight);
        if (factor != 0) {  // every column whole, each source column `factor` times
            repeatPixels(line, columns, factor, to);
            return;
        }
        for (const Placed& p : wide) storeFour(to + p.start, line[p.run.first]);
        for (const Placed& p : exact) fillPixels(to + p.start, p.run.count, line[p.run.first]);
        for (std::size_t i = 0; i < mixing.size(); ++i) {
            const ColumnRun& run = mixing[i].run;
            mixed[i] = row.weight == 0 ? mixPixels(line + run.first, run.weight) : lines.mixed(run.first, run.weight);
        }
        for (std::size_t i = 0; i < mixing.size(); ++i) {
            const Placed& p = mixing[i];
            if (p.run.count == 1) to[p.start] = mixed[i];
            else fillPixels(to + p.start, p.run.count, mixed[i]);
        }
    };
    const std::vector<Tap> down = taps(source.height, height);
    for (std::size_t y = 0; y < down.size(); ++y) {
        const Tap& row = down[y];
        if (y > 0 && row.first == down[y - 1].first && row.second == down[y - 1].second &&
            row.weight == down[y - 1].weight) {
            std::uint32_t* to = out + y * pitch;
            std::memcpy(to, to - pitch, std::size_t{width} * 4);
            continue;
        }
        emit(y, row);
    }
}

}  // namespace glasspane::host
