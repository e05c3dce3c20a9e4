// Light windows and channels, on a working memory laid out as the memory plan gives.
#include "lights/light_render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "frame/memory_plan.h"
#include "lights/disc_texture.h"

namespace glasspane {
namespace {

// Runs the lights' drawing path on real buffers. A light's angles are projected to an offset, a
// 160 by 100 window is cut from the disc texture around it, and the refraction map then picks a
// window byte for each frame pixel, written to one of the pixel's four bytes. The window is shared
// and overwritten by each light, so a light's channel must be finished before the next light is
// rendered. Each test gets fresh memory with the disc already built.
struct alignas(16) WorkingMemory {
    std::uint8_t bytes[WorkingMemoryBytes] = {};
};

class LightRenderTest : public ::testing::Test {
protected:
    // memory_ is declared before buffers_ and so is initialised first. In the other order this
    // would dereference a pointer that does not exist yet.
    LightRenderTest() : memory_(std::make_unique<WorkingMemory>()), buffers_(memory_->bytes) {
        buildDiscTexture(buffers_.discTexture());
    }

    int texture(int column, int row) const {
        return buffers_.discTexture()[static_cast<std::size_t>(320 * row + column)];
    }
    int window(int column, int row) const {
        return buffers_.lightWindow()[static_cast<std::size_t>(160 * row + column)];
    }
    void render(const LightState& light, std::uint8_t channel) {
        renderLight(light, channel, buffers_.discTexture(), buffers_.lightWindow(), buffers_.refractionMap(),
                    buffers_.colorFrame());
    }
    // Gives the three angles one value, matching projectAt, so a test can work out where the
    // window should lie for the same t.
    static LightState at(int t) {
        const auto angle = static_cast<std::uint16_t>(t);
        return LightState{angle, angle, angle};
    }

    // Expects the window to hold texture columns left.., rows top.., with the last byte 0.
    void expectWindowAt(int left, int top) const {
        for (int j = 0; j < 100; ++j) {
            for (int i = 0; i < 160; ++i) {
                // The window's last byte, index 15999, is forced to 0, which gives map entries
                // that point there a dark value.
                const int expected = (i == 159 && j == 99) ? 0 : texture(left + i, top + j);
                ASSERT_EQ(window(i, j), expected) << "window column " << i << " row " << j;
            }
        }
    }

    std::unique_ptr<WorkingMemory> memory_;
    Buffers buffers_;
};

ScreenOffset projectAt(int t) {
    const auto angle = static_cast<std::uint8_t>(t);
    ScreenOffset offset;
    projectPoints(angle, angle, angle, std::span<const Point3>{&LightPoint, 1},
                  std::span<ScreenOffset>{&offset, 1});
    return offset;
}

TEST_F(LightRenderTest, WindowEdgesAtChosenAngles) {
    constexpr int Unstated = -1;  // that edge follows from the projection
    struct Case {
        const char* what;
        int t;
        int left, right, top, bottom;
    };
    constexpr Case cases[] = {
        {"starting angle", 100, 118, 277, 35, 134},
        {"angle 0", 0, 108, 267, 84, 183},
        {"leftmost", 172, 56, Unstated, Unstated, Unstated},
        {"rightmost", 233, Unstated, 284, Unstated, Unstated},
        {"highest", 54, Unstated, Unstated, 14, Unstated},
        {"lowest", 252, Unstated, Unstated, Unstated, 184},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenOffset o = projectAt(c.t);
        // The disc's centre is at (160, 100) and half a window is 80 by 50, so the left edge is
        // 160 − 80 + sx and the top 100 − 50 + sy. At angle 100 the offset (38, −15) gives 118 and
        // 35.
        int left = o.sx + 80;
        int top = o.sy + 50;
        if (c.left != Unstated) left = c.left;
        // The last column and row are 159 and 99 past the first, so a right edge of 277 means a
        // left edge of 118.
        if (c.right != Unstated) left = c.right - 159;
        if (c.top != Unstated) top = c.top;
        if (c.bottom != Unstated) top = c.bottom - 99;
        render(at(c.t), 0);
        expectWindowAt(left, top);
    }
}

TEST_F(LightRenderTest, WindowFollowsTheLightAllAroundThePath) {
    for (int t = 0; t < 256; ++t) {
        SCOPED_TRACE(t);
        const ScreenOffset o = projectAt(t);
        // Varying the channel along with the angle shows that the window's content does not depend
        // on which channel is written.
        render(at(t), static_cast<std::uint8_t>(t % 3));
        expectWindowAt(o.sx + 80, o.sy + 50);
    }
}

TEST_F(LightRenderTest, StartingWindowHoldsTheDiscWhereExpected) {
    render(at(100), 2);
    EXPECT_EQ(window(0, 0), 100);     // texture column 118, row 35
    // The centre moves against the offset inside the window: (80 − 38, 50 + 15) = (42, 65).
    EXPECT_EQ(window(42, 65), 254);   // the disc's centre
    expectWindowAt(118, 35);
}

TEST_F(LightRenderTest, LastWindowByteIsClearedOverTheDisc) {
    // At angle 172 the texture byte under the window's last byte is 104.
    EXPECT_EQ(texture(215, 151), 104);
    render(at(172), 1);
    // The byte under this corner is nonzero, so a plain copy would fail here. The next check
    // confirms that the neighbour keeps its copied value.
    EXPECT_EQ(window(159, 99), 0);
    EXPECT_EQ(window(158, 99), texture(214, 151));
}

TEST_F(LightRenderTest, CutLightWindowCopiesTheRectangle) {
    auto texture = buffers_.discTexture();
    // Without i / 320 a row would start 7 × 320 = 2240, or 192 modulo 256, after the one before,
    // and the pattern would repeat every four rows. The extra 1 makes that 193, so the 200 rows
    // differ and a window cut at the wrong row is noticed.
    for (std::size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
    // The centre is passed as row, then column: (100, 160) gives left 80 and top 50.
    cutLightWindow(texture, buffers_.lightWindow(), 100, 160);
    expectWindowAt(80, 50);
    // The far corners of the allowed centres.
    cutLightWindow(texture, buffers_.lightWindow(), 50, 80);
    expectWindowAt(0, 0);
    // This window ends at column 319 and row 199, the last byte of the texture.
    cutLightWindow(texture, buffers_.lightWindow(), 150, 240);
    expectWindowAt(160, 100);
}

TEST_F(LightRenderTest, RenderChannelWritesOnlyItsByte) {
    auto window = buffers_.lightWindow();
    // The values run from 1 to 251, so a 0 in the frame can come only from the last window byte,
    // cleared next.
    for (std::size_t i = 0; i < window.size(); ++i) window[i] = static_cast<std::uint8_t>(i % 251 + 1);
    window[15999] = 0;
    auto map = buffers_.refractionMap();
    // 7919 shares no factor with 16000, so the entries scatter over the whole window instead of
    // following pixel order.
    for (std::size_t p = 0; p < map.size(); ++p) map[p] = static_cast<std::uint16_t>((p * 7919u) % 16000u);
    map[0] = 15999;
    map[63999] = 15999;

    for (std::uint8_t channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(static_cast<int>(channel));
        auto frame = buffers_.colorFrame();
        // The frame is refilled for each channel with a pattern that depends on position, so a
        // write to one of the other three bytes is noticed.
        for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(0xA5 ^ i);
        renderChannel(window, map, frame, channel);
        for (std::size_t p = 0; p < map.size(); ++p) {
            for (std::size_t k = 0; k < 4; ++k) {
                const std::size_t i = 4 * p + k;
                const int expected = k == channel ? window[map[p]] : static_cast<std::uint8_t>(0xA5 ^ i);
                ASSERT_EQ(frame[i], expected) << "pixel " << p << " byte " << k;
            }
        }
        EXPECT_EQ(frame[4 * 0 + channel], 0);
        EXPECT_EQ(frame[4 * 63999 + channel], 0);
    }
}

TEST_F(LightRenderTest, FlatMapEnlargesTheWindowTwice) {
    auto map = buffers_.refractionMap();
    for (std::size_t row = 0; row < 200; ++row) {
        for (std::size_t x = 0; x < 320; ++x) {
            // Each window byte covers a block of two by two pixels. The last pixel maps to 160 ×
            // 99 + 159 = 15999, so the indices just fit the window.
            map[320 * row + x] = static_cast<std::uint16_t>(160 * (row / 2) + x / 2);
        }
    }
    render(at(100), 1);
    const auto frame = buffers_.colorFrame();
    for (int row = 0; row < 200; ++row) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(frame[static_cast<std::size_t>(4 * (320 * row + x) + 1)], window(x / 2, row / 2))
                << "x " << x << " row " << row;
        }
    }
    // The disc's centre lies near frame pixel (160 − 2 sx, 100 − 2 sy) = (84, 130).
    EXPECT_EQ(frame[static_cast<std::size_t>(4 * (320 * 130 + 84) + 1)], 254);
}

TEST_F(LightRenderTest, EqualAnglesGiveEqualChannels) {
    auto map = buffers_.refractionMap();
    for (std::size_t p = 0; p < map.size(); ++p) map[p] = static_cast<std::uint16_t>((p * 40503u + 17u) % 16000u);

    // Light 0 goes to byte 2 and light 2 to byte 0, the reverse of their order. Byte 3 is not
    // written, and channelsEqual leaves it out.
    const auto renderAll = [&](const Lights& lights) {
        render(lights[0], 2);
        render(lights[1], 1);
        render(lights[2], 0);
    };
    const auto channelsEqual = [&] {
        const auto frame = buffers_.colorFrame();
        for (std::size_t p = 0; p < 64000; ++p) {
            if (frame[4 * p] != frame[4 * p + 1] || frame[4 * p] != frame[4 * p + 2]) return false;
        }
        return true;
    };

    Lights together{};
    renderAll(together);
    EXPECT_TRUE(channelsEqual());

    Lights apart{};
    // Time 1500 is the first at which the lights part: a step of 20 takes them from 100 to 120,
    // 140 and 160, so their windows differ.
    advanceLights(apart, 20, 1500);
    renderAll(apart);
    EXPECT_FALSE(channelsEqual());
}

}  // namespace
}  // namespace glasspane
