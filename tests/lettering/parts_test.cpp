// Every part of a letter is kept: a dot never merges with its stem, nor a counter closes, in the
// one-bit picture; and in the relief the core builds from it (the grain at its mean, the
// lettering raised and smoothed twice), cut halfway between the grain and the lettering, every
// dot still stands apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ink.h"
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

}  // namespace
}  // namespace glasspane::lettering
