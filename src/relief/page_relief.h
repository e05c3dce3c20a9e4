// The page relief: grain, the page's lettering raised above it, smoothed twice, and turned into
// the RefractionMap. Built once a page.
#pragma once

#include <cstdint>
#include <span>

#include "frame/memory_plan.h"
#include "relief/noise.h"

namespace glasspane {

inline constexpr std::uint32_t PagePictureBytes = 8000;  // 200 rows of 40 bytes, bit 7 leftmost
inline constexpr std::uint8_t PageCount = 5;
// The five pictures one after another, in page order.
using PagePictures = std::span<const std::uint8_t, PagePictureBytes * PageCount>;

inline constexpr std::uint8_t LetteringHeight = 24;

// Height 24 for each set pixel of `picture`, one row lower and one column further right.
void drawPagePicture(PagePictures pictures, std::uint8_t picture, ReliefPlane plane);

// The interior (rows 1..198, columns 1..318) of `destination` from the five-point average of
// `source`; the border of `destination` is left as it was.
void blurRelief(ReliefPlane destination, ConstReliefPlane source);

// Builds the relief of picture `pageIndex` in the planes borrowed from `buffers`, advances
// `pageIndex` (0..4, wrapping) and leaves the finished RefractionMap. Draws 64000 grain values.
void buildPage(std::uint8_t& pageIndex, NoiseGenerator& noise, PagePictures pictures,
               const Buffers& buffers);

}  // namespace glasspane
