#include "host/page_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/run_options.h"
#include "shapes/buffers.h"

namespace glasspane::host {

namespace {
constexpr std::uint32_t RowBytes = 40;
constexpr std::uint32_t Rows = PagePictureBytes / RowBytes;
}  // namespace

std::vector<std::uint8_t> loadPageFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw OptionError("--pages " + path + ": " + std::strerror(errno));
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                    std::istreambuf_iterator<char>()};
    if (file.bad()) throw OptionError("--pages " + path + ": cannot be read");

    constexpr std::size_t wanted = std::size_t{PagePictureBytes} * PageCount;
    if (bytes.size() != wanted)
        throw OptionError("--pages " + path + ": " + std::to_string(bytes.size()) +
                          " bytes; a page pictures file holds five pictures of 8,000 bytes, "
                          "40,000 in all");

    for (std::uint32_t picture = 0; picture < PageCount; ++picture) {
        const std::uint8_t* p = bytes.data() + std::size_t{picture} * PagePictureBytes;
        bool lastRowBlank = true;
        for (std::uint32_t i = 0; i < RowBytes; ++i)
            if (p[(Rows - 1) * RowBytes + i] != 0) lastRowBlank = false;
        bool lastColumnBlank = true;
        for (std::uint32_t row = 0; row < Rows; ++row)
            if ((p[row * RowBytes + RowBytes - 1] & 1u) != 0) lastColumnBlank = false;
        if (!lastRowBlank || !lastColumnBlank)
            throw OptionError("--pages " + path + ": picture " + std::to_string(picture + 1) +
                              " of 5 has lettering in its last " +
                              (lastRowBlank ? "column" : lastColumnBlank ? "row" : "row and column") +
                              "; they must be blank");
    }
    return bytes;
}

}  // namespace glasspane::host
