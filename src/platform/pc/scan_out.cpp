/*
 * Builds the shown picture from the VGA state, either as palette indices or as 32-bit pixels. Both
 * paths size the picture from the CRT controller, step through its scan lines, and fetch each
 * line's bytes from the four planes by a fast consecutive walk or a clock-by-clock one. The index
 * path writes straight into the picture and applies the pixel mask afterwards; the pixel path
 * fetches into a line buffer and translates it through the DAC's tables. The translation form is
 * one process-wide atomic value, read once when a translation object is built, so a later choice
 * affects only objects built after it.
 */
#include "platform/pc/scan_out.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define GLASSPANE_SSE2_SCAN_OUT 1
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// This needs only the compiler and the architecture, not a build with AVX-512 enabled: the target
// attribute turns those instructions on for one function, and processorHas decides at run time
// whether it may be called.
#define GLASSPANE_X86_64_SCAN_OUT 1
#endif

namespace glasspane::pc {

// Doubleword mode is tested first and so wins over byte mode; with neither, the counter is shifted
// as in word mode. In byte mode the counter passes through unchanged.
std::uint16_t scanAddress(const CrtController& crtController, std::uint16_t counter,
                          std::uint16_t rowScan) {
    unsigned address = counter;
    if (crtController.doubleWordMode()) {
        address = counter << 2;
    } else if (!crtController.byteMode()) {
        // The shift empties bit 0, so a high counter bit is moved into it. With bit 5 of register
        // 17h set, counter 8001h gives 0002h | 1 = 0003h once cut to 16 bits; with it clear, bit
        // 13 is used and the result is 0002h.
        const bool wrapAt15 = (crtController.reg(0x17) & 0x20u) != 0;
        address = (counter << 1) | ((counter >> (wrapAt15 ? 15 : 13)) & 1u);
    }
    const unsigned modeControl = crtController.reg(0x17);
    // When mode control bit 0 is clear, row-scan bit 0 replaces address bit 13, so odd lines of a
    // row read 2000h further on than even ones. Bit 1 does the same with row-scan bit 1 and
    // address bit 14.
    if ((modeControl & 0x01u) == 0) address = (address & ~0x2000u) | ((rowScan & 1u) << 13);
    if ((modeControl & 0x02u) == 0) address = (address & ~0x4000u) | ((rowScan & 2u) << 13);
    // The cut to 16 bits wraps the shifted address into the 64 KiB plane.
    return static_cast<std::uint16_t>(address);
}

bool walksLinesLinearly(const Vga& vga) {
    const CrtController& crt = vga.crtController;
    // With byte addressing, one clock an address and both row-scan substitutions off, scanAddress
    // returns the counter itself. That is what lets fetchLine replace it with a run of consecutive
    // addresses; a looser test here would make the two walks disagree.
    return !vga.sequencer.chain4() && crt.byteMode() && !crt.doubleWordMode() && crt.clocksPerAddress() == 1 &&
           (crt.reg(0x17) & 0x03u) == 0x03u;
}

void interleavePlanesPlain(const VideoMemory& memory, std::uint16_t address, std::size_t count,
                           std::uint8_t* out) {
    // The 16-bit address goes from FFFFh to 0, and a plane has exactly 10000h bytes, so each value
    // it takes is a valid index.
    for (std::uint16_t a = address; count > 0; --count, a = static_cast<std::uint16_t>(a + 1u)) {
        for (std::uint8_t p = 0; p < PlaneCount; ++p) *out++ = memory.plane(p)[a];
    }
}

void interleavePlanes(const VideoMemory& memory, std::uint16_t address, std::size_t count, std::uint8_t* out) {
#if GLASSPANE_SSE2_SCAN_OUT
    // Sixteen addresses of the four planes at a time, never reading past the end of a plane; the
    // rest, and what lies beyond the wrap, byte by byte.
    std::size_t a = address;
    // The address is held wider than 16 bits so that it can reach 10000h and end the loop. From
    // FFF0h with a count of 80, one step runs, then the cast below turns 10000h into 0 and the
    // plain form does the other 64 from the plane's start.
    for (; count >= 16 && a + 16 <= PlaneBytes; a += 16, count -= 16, out += 64) {
        const auto load = [&](std::uint8_t p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(memory.plane(p).data() + a));
        };
        const __m128i p0 = load(0), p1 = load(1), p2 = load(2), p3 = load(3);
        // Pairing bytes of planes 0 and 1, and of 2 and 3, and then pairing those 16-bit units
        // gives plane order 0, 1, 2, 3 for each address. The four stores hold addresses 0..3,
        // 4..7, 8..11 and 12..15 of the step.
        const __m128i p01Low = _mm_unpacklo_epi8(p0, p1), p01High = _mm_unpackhi_epi8(p0, p1);
        const __m128i p23Low = _mm_unpacklo_epi8(p2, p3), p23High = _mm_unpackhi_epi8(p2, p3);
        auto* at = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(at, _mm_unpacklo_epi16(p01Low, p23Low));
        _mm_storeu_si128(at + 1, _mm_unpackhi_epi16(p01Low, p23Low));
        _mm_storeu_si128(at + 2, _mm_unpacklo_epi16(p01High, p23High));
        _mm_storeu_si128(at + 3, _mm_unpackhi_epi16(p01High, p23High));
    }
    interleavePlanesPlain(memory, static_cast<std::uint16_t>(a), count, out);
#else
    interleavePlanesPlain(memory, address, count, out);
#endif
}

void translateIndicesPlain(const Dac::Pixels& pixels, std::span<const std::uint8_t> indices, std::uint32_t* out) {
    for (const std::uint8_t index : indices) *out++ = pixels[index];
}

namespace {

#if GLASSPANE_X86_64_SCAN_OUT
// The DAC's pixels as four tables of one byte each, red, green, blue and alpha, for byte
// permutes: 64 indices are looked up in each table at once, the low 128 entries and the high
// 128 entries in turn, and the index's top bit picks between them.
using ByteTables = std::array<std::array<std::uint8_t, 256>, 4>;
struct ComponentTables {
    alignas(64) ByteTables bytes;
};

// Entry i of table k is byte k of pixel i as it lies in memory, so the tables need no knowledge of
// the machine's byte order.
void fillComponentTables(const Dac::Pixels& pixels, ByteTables& bytes) {
    for (unsigned i = 0; i < 256; ++i) {
        for (unsigned k = 0; k < 4; ++k) bytes[k][i] = reinterpret_cast<const std::uint8_t*>(&pixels[i])[k];
    }
}

ComponentTables componentTables(const Dac::Pixels& pixels) {
    ComponentTables tables;
    fillComponentTables(pixels, tables.bytes);
    return tables;
}

// `bytes` 64-byte aligned.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void translateVbmi(const Dac::Pixels& pixels,
                                                                        const ByteTables& bytes,
                                                                        std::span<const std::uint8_t> indices,
                                                                        std::uint32_t* out) {
    __m512i table[4][4];
    for (unsigned k = 0; k < 4; ++k) {
        // These are aligned loads, hence the 64-byte requirement; each table is 256 bytes long, so
        // its four quarters are aligned whenever the first one is.
        for (unsigned q = 0; q < 4; ++q) table[k][q] = _mm512_load_si512(bytes[k].data() + 64 * q);
    }
    std::size_t i = 0;
    for (; i + 64 <= indices.size(); i += 64, out += 64) {
        const __m512i index = _mm512_loadu_si512(indices.data() + i);
        const __mmask64 high = _mm512_movepi8_mask(index);
        __m512i c[4];
        for (unsigned k = 0; k < 4; ++k) {
            // The permute looks at the low seven bits of an index: bit 6 picks one of two quarters
            // and bits 0..5 the entry. Index C5h has its top bit set, so the blend takes the
            // second permute, where 45h means quarter 3, entry 5: 192 + 5 = 197 = C5h.
            c[k] = _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(table[k][0], index, table[k][1]),
                                          _mm512_permutex2var_epi8(table[k][2], index, table[k][3]));
        }
        // Red, green, blue, alpha interleaved within each 128-bit lane; then the lanes put back
        // into pixel order.
        const __m512i rg0 = _mm512_unpacklo_epi8(c[0], c[1]), rg1 = _mm512_unpackhi_epi8(c[0], c[1]);
        const __m512i ba0 = _mm512_unpacklo_epi8(c[2], c[3]), ba1 = _mm512_unpackhi_epi8(c[2], c[3]);
        // Lane n of q0, q1, q2 and q3 now holds pixels 16n + 0..3, 4..7, 8..11 and 12..15, so a
        // run of 16 pixels is spread over four registers.
        const __m512i q0 = _mm512_unpacklo_epi16(rg0, ba0), q1 = _mm512_unpackhi_epi16(rg0, ba0);
        const __m512i q2 = _mm512_unpacklo_epi16(rg1, ba1), q3 = _mm512_unpackhi_epi16(rg1, ba1);
        // (The zero-masking form with every lane kept: GCC 12 warns of the plain form's undefined
        // merge operand.)
        constexpr __mmask16 all = 0xFFFF;
        // r0 and r1 gather lanes 0 and 1 of the four registers, r2 and r3 lanes 2 and 3. The
        // stores then pick the even lanes (88h) or the odd ones (DDh), giving pixels 0..15,
        // 16..31, 32..47 and 48..63.
        const __m512i r0 = _mm512_maskz_shuffle_i32x4(all, q0, q1, 0x44);
        const __m512i r1 = _mm512_maskz_shuffle_i32x4(all, q2, q3, 0x44);
        const __m512i r2 = _mm512_maskz_shuffle_i32x4(all, q0, q1, 0xEE);
        const __m512i r3 = _mm512_maskz_shuffle_i32x4(all, q2, q3, 0xEE);
        _mm512_storeu_si512(out, _mm512_maskz_shuffle_i32x4(all, r0, r1, 0x88));
        _mm512_storeu_si512(out + 16, _mm512_maskz_shuffle_i32x4(all, r0, r1, 0xDD));
        _mm512_storeu_si512(out + 32, _mm512_maskz_shuffle_i32x4(all, r2, r3, 0x88));
        _mm512_storeu_si512(out + 48, _mm512_maskz_shuffle_i32x4(all, r2, r3, 0xDD));
    }
    translateIndicesPlain(pixels, indices.subspan(i), out);
}
#endif

// Two neighbouring indices a step, through the DAC's pair table: the pair, the first index in
// the low byte, is the place of the two pixels. Eight indices are read at once and taken apart.
void translatePairs(const Dac& dac, std::span<const std::uint8_t> indices, std::uint32_t* out) {
    const std::uint64_t* pairs = dac.pixelPairs();
    const std::uint8_t* in = indices.data();
    std::size_t i = 0;
    for (; i + 8 <= indices.size(); i += 8, out += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, in + i, sizeof eight);
        // The first index must be in the low byte for the shifts below, as a little-endian load
        // leaves it. Indices 05h, 12h then give the pair 1205h.
        if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
        for (unsigned k = 0; k < 4; ++k) {
            const std::uint64_t two = pairs[(eight >> (16 * k)) & 0xFFFFu];
            std::memcpy(out + 2 * k, &two, sizeof two);
        }
    }
    translateIndicesPlain(dac.pixels(), indices.subspan(i), out);
}

bool processorHas(TranslationForm form) {
    if (form != TranslationForm::Vbmi) return true;
#if GLASSPANE_X86_64_SCAN_OUT
    // The processor is asked once and the answer kept. All three extensions are needed, since
    // translateVbmi is compiled for all of them.
    static const bool vbmi = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi");
    return vbmi;
#else
    return false;
#endif
}

TranslationForm fastestForm() {
    return processorHas(TranslationForm::Vbmi) ? TranslationForm::Vbmi : TranslationForm::Pairs;
}

// A function-local static is set to the fastest form on first use, whichever caller comes first.
// Relaxed ordering is enough for its readers and writers, as no other data is published through
// it.
std::atomic<TranslationForm>& formInUse() {
    static std::atomic<TranslationForm> form{fastestForm()};
    return form;
}

// Indices to pixels, the form chosen once a picture.
class Translation {
public:
    // The component tables are copied out of the DAC here, and only for the vbmi form; in the
    // other forms they stay unset and are not read.
    explicit Translation(const Dac& dac) : dac_(dac), form_(translationForm()) {
#if GLASSPANE_X86_64_SCAN_OUT
        if (form_ == TranslationForm::Vbmi) tables_ = componentTables(dac.pixels());
#endif
    }

    void operator()(std::span<const std::uint8_t> indices, std::uint32_t* out) const {
#if GLASSPANE_X86_64_SCAN_OUT
        if (form_ == TranslationForm::Vbmi) {
            translateVbmi(dac_.pixels(), tables_.bytes, indices, out);
            return;
        }
#endif
        if (form_ == TranslationForm::Pairs) {
            translatePairs(dac_, indices, out);
            return;
        }
        translateIndicesPlain(dac_.pixels(), indices, out);
    }

private:
    // Held by reference, so the DAC must outlive this object.
    const Dac& dac_;
    TranslationForm form_;
#if GLASSPANE_X86_64_SCAN_OUT
    ComponentTables tables_;
#endif
};

// The most indices a line can have: 256 character clocks of four pixels.
constexpr std::size_t MaxLineIndices = 256 * PlaneCount;

// The indices of one scan line, as the planes hold them (before the pixel mask).
void fetchLine(const Vga& vga, bool lineLinear, std::uint16_t rowStart, std::uint16_t rowScan, unsigned clocks,
               std::uint8_t* out) {
    const CrtController& crt = vga.crtController;
    if (lineLinear) {
        interleavePlanes(vga.memory, rowStart, clocks, out);
        return;
    }
    const unsigned clocksPerAddress = crt.clocksPerAddress();
    for (unsigned clock = 0; clock < clocks; ++clock) {
        // The division holds an address for several clocks: at two clocks an address, clocks 0 and
        // 1 both read rowStart, clocks 2 and 3 the next. The cast wraps the counter at 64 KiB.
        const auto counter = static_cast<std::uint16_t>(rowStart + clock / clocksPerAddress);
        const std::uint16_t address = scanAddress(crt, counter, rowScan);
        for (std::uint8_t p = 0; p < PlaneCount; ++p) *out++ = vga.memory.plane(p)[address];
    }
}

// Every scan line in turn: `put(line, rowStart, rowScan)`, the row advancing as the CRT
// controller counts.
template <typename Put>
void eachLine(const CrtController& crt, Put&& put) {
    const unsigned lines = crt.verticalDisplayLines();
    const unsigned linesPerRow = crt.scanLinesPerRow();
    const unsigned rowAdvance = crt.rowAdvance();
    unsigned rowStart = crt.startAddress();
    unsigned rowScan = 0;
    for (unsigned line = 0; line < lines; ++line) {
        put(line, static_cast<std::uint16_t>(rowStart), static_cast<std::uint16_t>(rowScan));
        // Lines of one row share rowStart and differ only in rowScan. At a row's end the start
        // wraps at 64 KiB: FFC0h plus an advance of 50h gives 0010h.
        if (++rowScan == linesPerRow) {
            rowScan = 0;
            rowStart = (rowStart + rowAdvance) & 0xFFFFu;
        }
    }
}

// Sizes a picture and its storage (`picture.indices` or `picture.pixels`) as the CRT controller
// shows it; in text mode empties them and returns false.
template <typename P, typename Storage>
bool shape(const Vga& vga, P& picture, Storage& storage) {
    picture.textMode = vga.textMode();
    if (picture.textMode) {
        picture.width = 0;
        picture.height = 0;
        storage.clear();
        return false;
    }
    // Each character clock gives four pixels, one a plane, so 80 clocks make a width of 320.
    // fetchLine writes this same number of bytes a line.
    picture.width = static_cast<std::uint16_t>(vga.crtController.horizontalDisplayClocks() * PlaneCount);
    picture.height = vga.crtController.verticalDisplayLines();
    storage.resize(std::size_t{picture.width} * picture.height);
    return true;
}

void indexPicture(const Vga& vga, bool lineLinear, Picture& picture) {
    // The palette is filled before the text-mode return, so it is current even when there are no
    // indices.
    for (unsigned i = 0; i < 256; ++i) picture.palette[i] = vga.dac.colour(static_cast<std::uint8_t>(i));
    if (!shape(vga, picture, picture.indices)) return;
    const unsigned clocks = vga.crtController.horizontalDisplayClocks();
    eachLine(vga.crtController, [&](unsigned line, std::uint16_t rowStart, std::uint16_t rowScan) {
        fetchLine(vga, lineLinear, rowStart, rowScan, clocks, picture.indices.data() + std::size_t{line} * picture.width);
    });
    const std::uint8_t mask = vga.dac.pixelMask();
    // A mask of FFh would leave the indices as they are, so the pass is skipped.
    if (mask != 0xFF) {
        for (std::uint8_t& index : picture.indices) index &= mask;
    }
}

void rgbaPicture(const Vga& vga, bool lineLinear, RgbaPicture& picture) {
    if (!shape(vga, picture, picture.pixels)) return;
    const unsigned clocks = vga.crtController.horizontalDisplayClocks();
    // Built after the text-mode return and once for all lines, so the table set-up is paid only
    // when there is a picture.
    const Translation translate(vga.dac);  // the mask is in the DAC's tables
    // Left unset: fetchLine fills the first `width` entries of each line, and only those are
    // translated.
    alignas(64) std::array<std::uint8_t, MaxLineIndices> indices;
    eachLine(vga.crtController, [&](unsigned line, std::uint16_t rowStart, std::uint16_t rowScan) {
        fetchLine(vga, lineLinear, rowStart, rowScan, clocks, indices.data());
        translate(std::span(indices).first(picture.width), picture.pixels.data() + std::size_t{line} * picture.width);
    });
}

}  // namespace

const char* translationFormName(TranslationForm form) {
    switch (form) {
        case TranslationForm::Plain: return "plain";
        case TranslationForm::Pairs: return "pairs";
        case TranslationForm::Vbmi: return "vbmi";
    }
    // Reached only by a value outside the enumerators.
    return "plain";
}

// The match is exact, case included, and `form` is left untouched when nothing matches.
bool translationFormNamed(std::string_view name, TranslationForm& form) {
    for (const TranslationForm f : TranslationForms) {
        if (name == translationFormName(f)) {
            form = f;
            return true;
        }
    }
    return false;
}

TranslationForm translationForm() { return formInUse().load(std::memory_order_relaxed); }

// The processor check comes before the store, so a form that cannot run is not put in use.
bool chooseTranslationForm(TranslationForm form) {
    if (!processorHas(form)) return false;
    formInUse().store(form, std::memory_order_relaxed);
    return true;
}

// Each call builds its own Translation, which under vbmi means filling 1024 table bytes; for many
// calls with the same pixels PixelTable does that once.
void translateIndices(const Dac& dac, std::span<const std::uint8_t> indices, std::uint32_t* out) {
    Translation{dac}(indices, out);
}

// The pixels are copied and the form is fixed here, so later changes to the source or to the
// chosen form do not reach this table.
PixelTable::PixelTable(const Dac::Pixels& pixels) : pixels_(pixels) {
#if GLASSPANE_X86_64_SCAN_OUT
    vbmi_ = translationForm() == TranslationForm::Vbmi;
    if (vbmi_) fillComponentTables(pixels_, bytes_);
#endif
}

void PixelTable::translate(std::span<const std::uint8_t> indices, std::uint32_t* out) const {
#if GLASSPANE_X86_64_SCAN_OUT
    if (vbmi_) {
        translateVbmi(pixels_, bytes_, indices, out);
        return;
    }
#endif
    translateIndicesPlain(pixels_, indices, out);
}

void scanOutPicture(const Vga& vga, Picture& picture) { indexPicture(vga, walksLinesLinearly(vga), picture); }
void scanOutRgba(const Vga& vga, RgbaPicture& picture) { rgbaPicture(vga, walksLinesLinearly(vga), picture); }
// Passing false forces the clock-by-clock walk even where the registers would allow the linear
// one.
void scanOutPictureGeneral(const Vga& vga, Picture& picture) { indexPicture(vga, false, picture); }
void scanOutRgbaGeneral(const Vga& vga, RgbaPicture& picture) { rgbaPicture(vga, false, picture); }

}  // namespace glasspane::pc
