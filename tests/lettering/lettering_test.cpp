// Page lettering set from text: every page keeps its margins and stays large enough to read,
// texts repeat to fill the five pages, and what cannot be set is refused naming its page.
#include "lettering/lettering.h"
#include "lettering/page_font.h"
#include "ink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/pages.h"

namespace glasspane::lettering {
namespace {

using testing::isSet;

struct InkBox {
    int left = FrameWidth, right = -1, top = FrameHeight, bottom = -1;
};

InkBox inkBox(const PagePicture& picture) {
    InkBox box;
    for (int y = 0; y < FrameHeight; ++y)
        for (int x = 0; x < FrameWidth; ++x)
            if (isSet(picture, x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

class LetteringTest : public ::testing::Test {
protected:
    static Typesetter& setter() { return testing::pageSetter(); }
};

TEST_F(LetteringTest, TheFontFoundIsDejaVuSansBold) {
    const std::filesystem::path font = *findPageFont();
    EXPECT_EQ(font.filename(), "DejaVuSans-Bold.ttf");
    EXPECT_TRUE(std::filesystem::is_regular_file(font)) << font;
}

TEST_F(LetteringTest, TheBuiltInTextsGiveTheBuiltInPagesWithLargeLetters) {
    std::vector<std::string> texts(BuiltInTexts.begin(), BuiltInTexts.end());
    const PagePictureSet pages = *setPages(setter(), texts);
    const PagePictures builtIn = builtInPages();
    EXPECT_TRUE(std::equal(pages.begin(), pages.end(), builtIn.begin()))
        << "src/data/pages.bin is not what the built-in texts give: run tools/make-pages.sh";
    for (std::size_t p = 0; p < BuiltInTexts.size(); ++p)
        EXPECT_GE(setter().setPage(BuiltInTexts[p], 1)->letterHeight, 36) << BuiltInTexts[p];
}

// Whatever the text, the lettering keeps clear of the glass's dark edges, is centred, leaves the
// last row and column blank (the relief draws one pixel further down and right), and reads.
TEST_F(LetteringTest, EveryPageKeepsItsMarginsAndIsCentred) {
    const char* texts[] = {
        "M",          "WWWWWW",   "iiiiiiiiiiiiiiiiiiii", "happy/new year",
        "a/b/c/d",    "été/Ελλάδα/Привет", "jjj/ÅÅÅ",     "Qg/yp",
        "¡Olé!",      "  spaced  ",
    };
    for (const char* text : texts) {
        const Outcome<SetPage> setPage = setter().setPage(text, 1);
        ASSERT_TRUE(setPage) << setPage.refusal;
        const SetPage& set = *setPage;
        const InkBox box = inkBox(set.picture);
        ASSERT_GE(box.right, 0) << text;
        EXPECT_GE(box.left, SideMargin) << text;
        EXPECT_LE(box.right, FrameWidth - 1 - SideMargin) << text;
        EXPECT_GE(box.top, TopMargin) << text;
        EXPECT_LE(box.bottom, FrameHeight - 1 - TopMargin) << text;
        EXPECT_NEAR(box.left + box.right, FrameWidth - 1, 2) << text;
        EXPECT_NEAR(box.top + box.bottom, FrameHeight - 1, 2) << text;
        EXPECT_GE(set.letterHeight, LeastLetterHeight) << text;
    }
}

TEST_F(LetteringTest, ShorterTextsAreSetLarger) {
    // Narrower, then fewer lines.
    EXPECT_GT(setter().setPage("glass", 1)->em, setter().setPage("glass pane", 1)->em);
    EXPECT_GT(setter().setPage("a/b", 1)->em, setter().setPage("a/b/c/d", 1)->em);
}

TEST_F(LetteringTest, ATextWithoutInkIsABlankPage) {
    for (const char* text : {"", " ", "/", " / "})
        EXPECT_EQ(inkBox(setter().setPage(text, 1)->picture).right, -1) << '"' << text << '"';
}

TEST_F(LetteringTest, FewerThanFiveTextsRepeatInOrder) {
    const std::vector<std::string> texts{"one", "two/lines", "three"};
    const PagePictureSet pages = *setPages(setter(), texts);
    for (std::size_t p = 0; p < PageCount; ++p) {
        const PagePicture alone = setter().setPage(texts[p % texts.size()], 1)->picture;
        EXPECT_TRUE(std::equal(alone.begin(), alone.end(),
                               pages.begin() + static_cast<std::ptrdiff_t>(p * PagePictureBytes)))
            << "page " << p + 1;
    }
}

// Each refusal names the page and says what is wrong, in one line.
TEST_F(LetteringTest, WhatCannotBeSetIsRefusedNamingThePage) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"\xff", "page 2: byte 1 of the text is not UTF-8"},
        {"ab\xc0\xaf", "page 2: byte 3 of the text is not UTF-8"},    // an overlong '/'
        {"\xed\xa0\x80", "page 2: byte 1 of the text is not UTF-8"},  // a surrogate
        {"cut \xe2\x82", "page 2: byte 5 of the text is not UTF-8"},
        {"\xf0\x93\x80\x80", "page 2: the font has no letter for '\xf0\x93\x80\x80' (U+13000)"},  // no face has it
        {"crab \xf0\x9f\xa6\x80", "page 2: the font has no letter for '\xf0\x9f\xa6\x80' (U+1F980)"},
        {"the quick brown fox jumps over the lazy dog",
         "page 2 (\"the quick brown fox jumps over the lazy dog\") does not fit on the glass with "
         "letters of 24 pixels or more"},
        {"a/b/c/d/e/f/g", "page 2 (\"a/b/c/d/e/f/g\") does not fit"},
        {"two\nlines", "page 2: the font has no letter for (U+000A)"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> texts{"fine", c.text};
        const Outcome<PagePictureSet> set = setPages(setter(), texts);
        ASSERT_FALSE(set) << c.text << ": set";
        EXPECT_EQ(set.refusal.find('\n'), std::string::npos) << set.refusal;
        EXPECT_NE(set.refusal.find(c.says), std::string::npos) << set.refusal;
    }
}

// A hostile text costs one pass over it: past MostCharacters it is refused, quoting only its
// start; below, even hundreds of line breaks or spaces are set (as a blank page).
TEST_F(LetteringTest, AHugeTextIsRefusedQuotingOnlyItsStart) {
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {std::string(100000, 'a'), "page 1 (\"" "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" "\xE2\x80\xA6\") has 100000 "
                                   "characters; a page holds at most 500"},
        {std::string(3000, '/'), "has 3000 characters"},
        {std::string(3000, ' '), "has 3000 characters"},
        {"two\nlines" + std::string(600, 'x'), "page 1 (\"two?lines"},
    };
    for (const auto& c : cases) {
        const Outcome<SetPage> set = setter().setPage(c.text, 1);
        ASSERT_FALSE(set);
        EXPECT_NE(set.refusal.find(c.says), std::string::npos) << set.refusal;
        EXPECT_EQ(set.refusal.find('\n'), std::string::npos) << set.refusal;
        EXPECT_LE(set.refusal.size(), 120u) << set.refusal;
    }
    for (const std::string& blank : {std::string(MostCharacters, '/'), std::string(MostCharacters, ' ')}) {
        const Outcome<SetPage> set = setter().setPage(blank, 1);
        ASSERT_TRUE(set) << set.refusal;
        EXPECT_EQ(inkBox(set->picture).right, -1);
    }
}

// Marks the face cannot stack pile onto their letter. Every host sets or refuses such a letter
// alike, counting its marks as drawn (through the joiners and direction controls between them),
// and a letter under marks too thick to draw is refused naming its page and its marks, never as
// a fault of the font.
TEST_F(LetteringTest, ALetterUnderTooManyMarksIsRefusedAlikeEverywhere) {
    const auto times = [](std::string_view piece, std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i) text.append(piece);
        return text;
    };
    const std::string stroke = "\xCC\xB6";        // U+0336, a long stroke drawn over its letter
    const std::string tilde = "\xCC\xB4";         // U+0334, a tilde drawn over its letter
    const std::string acute = "\xCC\x81";         // U+0301, stacked above
    const std::string vocalicLl = "\xE0\xB1\xA3";  // U+0C63, a Telugu vowel sign of many strokes
    const std::string lrm = "\xE2\x80\x8E", zwj = "\xE2\x80\x8D";
    const struct {
        std::string text;
        const char* says;  // nullptr: set
    } cases[] = {
        {"a" + times(stroke, 150), "has a letter with 150 marks; a letter carries at most 30"},
        {"a" + times(tilde, 120), "has a letter with 120 marks"},
        {"ok/a" + times(acute, MostMarks + 1), "has a letter with 31 marks"},
        {"a" + times(stroke + lrm, 40), "has a letter with 40 marks"},  // one letter as drawn
        {"a" + times(stroke + zwj, 40), "has a letter with 40 marks"},
        {"a" + times(tilde, 30), "has more marks over one another on line 1 than can be drawn; give its "
                                 "letters fewer marks"},
        {"ok/\xE0\xB0\x95" + times(vocalicLl, 16), "on line 2 than can be drawn"},
        {"a" + times(stroke, MostMarks), nullptr},
        {"a" + times(tilde, 20), nullptr},
        {times("a" + times(stroke, 20), 4), nullptr},  // marks on every letter, each letter's own
        {"a\xD6\xB7", nullptr},  // U+05B7, whose outline holds a stray point
    };
    for (const auto& c : cases) {
        const Outcome<SetPage> set = setter().setPage(c.text, 2);
        if (c.says == nullptr) {
            EXPECT_TRUE(set) << set.refusal;
            continue;
        }
        ASSERT_FALSE(set) << c.says;
        EXPECT_EQ(set.refusal.rfind("page 2 (\"", 0), 0u) << set.refusal;
        EXPECT_NE(set.refusal.find(c.says), std::string::npos) << set.refusal;
        EXPECT_EQ(set.refusal.find('\n'), std::string::npos) << set.refusal;
    }
}

TEST_F(LetteringTest, NoTextsAndMoreThanFiveAreRefused) {
    EXPECT_FALSE(setPages(setter(), std::vector<std::string>{}));
    EXPECT_EQ(setPages(setter(), std::vector<std::string>(6, "word")).refusal,
              "6 texts; the glass shows at most 5 pages");
}

TEST(Lettering, AFontThatCannotBeReadIsNamed) {
    EXPECT_EQ(Typesetter::fromFile("no-such-font.ttf").refusal, "the font no-such-font.ttf cannot be read");
    const std::vector<std::uint8_t> notAFont(1000, 0x41);
    EXPECT_EQ(Typesetter::fromBytes(notAFont, "given").refusal, "the font given cannot be read");
}

TEST_F(LetteringTest, ThePreviewShowsEachPictureBesideItsRelief) {
    const std::vector<std::string> texts{"I"};
    const PagePictureSet pages = *setPages(setter(), texts);
    const GreyImage preview = previewImage(pages);
    ASSERT_EQ(preview.width, 2 * FrameWidth + 4);
    ASSERT_EQ(preview.height, 5 * FrameHeight + 4 * 4);
    // The middle of the I: set in the picture, at full height in the relief beside it.
    const int x = FrameWidth / 2, y = FrameHeight / 2;
    ASSERT_TRUE(isSet(setter().setPage("I", 1)->picture, x, y));
    EXPECT_EQ(preview.pixels[static_cast<std::size_t>(y * preview.width + x)], 255);
    EXPECT_EQ(preview.pixels[static_cast<std::size_t>(y * preview.width + FrameWidth + 4 + x)], 255);
    EXPECT_EQ(preview.pixels[static_cast<std::size_t>(y * preview.width + 2)], 0);
}

}  // namespace
}  // namespace glasspane::lettering
