// What the recorder refuses (one line, exit code 2, nothing left behind) and how it reads its
// numbers, names and devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "record_fixture.h"

namespace glasspane::record {
namespace {

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    const char* message;            // a part of the one-line message
    const char* output = nullptr;   // a file that must not be left behind, in the test's folder
    const char* kept = nullptr;     // what the user had there, which must still be there
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ErrorCases : public RecordTest, public ::testing::WithParamInterface<ErrorCase> {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        PagePictures builtIn = builtInPages();
        std::vector<std::uint8_t> pages(builtIn.begin(), builtIn.end());
        writeFile(file("short.bin"), pages.data(), pages.size() - 1);
        auto lastRow = pages;
        lastRow[2 * PagePictureBytes + 199 * 40 + 17] = 0x10;  // picture 3
        writeFile(file("last-row.bin"), lastRow.data(), lastRow.size());
        auto lastColumn = pages;
        lastColumn[4 * PagePictureBytes + 120 * 40 + 39] = 0x01;  // picture 5
        writeFile(file("last-column.bin"), lastColumn.data(), lastColumn.size());
        writeFile(file("a-file"), "x", 1);
        fs::create_directory(file("empty"));
        // An ffmpeg that starts writing its output, then fails with a message of its own.
        std::string broken = "#!/bin/sh\nfor last; do :; done\necho partial > \"${last#file:}\"\n"
                             "echo 'Encoder libx264 broke down' >&2\nexit 1\n";
        fs::create_directory(file("broken"));
        writeFile(file("broken/ffmpeg"), broken.data(), broken.size());
        fs::permissions(file("broken/ffmpeg"), fs::perms::owner_all);
        // A raw file on a full disk: the writes fail part of the way through.
        std::error_code ignored;
        fs::create_symlink("/dev/full", file("full.raw"), ignored);
        writeFile(file("long.bin"), std::string(40001, '\0').data(), 40001);
        fs::create_directory(file("clip.mp4"));
        fs::create_directory(file("full.mkv"));
        writeFile(file("full.mkv/mine"), "x", 1);
        fs::create_directory(file("frames.raw"));
        // A file the user made read-only, one file with two names, and links that lead round.
        writeFile(file("read-only.raw"), "x", 1);
        fs::permissions(file("read-only.raw"), fs::perms(0444));
        writeFile(file("linked.mkv"), "x", 1);
        fs::create_hard_link(file("linked.mkv"), file("second-name.mkv"));
        fs::create_symlink("round.raw", file("loop.raw"), ignored);
        fs::create_symlink("loop.raw", file("round.raw"), ignored);
    }
};

TEST_P(ErrorCases, OneLineExitCodeTwoAndNothingLeftBehind) {
    const ErrorCase& c = GetParam();
    std::vector<std::string> args;
    for (std::string a : c.args) {
        if (auto at = a.find('@'); at != std::string::npos) a = a.substr(0, at) + folder_.string() + a.substr(at + 1);
        args.push_back(a);
    }
    std::optional<std::string> path;
    std::string name = c.name;
    if (name == "FfmpegMissing") path = file("empty").string();
    if (name == "FfmpegFails") path = file("broken").string();

    Outcome run = record(args, folder_, path);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("glasspane-record: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.output) {
        EXPECT_FALSE(fs::exists(file(c.output))) << c.output;
    }
    if (c.kept) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(file(c.kept)))) << c.kept;
    }
    // Nothing is said to be removed that the recorder did not make.
    EXPECT_EQ(run.err.find("removed"), std::string::npos) << run.err;
}

const char* const Raw = "@/out.raw";

INSTANTIATE_TEST_SUITE_P(
    BadInput, ErrorCases,
    ::testing::Values(
        ErrorCase{"UnknownOption", {"--colour", "red", "-o", Raw}, "--colour", "out.raw"},
        ErrorCase{"NoOutput", {"--frames", "3"}, "--output is required"},
        ErrorCase{"HourOutOfRange", {"--start", "25:00:00.00", "-o", Raw}, "--start 25:00:00.00: not a time of day", "out.raw"},
        ErrorCase{"MinuteOutOfRange", {"--start", "12:60:00.00", "-o", Raw}, "not a time of day", "out.raw"},
        ErrorCase{"ThreeDigitHundredths", {"--start", "12:00:00.100", "-o", Raw}, "not a time of day", "out.raw"},
        ErrorCase{"NoTimeAtAll", {"--start", "noon", "-o", Raw}, "not a time of day", "out.raw"},
        ErrorCase{"FpsZero", {"--fps", "0", "-o", Raw}, "--fps", "out.raw"},
        ErrorCase{"FpsAboveRange", {"--fps", "1001", "-o", Raw}, "--fps", "out.raw"},
        ErrorCase{"FpsNotWhole", {"--fps", "29.97", "-o", Raw}, "--fps 29.97: the rate is a whole number of passes a second", "out.raw"},
        ErrorCase{"FpsHexadecimal", {"--fps", "0x10", "-o", Raw}, "--fps 0x10", "out.raw"},
        ErrorCase{"FramesHexadecimal", {"--frames", "0x10", "-o", Raw}, "--frames 0x10", "out.raw"},
        ErrorCase{"UnknownOptionNamedFirst", {"--frams", "5", "-o", Raw}, "--frams: not an option", "out.raw"},
        ErrorCase{"StrayArgument", {"5", "-o", Raw}, "5: not expected", "out.raw"},
        ErrorCase{"StrayArgumentOfTwoLines", {"two\nlines", "-o", Raw}, "\"two\\nlines\": not expected", "out.raw"},
        ErrorCase{"NoFrames", {"--frames", "0", "-o", Raw}, "--frames", "out.raw"},
        ErrorCase{"NoSeconds", {"--seconds", "0", "-o", Raw}, "--seconds", "out.raw"},
        ErrorCase{"LessThanAFrame", {"--seconds", "0.001", "-o", Raw}, "less than one frame", "out.raw"},
        ErrorCase{"EscAtZero", {"--esc-at", "0", "-o", Raw}, "--esc-at", "out.raw"},
        ErrorCase{"SecondsAndFrames", {"--seconds", "2", "--frames", "3", "-o", Raw}, "excludes", "out.raw"},
        ErrorCase{"EscAtAndFrames", {"--esc-at", "2", "--frames", "3", "-o", Raw}, "excludes", "out.raw"},
        ErrorCase{"UnknownLook", {"--look", "sepia", "-o", Raw}, "--look", "out.raw"},
        ErrorCase{"BlendRaw", {"--look", "blend", "-o", Raw}, "raw frames are always the lines look", "out.raw"},
        ErrorCase{"UnknownStage", {"--stage", "glass", "-o", "@/out.mp4"}, "--stage glass: not a stage (list, grain", "out.mp4"},
        ErrorCase{"StageRaw", {"--stage", "disc", "-o", Raw}, "raw frames are the screen's", "out.raw"},
        ErrorCase{"StageAndLook", {"--stage", "disc", "--look", "blend", "-o", "@/out.mp4"}, "excludes", "out.mp4"},
        ErrorCase{"StageAndSize", {"--stage", "disc", "--size", "1600x1200", "-o", "@/out.mp4"}, "excludes", "out.mp4"},
        ErrorCase{"UnknownForm", {"-o", "@/out.avi"}, "not an output form (NAME.raw, -, PATTERN.png, NAME.png,", "out.avi"},
        ErrorCase{"SharingAsWebm", {"--for-sharing", "-o", "@/out.webm"}, "--for-sharing: makes an H.264 clip", "out.webm"},
        ErrorCase{"SharingAndLook", {"--for-sharing", "--look", "lines", "-o", "@/out.mp4"}, "excludes", "out.mp4"},
        ErrorCase{"MaxSizeZero", {"--max-size", "0", "-o", "@/out.mp4"}, "--max-size 0: not a size in bytes", "out.mp4"},
        ErrorCase{"MaxSizeUnknownUnit", {"--max-size", "8X", "-o", "@/out.mp4"}, "--max-size 8X: not a size", "out.mp4"},
        ErrorCase{"MaxSizeLossless", {"--max-size", "8M", "-o", "@/out.mkv"}, "--max-size: caps the size of an .mp4", "out.mkv"},
        ErrorCase{"PatternWithTwoFields", {"--frames", "2", "-o", "@/f%d-%d.png"}, "exactly one integer field"},
        ErrorCase{"PatternWithTextField", {"--frames", "2", "-o", "@/f%s.png"}, "one integer field"},
        ErrorCase{"PatternFieldTooWide", {"--frames", "2", "-o", "@/f%9999d.png"}, "too wide for a file name"},
        ErrorCase{"PatternPrecisionTooWide", {"--frames", "2", "-o", "@/f%.9999d.png"}, "too wide for a file name"},
        ErrorCase{"PatternNameTooLong", {"--frames", "2", "-o", "@/f%300d.png"}, "would be 305 characters long"},
        ErrorCase{"FolderMissing", {"--frames", "2", "-o", "@/nowhere/out.raw"}, "does not exist"},
        ErrorCase{"FolderMissingForFrames", {"--frames", "2", "-o", "@/nowhere/%04d.png"}, "does not exist"},
        ErrorCase{"FolderMissingOfTwoLines", {"--frames", "2", "-o", "@/no\nwhere/out.raw"}, "/no\\nwhere\" does not exist"},
        ErrorCase{"UnknownFormWithAnEscape", {"-o", "@/out\x1b[2J.avi"}, "/out\\x1b[2J.avi\": not an output form"},
        ErrorCase{"ReadOnlyRaw", {"--frames", "2", "-o", "@/read-only.raw"}, "is read-only", nullptr, "read-only.raw"},
        ErrorCase{"HardLinkedVideo", {"--frames", "2", "-o", "@/linked.mkv"}, "is one file with 2 names (hard links)", nullptr, "second-name.mkv"},
        ErrorCase{"LinksThatLeadRound", {"--frames", "2", "-o", "@/loop.raw"}, "is a symbolic link that leads round in a loop", nullptr, "round.raw"},
        ErrorCase{"FolderIsAFile", {"--frames", "2", "-o", "@/a-file/out.mkv"}, "is not a folder"},
        ErrorCase{"PagesMissing", {"--pages", "@/none.bin", "-o", Raw}, "--pages", "out.raw"},
        ErrorCase{"PagesShort", {"--pages", "@/short.bin", "-o", Raw}, "39999 bytes", "out.raw"},
        ErrorCase{"PagesLong", {"--pages", "@/long.bin", "-o", Raw}, "long.bin: 40001 bytes", "out.raw"},
        ErrorCase{"PagesEndlessDevice", {"--pages", "/dev/zero", "-o", Raw}, "--pages /dev/zero: a character device", "out.raw"},
        ErrorCase{"PagesFolder", {"--pages", "@/empty", "-o", Raw}, "a folder, not a page pictures file", "out.raw"},
        ErrorCase{"PagesUnreadable", {"--pages", "/proc/self/mem", "-o", Raw}, "--pages /proc/self/mem: 0 bytes", "out.raw"},
        ErrorCase{"PagesLastRow", {"--pages", "@/last-row.bin", "-o", Raw}, "picture 3 of 5 has lettering in its last row", "out.raw"},
        ErrorCase{"PagesLastColumn", {"--pages", "@/last-column.bin", "-o", Raw}, "picture 5 of 5 has lettering in its last column", "out.raw"},
        ErrorCase{"TextTooLong", {"--text", "a line far too long for the glass", "-o", Raw},
                  "--text: page 1 (\"a line far too long for the glass\") does not fit", "out.raw"},
        ErrorCase{"TextNotInTheFont", {"--text", "ok", "--text", "\xf0\x93\x80\x80", "-o", Raw},
                  "page 2: the font has no letter for", "out.raw"},
        ErrorCase{"SixTexts", {"--text", "1", "--text", "2", "--text", "3", "--text", "4", "--text", "5",
                               "--text", "6", "-o", Raw}, "6 texts", "out.raw"},
        ErrorCase{"TextAndPages", {"--text", "a", "--pages", "@/short.bin", "-o", Raw}, "excludes", "out.raw"},
        ErrorCase{"SizeNotFourByThree", {"--size", "1000x700", "-o", "@/out.mp4"}, "--size 1000x700: not 4:3", "out.mp4"},
        ErrorCase{"SizeMalformed", {"--size", "big", "-o", "@/out.mp4"}, "--size big: not a size", "out.mp4"},
        ErrorCase{"SizeTooSmall", {"--size", "160x120", "-o", "@/out.mp4"}, "the width must be from 320", "out.mp4"},
        ErrorCase{"SizeRaw", {"--size", "1600x1200", "-o", Raw}, "raw frames are always", "out.raw"},
        ErrorCase{"SizeOddFourTwoZero", {"--size", "1004x753", "--look", "blend", "-o", "@/out.mp4"},
                  "a 4:2:0 video needs an even width and height", "out.mp4"},
        ErrorCase{"DiskFull", {"--start", "12:00:00.00", "--frames", "20", "-o", "@/full.raw"}, "No space left on device", nullptr, "full.raw"},
        ErrorCase{"VideoOverAFolder", {"--frames", "2", "-o", "@/clip.mp4"}, "there is a folder of that name", nullptr, "clip.mp4"},
        ErrorCase{"VideoOverAFullFolder", {"--frames", "2", "-o", "@/full.mkv"}, "there is a folder of that name", nullptr, "full.mkv/mine"},
        ErrorCase{"RawOverAFolder", {"--frames", "2", "-o", "@/frames.raw"}, "there is a folder of that name", nullptr, "frames.raw"},
        ErrorCase{"RawLargerThanTheDisk", {"--frames", "4294967295", "-o", Raw}, "4,294,967,295 frames need 549,755,813,760,000 bytes", "out.raw"},
        ErrorCase{"FfmpegMissing", {"--start", "12:00:00.00", "--frames", "5", "-o", "@/out.mp4"}, "ffmpeg not found", "out.mp4"},
        ErrorCase{"FfmpegFails", {"--start", "12:00:00.00", "--frames", "5", "-o", "@/out.mp4"}, "Encoder libx264 broke down", "out.mp4"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- numbers, names and devices --------------------------------------------------------------

// Every way out is named in --help, with the same codes as the window's.
TEST_F(RecordTest, HelpNamesEveryExitCode) {
    Outcome run = record({"--help"}, folder_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* code : {"\n  0 ", "\n  1 ", "\n  2 ", "\n  128 + N "})
        EXPECT_NE(run.out.find(code), std::string::npos) << code;
    for (const char* other : {"\n  3 ", "Excludes", "REQUIRED", "{lines,blend}"})
        EXPECT_EQ(run.out.find(other), std::string::npos) << other;
}

TEST_F(RecordTest, NumbersAreDecimalWithOrWithoutLeadingZeros) {
    Outcome run = record({"--start", "06:00:00.00", "--fps", "070", "--frames", "010", "-o", file("zeros.raw")}, folder_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    expectRawFrames(readFile(file("zeros.raw")), referencePictures(hundredths("06:00:00.00"), 70, 10));
    Outcome eight = record({"--start", "06:00:00.00", "--frames", "08", "-o", file("eight.raw")}, folder_);
    ASSERT_EQ(eight.exitCode, 0) << eight.err;
    EXPECT_EQ(fs::file_size(file("eight.raw")), 8 * FrameBytes);
}

TEST_F(RecordTest, ExtensionsChooseTheFormWhateverTheirCase) {
    Outcome raw = record({"--start", "06:00:00.00", "--frames", "2", "-o", file("OUT.RAW")}, folder_);
    ASSERT_EQ(raw.exitCode, 0) << raw.err;
    EXPECT_EQ(fs::file_size(file("OUT.RAW")), 2 * FrameBytes);
    Outcome png = record({"--start", "06:00:00.00", "--frames", "2", "-o", file("F%d.Png")}, folder_);
    ASSERT_EQ(png.exitCode, 0) << png.err;
    EXPECT_TRUE(fs::exists(file("F1.Png")));
}

// A device takes raw frames as they are and is never removed: /dev/null is a run that keeps
// nothing.
TEST_F(RecordTest, ACharacterDeviceTakesRawFrames) {
    Outcome run = record({"--start", "06:00:00.00", "--frames", "3", "-o", "/dev/null"}, folder_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("3 frames"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// However wide the field, every frame gets a name of its own: none overwrites another.
TEST_F(RecordTest, AWideFieldStillGivesEveryFrameItsOwnName) {
    for (const char* pattern : {"w%64d.png", "p%.99d.png", "m%-80d.png"}) {
        SCOPED_TRACE(pattern);
        fs::remove_all(file("frames"));
        fs::create_directory(file("frames"));
        Outcome run = record({"--start", "06:00:00.00", "--frames", "3", "-o", (file("frames") / pattern).string()}, folder_);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(namesIn(file("frames")).size(), 3u);
    }
}

}  // namespace
}  // namespace glasspane::record
