// The page relief: grain, the page's lettering raised above it, smoothed twice, and turned into
// the RefractionMap. Built once a page.
#pragma once

#include <cstdint>

#include "relief/noise.h"
#include "shapes/buffers.h"

namespace glasspane {

inline constexpr std::uint8_t LetteringHeight = 24;

// Height 24 for each set pixel of `picture`, one row lower and one column further right.
void drawPagePicture(PagePictures pictures, std::uint8_t picture, ReliefPlane plane);

// The interior (rows 1..198, columns 1..318) of `destination` from the five-point average of
// `source`; the border of `destination` is left as it was.
void blurRelief(ReliefPlane destination, ConstReliefPlane source);

// Builds the relief of picture `pageIndex` in the two planes, advances `pageIndex` (0..4,
// wrapping) and leaves the finished RefractionMap. Draws 64000 grain values. The second plane may
// share its memory with the map: the map is written only after the plane's last read. The first
// plane holds the finished relief afterwards.
void buildPage(std::uint8_t& pageIndex, NoiseGenerator& noise, PagePictures pictures,
               ReliefPlane first, ReliefPlane second, RefractionMap map);

}  // namespace glasspane
