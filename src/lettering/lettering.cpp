#include "lettering/lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <fribidi.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>
#include <utility>

#include "lettering/clusters.h"
#include "lettering/parts.h"

namespace glasspane::lettering {
namespace {

// The largest size tried, in pixels to the em: a short word stays lettering rather than blocks.
constexpr int MostEm = 96;
// Baseline to baseline, in 1/64 em: tighter than the face's own leading, since a page is short.
constexpr int LinePitch64 = 58;
// The least clear space between one line's lowest ink and the next line's highest, 1/64 em.
constexpr int LineGap64 = 8;
// Outline growth in 1/64 em, half of it on each side: thickens the strokes so that two smoothing
// passes leave them standing.
constexpr int Embolden64 = 4;
// Extra space between letters in 1/64 em, so that neighbours stay apart after smoothing. Letters
// that join (Arabic) get none, nor the emboldening's room: they are meant to touch.
constexpr int Tracking64 = 3;

std::string pageName(int page) { return "page " + std::to_string(page); }

// The next code point of `text` from `at`, which it advances; nullopt for bytes that are not
// UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return std::nullopt;
    }
    if (at + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    at += static_cast<std::size_t>(length);
    return value;
}

std::string codePointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// A text as a refusal quotes it: at most MostQuoted characters, control characters shown as
// '?' so the line stays one line, an ellipsis where it was cut.
std::string quote(const std::u32string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < std::min(text.size(), MostQuoted); ++i) {
        if (isControl(text[i]))
            out.push_back('?');
        else
            out.append(utf8(text[i]));
    }
    if (text.size() > MostQuoted) out.append("\xE2\x80\xA6");  // …
    out.push_back('"');
    return out;
}

// The explicit direction controls and marks: they steer the order of a line and are never drawn.
bool isDirectionControl(char32_t c) {
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The scripts whose letters hang from one headline that runs through a word: like joined Arabic,
// their neighbours are meant to touch.
bool hasHeadline(hb_script_t script) {
    return script == HB_SCRIPT_DEVANAGARI || script == HB_SCRIPT_BENGALI || script == HB_SCRIPT_GURMUKHI;
}

// Rounds a 26.6 value down to whole pixels.
FT_Pos floorPixels(FT_Pos v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }
FT_Pos ceilPixels(FT_Pos v) { return -floorPixels(-v); }

// A run of one direction and one script, in the order it is shown.
struct Run {
    unsigned start = 0;  // into Line::chars
    unsigned length = 0;
    bool rightToLeft = false;
    hb_script_t script = HB_SCRIPT_COMMON;
    std::size_t face = FirstFace;  // into PageFaces
    std::uint32_t piece = 0;       // of a face cut into pieces: the first code point of its piece
};

// One line made ready for shaping at any size: its drawn characters in logical order (the
// direction controls taken out), its runs in the order shown, and which neighbours join.
struct Line {
    std::vector<hb_codepoint_t> chars;
    std::vector<bool> joinedBefore;  // the letters on either side of the gap before chars[i] join
    std::vector<Run> runs;
};

Line orderLine(const std::u32string& text) {
    Line line;
    const auto n = static_cast<FriBidiStrIndex>(text.size());
    if (n == 0) return line;
    std::vector<FriBidiChar> chars(text.begin(), text.end());
    std::vector<FriBidiCharType> types(text.size());
    std::vector<FriBidiBracketType> brackets(text.size());
    std::vector<FriBidiLevel> levels(text.size());
    std::vector<FriBidiJoiningType> joining(text.size());
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;  // from the line's first strong letter
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                            levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
    fribidi_get_joining_types(chars.data(), n, joining.data());
    std::vector<FriBidiArabicProp> joins(joining.begin(), joining.end());
    fribidi_join_arabic(types.data(), n, levels.data(), joins.data());

    // The drawn characters with their levels and scripts; a mark or a common character takes the
    // script of the letter before it (or, at the start, after it).
    std::vector<FriBidiLevel> level;
    std::vector<hb_script_t> script;
    std::vector<FriBidiArabicProp> join;
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isDirectionControl(text[i])) continue;
        line.chars.push_back(text[i]);
        level.push_back(levels[i]);
        script.push_back(hb_unicode_script(unicode, text[i]));
        join.push_back(joins[i]);
    }
    const std::vector<hb_script_t> own = script;  // before marks and punctuation take a neighbour's
    const auto vague = [](hb_script_t s) {
        return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
    };
    for (std::size_t i = 1; i < script.size(); ++i)
        if (vague(script[i]) && !vague(script[i - 1])) script[i] = script[i - 1];
    for (std::size_t i = script.size(); i-- > 1;)
        if (vague(script[i - 1]) && !vague(script[i])) script[i - 1] = script[i];

    // Marks in between are looked through: a letter with a vowel sign still joins the next.
    const auto transparent = [&](std::size_t i) { return (join[i] & FRIBIDI_MASK_TRANSPARENT) != 0; };
    line.joinedBefore.assign(line.chars.size(), false);
    for (std::size_t b = 1; b < line.chars.size(); ++b) {
        std::size_t before = b - 1;
        while (before > 0 && transparent(before)) --before;
        std::size_t after = b;
        while (after + 1 < line.chars.size() && transparent(after)) ++after;
        line.joinedBefore[b] = ((join[before] & FRIBIDI_MASK_JOINS_LEFT) != 0 &&
                                (join[after] & FRIBIDI_MASK_JOINS_RIGHT) != 0 &&
                                level[before] == level[after]) ||
                               (hasHeadline(own[b - 1]) && own[b] == own[b - 1]);
    }

    std::vector<FriBidiLevel> runLevels;
    for (std::size_t i = 0; i < line.chars.size(); ++i) {
        if (i == 0 || level[i] != level[i - 1] || script[i] != script[i - 1]) {
            line.runs.push_back(Run{static_cast<unsigned>(i), 0, (level[i] & 1) != 0, script[i]});
            runLevels.push_back(level[i]);
        }
        ++line.runs.back().length;
    }
    // Shown order: from the highest level down to the lowest odd one, every stretch of runs at
    // that level or above is reversed.
    if (!runLevels.empty()) {
        const FriBidiLevel highest = *std::max_element(runLevels.begin(), runLevels.end());
        FriBidiLevel lowestOdd = highest + 1;
        for (const FriBidiLevel l : runLevels)
            if ((l & 1) != 0) lowestOdd = std::min(lowestOdd, l);
        for (int l = highest; l >= lowestOdd; --l)
            for (std::size_t i = 0; i < runLevels.size();) {
                if (runLevels[i] < l) {
                    ++i;
                    continue;
                }
                std::size_t end = i;
                while (end < runLevels.size() && runLevels[end] >= l) ++end;
                std::reverse(line.runs.begin() + static_cast<std::ptrdiff_t>(i),
                             line.runs.begin() + static_cast<std::ptrdiff_t>(end));
                std::reverse(runLevels.begin() + static_cast<std::ptrdiff_t>(i),
                             runLevels.begin() + static_cast<std::ptrdiff_t>(end));
                i = end;
            }
    }
    return line;
}

// An outline that frees itself.
class OwnedOutline {
public:
    OwnedOutline(FT_Library library, const FT_Outline& from) : library_(library) {
        if (FT_Outline_New(library, static_cast<FT_UInt>(from.n_points), from.n_contours, &outline_) == 0)
            FT_Outline_Copy(&from, &outline_);
        else
            library_ = nullptr;
    }
    ~OwnedOutline() {
        if (library_ != nullptr) FT_Outline_Done(library_, &outline_);
    }
    OwnedOutline(const OwnedOutline&) = delete;
    OwnedOutline& operator=(const OwnedOutline&) = delete;
    FT_Outline& get() { return outline_; }
    bool valid() const { return library_ != nullptr; }

private:
    FT_Library library_;
    FT_Outline outline_{};
};

// A glyph at one size: its unhinted outline at the origin and its emboldened ink box.
struct SizedGlyph {
    std::unique_ptr<OwnedOutline> outline;  // null for a glyph without contours
    FT_BBox ink{};
};

// A glyph placed on its line: which glyph and where its origin lies, 26.6, y up from the baseline.
// A face of PageFaces and, for one cut into pieces and given piece by piece, the first code point
// of its piece (else 0).
using FaceSlot = std::pair<std::size_t, std::uint32_t>;

struct PlacedGlyph {
    FaceSlot face{};
    FT_UInt glyph = 0;
    FT_Pos x = 0;
    FT_Pos y = 0;
    unsigned cluster = 0;  // into Line::chars
};

struct SetLine {
    std::vector<PlacedGlyph> glyphs;
    FT_BBox ink{};
    bool inked = false;
};

// One face, open at the typesetter's size.
struct OpenFace {
    std::vector<std::uint8_t> bytes;
    FT_Face face = nullptr;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* font = nullptr;

    OpenFace() = default;
    OpenFace(const OpenFace&) = delete;
    OpenFace& operator=(const OpenFace&) = delete;
    ~OpenFace() {
        if (font != nullptr) hb_font_destroy(font);
        if (hbFace != nullptr) hb_face_destroy(hbFace);
        if (blob != nullptr) hb_blob_destroy(blob);
        if (face != nullptr) FT_Done_Face(face);
    }

    bool has(char32_t c) const { return FT_Get_Char_Index(face, c) != 0; }
};

// The face of `bytes` whose family is `family`, the one face of a plain font file or the named
// one of a collection; null when there is none.
std::unique_ptr<OpenFace> openFace(FT_Library library, std::vector<std::uint8_t> bytes,
                                   std::string_view family) {
    auto open = std::make_unique<OpenFace>();
    open->bytes = std::move(bytes);
    if (open->bytes.empty()) return nullptr;
    const auto* data = open->bytes.data();
    const auto size = static_cast<FT_Long>(open->bytes.size());
    FT_Long index = 0;
    if (!family.empty()) {
        FT_Face probe = nullptr;
        if (FT_New_Memory_Face(library, data, size, -1, &probe) != 0) return nullptr;
        const FT_Long count = probe->num_faces;
        FT_Done_Face(probe);
        for (index = 0; index < count; ++index) {
            if (FT_New_Memory_Face(library, data, size, index, &probe) != 0) return nullptr;
            const bool named = probe->family_name != nullptr && family == probe->family_name;
            FT_Done_Face(probe);
            if (named) break;
        }
        if (index == count) return nullptr;
    }
    if (FT_New_Memory_Face(library, data, size, index, &open->face) != 0) return nullptr;
    open->blob = hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(size),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    open->hbFace = hb_face_create(open->blob, static_cast<unsigned>(index));
    open->font = hb_font_create(open->hbFace);
    hb_ot_font_set_funcs(open->font);
    return open;
}

// Characters that steer shaping and draw nothing: a face after the first may lack them.
bool isIgnorable(char32_t c) {
    return (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

// The punctuation and symbols of CJK text, which belong to no script of their own.
bool isCjkSymbol(char32_t c) {
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3200 && c <= 0x33FF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// The face after the first that sets `script`, or none.
std::optional<std::size_t> faceOfScript(hb_script_t script) {
    char tag[5] = {};
    hb_tag_to_string(hb_script_to_iso15924_tag(script), tag);
    const std::string_view code(tag, 4);
    for (std::size_t f = FirstFace + 1; f < PageFaces.size(); ++f)
        for (std::string_view scripts = PageFaces[f].scripts; !scripts.empty();) {
            const std::size_t space = std::min(scripts.find(' '), scripts.size());
            if (scripts.substr(0, space) == code) return f;
            scripts.remove_prefix(std::min(space + 1, scripts.size()));
        }
    return std::nullopt;
}

}  // namespace

struct Typesetter::Faces {
    FT_Library library = nullptr;
    hb_buffer_t* buffer = nullptr;
    FaceLoader loader;
    bool piecewise = false;  // the loader gives a cut face piece by piece
    std::map<FaceSlot, std::unique_ptr<OpenFace>> open;  // null when the loader had none
    FT_Pos capHeightUnits = 0;
    int em = 0;
    std::map<std::pair<FaceSlot, FT_UInt>, SizedGlyph> glyphs;  // by slot and glyph, at `em`

    // Where a run of face `f` whose clusters start in the piece at `piece` is open.
    FaceSlot slotOf(std::size_t f, std::uint32_t piece) const { return {f, piecewise ? piece : 0}; }
    OpenFace& first() { return *open.at({FirstFace, 0}); }

    Faces() = default;
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;
    ~Faces() {
        glyphs.clear();
        if (buffer != nullptr) hb_buffer_destroy(buffer);
        open.clear();
        if (library != nullptr) FT_Done_FreeType(library);
    }

    FT_Pos strength() const { return static_cast<FT_Pos>(em) * Embolden64; }  // 26.6

    static std::optional<std::string> sizeFace(OpenFace& face, int em) {
        if (FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(em)) != 0) return "the font cannot be sized";
        hb_font_set_scale(face.font, em * 64, em * 64);  // positions come out in 26.6 pixels
        return std::nullopt;
    }

    std::optional<std::string> resize(int size) {
        if (size == em) return std::nullopt;
        glyphs.clear();
        em = size;
        for (auto& [slot, face] : open)
            if (face)
                if (auto failed = sizeFace(*face, em)) return failed;
        return std::nullopt;
    }

    // The face of `slot`, opened the first time it is asked for; null when it is not installed,
    // and a refusal when it cannot be read.
    Outcome<OpenFace*> face(FaceSlot slot) {
        using Result = Outcome<OpenFace*>;
        const PageFace& page = PageFaces[slot.first];
        auto at = open.find(slot);
        if (at == open.end()) {
            std::optional<std::vector<std::uint8_t>> bytes;
            if (loader) bytes = loader(page, slot.second);
            std::unique_ptr<OpenFace> opened;
            if (bytes) {
                opened = openFace(library, std::move(*bytes), page.family);
                if (!opened) return Result::refused("the font " + std::string(page.name) + " (" + std::string(FontFolder) +
                                                    std::string(page.file) + ") cannot be read");
                if (em != 0)
                    if (auto failed = sizeFace(*opened, em)) return Result::refused(*failed);
            }
            at = open.emplace(slot, std::move(opened)).first;
        }
        return Result{at->second.get(), {}};
    }

    // The face each run of `line` is set in: the first face when it has all of the run's letters,
    // else the face of the run's script; a run of a face cut into pieces is cut where its
    // clusters' pieces change, on every host alike. Refuses, naming the letter, when no face has
    // it or its face is not installed. With `wanted`, opens nothing and gathers instead the slots
    // not yet asked for.
    std::optional<std::string> chooseFaces(Line& line, const std::string& page, std::set<FaceSlot>* wanted = nullptr) {
        const auto noLetter = [&](char32_t c) {
            return page + ": the font has no letter for '" + utf8(c) + "' (" + codePointName(c) + ")";
        };
        std::vector<Run> runs;
        for (const Run& whole : line.runs) {
            const auto begin = line.chars.begin() + whole.start;
            const auto end = begin + whole.length;
            const auto lacking = std::find_if(begin, end, [&](hb_codepoint_t c) { return !first().has(c); });
            if (lacking == end) {
                runs.push_back(whole);
                runs.back().face = FirstFace;
                continue;
            }
            std::optional<std::size_t> f = faceOfScript(whole.script);
            if (!f && isCjkSymbol(*lacking)) f = faceOfScript(HB_SCRIPT_HAN);
            if (!f) {
                if (wanted != nullptr) continue;
                return noLetter(*lacking);
            }
            // Its pieces, in logical order, then in the order shown.
            std::vector<Run> pieces;
            const std::uint32_t cut = PageFaces[*f].piece;
            const std::u32string chars(line.chars.begin(), line.chars.end());
            for (unsigned i = whole.start; i < whole.start + whole.length; ++i) {
                const bool starts = i == whole.start || startsCluster(chars, i);
                if (!starts) {
                    ++pieces.back().length;
                    continue;
                }
                // A cluster's piece is that of the letter it composes to, which is what the
                // shaping draws when the face has it (jamo into a syllable, a letter and its mark).
                char32_t composed = line.chars[i];
                for (unsigned k = i + 1; k < whole.start + whole.length && !startsCluster(chars, k); ++k) {
                    hb_codepoint_t ab = 0;
                    if (hb_unicode_compose(hb_unicode_funcs_get_default(), composed, line.chars[k], &ab)) composed = ab;
                }
                const std::uint32_t piece = cut == 0 ? 0 : composed / cut * cut;
                if (pieces.empty() || piece != pieces.back().piece) {
                    pieces.push_back(whole);
                    pieces.back().start = i;
                    pieces.back().length = 0;
                    pieces.back().face = *f;
                    pieces.back().piece = piece;
                }
                ++pieces.back().length;
            }
            if (whole.rightToLeft) std::reverse(pieces.begin(), pieces.end());
            for (const Run& run : pieces) {
                const FaceSlot slot = slotOf(*f, run.piece);
                if (wanted != nullptr) {
                    if (!open.contains(slot)) wanted->insert(slot);
                    continue;
                }
                const Outcome<OpenFace*> opened = face(slot);
                if (!opened) return opened.refusal;
                if (*opened == nullptr)
                    return page + ": '" + utf8(*lacking) + "' (" + codePointName(*lacking) + ") is set in " +
                           std::string(PageFaces[*f].name) + ", which is not installed: install the package " +
                           std::string(PageFaces[*f].package);
                // Each cluster's letters, or the one letter it composes to.
                for (unsigned i = run.start; i < run.start + run.length;) {
                    unsigned end = i + 1;
                    char32_t composed = line.chars[i];
                    for (; end < run.start + run.length && !startsCluster(chars, end); ++end) {
                        hb_codepoint_t ab = 0;
                        if (hb_unicode_compose(hb_unicode_funcs_get_default(), composed, line.chars[end], &ab))
                            composed = ab;
                    }
                    if (end - i == 1 || !(*opened)->has(composed))
                        for (unsigned k = i; k < end; ++k)
                            if (!(*opened)->has(line.chars[k]) && !isIgnorable(line.chars[k]))
                                return noLetter(line.chars[k]);
                    i = end;
                }
            }
            runs.insert(runs.end(), pieces.begin(), pieces.end());
        }
        line.runs = std::move(runs);
        return std::nullopt;
    }

    // The glyph of `slot`'s face at the current size, loaded once.
    const SizedGlyph* sized(FaceSlot slot, FT_UInt index) {
        const auto found = glyphs.find({slot, index});
        if (found != glyphs.end()) return &found->second;
        FT_Face face = open.at(slot)->face;
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return nullptr;
        SizedGlyph glyph;
        if (face->glyph->outline.n_points > 0) {
            glyph.outline = std::make_unique<OwnedOutline>(library, face->glyph->outline);
            if (!glyph.outline->valid()) return nullptr;
            OwnedOutline bold(library, glyph.outline->get());
            if (!bold.valid() || FT_Outline_Embolden(&bold.get(), strength()) != 0) return nullptr;
            // Emboldening grows the outline by strength/2 on every side; the shift keeps the
            // glyph centred on its widened advance.
            FT_Outline_Translate(&bold.get(), strength() / 2, 0);
            FT_Outline_Get_CBox(&bold.get(), &glyph.ink);
        }
        return &glyphs.emplace(std::pair{slot, index}, std::move(glyph)).first->second;
    }

    // One line at the current size, from pen position 0 on baseline 0, y up.
    std::optional<std::string> setLine(const Line& line, SetLine& set) {
        const FT_Pos strength = this->strength();
        const FT_Pos tracking = static_cast<FT_Pos>(em) * Tracking64;
        FT_Pos pen = 0;
        // The glyph before, by the logical character that starts its cluster, so that extra room
        // goes in between two clusters only.
        std::optional<unsigned> previousCluster;
        for (const Run& run : line.runs) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_codepoints(buffer, line.chars.data(), static_cast<int>(line.chars.size()),
                                     run.start, static_cast<int>(run.length));
            hb_buffer_set_direction(buffer, run.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_set_script(buffer, run.script);
            // No language: the shaping must not follow the host's locale.
            const FaceSlot slot = slotOf(run.face, run.piece);
            hb_shape(open.at(slot)->font, buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
            for (unsigned g = 0; g < count; ++g) {
                const unsigned cluster = info[g].cluster;
                if (previousCluster && *previousCluster != cluster) {
                    // Two clusters meet where the logically later one starts.
                    const unsigned later = std::max(cluster, *previousCluster);
                    if (!line.joinedBefore[later]) pen += strength + tracking;
                }
                previousCluster = cluster;
                const SizedGlyph* glyph = sized(slot, info[g].codepoint);
                if (glyph == nullptr) return "the font's glyphs cannot be read";
                const FT_Pos x = pen + position[g].x_offset;
                const FT_Pos y = position[g].y_offset;
                pen += position[g].x_advance;
                if (!glyph->outline) continue;
                set.glyphs.push_back(PlacedGlyph{slot, info[g].codepoint, x, y, cluster});
                const FT_BBox box{glyph->ink.xMin + x, glyph->ink.yMin + y, glyph->ink.xMax + x,
                                  glyph->ink.yMax + y};
                if (!set.inked) {
                    set.ink = box;
                    set.inked = true;
                } else {
                    set.ink.xMin = std::min(set.ink.xMin, box.xMin);
                    set.ink.yMin = std::min(set.ink.yMin, box.yMin);
                    set.ink.xMax = std::max(set.ink.xMax, box.xMax);
                    set.ink.yMax = std::max(set.ink.yMax, box.yMax);
                }
            }
        }
        return std::nullopt;
    }
};

Typesetter::Typesetter(std::unique_ptr<Faces> faces) : faces_(std::move(faces)) {}
Typesetter::~Typesetter() = default;
Typesetter::Typesetter(Typesetter&&) noexcept = default;
Typesetter& Typesetter::operator=(Typesetter&&) noexcept = default;

Outcome<Typesetter> Typesetter::fromBytes(std::vector<std::uint8_t> font, std::string_view name,
                                          FaceLoader more, bool piecewise) {
    using Result = Outcome<Typesetter>;
    const std::string font_ = "the font " + std::string(name);
    auto faces = std::make_unique<Faces>();
    faces->loader = std::move(more);
    if (FT_Init_FreeType(&faces->library) != 0) return Result::refused("FreeType cannot be started");
    faces->piecewise = piecewise;
    std::unique_ptr<OpenFace>& opened = faces->open[{FirstFace, 0}];
    opened = openFace(faces->library, std::move(font), {});
    if (!opened) return Result::refused(font_ + " cannot be read");
    const FT_Face first = opened->face;
    if (!FT_IS_SCALABLE(first)) return Result::refused(font_ + " has no outlines");
    // A capital's height, from the outline of H in font units.
    const FT_UInt h = FT_Get_Char_Index(first, 'H');
    if (h == 0 || FT_Load_Glyph(first, h, FT_LOAD_NO_SCALE) != 0)
        return Result::refused(font_ + " has no capital H");
    FT_BBox box{};
    FT_Outline_Get_CBox(&first->glyph->outline, &box);
    faces->capHeightUnits = box.yMax;
    faces->buffer = hb_buffer_create();
    if (!hb_buffer_allocation_successful(faces->buffer)) return Result::refused("out of memory");
    return Result{Typesetter(std::move(faces)), {}};
}

std::vector<std::uint8_t> readFontFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t block[65536];
        std::size_t got = 0;
        while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed) bytes.clear();
    }
    return bytes;
}

Outcome<Typesetter> Typesetter::fromFile(const std::string& path, FaceLoader more, bool piecewise) {
    return fromBytes(readFontFile(path), path, std::move(more), piecewise);
}

int Typesetter::letterHeight(int em) const {
    const FT_Pos emboldened =
        faces_->capHeightUnits * em * 64 / faces_->first().face->units_per_EM +
        static_cast<FT_Pos>(em) * Embolden64;
    return static_cast<int>(emboldened / 64);
}

Outcome<SetPage> Typesetter::setPage(std::string_view text, int page) {
    using Result = Outcome<SetPage>;
    // Checked as UTF-8 and counted before anything else, so that a huge text costs one pass.
    std::u32string chars;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t from = at;
        const auto c = nextCodePoint(text, at);
        if (!c)
            return Result::refused(pageName(page) + ": byte " + std::to_string(from + 1) +
                                   " of the text is not UTF-8");
        chars.push_back(*c);
    }
    // What the eye reads is counted; the code points too, so that a letter under a flood of marks
    // costs no more than a page of letters.
    const std::size_t letters = clusterCount(chars);
    if (letters > MostCharacters)
        return Result::refused(pageName(page) + " (" + quote(chars) + ") has " + std::to_string(letters) +
                               " characters; a page holds at most " + std::to_string(MostCharacters));
    if (chars.size() > MostCodePoints)
        return Result::refused(pageName(page) + " (" + quote(chars) + ") has " + std::to_string(chars.size()) +
                               " code points with its marks; a page holds at most " +
                               std::to_string(MostCodePoints));
    // A control character is named by its number alone, so the message stays one line.
    for (const char32_t c : chars)
        if (isControl(c))
            return Result::refused(pageName(page) + ": the font has no letter for (" + codePointName(c) + ")");
    // The marks on each letter, counted as drawn: through the joiners and direction controls
    // between them.
    std::size_t marks = 0, mostMarks = 0;
    for (const char32_t c : chars) {
        if (isDirectionControl(c) || isIgnorable(c)) continue;
        marks = isMark(c) ? marks + 1 : 0;
        mostMarks = std::max(mostMarks, marks);
    }
    if (mostMarks > MostMarks)
        return Result::refused(pageName(page) + " (" + quote(chars) + ") has a letter with " + std::to_string(mostMarks) +
                               " marks; a letter carries at most " + std::to_string(MostMarks));

    std::vector<Line> words;
    std::vector<std::size_t> widths;  // each line's, in letters as read
    for (std::size_t from = 0;;) {
        const std::size_t to = std::min(chars.find(static_cast<char32_t>(LineBreak), from), chars.size());
        const std::u32string_view typed = std::u32string_view(chars).substr(from, to - from);
        widths.push_back(readWidth(typed));
        words.push_back(orderLine(std::u32string(typed)));
        if (const auto refused = faces_->chooseFaces(words.back(), pageName(page)))
            return Result::refused(*refused);
        if (to == chars.size()) break;
        from = to + 1;
    }
    const bool anyDrawn = std::any_of(words.begin(), words.end(), [](const Line& l) { return !l.chars.empty(); });

    SetPage set;
    // At the last size tried: the widest line and the block's height, in pixels, to say why.
    FT_Pos widest = 0, blockHeight = 0;
    std::size_t widestLine = 0, inkedLines = 0;
    for (int em = MostEm; letterHeight(em) >= LeastLetterHeight; --em) {
        if (const auto failed = faces_->resize(em)) return Result::refused(*failed);
        std::vector<SetLine> lines(words.size());
        for (std::size_t i = 0; i < words.size(); ++i)
            if (!words[i].chars.empty())
                if (const auto failed = faces_->setLine(words[i], lines[i])) return Result::refused(*failed);
        if (!anyDrawn) return Result{set, {}};

        // One pitch for the page, wide enough that a descender stays clear of the ascenders of
        // the line below after smoothing.
        FT_Pos pitch = static_cast<FT_Pos>(em) * LinePitch64;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].inked && lines[i + 1].inked)
                pitch = std::max(pitch, lines[i + 1].ink.yMax - lines[i].ink.yMin +
                                            static_cast<FT_Pos>(em) * LineGap64);
        // The block's ink, y up, line 0's baseline at 0.
        bool inked = false;
        FT_Pos top = 0, bottom = 0;
        bool fits = true;
        widest = 0;
        inkedLines = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].inked) continue;
            ++inkedLines;
            const FT_Pos drop = pitch * static_cast<FT_Pos>(i);
            top = inked ? std::max(top, lines[i].ink.yMax - drop) : lines[i].ink.yMax - drop;
            bottom = inked ? std::min(bottom, lines[i].ink.yMin - drop) : lines[i].ink.yMin - drop;
            inked = true;
            // Whole pixels, as the rasteriser will draw them.
            const FT_Pos width = ceilPixels(lines[i].ink.xMax) - floorPixels(lines[i].ink.xMin);
            fits = fits && width <= FrameWidth - 2 * SideMargin;
            if (width > widest) widest = width, widestLine = i;
        }
        if (!inked) return Result{set, {}};  // nothing to draw: a page of grain alone
        blockHeight = ceilPixels(top) - floorPixels(bottom);
        fits = fits && blockHeight <= FrameHeight - 2 * TopMargin;
        if (!fits) continue;

        // Whole-pixel offsets keep the rasterised shapes identical for equal glyphs. The raster
        // has y up from its bottom edge; the block's top lands `rasterTop` pixels below the
        // picture's top.
        const FT_Pos rasterTop = (FrameHeight - blockHeight) / 2;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].inked) continue;
            const FT_Pos left = floorPixels(lines[i].ink.xMin);
            const FT_Pos width = ceilPixels(lines[i].ink.xMax) - left;
            const FT_Pos dx = ((FrameWidth - width) / 2 - left) * 64;
            const FT_Pos baseline =
                (FrameHeight - rasterTop - ceilPixels(top)) * 64 - pitch * static_cast<FT_Pos>(i);
            std::vector<PlacedOutline> placed;
            for (const PlacedGlyph& glyph : lines[i].glyphs)
                placed.push_back(PlacedOutline{&faces_->glyphs.at({glyph.face, glyph.glyph}).outline->get(),
                                               glyph.x + dx + faces_->strength() / 2,
                                               glyph.y + baseline, glyph.cluster});
            switch (drawKeepingParts(faces_->library, placed, faces_->strength(), set.picture)) {
                case Drawing::Drawn:
                    break;
                case Drawing::TooDense:
                    return Result::refused(pageName(page) + " (" + quote(chars) + ") has more marks over one another on line " +
                                           std::to_string(i + 1) + " than can be drawn; give its letters fewer marks");
                case Drawing::Failed:
                    return Result::refused(pageName(page) + ": FreeType failed to draw line " + std::to_string(i + 1));
            }
        }
        set.em = em;
        set.letterHeight = letterHeight(em);
        return Result{set, {}};
    }
    // Why, in letters as read: how many of the longest line's would fit, or of the lines.
    std::string why;
    constexpr FT_Pos roomWide = FrameWidth - 2 * SideMargin, roomHigh = FrameHeight - 2 * TopMargin;
    if (widest > roomWide) {
        const std::size_t read = widths[widestLine];
        why = "its longest line reads " + std::to_string(read) + " letters wide (a wide letter counts as two) and about " +
              std::to_string(static_cast<std::size_t>(static_cast<FT_Pos>(read) * roomWide / widest)) +
              " fit; shorten it or break its lines with " + LineBreak;
    } else {
        why = "it has " + std::to_string(inkedLines) + " lines and about " +
              std::to_string(static_cast<std::size_t>(static_cast<FT_Pos>(inkedLines) * roomHigh / blockHeight)) +
              " fit; shorten it";
    }
    return Result::refused(pageName(page) + " (" + quote(chars) + ") does not fit on the glass with letters of " +
                           std::to_string(LeastLetterHeight) + " pixels or more: " + why);
}

std::vector<std::pair<const PageFace*, std::uint32_t>> Typesetter::facesToFetch(std::span<const std::string> texts) {
    std::set<FaceSlot> wanted;
    for (const std::string& text : texts) {
        std::u32string chars;
        for (std::size_t at = 0; at < text.size();) {
            const auto c = nextCodePoint(text, at);
            if (!c) break;  // setting it says why
            chars.push_back(*c);
        }
        if (chars.size() > MostCodePoints) continue;
        for (std::size_t from = 0;;) {
            const std::size_t to = std::min(chars.find(static_cast<char32_t>(LineBreak), from), chars.size());
            Line line = orderLine(chars.substr(from, to - from));
            faces_->chooseFaces(line, {}, &wanted);
            if (to == chars.size()) break;
            from = to + 1;
        }
    }
    std::vector<std::pair<const PageFace*, std::uint32_t>> faces;
    for (const auto& [face, piece] : wanted) faces.emplace_back(&PageFaces[face], piece);
    return faces;
}

Outcome<PagePictureSet> setPages(Typesetter& setter, std::span<const std::string> texts) {
    using Result = Outcome<PagePictureSet>;
    if (texts.empty()) return Result::refused("no text to set");
    if (texts.size() > MostTexts)
        return Result::refused(std::to_string(texts.size()) + " texts; the glass shows at most " +
                               std::to_string(MostTexts) + " pages");
    PagePictureSet pages{};
    std::vector<PagePicture> set;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Outcome<SetPage> page = setter.setPage(texts[i], static_cast<int>(i) + 1);
        if (!page) return Result::refused(page.refusal);
        set.push_back(page->picture);
    }
    for (std::size_t page = 0; page < PageCount; ++page)
        std::copy(set[page % set.size()].begin(), set[page % set.size()].end(),
                  pages.begin() + static_cast<std::ptrdiff_t>(page * PagePictureBytes));
    return Result{pages, {}};
}

GreyImage previewImage(std::span<const std::uint8_t, std::size_t{PagePictureBytes} * PageCount> pages) {
    constexpr int Gap = 4;
    GreyImage image;
    image.width = 2 * FrameWidth + Gap;
    image.height = PageCount * (FrameHeight + Gap) - Gap;
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height), 128);
    const auto at = [](int x, int y) { return static_cast<std::size_t>(y * FrameWidth + x); };
    for (int p = 0; p < PageCount; ++p) {
        const std::uint8_t* picture = pages.data() + std::size_t{PagePictureBytes} * static_cast<std::size_t>(p);
        std::vector<int> a(FrameWidth * FrameHeight), b(FrameWidth * FrameHeight, 0),
            c(FrameWidth * FrameHeight, 0);
        for (int y = 0; y < FrameHeight; ++y)
            for (int x = 0; x < FrameWidth; ++x)
                a[at(x, y)] = (picture[y * PagePictureRowBytes + x / 8] >> (7 - x % 8)) & 1 ? 24 : 0;
        const auto smooth = [&](std::vector<int>& d, const std::vector<int>& s) {
            for (int y = 1; y < FrameHeight - 1; ++y)
                for (int x = 1; x < FrameWidth - 1; ++x)
                    d[at(x, y)] = (s[at(x, y)] + s[at(x - 1, y)] + s[at(x + 1, y)] +
                                   s[at(x, y - 1)] + s[at(x, y + 1)]) / 5;
        };
        smooth(b, a);
        smooth(c, b);
        const int top = p * (FrameHeight + Gap);
        for (int y = 0; y < FrameHeight; ++y)
            for (int x = 0; x < FrameWidth; ++x) {
                const auto row = static_cast<std::size_t>((top + y) * image.width);
                image.pixels[row + static_cast<std::size_t>(x)] = a[at(x, y)] != 0 ? 255 : 0;
                image.pixels[row + static_cast<std::size_t>(FrameWidth + Gap + x)] =
                    static_cast<std::uint8_t>(c[at(x, y)] * 255 / 24);
            }
    }
    return image;
}

}  // namespace glasspane::lettering
