// The scan-out: the picture that the card sends to the screen, derived from the registers and
// display memory as the CRT controller walks them. Each scan line shows one row of memory; a row
// is repeated for the maximum scan line's count and then advances by the offset. Each character
// clock fetches one address from all four planes: four 8-bit pixels, plane order 0..3, as in every
// graphics mode here (13h and the 320 × 400 planar mode made from it). The DAC turns each index
// into its pixel.
//
// Two walks fetch a line's indices. The general one works out every character clock's address.
// The line-linear one serves planar memory shown a byte address a clock, with no row-scan bits
// in the address: a scan line is then a run of consecutive addresses, the four planes
// interleaved. Which one runs is chosen by the CRT controller and sequencer registers; both give
// the same picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/pc/picture.h"
#include "platform/pc/vga.h"

namespace glasspane::pc {

// The plane offset of CRT controller address `counter` on row-scan line `rowScan`.
std::uint16_t scanAddress(const CrtController& crtController, std::uint16_t counter,
                          std::uint16_t rowScan);

// Whether the registers choose the line-linear walk.
bool walksLinesLinearly(const Vga& vga);

// The index picture (after the pixel mask) and the DAC's colours.
void scanOutPicture(const Vga& vga, Picture& picture);
// The picture as RGBA pixels, reusing the storage of `picture`.
void scanOutRgba(const Vga& vga, RgbaPicture& picture);
// The same through the general walk whatever the registers, for the tests and benchmarks.
void scanOutPictureGeneral(const Vga& vga, Picture& picture);
void scanOutRgbaGeneral(const Vga& vga, RgbaPicture& picture);

// The four-plane interleave that the line-linear walk is made of: `count` consecutive addresses
// from `address`, wrapping at 64 KiB, each giving the bytes of planes 0..3 in turn. The vector
// form where the build has SSE2, and the plain form.
void interleavePlanes(const VideoMemory& memory, std::uint16_t address, std::size_t count, std::uint8_t* out);
void interleavePlanesPlain(const VideoMemory& memory, std::uint16_t address, std::size_t count,
                           std::uint8_t* out);

// Indices to pixels through the DAC's tables. The forms: plain, a pixel at a time from its 32-bit
// table; pairs, two neighbouring indices a step from its pair table (on any processor); vbmi, 64
// at a time by AVX-512 byte permutes of its four component tables. The fastest that the build
// and the processor have runs (vbmi, else pairs), unless another is chosen: the tests hold each
// form to the plain one, and the benchmarks can time each.
enum class TranslationForm : std::uint8_t { Plain, Pairs, Vbmi };
inline constexpr TranslationForm TranslationForms[] = {TranslationForm::Plain, TranslationForm::Pairs,
                                                       TranslationForm::Vbmi};
// "plain", "pairs", "vbmi"; and back, false for another word.
const char* translationFormName(TranslationForm form);
bool translationFormNamed(std::string_view name, TranslationForm& form);
// The form the scan-out uses now.
TranslationForm translationForm();
// Makes the scan-out use `form`; false, changing nothing, where it does not run here.
bool chooseTranslationForm(TranslationForm form);

void translateIndices(const Dac& dac, std::span<const std::uint8_t> indices, std::uint32_t* out);

// Indices through any 256 pixels (a look's colours, say), the table made ready once for many
// lines: by the vbmi form where it is the one chosen, else a pixel at a time (the pairs form's
// table is the DAC's own).
class PixelTable {
public:
    explicit PixelTable(const Dac::Pixels& pixels);
    void translate(std::span<const std::uint8_t> indices, std::uint32_t* out) const;

private:
    Dac::Pixels pixels_;
    [[maybe_unused]] bool vbmi_ = false;
    [[maybe_unused]] alignas(64) std::array<std::array<std::uint8_t, 256>, 4> bytes_{};  // the vbmi form's, byte k of each
};
void translateIndicesPlain(const Dac::Pixels& pixels, std::span<const std::uint8_t> indices, std::uint32_t* out);

}  // namespace glasspane::pc
