#include "lettering/clusters.h"

#include <hb.h>

namespace glasspane::lettering {
namespace {

enum class Jamo { None, Leading, Vowel, Trailing, SyllableLV, SyllableLVT };

Jamo jamoOf(char32_t c) {
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0xA960 && c <= 0xA97C)) return Jamo::Leading;
    if ((c >= 0x1160 && c <= 0x11A7) || (c >= 0xD7B0 && c <= 0xD7C6)) return Jamo::Vowel;
    if ((c >= 0x11A8 && c <= 0x11FF) || (c >= 0xD7CB && c <= 0xD7FB)) return Jamo::Trailing;
    if (c >= 0xAC00 && c <= 0xD7A3) return (c - 0xAC00) % 28 == 0 ? Jamo::SyllableLV : Jamo::SyllableLVT;
    return Jamo::None;
}

// A character that extends the cluster before it: a mark, a joiner, a variation selector, an
// emoji modifier.
bool extends(char32_t c) {
    if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
        (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F))
        return true;
    return isMark(c);
}

bool isLetter(char32_t c) {
    return hb_unicode_general_category(hb_unicode_funcs_get_default(), c) ==
           HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER;
}

// A virama or other sign that links the consonants on either side into one conjunct.
bool isLinker(char32_t c) {
    return hb_unicode_combining_class(hb_unicode_funcs_get_default(), c) == HB_UNICODE_COMBINING_CLASS_VIRAMA;
}

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

}  // namespace

bool isMark(char32_t c) {
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool startsCluster(std::u32string_view text, std::size_t at) {
    if (at == 0) return true;
    const char32_t before = text[at - 1], c = text[at];
    if (extends(c)) return false;
    if (before == 0x200D) return false;  // a joined sequence
    const Jamo a = jamoOf(before), b = jamoOf(c);
    if (a == Jamo::Leading && b != Jamo::None && b != Jamo::Trailing) return false;
    if ((a == Jamo::Vowel || a == Jamo::SyllableLV) && (b == Jamo::Vowel || b == Jamo::Trailing)) return false;
    if ((a == Jamo::Trailing || a == Jamo::SyllableLVT) && b == Jamo::Trailing) return false;
    // A consonant after a linker joins its conjunct (looking back through the marks between).
    if (isLetter(c)) {
        std::size_t i = at;
        bool linked = false;
        while (i > 0 && extends(text[i - 1])) {
            --i;
            linked = linked || isLinker(text[i]);
        }
        if (linked && i > 0 && isLetter(text[i - 1]) &&
            hb_unicode_script(hb_unicode_funcs_get_default(), text[i - 1]) ==
                hb_unicode_script(hb_unicode_funcs_get_default(), c))
            return false;
    }
    if (isRegionalIndicator(before) && isRegionalIndicator(c)) {
        std::size_t run = 0;
        for (std::size_t i = at; i > 0 && isRegionalIndicator(text[i - 1]); --i) ++run;
        return run % 2 == 0;  // flags pair up
    }
    return true;
}

std::size_t clusterCount(std::u32string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) count += startsCluster(text, i) ? 1 : 0;
    return count;
}

std::size_t readWidth(std::u32string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (startsCluster(text, i)) width += isWide(text[i]) ? 2 : 1;
    return width;
}

}  // namespace glasspane::lettering
