// Every part of a letter is kept: a dot never merges with its stem, nor a counter closes, in the
// one-bit picture; and in the relief the core builds from it (the grain at its mean, the
// lettering raised and smoothed twice), cut halfway between the grain and the lettering, every
// dot still stands apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ink.h"
#include "lettering/parts.h"
#include "relief/page_relief.h"

namespace glasspane::lettering {
namespace {

using testing::Cut;

constexpr std::uint8_t GrainMean = 8;  // the grain runs 0..15
constexpr std::uint8_t HalfwayCut = (GrainMean + LetteringHeight) / 2;

// What stands above the cut once the core has raised `picture` on flat grain and smoothed it.
Cut smoothedRelief(const PagePicture& picture) {
    PagePictureSet pictures{};
    std::copy(picture.begin(), picture.end(), pictures.begin());
    std::vector<std::uint8_t> first(ReliefPlaneBytes, GrainMean), second(ReliefPlaneBytes, 0);
    const ReliefPlane a(first.data(), ReliefPlaneBytes), b(second.data(), ReliefPlaneBytes);
    drawPagePicture(PagePictures(pictures), 0, a);
    blurRelief(b, a);
    blurRelief(a, b);
    Cut cut(ReliefPlaneBytes);
    for (std::size_t i = 0; i < cut.size(); ++i) cut[i] = first[i] >= HalfwayCut;
    return cut;
}

struct Case {
    const char* text;
    int pieces;    // pieces of ink a reader sees
    int counters;  // closed in the design, kept in the one-bit picture (a narrow mouth may add one)
};

const Case Cases[] = {
    {"i", 2, 0},
    {"j", 2, 0},
    {"\xC3\xAF", 3, 0},        // ï
    {"\xC3\xA4", 3, 1},        // ä
    {"\xC3\xB6", 3, 1},        // ö
    {"\xC3\xBC", 3, 0},        // ü
    {"\xC3\xA0", 2, 1},        // à
    {"\xC3\xA9", 2, 1},        // é
    {"\xC3\xB1", 2, 0},        // ñ
    {"q\xCC\x88", 3, 1},       // q and a combining diaeresis, composed by no single letter
    {"\xD8\xA8", 2, 0},        // ب: one dot below
    {"\xD8\xAA", 3, 0},        // ت: two dots above
    {"\xD8\xAB", 4, 0},        // ث: three dots above
    {"\xD9\x8A", 3, 0},        // ي: two dots below
    {"\xD8\xA8\xD9\x8A\xD8\xAA", 6, 0},  // بيت: one joined body, five dots
    {"\xD9\x81\xD9\x8A", 4, 1},          // في: the fa's loop and dot, the ya's dots
};

// The text `copies` times, a space between.
std::string repeated(const char* text, int copies) {
    std::string line = text;
    for (int k = 1; k < copies; ++k) line.append(" ").append(text);
    return line;
}

TEST(EveryPart, IsKeptInThePictureAndInTheSmoothedRelief) {
    for (const Case& c : Cases) {
        // Alone, set large; and as many to a line as fit, near the least size, where the gaps
        // are narrowest.
        int most = 1;
        while (testing::pageSetter().setPage(repeated(c.text, most + 1), 1)) ++most;
        for (const int copies : {1, most}) {
            const std::string text = repeated(c.text, copies);
            const Outcome<SetPage> set = testing::pageSetter().setPage(text, 1);
            ASSERT_TRUE(set) << set.refusal;
            const Cut ink = testing::inkOf(set->picture);
            SCOPED_TRACE(text + " at " + std::to_string(set->letterHeight) + " px");
            EXPECT_EQ(testing::inkPieces(ink), c.pieces * copies);
            EXPECT_GE(testing::counters(ink), c.counters * copies);
            EXPECT_EQ(testing::inkPieces(smoothedRelief(set->picture)), c.pieces * copies);
        }
    }
}

TEST(EveryPart, TheDottedPagesAreSixteenPiecesOnThePageAndInTheRelief) {
    const PagePicture picture = testing::pictureOf("i i i i/j j j j");
    EXPECT_EQ(testing::inkPieces(testing::inkOf(picture)), 16);
    EXPECT_EQ(testing::inkPieces(smoothedRelief(picture)), 16);
}

// The groove between a mark and its letter sinks at least 90 % of the way to the glass's ground
// in the smoothed relief (the lettering raised on flat ground at 0): cut at a tenth of the
// lettering's height, every part of the picture still stands alone, at every size the text is
// set, from a few copies large to as many as fit.
constexpr std::uint8_t TenthCut = LetteringHeight / 10 + 1;  // the least height above a tenth

// The parts of the picture whose ink shares a piece of the relief above the cut with another's,
// or that no piece holds: zero when every part stands alone.
int partsRunTogether(const PagePicture& picture) {
    PagePictureSet pictures{};
    std::copy(picture.begin(), picture.end(), pictures.begin());
    std::vector<std::uint8_t> first(ReliefPlaneBytes, 0), second(ReliefPlaneBytes, 0);
    const ReliefPlane a(first.data(), ReliefPlaneBytes), b(second.data(), ReliefPlaneBytes);
    drawPagePicture(PagePictures(pictures), 0, a);
    blurRelief(b, a);
    blurRelief(a, b);
    // The picture's parts, in the relief's place for them (one row down, one column right).
    Cut ink(ReliefPlaneBytes, 0), raised(ReliefPlaneBytes, 0);
    const Cut drawn = testing::inkOf(picture);
    for (int y = 0; y + 1 < FrameHeight; ++y)
        for (int x = 0; x + 1 < FrameWidth; ++x)
            ink[static_cast<std::size_t>((y + 1) * FrameWidth + x + 1)] = drawn[static_cast<std::size_t>(y * FrameWidth + x)];
    for (std::size_t i = 0; i < raised.size(); ++i) raised[i] = first[i] >= TenthCut;
    const std::vector<int> part = testing::pieceLabels(ink), piece = testing::pieceLabels(raised);
    std::vector<int> pieceOfPart, partOfPiece;
    int faults = 0;
    for (std::size_t i = 0; i < ink.size(); ++i) {
        if (part[i] < 0) continue;
        if (pieceOfPart.size() <= static_cast<std::size_t>(part[i])) pieceOfPart.resize(static_cast<std::size_t>(part[i]) + 1, -2);
        int& mine = pieceOfPart[static_cast<std::size_t>(part[i])];
        if (piece[i] < 0) continue;
        if (partOfPiece.size() <= static_cast<std::size_t>(piece[i])) partOfPiece.resize(static_cast<std::size_t>(piece[i]) + 1, -1);
        int& owner = partOfPiece[static_cast<std::size_t>(piece[i])];
        if (owner == -1) owner = part[i];
        if (owner != part[i]) ++faults, owner = part[i];
        mine = piece[i];
    }
    for (const int p : pieceOfPart) faults += p == -2 ? 1 : 0;
    return faults;
}

TEST(EveryPart, TheGrooveToAMarkSinksNineTenthsAtEverySize) {
    const char* marked[] = {
        "i",  "j", "Ã¤", "Ã¥", "Ã©", "Ã±", "qÌ", "hi",
        "Øª",                  // ت
        "Ø¨ÙØª",  // بيت
        "à¤¹à¤",  // हं: the anusvara over its letter
        "à¸à¸´à¹",  // กิ่: a vowel and a tone mark stacked
    };
    for (const char* text : marked) {
        int most = 1;
        while (testing::pageSetter().setPage(repeated(text, most + 1), 1)) ++most;
        for (int copies = 1; copies <= most; ++copies)
            for (const char* between : {" ", "/"}) {
                std::string line = text;
                for (int k = 1; k < copies; ++k) line.append(between).append(text);
                const Outcome<SetPage> set = testing::pageSetter().setPage(line, 1);
                if (!set) continue;  // too many lines
                EXPECT_EQ(partsRunTogether(set->picture), 0) << line << " at " << set->letterHeight << " px";
            }
    }
}

TEST(EveryPart, TheBuiltInPagesGroovesSinkNineTenths) {
    for (const std::string_view text : BuiltInTexts)
        EXPECT_EQ(partsRunTogether(testing::pictureOf(text)), 0) << text;
}

// The built-in pages keep theirs too: "three/lights" reads as such on the glass.
TEST(EveryPart, TheBuiltInPagesKeepTheirDots) {
    const struct {
        std::size_t page;
        int pieces;
    } pages[] = {{0, 9}, {1, 12}, {2, 12}, {3, 13}, {4, 10}};
    for (const auto& p : pages) {
        const PagePicture picture = testing::pictureOf(BuiltInTexts[p.page]);
        EXPECT_EQ(testing::inkPieces(testing::inkOf(picture)), p.pieces) << BuiltInTexts[p.page];
        EXPECT_EQ(testing::inkPieces(smoothedRelief(picture)), p.pieces) << BuiltInTexts[p.page];
    }
}

// Outlines drawn over one another: up to MostEdgesAcross edges meeting one row or column they
// are drawn (the 64-bit desktop's rasteriser, whose pool is the smaller, holds them), past it
// refused before FreeType sees them, on every host alike. Each square laid over the others adds
// two edges across its rows and two across its columns; none lies on a middle line.
TEST(EveryPart, OutlinesOverOneAnotherAreDrawnUpToTheBound) {
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const auto drawSquares = [&](int count) {
        std::vector<FT_Outline> squares(static_cast<std::size_t>(count));
        std::vector<PlacedOutline> placed;
        for (FT_Outline& square : squares) {
            EXPECT_EQ(FT_Outline_New(library, 4, 1, &square), 0);
            const FT_Vector corners[4] = {{0, 0}, {0, 20 * 64}, {20 * 64, 20 * 64}, {20 * 64, 0}};
            for (int i = 0; i < 4; ++i) {
                square.points[i] = corners[i];
                square.tags[i] = FT_CURVE_TAG_ON;
            }
            square.contours[0] = 3;
            placed.push_back(PlacedOutline{&square, 100 * 64, 100 * 64, 0});
        }
        PagePicture picture{};
        const Drawing drawn = drawKeepingParts(library, placed, 0, picture);
        for (FT_Outline& square : squares) FT_Outline_Done(library, &square);
        return std::pair{drawn, testing::isSet(picture, 110, FrameHeight - 110)};
    };
    const struct {
        int squares;
        Drawing drawing;
    } cases[] = {
        {1, Drawing::Drawn},
        {MostEdgesAcross / 2, Drawing::Drawn},
        {MostEdgesAcross / 2 + 1, Drawing::TooDense},
        {2 * MostEdgesAcross, Drawing::TooDense},  // more than any host's rasteriser holds
    };
    for (const auto& c : cases) {
        const auto [drawing, inked] = drawSquares(c.squares);
        EXPECT_EQ(drawing, c.drawing) << c.squares << " squares";
        EXPECT_EQ(inked, c.drawing == Drawing::Drawn) << c.squares << " squares";
    }
    FT_Done_FreeType(library);
}

}  // namespace
}  // namespace glasspane::lettering
