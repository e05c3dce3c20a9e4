// make-icon: the desktop icon from a frame of the display. Takes the recorder's `blend` frame
// (320 × 200, shown at 4:3), cuts the square out of its middle as the screen shows it and
// averages it down to SIZE × SIZE, so a pixel of the icon is the mean of the screen it covers.
//
//   make-icon FRAME.png SIZE ICON.png
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int UsageExitCode = 2;
constexpr int FailureExitCode = 1;

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

bool readRgb(const char* path, Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path) == 0) return false;
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return false;
    }
    return true;
}

bool writeRgba(const char* path, int size, const std::vector<unsigned char>& rgba) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(size);
    png.height = static_cast<png_uint_32>(size);
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path, 0, rgba.data(), 0, nullptr) != 0;
}

// The mean of the source over the square [x0, x1) × [y0, y1), in source pixels, each pixel
// weighted by how much of it the square covers.
void boxMean(const Image& from, double x0, double x1, double y0, double y1, unsigned char* out) {
    double sum[3] = {0, 0, 0};
    double area = 0;
    for (int y = static_cast<int>(y0); y < y1 && y < from.height; ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = static_cast<int>(x0); x < x1 && x < from.width; ++x) {
            const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
            const unsigned char* p = &from.rgb[(static_cast<std::size_t>(y) * from.width + x) * 3];
            for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
            area += w;
        }
    }
    for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned char>(sum[c] / area + 0.5);
    out[3] = 255;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make-icon FRAME.png SIZE ICON.png\n");
        return UsageExitCode;
    }
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "make-icon: SIZE must be 16..1024, not %s\n", argv[2]);
        return UsageExitCode;
    }
    Image frame;
    if (!readRgb(argv[1], frame) || frame.width <= 0 || frame.height <= 0) {
        std::fprintf(stderr, "make-icon: %s: not a readable PNG\n", argv[1]);
        return FailureExitCode;
    }
    // The frame fills a 4:3 screen, so the screen's square is 3/4 of its width, all its height.
    const double squareWidth = frame.width * 3.0 / 4.0;
    const double left = (frame.width - squareWidth) / 2;
    const double stepX = squareWidth / size;
    const double stepY = static_cast<double>(frame.height) / size;
    std::vector<unsigned char> icon(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            boxMean(frame, left + x * stepX, left + (x + 1) * stepX, y * stepY, (y + 1) * stepY,
                    &icon[(static_cast<std::size_t>(y) * size + x) * 4]);
    if (!writeRgba(argv[3], size, icon)) {
        std::fprintf(stderr, "make-icon: %s: cannot be written\n", argv[3]);
        std::remove(argv[3]);
        return FailureExitCode;
    }
    return 0;
}
