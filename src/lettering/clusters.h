// What the eye reads in a text: its grapheme clusters (a letter with its marks, a Hangul
// syllable from its jamo, an Indic conjunct, an emoji sequence), each one letter, and how wide
// they read, a wide Chinese, Japanese or Korean character counting as two. The typesetter's
// limits count these, not code points.
#pragma once

#include <cstddef>
#include <string_view>

namespace glasspane::lettering {

// Whether a new cluster starts at `text[at]` (always at 0).
bool startsCluster(std::u32string_view text, std::size_t at);

// The clusters of `text`.
std::size_t clusterCount(std::u32string_view text);

// How many letters wide `text` reads: each cluster one, or two when its first character is wide.
std::size_t readWidth(std::u32string_view text);

// Whether `c` is a mark: an accent, a vowel sign, a tone mark, drawn on or beside the letter
// before it.
bool isMark(char32_t c);

// Whether `c` is a wide character (East Asian Wide or Fullwidth).
bool isWide(char32_t c);

}  // namespace glasspane::lettering
