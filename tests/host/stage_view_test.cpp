// The stage view: every stage's picture pinned on one fixed start, what it rebuilds matches what
// the system built, and looking changes nothing of the system.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "host/arguments.h"
#include "host/picture_file.h"
#include "host/stage_view.h"
#include "host/system_run.h"

namespace glasspane::host {
namespace {

// The fixed start: 17 seconds in, on the second page, two seconds after the lights parted.
constexpr const char* PinnedStart = "12:34:56.78";
constexpr std::uint32_t PinnedFps = 70;
constexpr std::uint64_t PinnedPass = 1190;

// Each stage's picture at the fixed start, as a hash of its RGB bytes. The page pictures shape
// relief, refraction, channels and lines (grain, disc and windows do not depend on them): when
// the pages change, run the test, look at the pictures it writes beside its output
// (test-output/stage-NAME.png) and take the new hashes from its messages.
const struct {
    const char* stage;
    std::uint64_t hash;
} PinnedStages[] = {
    {"grain", 0x1004bebaac842d86},
    {"relief", 0xe8b118312d90ac9d},
    {"refraction", 0x3c0b8e889a5fba2f},
    {"disc", 0x72a966b70d16df9b},
    {"windows", 0x3b5721a744ff6671},
    {"channels", 0x8c55ac6b03a3a605},
    {"lines", 0x40562a40529fe105},
};

std::uint32_t hundredths(const char* text) {
    std::uint32_t value = 0;
    EXPECT_TRUE(parseTimeOfDay(text, value)) << text;
    return value;
}

void runTo(SystemRun& run, std::uint64_t pass) {
    ASSERT_EQ(run.startUp(), Status::Running);
    while (run.passesRun() <= pass) ASSERT_EQ(run.runPass(), Status::Running);
}

std::string keepImage(const RgbImage& image, const std::string& name) {
    std::filesystem::create_directories(GLASSPANE_TEST_OUTPUT_DIR);
    const std::string path = std::string(GLASSPANE_TEST_OUTPUT_DIR) + "/stage-" + name + ".png";
    std::string error;
    return writePng(path, image, error) ? path : error;
}

std::uint64_t screenHash(const SystemRun& run) {
    pc::Picture picture;
    run.pc().scanOut(picture);
    return pictureHash(picture);
}

TEST(StageView, EachStagesPictureIsTheKnownOne) {
    SystemRun run(SimulatedClock{hundredths(PinnedStart), PinnedFps});
    runTo(run, PinnedPass);
    StageView view;
    RgbImage image;
    ASSERT_EQ(std::size(PinnedStages), stages().size());
    for (const auto& pinned : PinnedStages) {
        const StageEntry* entry = findStage(pinned.stage);
        ASSERT_NE(entry, nullptr) << pinned.stage;
        view.draw(entry->stage, run.system(), image);
        ASSERT_EQ(image.width, entry->width) << pinned.stage;
        ASSERT_EQ(image.height, entry->height) << pinned.stage;
        const std::uint64_t hash = pictureHash(image.rgb);
        EXPECT_EQ(hash, pinned.hash) << pinned.stage << ": 0x" << std::hex << hash << " "
                                     << keepImage(image, pinned.stage);
    }
}

// The relief planes are gone once the page is built: the view builds the page again from the
// generator's state at that build, and gets the very map the system is drawing through.
TEST(StageView, RebuildsThePageTheSystemBuilt) {
    const struct {
        const char* name;
        std::uint64_t pass;
    } cases[] = {{"page 0, built at start-up", 0}, {"page 1, after the first switch", 800}};
    for (const auto& c : cases) {
        SystemRun run(SimulatedClock{hundredths(PinnedStart), PinnedFps});
        runTo(run, c.pass);
        StageView view;
        const ConstRefractionMap rebuilt = view.rebuiltMap(run.system());
        const ConstRefractionMap map = run.system().buffers().refractionMap();
        EXPECT_TRUE(std::equal(rebuilt.begin(), rebuilt.end(), map.begin())) << c.name;

        // The lettering stands on the grain at 24 and nowhere else; smoothing keeps 0..24.
        const ConstReliefPlane grain = view.grain(run.system());
        const ConstReliefPlane raised = view.raised(run.system());
        const ConstReliefPlane relief = view.relief(run.system());
        std::size_t lettering = 0;
        for (std::size_t i = 0; i < ReliefPlaneBytes; ++i) {
            ASSERT_LE(grain[i], 15) << c.name << " at " << i;
            ASSERT_TRUE(raised[i] == grain[i] || raised[i] == 24) << c.name << " at " << i;
            ASSERT_LE(relief[i], 24) << c.name << " at " << i;
            lettering += raised[i] != grain[i] ? 1u : 0u;
        }
        EXPECT_GT(lettering, 1000u) << c.name;
    }
}

// The page build at start-up draws its grain straight from the seed.
TEST(StageView, TheFirstPagesGrainComesFromTheSeed) {
    SystemRun run(SimulatedClock{hundredths(PinnedStart), PinnedFps});
    runTo(run, 0);
    StageView view;
    NoiseGenerator noise;
    seedNoise(noise, TimeOfDay{12, 34, 56, 78});
    const ConstReliefPlane grain = view.grain(run.system());
    for (std::size_t i = 0; i < ReliefPlaneBytes; ++i) ASSERT_EQ(grain[i], nextNoise(noise, 16)) << i;
}

// What the view renders for itself is what the screen shows: each light's window is the one the
// pass cut, and the view's line pairs are the screen, before and after the split.
TEST(StageView, ItsChannelsAndLinePairsAreTheScreens) {
    for (const std::uint64_t pass : {std::uint64_t{30}, PinnedPass}) {
        SystemRun run(SimulatedClock{hundredths(PinnedStart), PinnedFps});
        runTo(run, pass);
        StageView view;
        for (std::uint8_t light = 0; light < 3; ++light) {
            const ConstLightWindow window = view.window(run.system(), light);
            const ConstLightWindow cut = run.system().buffers().lightWindow(light);
            EXPECT_TRUE(std::equal(window.begin(), window.end(), cut.begin())) << "pass " << pass << " light " << +light;
        }
        pc::Picture screen;
        run.pc().scanOut(screen);
        EXPECT_EQ(view.linePairs(run.system()).indices, screen.indices) << "pass " << pass;
        const auto places = view.places(run.system());
        EXPECT_EQ(places[0].offset.sx != places[2].offset.sx, pass == PinnedPass) << "pass " << pass;
    }
}

// Looking at every stage, every pass, leaves the system's memory and every frame as they are.
TEST(StageView, LookingChangesNothing) {
    SystemRun watched(SimulatedClock{hundredths(PinnedStart), PinnedFps});
    SystemRun alone(SimulatedClock{hundredths(PinnedStart), PinnedFps});
    ASSERT_EQ(watched.startUp(), Status::Running);
    ASSERT_EQ(alone.startUp(), Status::Running);
    StageView view;
    RgbImage image;
    for (std::uint64_t pass = 0; pass < 720; pass += 1) {  // past the first page switch
        ASSERT_EQ(watched.runPass(), Status::Running);
        ASSERT_EQ(alone.runPass(), Status::Running);
        if (pass % 80 != 0 && pass != 704) continue;  // 704 switches pages
        const std::uint8_t* memory = watched.system().buffers().workingMemory();
        const std::uint64_t before = pictureHash(std::span<const std::uint8_t>(memory, WorkingMemoryBytes));
        for (const StageEntry& entry : stages()) view.draw(entry.stage, watched.system(), image);
        RgbImage screen;
        screen.width = 320;
        screen.height = 400;
        screen.rgb.assign(320u * 400u * 3u, 0);
        drawLightPath(watched.system(), screen);
        EXPECT_EQ(pictureHash(std::span<const std::uint8_t>(memory, WorkingMemoryBytes)), before) << pass;
        EXPECT_EQ(screenHash(watched), screenHash(alone)) << pass;
    }
}

TEST(StageView, BeforeStartUpEveryStageIsBlack) {
    SystemRun run(SimulatedClock{hundredths(PinnedStart), PinnedFps});
    StageView view;
    RgbImage image;
    for (const StageEntry& entry : stages()) {
        view.draw(entry.stage, run.system(), image);
        EXPECT_EQ(image.width, entry.width) << entry.name;
        EXPECT_TRUE(std::all_of(image.rgb.begin(), image.rgb.end(), [](std::uint8_t v) { return v == 0; }))
            << entry.name;
    }
}

}  // namespace
}  // namespace glasspane::host
