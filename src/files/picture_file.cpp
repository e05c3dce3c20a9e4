#include "files/picture_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "files/output_file.h"
#include "files/write_error.h"

namespace glasspane::host {

namespace {

struct PngLayout {
    std::uint32_t width;
    std::uint32_t height;
    int colorType;
    const png_color* palette;  // 256 entries for an indexed picture
    std::uint32_t bytesPerRow;
    const std::uint8_t* pixels;
    // Pixel aspect ratio as pixels a unit across and down, so a viewer that honours pHYs
    // shows the screen at 4:3.
    std::uint32_t perUnitX;
    std::uint32_t perUnitY;
};

struct ErrorText {
    char* text;
    std::size_t size;
    int fd;
    int writeError;       // the system's reason when a write failed, else 0
    std::string* memory;  // where the bytes go instead of `fd`, when not null
};

// libpng's own handlers would print; the caller reports one line of its own instead.
void onPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
    if (error->writeError != 0) std::snprintf(error->text, error->size, "%s", writeErrorWords(error->writeError).c_str());
    else std::snprintf(error->text, error->size, "libpng: %s", message);
    png_longjmp(png, 1);
}
void onPngWarning(png_structp, png_const_charp) {}

// Straight to the file, so that a failed write keeps its cause (a full disk, a size limit).
void writeBytes(png_structp png, png_bytep bytes, png_size_t size) {
    auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
    if (error->memory != nullptr) {
        error->memory->append(reinterpret_cast<const char*>(bytes), size);
        return;
    }
    while (size > 0) {
        ssize_t written = write(error->fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            error->writeError = errno;
            png_error(png, "write");
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}
void flushNothing(png_structp) {}

// Kept free of C++ objects with destructors: libpng reports errors through longjmp.
bool encodePng(int fd, std::string* memory, const PngLayout& layout, char* message, std::size_t messageSize) {
    ErrorText error{message, messageSize, fd, 0, memory};
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    if (!png) {
        std::snprintf(message, messageSize, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        std::snprintf(message, messageSize, "libpng could not start");
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, nullptr, writeBytes, flushNothing);
    png_set_IHDR(png, info, layout.width, layout.height, 8, layout.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (layout.palette) png_set_PLTE(png, info, layout.palette, 256);
    png_set_pHYs(png, info, layout.perUnitX, layout.perUnitY, PNG_RESOLUTION_UNKNOWN);
    if (layout.colorType == PNG_COLOR_TYPE_PALETTE) png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < layout.height; ++y)
        png_write_row(png, layout.pixels + std::size_t{y} * layout.bytesPerRow);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Written beside its name and renamed into place once whole (see files/output_file.h): a
// failure never truncates what stood there, and a link stays a link.
bool writeFile(const std::string& path, const PngLayout& layout, std::string& error) {
    try {
        OutputFile output(path, shownName(path), false);
        const int fd = output.takeDescriptor();
        char message[128] = "";
        const bool written = encodePng(fd, nullptr, layout, message, sizeof message);
        const int closeError = close(fd) == 0 ? 0 : errno;
        if (!written || closeError != 0) {
            error = shownName(path) + ": " + (written ? writeErrorWords(closeError) : std::string(message));
            return false;
        }
        output.commit();
        return true;
    } catch (const UserError& failure) {
        error = failure.what();
        return false;
    }
}

}  // namespace

bool writePng(const std::string& path, const pc::Picture& picture, PixelAspect aspect, std::string& error) {
    png_color palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {picture.palette[i].r, picture.palette[i].g, picture.palette[i].b};
    // pHYs counts pixels a unit: a pixel `across` wide and `down` tall is `down` a unit across.
    return writeFile(path,
                     {picture.width, picture.height, PNG_COLOR_TYPE_PALETTE, palette, picture.width,
                      picture.indices.data(), aspect.down, aspect.across},
                     error);
}

bool writePng(const std::string& path, const RgbImage& image, PixelAspect aspect, std::string& error) {
    return writeFile(path,
                     {image.width, image.height, PNG_COLOR_TYPE_RGB, nullptr, 3u * image.width,
                      image.rgb.data(), aspect.down, aspect.across},
                     error);
}

bool encodePng(const RgbImage& image, PixelAspect aspect, std::string& bytes, std::string& error) {
    bytes.clear();
    char message[128] = "";
    if (encodePng(-1, &bytes,
                  {image.width, image.height, PNG_COLOR_TYPE_RGB, nullptr, 3u * image.width, image.rgb.data(),
                   aspect.down, aspect.across},
                  message, sizeof message))
        return true;
    error = message;
    return false;
}

// Pixels of a whole 4:3 screen are 4 / width wide and 3 / height tall.
bool writePng(const std::string& path, const pc::Picture& picture, std::string& error) {
    return writePng(path, picture, {4u * picture.height, 3u * picture.width}, error);
}

bool writePng(const std::string& path, const RgbImage& image, std::string& error) {
    return writePng(path, image, {4u * image.height, 3u * image.width}, error);
}

std::uint64_t pictureHash(std::span<const std::uint8_t> indices) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const std::uint8_t byte : indices) hash = (hash ^ byte) * 0x100000001B3u;
    return hash;
}

}  // namespace glasspane::host
