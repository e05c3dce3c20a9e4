#include "lettering/lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdio>
#include <optional>

namespace glasspane::lettering {
namespace {

constexpr int RowBytes = PageWidth / 8;

// The largest size tried, in pixels to the em: a short word stays lettering rather than blocks.
constexpr int MostEm = 96;
// Baseline to baseline, in 1/64 em: tighter than the face's own leading, since a page is short.
constexpr int LinePitch64 = 58;
// The least clear space between one line's lowest ink and the next line's highest, 1/64 em.
constexpr int LineGap64 = 8;
// Outline growth in 1/64 em, half of it on each side: thickens the strokes so that two smoothing
// passes leave them standing.
constexpr int Embolden64 = 4;
// Extra space between letters in 1/64 em, so that neighbours stay apart after smoothing.
constexpr int Tracking64 = 3;

std::string freetypeFailure(const char* what, FT_Error error) {
    return std::string(what) + " failed (FreeType error " + std::to_string(error) + ")";
}

void check(FT_Error error, const char* what) {
    if (error != 0) throw LetteringError(freetypeFailure(what, error));
}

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

// The text's lines as code points, checked as UTF-8.
std::vector<std::u32string> splitLines(std::string_view text, int page) {
    std::vector<std::u32string> lines(1);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t from = at;
        const auto c = nextCodePoint(text, at);
        if (!c)
            throw LetteringError(pageName(page) + ": byte " + std::to_string(from + 1) +
                                 " of the text is not UTF-8");
        if (*c == static_cast<char32_t>(LineBreak))
            lines.emplace_back();
        else
            lines.back().push_back(*c);
    }
    return lines;
}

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

// Rounds a 26.6 value down to whole pixels.
FT_Pos floorPixels(FT_Pos v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

// One line's outlines, owned; an empty line or one of spaces has none and no ink.
struct SetLine {
    std::vector<FT_Outline> outlines;
    FT_BBox ink{};
    bool inked = false;
};

}  // namespace

struct Typesetter::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Pos capHeightUnits = 0;

    ~Face() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }

    void release(std::vector<SetLine>& lines) const {
        for (SetLine& line : lines)
            for (FT_Outline& o : line.outlines) FT_Outline_Done(library, &o);
        lines.clear();
    }

    // One line at `em` pixels, from pen position 0 on baseline 0, y up.
    void setLine(const std::u32string& text, int em, std::vector<SetLine>& owner) {
        owner.emplace_back();
        SetLine& line = owner.back();
        const FT_Pos strength = static_cast<FT_Pos>(em) * Embolden64;  // 26.6: em × 64 × k/64
        const FT_Pos tracking = static_cast<FT_Pos>(em) * Tracking64;
        FT_Pos pen = 0;
        FT_UInt previous = 0;
        for (const char32_t c : text) {
            const FT_UInt index = FT_Get_Char_Index(face, c);
            if (previous != 0 && FT_HAS_KERNING(face)) {
                FT_Vector kern{};
                check(FT_Get_Kerning(face, previous, index, FT_KERNING_UNSCALED, &kern),
                      "reading the face's kerning");
                pen += FT_MulFix(kern.x, face->size->metrics.x_scale);
            }
            check(FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP),
                  "loading a glyph");
            const FT_GlyphSlot slot = face->glyph;
            if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
                throw LetteringError("the font's glyphs are not outlines");
            if (slot->outline.n_points > 0) {
                FT_Outline copy{};
                check(FT_Outline_New(library, static_cast<FT_UInt>(slot->outline.n_points),
                                     slot->outline.n_contours, &copy),
                      "copying an outline");
                line.outlines.push_back(copy);
                FT_Outline& mine = line.outlines.back();
                check(FT_Outline_Copy(&slot->outline, &mine), "copying an outline");
                check(FT_Outline_Embolden(&mine, strength), "emboldening an outline");
                // Emboldening grows the outline by strength/2 on every side; the shift keeps the
                // glyph centred on its widened advance.
                FT_Outline_Translate(&mine, pen + strength / 2, 0);
                FT_BBox box{};
                FT_Outline_Get_CBox(&mine, &box);
                if (!line.inked) {
                    line.ink = box;
                    line.inked = true;
                } else {
                    line.ink.xMin = std::min(line.ink.xMin, box.xMin);
                    line.ink.yMin = std::min(line.ink.yMin, box.yMin);
                    line.ink.xMax = std::max(line.ink.xMax, box.xMax);
                    line.ink.yMax = std::max(line.ink.yMax, box.yMax);
                }
            }
            pen += slot->advance.x + strength + tracking;
            previous = index;
        }
    }
};

Typesetter::Typesetter(const std::string& fontPath) : face_(std::make_unique<Face>()) {
    check(FT_Init_FreeType(&face_->library), "starting FreeType");
    const FT_Error opened = FT_New_Face(face_->library, fontPath.c_str(), 0, &face_->face);
    if (opened != 0) throw LetteringError("the font " + fontPath + " cannot be read");
    if (!FT_IS_SCALABLE(face_->face))
        throw LetteringError("the font " + fontPath + " has no outlines");
    // A capital's height, from the outline of H in font units.
    const FT_UInt h = FT_Get_Char_Index(face_->face, 'H');
    if (h == 0 || FT_Load_Glyph(face_->face, h, FT_LOAD_NO_SCALE) != 0)
        throw LetteringError("the font " + fontPath + " has no capital H");
    FT_BBox box{};
    FT_Outline_Get_CBox(&face_->face->glyph->outline, &box);
    face_->capHeightUnits = box.yMax;
}

Typesetter::~Typesetter() = default;

int Typesetter::letterHeight(int em) const {
    const FT_Pos emboldened = face_->capHeightUnits * em * 64 / face_->face->units_per_EM +
                              static_cast<FT_Pos>(em) * Embolden64;
    return static_cast<int>(emboldened / 64);
}

SetPage Typesetter::setPage(std::string_view text, int page) {
    const std::vector<std::u32string> words = splitLines(text, page);
    for (const std::u32string& line : words)
        for (const char32_t c : line)
            if (FT_Get_Char_Index(face_->face, c) == 0)
                // A control character is named by its number alone, so the message stays one line.
                throw LetteringError(pageName(page) + ": the font has no letter for " +
                                     (c < 0x20 || c == 0x7F ? "" : "'" + utf8(c) + "' ") + "(" +
                                     codePointName(c) + ")");

    SetPage set;
    for (int em = MostEm; letterHeight(em) >= LeastLetterHeight; --em) {
        check(FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(em)), "sizing the font");
        std::vector<SetLine> lines;
        lines.reserve(words.size());
        struct Release {
            const Face& face;
            std::vector<SetLine>& lines;
            ~Release() { face.release(lines); }
        } release{*face_, lines};
        for (const std::u32string& line : words) face_->setLine(line, em, lines);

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
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].inked) continue;
            const FT_Pos drop = pitch * static_cast<FT_Pos>(i);
            top = inked ? std::max(top, lines[i].ink.yMax - drop) : lines[i].ink.yMax - drop;
            bottom = inked ? std::min(bottom, lines[i].ink.yMin - drop) : lines[i].ink.yMin - drop;
            inked = true;
            // Whole pixels, as the rasteriser will draw them.
            const FT_Pos width = (lines[i].ink.xMax + 63) / 64 - floorPixels(lines[i].ink.xMin);
            fits = fits && width <= PageWidth - 2 * SideMargin;
        }
        if (!inked) return set;  // nothing to draw: a page of grain alone
        const FT_Pos blockHeight = (top + 63) / 64 - floorPixels(bottom);
        fits = fits && blockHeight <= PageHeight - 2 * TopMargin;
        if (!fits) continue;

        // Whole-pixel offsets keep the rasterised shapes identical for equal glyphs. The raster
        // has y up from its bottom edge; the block's top lands `rasterTop` pixels below the
        // picture's top.
        const FT_Pos rasterTop = (PageHeight - blockHeight) / 2;
        PagePicture mono{};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].inked) continue;
            const FT_Pos left = floorPixels(lines[i].ink.xMin);
            const FT_Pos width = (lines[i].ink.xMax + 63) / 64 - left;
            const FT_Pos dx = ((PageWidth - width) / 2 - left) * 64;
            const FT_Pos baseline = (PageHeight - rasterTop - (top + 63) / 64) * 64 -
                                    pitch * static_cast<FT_Pos>(i);
            for (FT_Outline& o : lines[i].outlines) {
                FT_Outline_Translate(&o, dx, baseline);
                // Glyphs are drawn one at a time: overlapping contours of one glyph are filled
                // by the non-zero rule, and the picture is the union of the glyphs.
                mono.fill(0);
                FT_Bitmap bitmap{};
                bitmap.rows = PageHeight;
                bitmap.width = PageWidth;
                bitmap.pitch = RowBytes;  // positive: the top row comes first
                bitmap.buffer = mono.data();
                bitmap.num_grays = 2;
                bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
                check(FT_Outline_Get_Bitmap(face_->library, &o, &bitmap), "drawing a glyph");
                for (std::size_t b = 0; b < mono.size(); ++b) set.picture[b] |= mono[b];
            }
        }
        set.em = em;
        set.letterHeight = letterHeight(em);
        return set;
    }
    throw LetteringError(pageName(page) + " (\"" + std::string(text) +
                         "\") does not fit on the glass with letters of " +
                         std::to_string(LeastLetterHeight) +
                         " pixels or more: shorten it or break its lines with " + LineBreak);
}

PagePictureSet setPages(Typesetter& setter, std::span<const std::string> texts) {
    if (texts.empty()) throw LetteringError("no text to set");
    if (texts.size() > MostTexts)
        throw LetteringError(std::to_string(texts.size()) + " texts; the glass shows at most " +
                             std::to_string(MostTexts) + " pages");
    PagePictureSet pages{};
    std::vector<PagePicture> set;
    for (std::size_t i = 0; i < texts.size(); ++i)
        set.push_back(setter.setPage(texts[i], static_cast<int>(i) + 1).picture);
    for (std::size_t page = 0; page < PageCount; ++page)
        std::copy(set[page % set.size()].begin(), set[page % set.size()].end(),
                  pages.begin() + static_cast<std::ptrdiff_t>(page * PagePictureBytes));
    return pages;
}

GreyImage previewImage(std::span<const std::uint8_t, std::size_t{PagePictureBytes} * PageCount> pages) {
    constexpr int Gap = 4;
    GreyImage image;
    image.width = 2 * PageWidth + Gap;
    image.height = PageCount * (PageHeight + Gap) - Gap;
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height), 128);
    const auto at = [](int x, int y) { return static_cast<std::size_t>(y * PageWidth + x); };
    for (int p = 0; p < PageCount; ++p) {
        const std::uint8_t* picture = pages.data() + std::size_t{PagePictureBytes} * static_cast<std::size_t>(p);
        std::vector<int> a(PageWidth * PageHeight), b(PageWidth * PageHeight, 0),
            c(PageWidth * PageHeight, 0);
        for (int y = 0; y < PageHeight; ++y)
            for (int x = 0; x < PageWidth; ++x)
                a[at(x, y)] = (picture[y * RowBytes + x / 8] >> (7 - x % 8)) & 1 ? 24 : 0;
        const auto smooth = [&](std::vector<int>& d, const std::vector<int>& s) {
            for (int y = 1; y < PageHeight - 1; ++y)
                for (int x = 1; x < PageWidth - 1; ++x)
                    d[at(x, y)] = (s[at(x, y)] + s[at(x - 1, y)] + s[at(x + 1, y)] +
                                   s[at(x, y - 1)] + s[at(x, y + 1)]) / 5;
        };
        smooth(b, a);
        smooth(c, b);
        const int top = p * (PageHeight + Gap);
        for (int y = 0; y < PageHeight; ++y)
            for (int x = 0; x < PageWidth; ++x) {
                const auto row = static_cast<std::size_t>((top + y) * image.width);
                image.pixels[row + static_cast<std::size_t>(x)] = a[at(x, y)] != 0 ? 255 : 0;
                image.pixels[row + static_cast<std::size_t>(PageWidth + Gap + x)] =
                    static_cast<std::uint8_t>(c[at(x, y)] * 255 / 24);
            }
    }
    return image;
}

}  // namespace glasspane::lettering
