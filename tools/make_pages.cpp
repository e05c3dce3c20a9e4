// make-pages: sets the five page texts in a bold outline font and writes the page pictures, five
// one-bit pictures of 320 x 200 (200 rows of 40 bytes, bit 7 leftmost, a set bit is lettering),
// 40000 bytes in page order. Optionally writes a grey preview for a person to look at.
//
//   make-pages --font <file.ttf> --output <pages.bin> [--preview <pages.pgm>]
//
// The output depends only on the font file and the FreeType build: outlines are unhinted, all
// layout is in FreeType's 26.6 fixed point, and the monochrome rasteriser draws them, so every
// run gives the same bytes.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int Width = 320;
constexpr int Height = 200;
constexpr int RowBytes = Width / 8;
constexpr int PictureBytes = RowBytes * Height;

// The lettering keeps this far from the edges: the outermost two rows and columns of the screen
// are always black, and the smoothing would let lettering at the edge bleed into the border.
// Wide lines are what limit the size, so the sides get the smaller margin.
constexpr int SideMargin = 6;
constexpr int TopMargin = 10;
// The largest size tried, in pixels to the em: tall enough to read, small enough to stay
// lettering rather than blocks.
constexpr int MaxEm = 96;
constexpr int MinEm = 24;
// Baseline to baseline, in 1/64 em: tighter than the font's own leading, since these texts have
// few descenders and the page is short.
constexpr int LinePitch64 = 58;
// The least clear space between one line's lowest ink and the next line's highest, 1/64 em.
constexpr int LineGap64 = 8;
// Outline growth in 1/64 em, on each side half of it: thickens the strokes so that two smoothing
// passes leave them standing, and widens the gaps between letters a little (see Tracking64).
constexpr int Embolden64 = 2;
// Extra space between letters in 1/64 em, so that neighbours stay apart after smoothing.
constexpr int Tracking64 = 2;

struct Page {
    std::vector<std::string_view> lines;
};

// The five pages, in page order.
const std::array<Page, 5> Pages{{
    {{"glasspane"}},
    {{"red green", "blue"}},
    {{"three", "lights"}},
    {{"rippled", "glass"}},
    {{"Esc", "to leave"}},
}};

struct Picture {
    std::array<std::uint8_t, Width * Height> pixels{};  // one byte a pixel while drawing, 0 or 1
};

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "make-pages: " << message << '\n';
    std::exit(1);
}

void check(FT_Error error, const char* what) {
    if (error != 0)
        fail(std::string(what) + " failed (FreeType error " + std::to_string(error) + ")");
}

class Typesetter {
public:
    explicit Typesetter(const std::string& fontPath) {
        check(FT_Init_FreeType(&library_), "FT_Init_FreeType");
        check(FT_New_Face(library_, fontPath.c_str(), 0, &face_), "opening the font");
        if (!FT_IS_SCALABLE(face_)) fail("the font has no outlines");
    }
    ~Typesetter() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    // The outlines of one line at `em` pixels, laid out from pen position 0 on baseline 0.
    std::vector<FT_Outline> setLine(std::string_view text, int em) {
        check(FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(em)), "FT_Set_Pixel_Sizes");
        const FT_Pos strength = static_cast<FT_Pos>(em) * Embolden64;  // 26.6: em * 64 * k/64
        const FT_Pos tracking = static_cast<FT_Pos>(em) * Tracking64;
        std::vector<FT_Outline> outlines;
        FT_Pos pen = 0;
        FT_UInt previous = 0;
        for (char c : text) {
            const FT_UInt index = FT_Get_Char_Index(face_, static_cast<unsigned char>(c));
            if (index == 0) fail(std::string("the font has no glyph for '") + c + "'");
            if (previous != 0 && FT_HAS_KERNING(face_)) {
                FT_Vector kern{};
                check(FT_Get_Kerning(face_, previous, index, FT_KERNING_UNSCALED, &kern),
                      "FT_Get_Kerning");
                pen += FT_MulFix(kern.x, face_->size->metrics.x_scale);
            }
            check(FT_Load_Glyph(face_, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP),
                  "FT_Load_Glyph");
            FT_GlyphSlot slot = face_->glyph;
            if (slot->format != FT_GLYPH_FORMAT_OUTLINE) fail("a glyph is not an outline");
            if (slot->outline.n_points > 0) {
                FT_Outline copy{};
                check(FT_Outline_New(library_, static_cast<FT_UInt>(slot->outline.n_points),
                                     slot->outline.n_contours, &copy),
                      "FT_Outline_New");
                check(FT_Outline_Copy(&slot->outline, &copy), "FT_Outline_Copy");
                check(FT_Outline_Embolden(&copy, strength), "FT_Outline_Embolden");
                // Emboldening grows the outline by strength/2 on every side; shift it back so the
                // glyph stays centred on its advance.
                FT_Outline_Translate(&copy, pen + strength / 2, 0);
                outlines.push_back(copy);
            }
            pen += slot->advance.x + strength + tracking;
            previous = index;
        }
        return outlines;
    }

    void free(std::vector<FT_Outline>& outlines) {
        for (FT_Outline& o : outlines) FT_Outline_Done(library_, &o);
        outlines.clear();
    }

    FT_Library library() const { return library_; }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

// Ink box of a set of outlines, 26.6.
FT_BBox inkBox(const std::vector<FT_Outline>& outlines) {
    FT_BBox box{};
    bool first = true;
    for (const FT_Outline& o : outlines) {
        FT_BBox b{};
        FT_Outline_Get_CBox(&o, &b);
        if (first) {
            box = b;
            first = false;
        } else {
            box.xMin = std::min(box.xMin, b.xMin);
            box.yMin = std::min(box.yMin, b.yMin);
            box.xMax = std::max(box.xMax, b.xMax);
            box.yMax = std::max(box.yMax, b.yMax);
        }
    }
    return box;
}

// Rounds a 26.6 value to whole pixels, toward minus infinity.
FT_Pos floorPixels(FT_Pos v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

// Draws one page: the largest em at which all its lines, each centred, fit inside the margins.
Picture drawPage(Typesetter& setter, const Page& page) {
    for (int em = MaxEm; em >= MinEm; --em) {
        std::vector<std::vector<FT_Outline>> lines;
        std::vector<FT_BBox> boxes;
        for (std::string_view text : page.lines) {
            lines.push_back(setter.setLine(text, em));
            boxes.push_back(inkBox(lines.back()));
        }
        // Baselines in 26.6, y up, line 0 at 0; one pitch for the page, wide enough that a
        // descender stays clear of the ascenders of the line below after smoothing.
        FT_Pos pitch = static_cast<FT_Pos>(em) * LinePitch64;
        for (std::size_t i = 0; i + 1 < boxes.size(); ++i)
            pitch = std::max(
                pitch, boxes[i + 1].yMax - boxes[i].yMin + static_cast<FT_Pos>(em) * LineGap64);
        FT_Pos top = boxes[0].yMax;
        FT_Pos bottom = boxes.back().yMin - pitch * static_cast<FT_Pos>(lines.size() - 1);
        bool fits = (top - bottom) <= static_cast<FT_Pos>(Height - 2 * TopMargin) * 64;
        for (const FT_BBox& b : boxes)
            fits = fits && (b.xMax - b.xMin) <= static_cast<FT_Pos>(Width - 2 * SideMargin) * 64;
        if (fits) {
            // Whole-pixel offsets keep the rasterised shapes identical for equal glyphs.
            const FT_Pos blockHeight = top - bottom;
            // The block's top edge, measured down from the picture's top.
            const FT_Pos rasterTop =
                floorPixels((static_cast<FT_Pos>(Height) * 64 - blockHeight) / 2) * 64;
            Picture picture;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const FT_BBox& b = boxes[i];
                const FT_Pos lineWidth = b.xMax - b.xMin;
                const FT_Pos dx =
                    floorPixels((static_cast<FT_Pos>(Width) * 64 - lineWidth) / 2) * 64 - b.xMin;
                // The raster has y up from its bottom edge; the block's top lands rasterTop below
                // the picture's top.
                const FT_Pos baseline = static_cast<FT_Pos>(Height) * 64 - rasterTop - top -
                                        pitch * static_cast<FT_Pos>(i);
                std::vector<std::uint8_t> mono(static_cast<std::size_t>(PictureBytes));
                FT_Bitmap bitmap{};
                bitmap.rows = Height;
                bitmap.width = Width;
                bitmap.pitch = RowBytes;  // positive: the top row comes first
                bitmap.buffer = mono.data();
                bitmap.num_grays = 2;
                bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
                for (FT_Outline& o : lines[i]) {
                    FT_Outline_Translate(&o, dx, baseline);
                    // Glyphs are drawn one at a time: overlapping contours of one glyph are
                    // filled by the non-zero rule, and the picture is the union of the glyphs.
                    std::fill(mono.begin(), mono.end(), 0);
                    check(FT_Outline_Get_Bitmap(setter.library(), &o, &bitmap),
                          "FT_Outline_Get_Bitmap");
                    for (int y = 0; y < Height; ++y)
                        for (int x = 0; x < Width; ++x)
                            if (mono[static_cast<std::size_t>(y * RowBytes + x / 8)] &
                                (0x80 >> (x % 8)))
                                picture.pixels[static_cast<std::size_t>(y * Width + x)] = 1;
                }
            }
            for (auto& l : lines) setter.free(l);
            std::cerr << "make-pages: page at " << em << " px to the em\n";
            return picture;
        }
        for (auto& l : lines) setter.free(l);
    }
    fail("a page's text does not fit even at the smallest size");
}

void pack(const Picture& picture, std::uint8_t* out) {
    std::memset(out, 0, PictureBytes);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (picture.pixels[static_cast<std::size_t>(y * Width + x)])
                out[y * RowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

// The lettering as the relief will see it: height 24 on flat ground, smoothed twice with the
// five-point average. The preview shows this beside the picture itself.
std::vector<int> smoothTwice(const Picture& picture) {
    std::vector<int> a(Width * Height), b(Width * Height, 0);
    for (int i = 0; i < Width * Height; ++i)
        a[static_cast<std::size_t>(i)] = picture.pixels[i] ? 24 : 0;
    auto pass = [](std::vector<int>& d, const std::vector<int>& s) {
        for (int y = 1; y < Height - 1; ++y)
            for (int x = 1; x < Width - 1; ++x) {
                const auto at = [&](int xx, int yy) {
                    return s[static_cast<std::size_t>(yy * Width + xx)];
                };
                d[static_cast<std::size_t>(y * Width + x)] =
                    (at(x, y) + at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) / 5;
            }
    };
    pass(b, a);
    std::vector<int> c(Width * Height, 0);
    pass(c, b);
    return c;
}

void writePreview(const std::string& path, const std::vector<Picture>& pictures) {
    constexpr int Gap = 4;
    const int w = 2 * Width + Gap;
    const int h = static_cast<int>(pictures.size()) * (Height + Gap) - Gap;
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(w * h), 128);
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        const std::vector<int> smooth = smoothTwice(pictures[p]);
        const int top = static_cast<int>(p) * (Height + Gap);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * Width + x);
                grey[static_cast<std::size_t>((top + y) * w + x)] = pictures[p].pixels[i] ? 255 : 0;
                grey[static_cast<std::size_t>((top + y) * w + Width + Gap + x)] =
                    static_cast<std::uint8_t>(smooth[i] * 255 / 24);
            }
    }
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << w << ' ' << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(grey.data()),
              static_cast<std::streamsize>(grey.size()));
    if (!out) fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    std::string font, output, preview;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) fail("missing value after " + std::string(arg));
        if (arg == "--font")
            font = argv[++i];
        else if (arg == "--output")
            output = argv[++i];
        else if (arg == "--preview")
            preview = argv[++i];
        else
            fail("unknown option " + std::string(arg));
    }
    if (font.empty() || output.empty())
        fail("usage: make-pages --font <file.ttf> --output <pages.bin> [--preview <pages.pgm>]");

    std::vector<Picture> pictures;
    {
        Typesetter setter(font);
        for (const Page& page : Pages) pictures.push_back(drawPage(setter, page));
    }

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(PictureBytes) * pictures.size());
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        const Picture& picture = pictures[p];
        // The relief draws each pixel one row lower and one column further right: the last row
        // and column must stay blank.
        for (int i = 0; i < Width; ++i)
            if (picture.pixels[static_cast<std::size_t>((Height - 1) * Width + i)])
                fail("lettering in the last row");
        for (int i = 0; i < Height; ++i)
            if (picture.pixels[static_cast<std::size_t>(i * Width + Width - 1)])
                fail("lettering in the last column");
        pack(picture, bytes.data() + p * PictureBytes);
    }

    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) fail("cannot write " + output);
    if (!preview.empty()) writePreview(preview, pictures);
    return 0;
}
