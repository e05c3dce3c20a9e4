// Shaping and direction: Arabic letters join, right-to-left scripts run right to left, the
// direction controls steer and are never drawn, marks sit on their letters, and a text too long
// for any page is refused at once, quoting only its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ink.h"

namespace glasspane::lettering {
namespace {

using testing::Cut;
using testing::pictureOf;

#define LRO "\xE2\x80\xAD"
#define RLO "\xE2\x80\xAE"
#define LRE "\xE2\x80\xAA"
#define PDF "\xE2\x80\xAC"
#define LRM "\xE2\x80\x8E"
#define RLM "\xE2\x80\x8F"
#define ALM "\xD8\x9C"
#define LRI "\xE2\x81\xA6"
#define PDI "\xE2\x81\xA9"

TEST(Shaping, ArabicLettersJoin) {
    // سلام: seen, lam and alef join (lam-alef one shape); alef joins nothing after it.
    EXPECT_EQ(testing::inkPieces(testing::inkOf(pictureOf("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"))), 2);
    // The same letters apart.
    EXPECT_EQ(testing::inkPieces(testing::inkOf(pictureOf("\xD8\xB3 \xD9\x84 \xD8\xA7 \xD9\x85"))), 4);
}

// A right-to-left text is its letters in reverse forced left to right: same shapes, same places.
TEST(Shaping, RightToLeftRunsAreShownInReverse) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", LRO "\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9" PDF},  // שלום
        // A left-to-right line keeps its Latin first and shows the Hebrew run reversed.
        {"abc \xD7\x90\xD7\x91\xD7\x92", LRO "abc \xD7\x92\xD7\x91\xD7\x90" PDF},
        // Forced right to left, Latin runs backwards too.
        {RLO "\xD7\x90\xD7\x91\xD7\x92" PDF, LRO "\xD7\x92\xD7\x91\xD7\x90" PDF},
        {RLO "xo" PDF, "ox"},
    };
    for (const auto& c : cases) {
        const PagePicture text = pictureOf(c.text), shown = pictureOf(c.shown);
        EXPECT_GT(testing::inkPieces(testing::inkOf(text)), 0) << c.text;
        EXPECT_EQ(text, shown) << c.text;
    }
    EXPECT_NE(pictureOf("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"),
              pictureOf("\xD7\x9D\xD7\x95\xD7\x9C\xD7\xA9")) << "Hebrew set in the order typed";
}

// The direction controls and marks are honoured and never drawn, never refused as letters the
// face lacks.
TEST(Shaping, DirectionControlsAreNeverDrawn) {
    const PagePicture plain = pictureOf("glass");
    for (const char* marked : {"gl" LRM "ass", RLM "glass", "gla" ALM "ss", LRE "glass" PDF, LRO "glass" PDF,
                               "gl" LRI "as" PDI "s", LRM LRM LRM "glass"}) {
        const Outcome<SetPage> set = testing::pageSetter().setPage(marked, 1);
        ASSERT_TRUE(set) << set.refusal;
        EXPECT_EQ(set->picture, plain) << marked;
    }
    EXPECT_EQ(testing::inkPieces(testing::inkOf(pictureOf(LRM RLM PDF))), 0);
}

TEST(Shaping, MarksSitOnTheirLetters) {
    // A decomposed letter is its composed form.
    EXPECT_EQ(pictureOf("e\xCC\x81t\xC3\xA9"), pictureOf("\xC3\xA9t\xC3\xA9"));
    // A mark with no composed form sits over its letter, not beside it: q, then the two dots of
    // a combining diaeresis above it.
    const std::vector<testing::Box> pieces = testing::pieceBoxes(testing::inkOf(pictureOf("q\xCC\x88")));
    ASSERT_EQ(pieces.size(), 3u);
    const auto q = std::max_element(pieces.begin(), pieces.end(), [](const testing::Box& a, const testing::Box& b) {
        return a.bottom < b.bottom;
    });
    for (auto dot = pieces.begin(); dot != pieces.end(); ++dot) {
        if (dot == q) continue;
        EXPECT_LT(dot->bottom, q->top);
        EXPECT_GE(dot->left, q->left);
        EXPECT_LE(dot->right, q->right);
    }
}

// The font's kerning: the o tucks under the T's bar; the h, unkerned, keeps clear of it.
TEST(Shaping, KerningIsTheFonts) {
    const std::vector<testing::Box> to = testing::pieceBoxes(testing::inkOf(pictureOf("To")));
    const std::vector<testing::Box> th = testing::pieceBoxes(testing::inkOf(pictureOf("Th")));
    ASSERT_EQ(to.size(), 2u);
    ASSERT_EQ(th.size(), 2u);
    EXPECT_LT(to[1].left, to[0].right);
    EXPECT_GT(th[1].left, th[0].right);
}

}  // namespace
}  // namespace glasspane::lettering
