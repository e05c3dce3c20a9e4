#include "files/output_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace glasspane::host {

namespace {

mode_t currentUmask() {
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

std::filesystem::path folderOf(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? "." : folder;
}

// The system's words for a fault, as the rest of a line ("no space left on device").
std::string lowered(int error) {
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// Why a name could not be looked at, in words that fit after it.
std::string unreachable(int error) {
    switch (error) {
    case ELOOP: return "its way leads round a loop of symbolic links (or through more than are followed)";
    case EACCES: return "a folder on its way cannot be entered";
    case ENAMETOOLONG: return "the name is too long";
    default: return "cannot be looked at (" + lowered(error) + ")";
    }
}

// What a symbolic link's own text says, or empty.
std::string linkText(const std::string& link) {
#ifdef _WIN32
    (void)link;
    return {};
#else
    char text[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), text, sizeof text);
    return length < 0 ? std::string() : std::string(text, static_cast<std::size_t>(length));
#endif
}

// A link's text as a name to look at: relative to the link's own folder.
std::string linkTarget(const std::string& link) {
    const std::string text = linkText(link);
    if (text.empty() || text.front() == '/') return text;
    return (std::filesystem::path(link).parent_path() / text).string();
}

}  // namespace

std::string brokenLinkReason(const std::string& link, int error) {
    if (error == ENOENT) {
        // The name at the end of the chain that is not there.
        std::string at = link;
        struct stat status {};
        for (int step = 0; step < 40 && lstat(at.c_str(), &status) == 0 && S_ISLNK(status.st_mode); ++step)
            at = linkTarget(at);
        return "a symbolic link to nothing: it leads to " + shownName(at) + ", which is not there";
    }
    if (error == ELOOP) return "a symbolic link that leads round in a loop (or through more links than are followed)";
    const std::string target = shownName(linkText(link));
    if (error == EACCES) return "a symbolic link to " + target + ", which a folder on its way keeps from being reached";
    if (error == ENOTDIR) return "a symbolic link to " + target + ", whose way passes through something that is not a folder";
    return "a symbolic link to " + target + ", which cannot be looked at (" + lowered(error) + ")";
}

namespace {

[[maybe_unused]] bool sameObject(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void checkFolder(const std::string& label, const std::string& path) {
    const std::filesystem::path folder = folderOf(path);
    const std::string named = shownName(folder.string());
    std::error_code error;
    auto status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status)) throw UserError(label + ": the folder " + named + " does not exist");
    if (!std::filesystem::is_directory(status)) throw UserError(label + ": " + named + " is not a folder");
    if (access(folder.string().c_str(), W_OK | X_OK) != 0)
        throw UserError(label + ": the folder " + named + " cannot be written");
}

// A file that is replaced is refused when its user may not write it: its mode gives them no
// write, or (for the superuser, whom modes do not stop) no one; or it lies on a file system that
// is read-only. A second name for it would be split from it by the new file.
void checkReplaceable(const std::string& label, const std::string& path, const struct stat& status) {
#ifdef _WIN32
    const bool superuser = false;
    const bool writable = access(path.c_str(), W_OK) == 0;
#else
    const bool superuser = geteuid() == 0;
    const bool writable = faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
#endif
    if (!writable && errno == EROFS) throw UserError(label + ": is on a read-only file system; it is left as it was");
    if (!writable) throw UserError(label + ": is read-only for you; it is left as it was");
    if (superuser && (status.st_mode & 0222) == 0) throw UserError(label + ": is read-only; it is left as it was");
    if (status.st_nlink > 1)
        throw UserError(label + ": is one file with " + std::to_string(status.st_nlink) +
                        " names (hard links), which a new file would split; it is left as it was");
}

// The new file takes the owner, group and mode of the one it replaces. Only the superuser may
// give a file away; anyone may give it a group they are in. Where the group cannot be kept the
// group's permissions are dropped, so that no other group gains what the old one had.
void keepOwnerAndMode(int fd, const struct stat& replaced) {
    mode_t mode = replaced.st_mode & 07777;
#ifndef _WIN32
    if (fchown(fd, replaced.st_uid, replaced.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0)
        mode &= ~mode_t{S_ISGID | S_IRWXG};
#endif
    // After the owner: a change of owner clears the set-user and set-group bits.
    fchmod(fd, mode);
}

}  // namespace

std::optional<int> OutputFile::descriptorNamed(const std::string& path) {
    if (path == "-") return STDOUT_FILENO;
#ifdef _WIN32
    return std::nullopt;
#else
    struct stat descriptors {};
    if (stat("/proc/self/fd", &descriptors) != 0) return std::nullopt;
    std::string at = path;
    for (int step = 0; step < 40; ++step) {
        struct stat status {};
        if (lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return std::nullopt;
        const std::filesystem::path name(at);
        struct stat folder {};
        if (stat(folderOf(at).c_str(), &folder) == 0 && sameObject(folder, descriptors)) {
            const std::string number = name.filename().string();
            if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            return std::stoi(number);
        }
        at = linkTarget(at);
        if (at.empty()) return std::nullopt;
    }
    return std::nullopt;
#endif
}

std::string OutputFile::temporaryNameBeside(const std::string& path) {
    const std::filesystem::path at(path);
    std::string name = at.filename().string();
    long most = pathconf(folderOf(path).string().c_str(), _PC_NAME_MAX);
    if (most <= 0) most = NAME_MAX;
    // "." before and ".XXXXXX" after; a cut never splits a UTF-8 character.
    const std::size_t room = most > 8 ? static_cast<std::size_t>(most) - 8 : 1;
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return (at.parent_path() / ("." + name + ".XXXXXX")).string();
}

OutputFile::OutputFile(const std::string& path, std::string label, bool streamsAllowed)
    : path_(path), label_(std::move(label)), final_(path) {
    if (const std::optional<int> descriptor = descriptorNamed(path)) {
        static constexpr const char* Standard[] = {"standard input", "standard output", "standard error"};
        const std::string which = *descriptor <= STDERR_FILENO ? std::string(Standard[*descriptor])
                                                               : "descriptor " + std::to_string(*descriptor);
        if (!streamsAllowed)
            throw UserError(label_ + ": names " + which + ", which this output cannot be written to: only a regular file is");
#ifdef _WIN32
        if (fcntl(*descriptor, F_GETFD) < 0) throw UserError(label_ + ": " + which + " is closed");
#else
        const int flags = fcntl(*descriptor, F_GETFL);
        if (flags < 0) throw UserError(label_ + ": " + which + " is closed");
        if ((flags & O_ACCMODE) == O_RDONLY) throw UserError(label_ + ": " + which + " is not open for writing");
#endif
        kind_ = Kind::Stream;
        descriptor_ = *descriptor;
        return;
    }
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        // A missing folder on the way is named by the folder check below.
        if (errno != ENOENT && errno != ENOTDIR) throw UserError(label_ + ": " + unreachable(errno));
        kind_ = Kind::New;
    } else {
        if (S_ISLNK(status.st_mode)) {
            if (stat(path.c_str(), &status) != 0) throw UserError(label_ + ": is " + brokenLinkReason(path, errno));
            std::error_code error;
            final_ = std::filesystem::canonical(path, error).string();
            if (error) throw UserError(label_ + ": is a symbolic link that cannot be followed (" + lowered(error.value()) + ")");
        }
        if (S_ISREG(status.st_mode)) {
            kind_ = Kind::Replaced;
            checkReplaceable(label_, final_, status);
        } else if (streamsAllowed && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
            kind_ = Kind::Stream;
            return;
        } else {
            throw UserError(label_ + ": there is " + fileKindOf(status.st_mode) + " of that name; " +
                            (streamsAllowed ? "it takes a regular file, a character device or a named pipe"
                                            : "only a regular file is replaced"));
        }
    }
    checkFolder(label_, final_);
    temporary_ = temporaryNameBeside(final_);
    int fd = mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        temporary_.clear();
        throw UserError(label_ + ": cannot make a file beside it: " + std::strerror(error));
    }
    // mkstemp makes it private; it gets what the file it replaces had, or a new file's mode.
    if (kind_ == Kind::Replaced) keepOwnerAndMode(fd, status);
    else fchmod(fd, 0666 & ~currentUmask());
    fd_ = fd;
}

OutputFile::~OutputFile() {
    closeFile();
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

int OutputFile::takeDescriptor() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

int OutputFile::openStream() const {
    const int fd = descriptor_ >= 0 ? fcntl(descriptor_, F_DUPFD_CLOEXEC, 0) : open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 && errno != EINTR) throw UserError(label_ + ": " + std::strerror(errno));
    return fd;
}

void OutputFile::closeFile() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

void OutputFile::commit() {
    if (temporary_.empty()) return;
    if (rename(temporary_.c_str(), final_.c_str()) != 0)
        throw UserError(label_ + ": cannot be put in place: " + std::strerror(errno));
    temporary_.clear();
}

std::string OutputFile::abandon() {
    closeFile();
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    switch (kind_) {
    case Kind::New: return shownName(path_) + " was not made";
    case Kind::Replaced: return shownName(path_) + " is left as it was";
    case Kind::Stream: break;
    }
    return {};
}

bool holdStandardStreams() {
    const bool outputOpen = fcntl(STDOUT_FILENO, F_GETFD) >= 0;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0) continue;
        const int held = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
    return outputOpen;
}

}  // namespace glasspane::host
