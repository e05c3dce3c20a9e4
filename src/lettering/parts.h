// Drawing a line of glyphs so that every part of every letter is kept: the typesetter's own, not
// part of the lettering's interface.
//
// The rule: a letter's parts are the pieces of ink its outline has that do not touch (the dot of
// an i and its stem, the two dots of an ä and its body, an Arabic letter's dots); letters that
// touch by design (joined Arabic, a ligature) are one part. Every part is emboldened and drawn on
// its own, and
//  - a part keeps a clear ring around it: the larger parts are drawn first and each smaller one
//    clears its ring before it is drawn, so a dot never merges with its stem in the one-bit
//    picture. A letter's body (the largest part of a cluster) keeps Clearance pixels, which keeps
//    neighbours apart; its marks (a dot, an accent, a ring, a sign standing apart) keep
//    MarkClearance, so that the groove between a mark and its letter sinks to a tenth of the
//    lettering's height or less after the two smoothing passes, and the mark reads on the glass
//    (a two-pixel gap stays at a third of the height there, a three-pixel one under a tenth);
//  - a part keeps every counter its outline has: where the emboldening would close one, the part
//    is emboldened less, first upwards, then sideways, down to its plain outline; a counter too
//    small for the threshold even then gets its middle pixel opened. (A narrow mouth, as an e's,
//    may still close into a counter of its own: the face's apertures are narrower than the
//    emboldening.)
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <span>

#include "lettering/lettering.h"

namespace glasspane::lettering {

inline constexpr int Clearance = 2;
inline constexpr int MarkClearance = 3;

// The most edges of a drawing's outline that may meet one row or one column of its raster.
// FreeType's monochrome rasteriser keeps the edges that cross a row (and, in its second pass, a
// column) in a pool of fixed size in bytes, counted in `long`s: a 64-bit desktop holds half as
// many edges as the browser or Windows, where a `long` has 32 bits. A drawing past the bound is
// refused on every host alike, before FreeType sees it; at the bound it fits the smaller pool.
inline constexpr int MostEdgesAcross = 150;

// What drawing a line came to.
enum class Drawing {
    Drawn,
    TooDense,  // outlines over one another past MostEdgesAcross
    Failed,    // FreeType failed (out of memory)
};

// A glyph's unhinted outline at its origin, and where that origin lies on the picture's raster:
// 26.6 pixels, y up from the picture's bottom edge.
struct PlacedOutline {
    const FT_Outline* outline = nullptr;
    FT_Pos x = 0;
    FT_Pos y = 0;
    unsigned cluster = 0;  // the cluster the glyph belongs to: the letter its marks are read with
};

// Draws one line's glyphs into `picture` by the rule above, `strength` (26.6) the full
// emboldening; on TooDense or Failed the picture is left part drawn.
Drawing drawKeepingParts(FT_Library library, std::span<const PlacedOutline> glyphs, FT_Pos strength,
                      PagePicture& picture);

}  // namespace glasspane::lettering
