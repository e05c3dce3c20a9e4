// A PNG file read back through libpng, for tests that check what the programs wrote: its header,
// palette, physical pixel size and the rows as stored.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace glasspane::testing {

struct PngImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colorType = -1;  // -1 when the file could not be read
    int bitDepth = 0;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> pixels;  // rows back to back
    png_uint_32 perUnitX = 0;         // pHYs, 0 when absent
    png_uint_32 perUnitY = 0;
};

namespace detail {

// The file is closed by its owner whichever way libpng leaves: a longjmp out of the reader must
// not meet a pointer that the optimiser thinks is already closed.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

inline PngImage readPngFrom(std::FILE* file) {
    PngImage image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngImage{};
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.colorType = png_get_color_type(png, info);
    image.bitDepth = png_get_bit_depth(png, info);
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

}  // namespace detail

inline PngImage readPng(const std::string& path) {
    const std::unique_ptr<std::FILE, detail::FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return PngImage{};
    return detail::readPngFrom(file.get());
}

}  // namespace glasspane::testing
