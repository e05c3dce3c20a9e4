// Page lettering set from text: the five one-bit page pictures made from words, for the built-in
// pages (tools/make-pages), for glasspane-pages, for the desktop hosts' --text and for the
// browser. The same texts in the same face give the same bytes on every host: outlines are
// unhinted, all layout is in FreeType's 26.6 fixed point, HarfBuzz shapes and FriBiDi orders each
// line, and the monochrome rasteriser draws them.
//
// Everything here reports a refusal as a value (one line for a person), never by exception, and
// uses no threads or font lookup of its own. The first face is read from a font file on every
// host (Typesetter::fromFile): a desktop's is the one lettering/page_font.h finds through
// fontconfig, the browser's the one the build puts in its module's file system, the tools' the
// one named on their command line. The faces after it (lettering/faces.h) come in as bytes when
// a text needs them, from where Debian installs them on a desktop, fetched in the browser.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lettering/faces.h"
#include "shapes/buffers.h"

namespace glasspane::lettering {

// Clear space kept on every page: the glass darkens towards its edges, and lettering closer to
// them looks cut off.
inline constexpr int SideMargin = 20;
inline constexpr int TopMargin = 12;
// The smallest lettering that still reads on the glass, as the height of a capital in pixels: a
// text that fits only smaller is refused.
inline constexpr int LeastLetterHeight = 24;
// Texts given for fewer pages repeat in order; more are refused.
inline constexpr std::size_t MostTexts = PageCount;
// Breaks a text into lines.
inline constexpr char LineBreak = '/';
// The most characters, counted as the eye reads them (a letter with its marks, a syllable, a
// conjunct; line breaks and direction marks included), one page's text may have: far more than
// fit at the least size, and few enough that any text is set or refused at once.
inline constexpr std::size_t MostCharacters = 500;
// And the most code points with their marks, so that no letter costs more than a few.
inline constexpr std::size_t MostCodePoints = 4 * MostCharacters;
// The most marks (accents, vowel signs, tone marks) one letter may carry: more than any script
// stacks on one letter. Marks a face cannot stack pile up on their letter, and past this they
// cost more than a page of letters.
inline constexpr std::size_t MostMarks = 30;
// A refusal quotes at most this many characters of a text.
inline constexpr std::size_t MostQuoted = 48;

// The built-in pages' texts, in page order: tools/make-pages sets src/data/pages.bin from them.
inline constexpr std::array<std::string_view, PageCount> BuiltInTexts{
    "glass/pane", "red/green/blue", "three/lights", "rippled/glass", "Esc/to/leave",
};

using PagePicture = std::array<std::uint8_t, PagePictureBytes>;
using PagePictureSet = std::array<std::uint8_t, std::size_t{PagePictureBytes} * PageCount>;

// What a step gives: its value, or one line for a person that says why not (a font that cannot
// be read, a text that cannot be set, naming the page at fault).
template <class T>
struct Outcome {
    std::optional<T> value;
    std::string refusal;  // empty exactly when there is a value

    static Outcome refused(std::string line) { return Outcome{std::nullopt, std::move(line)}; }
    explicit operator bool() const { return value.has_value(); }
    T& operator*() { return *value; }
    const T& operator*() const { return *value; }
    T* operator->() { return &*value; }
    const T* operator->() const { return &*value; }
};

// One page as set: its picture and the size it was set at.
struct SetPage {
    PagePicture picture{};
    int em = 0;            // pixels to the em
    int letterHeight = 0;  // a capital's height, in pixels
};

// The bytes of one of PageFaces after the first, asked for the first time a text needs it; none
// when it is not installed. Of a face cut into pieces (PageFace::piece), given piece by piece,
// `piece` is the first code point of the piece asked for; else it is 0 and the bytes are the
// whole face.
using FaceLoader = std::function<std::optional<std::vector<std::uint8_t>>(const PageFace&, std::uint32_t piece)>;

// The bytes of a font file; empty when it cannot be read, which the typesetter refuses in words.
std::vector<std::uint8_t> readFontFile(const std::string& path);

class Typesetter {
public:
    // The first face from a font file's bytes, which the typesetter keeps; `name` names the font
    // in a refusal. The faces after it come from `more`, a cut face piece by piece when
    // `piecewise`; without it a text that needs one is refused, naming the package that installs
    // it.
    static Outcome<Typesetter> fromBytes(std::vector<std::uint8_t> font, std::string_view name,
                                         FaceLoader more = {}, bool piecewise = false);
    // The first face from a font file.
    static Outcome<Typesetter> fromFile(const std::string& path, FaceLoader more = {}, bool piecewise = false);

    ~Typesetter();
    Typesetter(Typesetter&&) noexcept;
    Typesetter& operator=(Typesetter&&) noexcept;
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    // Sets one page's UTF-8 text, LineBreak between lines, each line centred, the block centred,
    // at the largest size whose lettering keeps the margins. `page` (from 1) names the page in a
    // refusal: a text over MostCharacters, a byte that is not UTF-8, a character no face has, a
    // face that is not installed, or a text that fits only with letters under LeastLetterHeight.
    Outcome<SetPage> setPage(std::string_view text, int page);

    // The faces (with their pieces) that setting `texts` would ask the loader for and has not
    // yet: what a browser fetches before it sets them.
    std::vector<std::pair<const PageFace*, std::uint32_t>> facesToFetch(std::span<const std::string> texts);

    // A capital's height in pixels at `em` pixels to the em, in the first face.
    int letterHeight(int em) const;

private:
    struct Faces;
    explicit Typesetter(std::unique_ptr<Faces> faces);
    std::unique_ptr<Faces> faces_;
};

// The five pages from one to five texts, repeated in order to fill them.
Outcome<PagePictureSet> setPages(Typesetter& setter, std::span<const std::string> texts);

// What a person looks at: each picture beside its lettering as the relief will see it (height 24
// on flat ground, smoothed twice), the five pages one below the other, grey levels 0..255.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row-major
};
GreyImage previewImage(std::span<const std::uint8_t, std::size_t{PagePictureBytes} * PageCount> pages);

}  // namespace glasspane::lettering
