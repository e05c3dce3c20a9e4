// Page lettering set from text: the five one-bit page pictures made from words, for the built-in
// pages (tools/make-pages), for glasspane-pages and for the hosts' --text. The same texts in the
// same face give the same bytes: outlines are unhinted, all layout is in FreeType's 26.6 fixed
// point, and the monochrome rasteriser draws them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shapes/buffers.h"

namespace glasspane::lettering {

inline constexpr int PageWidth = 320;
inline constexpr int PageHeight = 200;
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

// The built-in pages' texts, in page order: tools/make-pages sets src/data/pages.bin from them.
inline constexpr std::array<std::string_view, PageCount> BuiltInTexts{
    "glass/pane", "red/green/blue", "three/lights", "rippled/glass", "Esc/to/leave",
};

using PagePicture = std::array<std::uint8_t, PagePictureBytes>;
using PagePictureSet = std::array<std::uint8_t, std::size_t{PagePictureBytes} * PageCount>;

// Every refusal: a font that cannot be found or read, or a text that cannot be set. The message
// is one line for a person, naming the page where a page is at fault.
class LetteringError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bold face the pages are set in: DejaVu Sans Bold through fontconfig, else Debian's path.
std::string findPageFont();

// One page as set: its picture and the size it was set at.
struct SetPage {
    PagePicture picture{};
    int em = 0;            // pixels to the em
    int letterHeight = 0;  // a capital's height, in pixels
};

class Typesetter {
public:
    explicit Typesetter(const std::string& fontPath);
    ~Typesetter();
    Typesetter(const Typesetter&) = delete;
    Typesetter& operator=(const Typesetter&) = delete;

    // Sets one page's UTF-8 text, LineBreak between lines, each line centred, the block centred,
    // at the largest size whose lettering keeps the margins. `page` (from 1) names the page in a
    // refusal: a byte that is not UTF-8, a character the face lacks, or a text that fits only
    // with letters under LeastLetterHeight.
    SetPage setPage(std::string_view text, int page);

    // A capital's height in pixels at `em` pixels to the em.
    int letterHeight(int em) const;

private:
    struct Face;
    std::unique_ptr<Face> face_;
};

// The five pages from one to five texts, repeated in order to fill them.
PagePictureSet setPages(Typesetter& setter, std::span<const std::string> texts);

// What a person looks at: each picture beside its lettering as the relief will see it (height 24
// on flat ground, smoothed twice), the five pages one below the other, grey levels 0..255.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row-major
};
GreyImage previewImage(std::span<const std::uint8_t, std::size_t{PagePictureBytes} * PageCount> pages);

}  // namespace glasspane::lettering
