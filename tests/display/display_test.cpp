#include "display/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "support/fake_platform.h"
#include "support/reference_screen.h"

namespace glasspane {
namespace {

using testing::Call;
using testing::FakePlatform;

std::vector<std::uint8_t> dacBytes(const FakePlatform& platform) {
    std::vector<std::uint8_t> bytes;
    for (const auto& call : platform.calls) {
        if (call.kind == Call::Kind::OutByte && call.a == DacDataPort) bytes.push_back(static_cast<std::uint8_t>(call.b));
    }
    return bytes;
}

TEST(SetDisplayMode, SetsMode13hThenTheFourRegistersInOrderAndNeverTheMapMask) {
    FakePlatform platform;
    setDisplayMode(platform);
    std::vector<Call> words;
    for (const auto& call : platform.calls) {
        if (call.kind == Call::Kind::OutWord) words.push_back(call);
    }
    EXPECT_EQ(platform.calls.front(), (Call{Call::Kind::SetVideoMode, 0x13}));
    const std::vector<Call> expected{{Call::Kind::OutWord, 0x3D4, 0x0009},
                                     {Call::Kind::OutWord, 0x3C4, 0x0604},
                                     {Call::Kind::OutWord, 0x3D4, 0xE317},
                                     {Call::Kind::OutWord, 0x3D4, 0x0014}};
    EXPECT_EQ(words, expected);
}

TEST(SetDisplayMode, LoadsThePaletteWithOneIndexWriteAnd768DataBytes) {
    FakePlatform platform;
    setDisplayMode(platform);
    EXPECT_EQ(platform.count(Call::Kind::OutByte), 769u);
    std::vector<Call> indexWrites;
    for (const auto& call : platform.calls) {
        if (call.kind == Call::Kind::OutByte && call.a == DacWriteIndexPort) indexWrites.push_back(call);
    }
    ASSERT_EQ(indexWrites.size(), 1u);
    EXPECT_EQ(indexWrites[0].b, 0u);

    const auto bytes = dacBytes(platform);
    ASSERT_EQ(bytes.size(), 768u);
    auto entry = [&](int n) { return std::array<int, 3>{bytes[3 * n], bytes[3 * n + 1], bytes[3 * n + 2]}; };
    const struct {
        int entry;
        std::array<int, 3> rgb;
    } cases[] = {{0, {0, 0, 0}},   {15, {0, 0, 60}},   {16, {4, 0, 0}},
                 {239, {56, 0, 60}}, {240, {0, 0, 0}}, {255, {0, 60, 0}}};
    for (const auto& c : cases) EXPECT_EQ(entry(c.entry), c.rgb) << "entry " << c.entry;

    for (int n = 0; n < 256; ++n) {
        const auto rgb = entry(n);
        EXPECT_LE(rgb[0], 56) << n;
        // No entry mixes green with red or blue.
        EXPECT_TRUE(rgb[1] == 0 || (rgb[0] == 0 && rgb[2] == 0)) << n;
    }
}

TEST(SetDisplayMode, BlanksEveryPixelOfTheFourHundredLines) {
    FakePlatform platform;  // its mode set leaves stale bytes in the planes
    setDisplayMode(platform);
    for (int p = 0; p < 4; ++p) {
        for (int offset = 0; offset < 32000; ++offset) {
            ASSERT_EQ(platform.planes[p][offset], 0) << "plane " << p << " offset " << offset;
        }
    }
}

class PresentFrame : public ::testing::Test {
protected:
    void setPixel(int x, int row, std::uint8_t blue, std::uint8_t green, std::uint8_t red, std::uint8_t spare = 0) {
        auto* pixel = &frame[4 * (320 * row + x)];
        pixel[0] = blue;
        pixel[1] = green;
        pixel[2] = red;
        pixel[3] = spare;
    }
    // The two screen bytes of frame pixel (x, row): its red/blue line and its green line.
    std::array<std::uint8_t, 2> shown(int x, int row) const {
        const auto& plane = platform.planes[x % 4];
        return {plane[160 * row + x / 4], plane[160 * row + 80 + x / 4]};
    }
    bool present() {
        platform.mapMask = 0x0F;
        return presentFrame(platform, ConstColorFrame{frame.data(), ColorFrameBytes});
    }

    FakePlatform platform;
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(ColorFrameBytes, 0);
};

TEST_F(PresentFrame, ConvertsEachPixelToARedBlueAndAGreenEntry) {
    const struct {
        std::uint8_t blue, green, red, redBlue, greenLine;
    } cases[] = {
        {0xFF, 0x80, 0xFF, 0xEF, 0xF8},  // red F0h..FFh shows as level 14
        {0x00, 0x00, 0x00, 0x00, 0xF0},  // black on both lines
        {0x0F, 0x0F, 0xF0, 0xE0, 0xF0},
        {0x10, 0xFF, 0xEF, 0xE1, 0xFF},
        {0x0F, 0x0F, 0x0F, 0x00, 0xF0},  // bytes below 10h give level 0
        {0x7F, 0x40, 0xDF, 0xD7, 0xF4},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        setPixel(10 + i, 7, cases[i].blue, cases[i].green, cases[i].red);
    }
    EXPECT_FALSE(present());
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        EXPECT_EQ(shown(10 + i, 7), (std::array<std::uint8_t, 2>{cases[i].redBlue, cases[i].greenLine})) << "case " << i;
    }
}

TEST_F(PresentFrame, PlacesPixelsInTheirPlaneAndLine) {
    setPixel(4, 0, 0x7F, 0x40, 0xDF);
    setPixel(319, 199, 0x35, 0xA0, 0x62);
    present();
    EXPECT_EQ(platform.planes[0][1], 0xD7);
    EXPECT_EQ(platform.planes[0][81], 0xF4);
    EXPECT_EQ(platform.planes[3][31919], 0x63);  // line 398
    EXPECT_EQ(platform.planes[3][31999], 0xFA);  // line 399, the picture's last byte
    // Each plane is written over the whole screen, once a byte, behind one map-mask write.
    std::vector<std::uint32_t> masks;
    std::uint32_t bytes = 0;
    for (const auto& call : platform.calls) {
        if (call.kind == Call::Kind::OutWord) masks.push_back(call.b);
        if (call.kind == Call::Kind::WriteVideo) bytes += call.b;
    }
    EXPECT_EQ(masks, (std::vector<std::uint32_t>{0x0102, 0x0202, 0x0402, 0x0802}));
    EXPECT_EQ(bytes, 4u * 32000u);
}

TEST_F(PresentFrame, IgnoresTheSpareByte) {
    setPixel(100, 50, 0x20, 0x30, 0x40, 0x00);
    present();
    const auto before = platform.planes;
    setPixel(100, 50, 0x20, 0x30, 0x40, 0xFF);
    present();
    EXPECT_EQ(platform.planes, before);
}

TEST_F(PresentFrame, ReportsEscOnlyForItsPressCodeAfterTheWholeFrame) {
    const struct {
        std::uint8_t latch;
        bool esc;
    } cases[] = {{0x01, true}, {0x81, false}, {0x00, false}, {0x1C, false}};
    for (const auto& c : cases) {
        platform.calls.clear();
        platform.keyLatch = c.latch;
        EXPECT_EQ(present(), c.esc) << int{c.latch};
        ASSERT_FALSE(platform.calls.empty());
        EXPECT_EQ(platform.calls.back(), (Call{Call::Kind::InByte, KeyboardDataPort}));
        EXPECT_EQ(platform.count(Call::Kind::InByte), 1u);
        EXPECT_EQ(platform.framesPresented(), 1u);
    }
}

TEST(LinePairWindow, HoldsBothLineEntriesOfEveryChannelTriple) {
    // Five fills take the (red, blue) pairs through all 65536 and green through every byte.
    std::vector<std::uint8_t> red(LightWindowBytes), green(LightWindowBytes), blue(LightWindowBytes);
    std::vector<std::uint16_t> pairs(LinePairWindowEntries);
    for (std::uint32_t fill = 0; fill < 5; ++fill) {
        for (std::uint32_t k = 0; k < LightWindowBytes; ++k) {
            const std::uint32_t n = fill * LightWindowBytes + k;
            red[k] = static_cast<std::uint8_t>(n >> 8);
            blue[k] = static_cast<std::uint8_t>(n);
            green[k] = static_cast<std::uint8_t>(n * 7u);
        }
        // The build's own form, and the plain one where the build has a vector unit.
        for (const auto build : {buildLinePairWindow, buildLinePairWindowPlain}) {
            std::fill(pairs.begin(), pairs.end(), 0xA5A5);
            build(ConstLightWindow{red.data(), LightWindowBytes}, ConstLightWindow{green.data(), LightWindowBytes},
                  ConstLightWindow{blue.data(), LightWindowBytes}, LinePairWindow{pairs.data(), LinePairWindowEntries});
            for (std::uint32_t k = 0; k < LightWindowBytes; ++k) {
                const int redLevel = red[k] / 16 == 15 ? 14 : red[k] / 16;
                ASSERT_EQ(pairs[k] & 0xFF, 16 * redLevel + blue[k] / 16) << "fill " << fill << " offset " << k;
                ASSERT_EQ(pairs[k] >> 8, 0xF0 + green[k] / 16) << "fill " << fill << " offset " << k;
            }
        }
    }
}

// The planes drawn from the line-pair window against the frame that the three lights would render
// through the map, shown the plain way.
class PresentThroughMap : public ::testing::Test {
protected:
    PresentThroughMap() {
        for (int l = 0; l < 3; ++l) {
            windows[l].resize(LightWindowBytes);
            for (std::uint32_t k = 0; k < LightWindowBytes; ++k) {
                windows[l][k] = static_cast<std::uint8_t>((k * (2 * l + 3) + 41 * l + k / 160) % 256);
            }
            windows[l][15999] = 0;
        }
    }
    bool present() {
        buildLinePairWindow(window(0), window(1), window(2), LinePairWindow{pairs.data(), LinePairWindowEntries});
        platform.mapMask = 0x0F;
        return presentThroughMap(platform, ConstLinePairWindow{pairs.data(), LinePairWindowEntries},
                                 ConstRefractionMap{map.data(), RefractionMapEntries},
                                 PlanePictures{scratch.data(), PlanePicturesBytes});
    }
    ConstLightWindow window(int l) const { return ConstLightWindow{windows[l].data(), LightWindowBytes}; }

    testing::Windows windows;
    std::vector<std::uint16_t> map = std::vector<std::uint16_t>(RefractionMapEntries, 15999);
    std::vector<std::uint16_t> pairs = std::vector<std::uint16_t>(LinePairWindowEntries);
    std::vector<std::uint8_t> scratch = std::vector<std::uint8_t>(PlanePicturesBytes, 0xA5);
    FakePlatform platform;
};

TEST_F(PresentThroughMap, ShowsWhatTheChannelsWouldShowForEveryKindOfMap) {
    const struct {
        const char* what;
        std::uint16_t (*entry)(std::uint32_t x, std::uint32_t row);
    } cases[] = {
        {"flat: each window pixel on 2 × 2", [](std::uint32_t x, std::uint32_t row) { return static_cast<std::uint16_t>(160 * (row / 2) + x / 2); }},
        {"scattered over the whole window", [](std::uint32_t x, std::uint32_t row) { return static_cast<std::uint16_t>((x * 7919u + row * 104729u) % 16000u); }},
        {"the window's corners and edges", [](std::uint32_t x, std::uint32_t row) {
             constexpr std::uint16_t edges[] = {0, 159, 15840, 15999, 80, 15920, 7999, 8000};
             return edges[(x + row) % 8];
         }},
        {"all black", [](std::uint32_t, std::uint32_t) { return std::uint16_t{15999}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::uint32_t p = 0; p < RefractionMapEntries; ++p) map[p] = c.entry(p % 320, p / 320);
        EXPECT_FALSE(present());
        const testing::Screen reference =
            testing::referenceScreen(windows, ConstRefractionMap{map.data(), RefractionMapEntries});
        ASSERT_EQ(testing::shownScreen(platform.planes), reference);
        // The plain form of the planes' lines, where the build draws them with its vector unit.
        std::vector<std::uint8_t> plain(PlanePicturesBytes);
        drawPlanePicturesPlain(ConstLinePairWindow{pairs.data(), LinePairWindowEntries},
                               ConstRefractionMap{map.data(), RefractionMapEntries},
                               PlanePictures{plain.data(), PlanePicturesBytes});
        for (int p = 0; p < 4; ++p) {
            ASSERT_TRUE(std::equal(reference[p].begin(), reference[p].end(), plain.begin() + p * PlanePictureBytes)) << p;
        }
    }
}

TEST_F(PresentThroughMap, WritesEachPlaneWholeBehindItsMaskThenPollsOnce) {
    const struct {
        std::uint8_t latch;
        bool esc;
    } cases[] = {{0x01, true}, {0x81, false}, {0x00, false}};
    for (const auto& c : cases) {
        platform.calls.clear();
        platform.keyLatch = c.latch;
        EXPECT_EQ(present(), c.esc) << int{c.latch};
        // Nothing but the four planes, in order, and the one poll after them.
        const std::vector<Call> expected{
            {Call::Kind::OutWord, SequencerPort, 0x0102}, {Call::Kind::WriteVideo, 0, 32000},
            {Call::Kind::OutWord, SequencerPort, 0x0202}, {Call::Kind::WriteVideo, 0, 32000},
            {Call::Kind::OutWord, SequencerPort, 0x0402}, {Call::Kind::WriteVideo, 0, 32000},
            {Call::Kind::OutWord, SequencerPort, 0x0802}, {Call::Kind::WriteVideo, 0, 32000},
            {Call::Kind::InByte, KeyboardDataPort}};
        EXPECT_EQ(platform.calls, expected);
    }
}

}  // namespace
}  // namespace glasspane
