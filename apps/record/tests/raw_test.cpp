// The recorder's raw frames, to a file and to standard output, with the pages and texts it is
// given, Esc at a pass, and the credits text that follows on standard output or error.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>

#include <algorithm>
#include <ostream>
#include <unistd.h>

#include "frame/system.h"
#include "record_fixture.h"

namespace glasspane::record {
namespace {

struct RawCase {
    const char* name;
    const char* start;
    std::uint32_t fps;
    std::size_t frames;
};

void PrintTo(const RawCase& c, std::ostream* os) { *os << c.name; }

class RawOutput : public RecordTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawOutput, MatchesTheSystemPassByPass) {
    const RawCase& c = GetParam();
    Outcome run = record({"--start", c.start, "--fps", std::to_string(c.fps), "--frames",
                      std::to_string(c.frames), "-o", file("out.raw")},
                     folder_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    expectRawFrames(readFile(file("out.raw")), referencePictures(hundredths(c.start), c.fps, c.frames));
}

// The stretch each case is meant to cover really lies inside it.
TEST_P(RawOutput, CoversWhatItIsMeantTo) {
    const RawCase& c = GetParam();
    host::SystemRun run(SimulatedClock{hundredths(c.start), c.fps});
    run.startUp();
    bool switched = false;
    bool split = false;
    bool midnight = false;
    for (std::size_t k = 0; k < c.frames; ++k) {
        std::uint8_t page = run.system().pageIndex();
        run.runPass();
        switched |= run.system().pageIndex() != page;
        split |= run.system().runClock().now >= 1500;
        midnight |= run.ticks().passTick(k) < run.ticks().startTick();
    }
    std::string name = c.name;
    if (name == "PageSwitch") {
        EXPECT_TRUE(switched);
    }
    if (name == "LightsSplit") {
        EXPECT_TRUE(split);
    }
    if (name == "Midnight") {
        EXPECT_TRUE(midnight);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, RawOutput,
                         ::testing::Values(RawCase{"DefaultRate", "12:34:56.78", 70, 40},
                                           RawCase{"PageSwitch", "08:15:00.00", 10, 110},
                                           RawCase{"LightsSplit", "17:45:30.25", 10, 160},
                                           RawCase{"Midnight", "23:59:58.50", 20, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordTest, StandardOutputCarriesTheSameFramesAsAFile) {
    Outcome toFile = record({"--start", "06:00:00.00", "--frames", "8", "-o", file("out.raw")}, folder_);
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    Outcome toStdout = record({"--start", "06:00:00.00", "--frames", "8", "-o", "-"}, folder_);
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, readFile(file("out.raw")));
}

// Standard output, by "-" or by the system's names for it, takes the frames where it stands: a
// pipe gets them, a file opened for appending keeps what it held and gets them after; a name
// for another descriptor takes them too.
TEST_F(RecordTest, StandardOutputByAnyNameTakesTheFramesWhereItStands) {
    const std::vector<std::string> args{"--start", "06:00:00.00", "--frames", "3", "-o"};
    std::vector<std::string> toFile = args;
    toFile.push_back(file("out.raw").string());
    ASSERT_EQ(record(toFile, folder_).exitCode, 0);
    const std::string frames = readFile(file("out.raw"));
    for (const char* name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        host::ChildOptions options;
        options.arguments = {GLASSPANE_RECORD_EXECUTABLE};
        options.arguments.insert(options.arguments.end(), args.begin(), args.end());
        options.arguments.push_back(name);
        options.output = host::ChildStream::pipe();
        options.error = host::ChildStream::writeTo(file("stderr.txt").string());
        std::string piped;
        {
            host::ChildProcess child(options);
            ASSERT_TRUE(child.started());
            char buffer[65536];
            for (ssize_t n; (n = read(child.output(), buffer, sizeof buffer)) > 0;)
                piped.append(buffer, static_cast<std::size_t>(n));
            const auto status = child.wait(std::chrono::seconds(60));
            ASSERT_TRUE(status.has_value());
            EXPECT_EQ(status->shellCode(), 0) << readFile(file("stderr.txt"));
        }
        EXPECT_TRUE(piped == frames) << piped.size() << " bytes";

        writeFile(file("log.raw"), "earlier", 7);
        std::vector<std::string> named = args;
        named.push_back(name);
        const Outcome appended = record(named, folder_, std::nullopt,
                                        host::ChildStream::file(file("log.raw").string(), O_WRONLY | O_APPEND));
        EXPECT_EQ(appended.exitCode, 0) << appended.err;
        EXPECT_TRUE(readFile(file("log.raw")) == "earlier" + frames);
    }
    // Another descriptor, open for appending (the shell's 3>>log.raw), which the child inherits.
    writeFile(file("log.raw"), "earlier", 7);
    const int appending = open(file("log.raw").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(appending, 0);
    std::vector<std::string> named = args;
    named.push_back("/dev/fd/" + std::to_string(appending));
    const Outcome appended = record(named, folder_);
    close(appending);
    EXPECT_EQ(appended.exitCode, 0) << appended.err;
    EXPECT_TRUE(readFile(file("log.raw")) == "earlier" + frames);
}

TEST_F(RecordTest, SecondsCountFramesAtTheChosenRate) {
    Outcome run = record({"--start", "06:00:00.00", "--fps", "25", "--seconds", "0.4", "-o", file("out.raw")}, folder_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fs::file_size(file("out.raw")), 10 * FrameBytes);
}

TEST_F(RecordTest, DefaultStartIsTheHostsTimePrintedSoItCanBeRepeated) {
    Outcome first = record({"--frames", "3", "-o", file("first.raw")}, folder_);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    auto at = first.err.find("--start ");
    ASSERT_NE(at, std::string::npos) << first.err;
    std::string start = first.err.substr(at + 8, 11);
    std::uint32_t parsed = 0;
    ASSERT_TRUE(parseTimeOfDay(start, parsed)) << start;
    Outcome again = record({"--start", start, "--frames", "3", "-o", file("again.raw")}, folder_);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(readFile(file("first.raw")), readFile(file("again.raw")));
}

TEST_F(RecordTest, PagesFileTakesThePlaceOfTheBuiltInPictures) {
    // The built-in pictures in reverse page order: a valid file that shows other pages.
    PagePictures builtIn = builtInPages();
    std::vector<std::uint8_t> reversed(builtIn.size());
    for (std::size_t p = 0; p < PageCount; ++p)
        std::copy_n(builtIn.data() + (PageCount - 1 - p) * PagePictureBytes, PagePictureBytes,
                    reversed.data() + p * PagePictureBytes);
    writeFile(file("pages.bin"), reversed.data(), reversed.size());

    Outcome run = record({"--start", "10:00:00.00", "--frames", "4", "--pages", file("pages.bin"), "-o", file("out.raw")},
                     folder_);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string raw = readFile(file("out.raw"));
    expectRawFrames(raw, referencePictures(hundredths("10:00:00.00"), 70, 4, PagePictures(reversed.data(), reversed.size())));
    auto builtInFrames = referencePictures(hundredths("10:00:00.00"), 70, 1);
    EXPECT_NE(raw.substr(0, FrameBytes), std::string(builtInFrames[0].indices.begin(), builtInFrames[0].indices.end()));
}

// Your own words: --text gives exactly the frames of --pages with the file glasspane-pages
// makes from the same texts, in every script (the sample texts of tests/lettering/scripts.tsv,
// five to a run).
TEST_F(RecordTest, TextsGiveTheFramesOfTheirPagesFile) {
    std::vector<std::vector<std::string>> runs{{"hello/world", "été"}};
    std::ifstream samples(GLASSPANE_SCRIPT_SAMPLES);
    for (std::string line; std::getline(samples, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t text = line.find('\t') + 1;
        if (runs.size() == 1 || runs.back().size() == 5) runs.emplace_back();
        runs.back().push_back(line.substr(text, line.find('\t', text) - text));
    }
    ASSERT_GE(runs.size(), 5u) << "the sample texts";
    for (const std::vector<std::string>& run : runs) {
        SCOPED_TRACE(run.front());
        std::vector<std::string> texts;
        for (const std::string& text : run) texts.insert(texts.end(), {"--text", text});
        std::vector<std::string> pagesArgs = texts;
        pagesArgs.insert(pagesArgs.end(), {"-o", file("own.bin")});
        const Outcome pages = runProgram(GLASSPANE_PAGES_EXECUTABLE, pagesArgs, folder_);
        ASSERT_EQ(pages.exitCode, 0) << pages.err;

        std::vector<std::string> fromText{"--start", "10:00:00.00", "--frames", "3", "-o", file("text.raw")};
        fromText.insert(fromText.end(), texts.begin(), texts.end());
        const Outcome byText = record(fromText, folder_);
        ASSERT_EQ(byText.exitCode, 0) << byText.err;
        const Outcome byFile = record({"--start", "10:00:00.00", "--frames", "3", "--pages", file("own.bin"),
                                       "-o", file("file.raw")},
                                      folder_);
        ASSERT_EQ(byFile.exitCode, 0) << byFile.err;
        const std::string raw = readFile(file("text.raw"));
        EXPECT_EQ(raw, readFile(file("file.raw")));
        const std::string pictures = readFile(file("own.bin"));
        expectRawFrames(raw, referencePictures(hundredths("10:00:00.00"), 70, 3,
                                               PagePictures(reinterpret_cast<const std::uint8_t*>(pictures.data()),
                                                            pictures.size())));
    }
}

// ---- Esc ----------------------------------------------------------------------------------

// The pass at which the first page switch happens, where the system shows its black frame.
std::size_t firstSwitchPass(std::uint32_t start, std::uint32_t fps) {
    host::SystemRun run(SimulatedClock{start, fps});
    run.startUp();
    for (std::size_t k = 0;; ++k) {
        std::uint8_t page = run.system().pageIndex();
        run.runPass();
        if (run.system().pageIndex() != page) return k;
    }
}

TEST_F(RecordTest, EscAtAPassEndsWithTheCreditsAndTheSystemsExitCode) {
    const std::uint32_t start = hundredths("21:00:00.00");
    const std::size_t onBlackFrame = firstSwitchPass(start, 10);
    for (std::size_t escAt : {std::size_t{1}, std::size_t{5}, onBlackFrame}) {
        SCOPED_TRACE("--esc-at " + std::to_string(escAt));
        Outcome run = record({"--start", "21:00:00.00", "--fps", "10", "--esc-at", std::to_string(escAt), "-o",
                          file("out.raw")},
                         folder_);
        EXPECT_EQ(run.exitCode, EscExitCode) << run.err;
        // The console shows the text up to its "$".
        EXPECT_EQ(run.out, std::string(CreditsText, sizeof CreditsText - 2));
        expectRawFrames(readFile(file("out.raw")), referencePictures(start, 10, escAt));
    }
}

TEST_F(RecordTest, EscWithFramesOnStandardOutputSendsTheCreditsToStandardError) {
    Outcome run = record({"--start", "21:00:00.00", "--esc-at", "2", "-o", "-"}, folder_);
    EXPECT_EQ(run.exitCode, EscExitCode) << run.err;
    EXPECT_EQ(run.out.size(), 2 * FrameBytes);
    EXPECT_NE(run.err.find(std::string(CreditsText, sizeof CreditsText - 2)), std::string::npos);
}

// ---- standard output -----------------------------------------------------------------------------

struct CreditsCase {
    const char* name;
    host::ChildStream output;
    const char* message;
};

void PrintTo(const CreditsCase& c, std::ostream* os) { *os << c.name; }

class CreditsLost : public RecordTest, public ::testing::WithParamInterface<CreditsCase> {};

// The credits text is the system's output: when it cannot be written, the run has failed.
TEST_P(CreditsLost, IsAFailureOnOneLine) {
    const CreditsCase& c = GetParam();
    Outcome run = record({"--start", "21:00:00.00", "--esc-at", "3", "-o", file("out.raw")}, folder_, std::nullopt, c.output);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // The frames were written all the same, and the line says where.
    EXPECT_NE(run.err.find("3 frames"), std::string::npos) << run.err;
    EXPECT_EQ(fs::file_size(file("out.raw")), 3 * FrameBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, CreditsLost,
    ::testing::Values(CreditsCase{"Closed", host::ChildStream::closed(), "standard output is closed"},
                      CreditsCase{"Full", host::ChildStream::writeTo("/dev/full"), "No space left on device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordTest, FramesToAClosedStandardOutputAreRefused) {
    Outcome run = record({"--frames", "3", "-o", "-"}, folder_, std::nullopt, host::ChildStream::closed());
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("standard output is closed"), std::string::npos) << run.err;
}

// A reader that takes part of the stream (`head -c 1000`) is told of in bytes.
TEST_F(RecordTest, AReaderThatStopsEarlyIsToldOfInBytes) {
    host::ChildOptions options;
    options.arguments = {GLASSPANE_RECORD_EXECUTABLE, "--start", "06:00:00.00", "--frames", "50", "-o", "-"};
    options.output = host::ChildStream::pipe();
    options.error = host::ChildStream::writeTo(file("stderr.txt").string());
    host::ChildProcess child(options);
    ASSERT_TRUE(child.started());
    char taken[1000];
    std::size_t got = 0;
    while (got < sizeof taken) {
        ssize_t n = read(child.output(), taken + got, sizeof taken - got);
        ASSERT_GT(n, 0);
        got += static_cast<std::size_t>(n);
    }
    child.closeOutput();
    auto status = child.wait(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->shellCode(), 2);
    std::string err = readFile(file("stderr.txt"));
    EXPECT_NE(err.find("standard output closed after "), std::string::npos) << err;
    EXPECT_NE(err.find(" bytes of frame 0"), std::string::npos) << err;
    EXPECT_EQ(err.find("no frame was written"), std::string::npos) << err;
}

}  // namespace
}  // namespace glasspane::record
