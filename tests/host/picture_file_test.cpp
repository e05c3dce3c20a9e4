// Pictures as PNG files and as hashes: read back through libpng, the file holds the exact
// picture; the hash is FNV-1a over the indices.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/picture_file.h"

namespace glasspane::host {
namespace {

struct ReadBack {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colorType = -1;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> pixels;
    png_uint_32 perUnitX = 0;
    png_uint_32 perUnitY = 0;
};

// The file is closed by its owner whichever way libpng leaves: a longjmp out of the reader
// never meets a closed file.
ReadBack readPngFrom(std::FILE* file) {
    ReadBack image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return ReadBack{};
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.colorType = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0) image.palette.assign(palette, palette + entries);
    int unit = 0;
    png_get_pHYs(png, info, &image.perUnitX, &image.perUnitY, &unit);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    image.pixels.resize(rowBytes * image.height);
    for (std::uint32_t y = 0; y < image.height; ++y) png_read_row(png, image.pixels.data() + y * rowBytes, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

ReadBack readPng(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return ReadBack{};
    ReadBack image = readPngFrom(file);
    std::fclose(file);
    return image;
}

class PictureFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::path(GLASSPANE_TEST_OUTPUT_DIR) / "picture_file";
        std::filesystem::create_directories(folder_);
        picture_.width = 4;
        picture_.height = 2;
        picture_.indices = {0, 1, 2, 255, 255, 2, 1, 0};
        for (int i = 0; i < 256; ++i) {
            picture_.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                   static_cast<std::uint8_t>(i / 2)};
        }
    }
    std::string path(const char* name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;
    pc::Picture picture_;
};

TEST_F(PictureFile, AnIndexedPngHoldsTheIndicesAndTheWholePalette) {
    std::string error;
    ASSERT_TRUE(writePng(path("indexed.png"), picture_, error)) << error;
    const ReadBack image = readPng(path("indexed.png"));
    EXPECT_EQ(image.colorType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.pixels, picture_.indices);
    ASSERT_EQ(image.palette.size(), 256u);
    EXPECT_EQ(image.palette[255].red, 255);
    EXPECT_EQ(image.palette[255].green, 0);
    EXPECT_EQ(image.palette[255].blue, 127);
    // 4 pixels across and 2 down fill a 4:3 screen: a pixel is 1 wide and 1.5 tall.
    EXPECT_EQ(image.perUnitX * 2u, image.perUnitY * 3u);
}

TEST_F(PictureFile, AnRgbPngHoldsTheImage) {
    RgbImage rgb;
    findLook("lines")->render(picture_, rgb);
    std::string error;
    ASSERT_TRUE(writePng(path("rgb.png"), rgb, error)) << error;
    const ReadBack image = readPng(path("rgb.png"));
    EXPECT_EQ(image.colorType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(image.pixels, rgb.rgb);
}

TEST_F(PictureFile, AFileThatCannotBeWrittenIsOneLineNamingIt) {
    const std::string missing = path("no-such-folder/p.png");
    std::string error;
    EXPECT_FALSE(writePng(missing, picture_, error));
    EXPECT_EQ(error, missing + ": No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(PictureHash, IsFnv1aOverTheIndices) {
    EXPECT_EQ(pictureHash(std::span<const std::uint8_t>{}), 0xCBF29CE484222325u);
    const std::uint8_t a[] = {'a'};
    EXPECT_EQ(pictureHash(a), 0xAF63DC4C8601EC8Cu);  // FNV-1a's published value for "a"
    pc::Picture picture;
    picture.indices = {1, 2, 3};
    pc::Picture other = picture;
    other.palette[1] = {9, 9, 9};  // the palette is not part of it
    EXPECT_EQ(pictureHash(picture), pictureHash(other));
    other.indices = {1, 3, 2};
    EXPECT_NE(pictureHash(picture), pictureHash(other));
}

}  // namespace
}  // namespace glasspane::host
