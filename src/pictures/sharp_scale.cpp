#include "pictures/sharp_scale.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define GLASSPANE_SSSE3_PIXELS 1  // chosen at run time, where the processor has it
#define GLASSPANE_AVX2_SCALE 1    // the 32-bit scaling's avx2 form, the same
#define GLASSPANE_AVX2 __attribute__((target("avx2")))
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

#if defined(__SSE2__)
// `upper` mixed with `lower` by `weight` (1..255), sixteen bytes a step while `count` last:
// `blended` in 1/256 and `rounded` from it; returns how many bytes were done.
std::size_t blendBytesSse2(const std::uint8_t* upper, const std::uint8_t* lower, std::uint32_t weight, std::size_t count,
                           std::uint16_t* blended, std::uint8_t* rounded) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i upperWeight = _mm_set1_epi16(static_cast<short>(One - weight));
    const __m128i lowerWeight = _mm_set1_epi16(static_cast<short>(weight));
    const __m128i half = _mm_set1_epi16(static_cast<short>(One / 2));
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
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
    return i;
}
#endif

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
        i = blendBytesSse2(upper, lower, weight, values_, blended, rounded);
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

#if GLASSPANE_SSSE3_PIXELS
// `count` 32-bit pixels 0xFFRRGGBB as RGB bytes, four a shuffle; each store writes four bytes past
// its pixels, which the next one writes over, so the steps stop six pixels before the end.
__attribute__((target("ssse3"))) void toRgb(const std::uint32_t* pixels, std::size_t count, std::uint8_t* to) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t x = 0;
    for (; x + 6 <= count; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 3 * x),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x)), order));
    for (; x < count; ++x) {
        to[3 * x] = static_cast<std::uint8_t>(pixels[x] >> 16);
        to[3 * x + 1] = static_cast<std::uint8_t>(pixels[x] >> 8);
        to[3 * x + 2] = static_cast<std::uint8_t>(pixels[x]);
    }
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


// The 32-bit form puts each row together from the row's line and one mixed pixel for each of its
// source columns: output column x is entry `gather[x]` of the row's two interleaved: source pixel
// f whole at 2f, and at 2f + 1 f mixed with f + 1 by the weight of the one output column that
// mixes them. An output pixel covers at most two upscaled pixels (the upscaled axis is never less
// than the target), so at most one output column lies between two source columns: one mixed
// pixel a source column is all a row needs, and all of them are worked out side by side.
struct ColumnPlan {
    std::uint32_t columns = 0;  // the source's width
    std::uint32_t padded = 0;   // rounded up to a whole number of steps of eight
    std::vector<std::uint32_t> gather;
    // By source column f, four channels each: the weight of f and of f + 1 (16 bits each), and
    // both as one 32-bit pair (f + 1's above), for the mixes of a whole line and of two lines.
    std::vector<std::uint16_t> ownWeight;
    std::vector<std::uint16_t> nextWeight;
    std::vector<std::uint32_t> pairWeight;
    // Steps of eight output pixels whose entries lie within eight from the step's first one: the
    // step's first entry, and each pixel's place from it. Empty where some step's do not.
    std::vector<std::uint32_t> stepStart;
    std::vector<std::uint32_t> stepPlaces;
    // The same by fours within four entries, each step's places as the byte shuffle of the four
    // entries from its first.
    std::vector<std::uint32_t> quarterStart;
    std::vector<std::uint8_t> quarterShuffle;
};

// The steps of `n` output pixels of `gather` whose entries lie within `n` from the step's first:
// each step's first entry, and each pixel's place from it, as a permute's index (32-bit places)
// or as the four byte indices of a byte shuffle (8-bit places). None where some step's do not.
template <class Place>
void stepsOf(const std::vector<std::uint32_t>& gather, std::uint32_t n, std::vector<std::uint32_t>& starts,
             std::vector<Place>& places) {
    constexpr std::uint32_t bytes = sizeof(Place) == 1 ? 4 : 1;
    for (std::size_t s = 0; s < gather.size() / n; ++s) {
        const std::uint32_t start = gather[n * s];
        if (gather[n * s + n - 1] - start >= n) {
            starts.clear();
            places.clear();
            return;
        }
        starts.push_back(start);
        for (std::size_t i = 0; i < n; ++i)
            for (std::uint32_t byte = 0; byte < bytes; ++byte)
                places.push_back(static_cast<Place>(bytes * (gather[n * s + i] - start) + byte));
    }
}

ColumnPlan columnPlan(std::uint32_t columns, const std::vector<Tap>& across) {
    ColumnPlan plan;
    plan.columns = columns;
    plan.padded = (columns + 7) / 8 * 8;
    plan.ownWeight.assign(4 * std::size_t{plan.padded}, static_cast<std::uint16_t>(One));
    plan.nextWeight.assign(4 * std::size_t{plan.padded}, 0);
    plan.pairWeight.assign(4 * std::size_t{plan.padded}, One);
    plan.gather.resize(across.size());
    for (std::size_t x = 0; x < across.size(); ++x) {
        const Tap& column = across[x];
        plan.gather[x] = 2 * column.first + (column.weight != 0 ? 1 : 0);
        if (column.weight == 0) continue;
        for (std::size_t c = 0; c < 4; ++c) {
            const std::size_t at = 4 * std::size_t{column.first} + c;
            plan.ownWeight[at] = static_cast<std::uint16_t>(One - column.weight);
            plan.nextWeight[at] = static_cast<std::uint16_t>(column.weight);
            plan.pairWeight[at] = column.weight << 16 | (One - column.weight);
        }
    }
    stepsOf(plan.gather, 8, plan.stepStart, plan.stepPlaces);
    stepsOf(plan.gather, 4, plan.quarterStart, plan.quarterShuffle);
    return plan;
}

// What the steps of a row read and write: the row's line (`padded` pixels, past `columns` any
// defined value), its two lines blended (four 16-bit channels a pixel, blue first, as the pixel's
// bytes lie; one pixel to spare) where the row mixes two, and the interleaved entries (two a
// source column and eight to spare, so that a step of eight may read past the last one).
struct RowBuffers {
    explicit RowBuffers(std::uint32_t padded)
        : blendedLine(padded + 1, 0), blended(4 * (std::size_t{padded} + 1), 0), entries(2 * std::size_t{padded} + 8, 0) {}
    std::vector<std::uint32_t> blendedLine;
    std::vector<std::uint16_t> blended;
    std::vector<std::uint32_t> entries;
};

#if GLASSPANE_AVX2_SCALE
GLASSPANE_AVX2 std::size_t blendLinesAvx2(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t weight,
                                          std::size_t columns, std::uint16_t* blended, std::uint32_t* rounded);
#endif

// The pixels of `upper` mixed with `lower` by `weight` (1..255), `columns` of them: `blended` in
// 1/256, `rounded` from it.
void blendLines(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t weight, std::size_t columns,
                std::uint16_t* blended, std::uint32_t* rounded, [[maybe_unused]] ScaleForm form) {
    std::size_t x = 0;
#if GLASSPANE_AVX2_SCALE
    if (form == ScaleForm::Avx2) x = blendLinesAvx2(upper, lower, weight, columns, blended, rounded);
#endif
#if defined(__SSE2__)
    if (form != ScaleForm::Plain)
        x += blendBytesSse2(reinterpret_cast<const std::uint8_t*>(upper + x), reinterpret_cast<const std::uint8_t*>(lower + x),
                            weight, 4 * (columns - x), blended + 4 * x, reinterpret_cast<std::uint8_t*>(rounded + x)) /
             4;
#endif
    for (; x < columns; ++x) {
        std::uint32_t pixel = 0;
        for (int channel = 0; channel < 4; ++channel) {
            const int shift = 8 * channel;
            const auto value = static_cast<std::uint16_t>((upper[x] >> shift & 0xFF) * (One - weight) +
                                                          (lower[x] >> shift & 0xFF) * weight);
            blended[4 * x + channel] = value;
            pixel |= static_cast<std::uint32_t>((value + One / 2) / One) << shift;
        }
        rounded[x] = pixel;
    }
}

// The entries of a row (ColumnPlan) from its line, and of a row that mixes two lines, from its
// blended lines too: a mixed pixel of a whole line is (a(256 − w) + bw + 128) / 256, of blended
// lines (A(256 − w) + Bw + 32768) / 65536, a channel at a time, the filter's one rounding.
void entriesPlain(const ColumnPlan& plan, const std::uint32_t* line, const std::uint16_t* blended, std::uint32_t* to) {
    for (std::uint32_t f = 0; f < plan.columns; ++f) {
        const std::uint32_t own = plan.ownWeight[4 * std::size_t{f}], next = plan.nextWeight[4 * std::size_t{f}];
        std::uint32_t pixel = 0;
        for (int channel = 0; channel < 4; ++channel) {
            const int shift = 8 * channel;
            const std::uint32_t value =
                blended == nullptr
                    ? ((line[f] >> shift & 0xFF) * own + (line[f + 1] >> shift & 0xFF) * next + One / 2) / One
                    : (blended[4 * f + channel] * own + blended[4 * (f + 1) + channel] * next + One * One / 2) / (One * One);
            pixel |= value << shift;
        }
        to[2 * f] = line[f];
        to[2 * f + 1] = pixel;
    }
}

#if defined(__SSE2__)
// Four source columns a step. The blended values are at most 255 × 256: less 32768 they take the
// signed multiply-add, and the weights' sum of 256 puts back 32768 × 256.
void entriesSse2(const ColumnPlan& plan, const std::uint32_t* line, const std::uint16_t* blended, std::uint32_t* to) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(static_cast<short>(One / 2));
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i unbias = _mm_set1_epi32(static_cast<int>(32768 * One + One * One / 2));
    for (std::uint32_t f = 0; f < plan.columns; f += 4) {
        const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + f));
        __m128i mixed;
        if (blended == nullptr) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + f + 1));
            const std::uint16_t* ow = plan.ownWeight.data() + 4 * std::size_t{f};
            const std::uint16_t* nw = plan.nextWeight.data() + 4 * std::size_t{f};
            const auto half4 = [&](__m128i a, __m128i b, std::size_t at) {
                const __m128i sum = _mm_add_epi16(
                    _mm_mullo_epi16(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ow + at))),
                    _mm_mullo_epi16(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(nw + at))));
                return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
            };
            mixed = _mm_packus_epi16(half4(_mm_unpacklo_epi8(own, zero), _mm_unpacklo_epi8(next, zero), 0),
                                     half4(_mm_unpackhi_epi8(own, zero), _mm_unpackhi_epi8(next, zero), 8));
        } else {
            const std::uint16_t* at = blended + 4 * std::size_t{f};
            const std::uint32_t* pw = plan.pairWeight.data() + 4 * std::size_t{f};
            // Pixels k and k + 1 of the four: each channel beside the next pixel's.
            const auto two = [&](std::size_t k) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4 * k));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4 * k + 4));
                const __m128i first = _mm_madd_epi16(_mm_xor_si128(_mm_unpacklo_epi16(a, b), bias),
                                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(pw + 4 * k)));
                const __m128i second = _mm_madd_epi16(_mm_xor_si128(_mm_unpackhi_epi16(a, b), bias),
                                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(pw + 4 * k + 4)));
                return _mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(first, unbias), 16),
                                       _mm_srli_epi32(_mm_add_epi32(second, unbias), 16));
            };
            mixed = _mm_packus_epi16(two(0), two(2));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * f), _mm_unpacklo_epi32(own, mixed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * f + 4), _mm_unpackhi_epi32(own, mixed));
    }
}
#endif

#if GLASSPANE_SSSE3_PIXELS
// A row's pixels from its entries, four a step by a byte shuffle of the four from the step's first.
__attribute__((target("ssse3"))) std::size_t gatherSsse3(const ColumnPlan& plan, const std::uint32_t* entries,
                                                        std::uint32_t* to) {
    const std::size_t steps = plan.quarterStart.size();
    for (std::size_t s = 0; s < steps; ++s) {
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries + plan.quarterStart[s]));
        const __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plan.quarterShuffle.data() + 16 * s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * s), _mm_shuffle_epi8(from, order));
    }
    return 4 * steps;
}
#endif

#if GLASSPANE_AVX2_SCALE
GLASSPANE_AVX2 inline __m256i load256(const void* at) { return _mm256_loadu_si256(static_cast<const __m256i*>(at)); }

// Four pixels of a whole line mixed with their next ones, as 16-bit values in order (x and y the
// pixels and the next ones widened), the weights from `own` and `next`.
GLASSPANE_AVX2 inline __m256i mixFourAvx2(__m256i x, __m256i y, const std::uint16_t* own, const std::uint16_t* next) {
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(x, load256(own)), _mm256_mullo_epi16(y, load256(next)));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(static_cast<short>(One / 2))), 8);
}

// Four pixels of blended lines from `at` on mixed with their next ones by the pairs of weights
// from `pairs` on, as 16-bit values 0-1 | 2-3 (the 256-bit unpacks take pixels 0 and 2 in the
// halves' low parts, 1 and 3 in their high parts).
GLASSPANE_AVX2 inline __m256i mixBlendedFourAvx2(const std::uint16_t* at, const std::uint32_t* pairs) {
    const __m256i bias = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i unbias = _mm256_set1_epi32(static_cast<int>(32768 * One + One * One / 2));
    const __m256i a = load256(at), b = load256(at + 4);
    const __m256i w01 = load256(pairs), w23 = load256(pairs + 8);
    const __m256i low = _mm256_madd_epi16(_mm256_xor_si256(_mm256_unpacklo_epi16(a, b), bias),
                                          _mm256_permute2x128_si256(w01, w23, 0x20));
    const __m256i high = _mm256_madd_epi16(_mm256_xor_si256(_mm256_unpackhi_epi16(a, b), bias),
                                           _mm256_permute2x128_si256(w01, w23, 0x31));
    return _mm256_packs_epi32(_mm256_srli_epi32(_mm256_add_epi32(low, unbias), 16),
                              _mm256_srli_epi32(_mm256_add_epi32(high, unbias), 16));
}

// Eight source columns a step, as the SSE2 form's four; the 256-bit unpacks and packs work within
// each 128-bit half, so the pixels are put in order around them.
GLASSPANE_AVX2 void entriesAvx2(const ColumnPlan& plan, const std::uint32_t* line, const std::uint16_t* blended,
                                std::uint32_t* to) {
    const __m256i zero = _mm256_setzero_si256();
    for (std::uint32_t f = 0; f < plan.columns; f += 8) {
        const __m256i own = load256(line + f);
        __m256i mixed;
        if (blended == nullptr) {
            // Pixels 0-1, 4-5 | 2-3, 6-7, so that each half's low and high bytes are four in order.
            const __m256i a = _mm256_permute4x64_epi64(own, 0xD8);
            const __m256i b = _mm256_permute4x64_epi64(load256(line + f + 1), 0xD8);
            const std::uint16_t* ow = plan.ownWeight.data() + 4 * std::size_t{f};
            const std::uint16_t* nw = plan.nextWeight.data() + 4 * std::size_t{f};
            mixed = _mm256_packus_epi16(mixFourAvx2(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), ow, nw),
                                        mixFourAvx2(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), ow + 16, nw + 16));
        } else {
            const std::uint16_t* at = blended + 4 * std::size_t{f};
            const std::uint32_t* pw = plan.pairWeight.data() + 4 * std::size_t{f};
            mixed = _mm256_packus_epi16(mixBlendedFourAvx2(at, pw), mixBlendedFourAvx2(at + 16, pw + 16));
        }
        mixed = _mm256_permute4x64_epi64(mixed, 0xD8);
        const __m256i low = _mm256_unpacklo_epi32(own, mixed), high = _mm256_unpackhi_epi32(own, mixed);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 2 * f), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 2 * f + 8), _mm256_permute2x128_si256(low, high, 0x31));
    }
}

// A row's pixels from its entries, eight a step by a permute of the eight from the step's first.
GLASSPANE_AVX2 std::size_t gatherAvx2(const ColumnPlan& plan, const std::uint32_t* entries, std::uint32_t* to) {
    const std::size_t steps = plan.stepStart.size();
    for (std::size_t s = 0; s < steps; ++s) {
        const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + plan.stepStart[s]));
        const __m256i places = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.stepPlaces.data() + 8 * s));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 8 * s), _mm256_permutevar8x32_epi32(from, places));
    }
    return 8 * steps;
}

// As blendLines, eight pixels a step; returns how many were done.
GLASSPANE_AVX2 std::size_t blendLinesAvx2(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t weight,
                                          std::size_t columns, std::uint16_t* blended, std::uint32_t* rounded) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i upperWeight = _mm256_set1_epi16(static_cast<short>(One - weight));
    const __m256i lowerWeight = _mm256_set1_epi16(static_cast<short>(weight));
    const __m256i half = _mm256_set1_epi16(static_cast<short>(One / 2));
    std::size_t x = 0;
    for (; x + 8 <= columns; x += 8) {
        // Pixels 0-1, 4-5 | 2-3, 6-7: each half's low and high bytes are four pixels in order.
        const __m256i u = _mm256_permute4x64_epi64(load256(upper + x), 0xD8);
        const __m256i l = _mm256_permute4x64_epi64(load256(lower + x), 0xD8);
        const __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(u, zero), upperWeight),
                                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(l, zero), lowerWeight));
        const __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(u, zero), upperWeight),
                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(l, zero), lowerWeight));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(blended + 4 * x), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(blended + 4 * x + 16), high);
        const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_add_epi16(low, half), 8),
                                                   _mm256_srli_epi16(_mm256_add_epi16(high, half), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rounded + x), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return x;
}
#endif
}  // namespace

// The 32-bit scaling of a source of `sourceWidth` × `sourceHeight` whose line y `toLine(y, line)`
// gives as pixels.
namespace {

template <class ToLine>
void scaleToPixels(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint16_t width, std::uint16_t height,
                   ToLine toLine, std::uint32_t* out, std::size_t pitch) {
    // The plan of a size, kept for the next picture, which is almost always of the same size.
    struct Plans {
        std::uint32_t sourceWidth = 0, sourceHeight = 0, width = 0, height = 0;
        ColumnPlan columns;
        std::vector<Tap> down;
    };
    thread_local Plans plans;
    if (plans.sourceWidth != sourceWidth || plans.sourceHeight != sourceHeight || plans.width != width ||
        plans.height != height) {
        plans.columns = columnPlan(sourceWidth, taps(sourceWidth, width));
        plans.down = taps(sourceHeight, height);
        plans.sourceWidth = sourceWidth, plans.sourceHeight = sourceHeight, plans.width = width, plans.height = height;
    }
    const ColumnPlan& plan = plans.columns;
    const std::vector<Tap>& down = plans.down;
    const std::uint32_t factor = wholeFactor(sourceWidth, width);
    const std::size_t columns = sourceWidth;
    const ScaleForm form = scaleForm();
    // Source lines as pixels, each once: the rows take lines in order, at most two neighbours at
    // a time, so an even and an odd one are kept.
    const std::size_t keptWidth = plan.padded + 1;
    thread_local std::vector<std::uint32_t> kept;
    kept.assign(2 * keptWidth, 0);
    std::size_t keptLine[2] = {sourceHeight, sourceHeight};
    const auto pixelLine = [&](std::size_t y) -> const std::uint32_t* {
        std::uint32_t* const line = kept.data() + (y & 1) * keptWidth;
        if (keptLine[y & 1] != y) {
            toLine(y, line);
            keptLine[y & 1] = y;
        }
        return line;
    };
    thread_local RowBuffers buffers(0);
    if (buffers.blendedLine.size() != keptWidth) buffers = RowBuffers(plan.padded);
    for (std::size_t y = 0; y < down.size(); ++y) {
        const Tap& row = down[y];
        std::uint32_t* const to = out + y * pitch;
        if (y > 0 && row.first == down[y - 1].first && row.second == down[y - 1].second &&
            row.weight == down[y - 1].weight) {
            std::memcpy(to, to - pitch, std::size_t{width} * 4);
            continue;
        }
        const std::uint32_t* line = pixelLine(row.first);
        const std::uint16_t* blended = nullptr;
        if (row.weight != 0) {
            blendLines(line, pixelLine(row.second), row.weight, columns, buffers.blended.data(), buffers.blendedLine.data(),
                       form);
            line = buffers.blendedLine.data();
            blended = buffers.blended.data();
        }
        if (factor != 0) {  // every column whole, each source column `factor` times
            repeatPixels(line, columns, factor, to);
            continue;
        }
        std::uint32_t* const entries = buffers.entries.data();
        std::size_t x = 0;
        switch (form) {
#if GLASSPANE_AVX2_SCALE
            case ScaleForm::Avx2:
                entriesAvx2(plan, line, blended, entries);
                x = gatherAvx2(plan, entries, to);
                break;
#endif
#if defined(__SSE2__)
            case ScaleForm::Sse2:
                entriesSse2(plan, line, blended, entries);
                break;
#endif
#if GLASSPANE_SSSE3_PIXELS
            case ScaleForm::Ssse3:
                entriesSse2(plan, line, blended, entries);
                x = gatherSsse3(plan, entries, to);
                break;
#endif
            default:
                entriesPlain(plan, line, blended, entries);
                break;
        }
        for (; x < width; ++x) to[x] = entries[plan.gather[x]];
    }
}

}  // namespace

namespace {

bool scaleFormRuns(ScaleForm form) {
    switch (form) {
        case ScaleForm::Plain:
            return true;
        case ScaleForm::Sse2:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case ScaleForm::Ssse3:
#if GLASSPANE_SSSE3_PIXELS
            return __builtin_cpu_supports("ssse3");
#else
            return false;
#endif
        case ScaleForm::Avx2:
#if GLASSPANE_AVX2_SCALE
            return __builtin_cpu_supports("avx2");
#else
            return false;
#endif
    }
    return false;
}

std::atomic<ScaleForm>& chosenScaleForm() {
    static std::atomic<ScaleForm> chosen{scaleFormRuns(ScaleForm::Avx2)    ? ScaleForm::Avx2
                                         : scaleFormRuns(ScaleForm::Ssse3) ? ScaleForm::Ssse3
                                         : scaleFormRuns(ScaleForm::Sse2)  ? ScaleForm::Sse2
                                                                           : ScaleForm::Plain};
    return chosen;
}

}  // namespace

const char* scaleFormName(ScaleForm form) {
    switch (form) {
        case ScaleForm::Plain:
            return "plain";
        case ScaleForm::Sse2:
            return "sse2";
        case ScaleForm::Ssse3:
            return "ssse3";
        case ScaleForm::Avx2:
            return "avx2";
    }
    return "?";
}

bool scaleFormNamed(std::string_view name, ScaleForm& form) {
    for (const ScaleForm each : ScaleForms)
        if (name == scaleFormName(each)) {
            form = each;
            return true;
        }
    return false;
}

ScaleForm scaleForm() { return chosenScaleForm().load(std::memory_order_relaxed); }

bool chooseScaleForm(ScaleForm form) {
    if (!scaleFormRuns(form)) return false;
    chosenScaleForm().store(form, std::memory_order_relaxed);
    return true;
}

void scaleSharp(const RgbImage& source, std::uint16_t width, std::uint16_t height, RgbImage& out) {
#if GLASSPANE_SSSE3_PIXELS
    // Where the 32-bit form runs as vector code, the RGB bytes are its pixels' own: the same
    // bytes, in less time than the runs and mixes below.
    if (const ScaleForm form = scaleForm(); form == ScaleForm::Ssse3 || form == ScaleForm::Avx2) {
        thread_local std::vector<std::uint32_t> pixels;
        pixels.resize(std::size_t{width} * height);
        scaleSharpToArgb32(source, width, height, pixels.data(), width);
        out.width = width;
        out.height = height;
        out.rgb.resize(pixels.size() * 3);
        toRgb(pixels.data(), pixels.size(), out.rgb.data());
        return;
    }
#endif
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
    scaleToPixels(
        source.width, source.height, width, height,
        [&](std::size_t y, std::uint32_t* line) {
            toPixels(source.rgb.data() + y * source.width * 3, source.width, line);
        },
        out, pitch);
}

void scaleSharpToArgb32(const IndexedImage& source, std::uint16_t width, std::uint16_t height, std::uint32_t* out,
                        std::size_t pitch) {
    scaleToPixels(
        source.width, source.height, width, height,
        [&](std::size_t y, std::uint32_t* line) {
            source.colours->translate({source.indices + y * source.width, source.width}, line);
        },
        out, pitch);
}

}  // namespace glasspane::host
