#include "cli/page_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "doors/shown_name.h"
#include "doors/user_error.h"
#include "files/file_kind.h"
#include "shapes/buffers.h"

namespace glasspane::host {

namespace {

constexpr std::size_t FileBytes = std::size_t{PagePictureBytes} * PageCount;

[[noreturn]] void refuse(const std::string& path, const std::string& reason) {
    throw UserError("--pages " + shownName(path) + ": " + reason);
}

std::string sizeText(std::size_t bytes) {
    return std::to_string(bytes) + " bytes; a page pictures file holds five pictures of 8,000 "
                                   "bytes, 40,000 in all";
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

std::vector<std::uint8_t> loadPageFile(const std::string& path) {
    // Without O_NONBLOCK a named pipe with no writer would hold the open for ever.
    Descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) refuse(path, std::strerror(errno));
    struct stat status {};
    if (fstat(file.fd, &status) != 0) refuse(path, std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        refuse(path, std::string(fileKindOf(status.st_mode)) + ", not a page pictures file of 40,000 bytes");
    if (static_cast<std::uint64_t>(status.st_size) != FileBytes)
        refuse(path, sizeText(static_cast<std::size_t>(status.st_size)));

    // One byte more than wanted shows a file that grew since it was measured.
    std::vector<std::uint8_t> bytes(FileBytes + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = read(file.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            refuse(path, std::string("cannot be read: ") + std::strerror(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got != FileBytes) refuse(path, got > FileBytes ? "more than 40,000 bytes (it grew while read)" : sizeText(got));
    bytes.resize(FileBytes);
    checkPagePictures(bytes, path);
    return bytes;
}

void checkPagePictures(std::span<const std::uint8_t> bytes, const std::string& path) {
    if (bytes.size() != FileBytes) refuse(path, sizeText(bytes.size()));
    for (std::uint32_t picture = 0; picture < PageCount; ++picture) {
        const std::uint8_t* p = bytes.data() + std::size_t{picture} * PagePictureBytes;
        if (const char* edge = letteredPageEdge(std::span<const std::uint8_t, PagePictureBytes>(p, PagePictureBytes)))
            refuse(path, "picture " + std::to_string(picture + 1) + " of 5 has lettering in its last " + edge +
                             "; they must be blank");
    }
}

}  // namespace glasspane::host
