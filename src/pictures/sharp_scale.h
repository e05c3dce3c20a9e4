// Sharp scaling of a look's image to any size, on the processor, the way the window's renderer
// does it: up by whole factors with nearest-neighbour until the image covers the target on both
// axes, then down to the target in one linear step. Where the target is a whole multiple of
// the image it is nearest-neighbour alone; elsewhere no line of the source comes out thicker or
// blurrier than its neighbours, and an output row mixes at most two neighbouring source lines.
// Integer arithmetic only, so the same sizes give the same bytes on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pictures/look.h"
#include "platform/pc/scan_out.h"

namespace glasspane::host {

// `source` scaled to width × height into `out` (its storage reused). Sizes of at least 1.
void scaleSharp(const RgbImage& source, std::uint16_t width, std::uint16_t height, RgbImage& out);

// The same scaling, the same bytes, as 32-bit pixels (toArgb32's), for a window that shows them.
// Both blend an output row's two source lines once at the source's width and copy rows that
// sample the source alike; where this form runs as vector code, the RGB form takes its pixels.
void scaleSharpToArgb32(const RgbImage& source, std::uint16_t width, std::uint16_t height,
                        std::vector<std::uint32_t>& out);
// The same into rows of `pitch` pixels (at least `width`) from `out` on, such as a window's
// own memory, so the picture needs no copy after.
void scaleSharpToArgb32(const RgbImage& source, std::uint16_t width, std::uint16_t height,
                        std::uint32_t* out, std::size_t pitch);

// A picture of palette indices, each pixel its index's colour in `colours` (0xFFRRGGBB pixels): a
// look whose pixels are the picture's own is scaled from it with no RGB image between, the same
// pixels.
struct IndexedImage {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    const std::uint8_t* indices = nullptr;  // width × height, row-major
    const pc::PixelTable* colours = nullptr;
};
void scaleSharpToArgb32(const IndexedImage& source, std::uint16_t width, std::uint16_t height, std::uint32_t* out,
                        std::size_t pitch);

// The 32-bit form's ways of working, the same pixels each: plain, a source column and an output
// pixel at a time (any processor); sse2, four source columns a step; ssse3, those and four output
// pixels a shuffle; avx2, eight source columns a step and eight output pixels a permute. The
// fastest that the build and the processor have runs, unless another is chosen: the tests hold
// each to the rule, and the benchmarks can time each.
enum class ScaleForm : std::uint8_t { Plain, Sse2, Ssse3, Avx2 };
inline constexpr ScaleForm ScaleForms[] = {ScaleForm::Plain, ScaleForm::Sse2, ScaleForm::Ssse3, ScaleForm::Avx2};
// "plain", "sse2", "ssse3", "avx2"; and back, false for another word.
const char* scaleFormName(ScaleForm form);
bool scaleFormNamed(std::string_view name, ScaleForm& form);
// The form the 32-bit scaling uses now.
ScaleForm scaleForm();
// Makes the 32-bit scaling use `form`; false, changing nothing, where it does not run here.
bool chooseScaleForm(ScaleForm form);

}  // namespace glasspane::host
