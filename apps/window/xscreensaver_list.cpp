#include "xscreensaver_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "doors/exit_codes.h"
#include "doors/shown_name.h"
#include "doors/user_error.h"
#include "files/output_file.h"

namespace glasspane::window {

namespace {

// Where the screensaver keeps its own resources, the default list of hacks among them.
constexpr const char* SystemDefaultsPaths[] = {"/etc/X11/app-defaults/XScreenSaver",
                                               "/usr/share/X11/app-defaults/XScreenSaver"};

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string_view trimEnd(std::string_view text) {
    const auto last = text.find_last_not_of(" \t\r");
    return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// A resource value goes on while its line ends in a backslash.
bool continues(std::string_view line) {
    const std::string_view content = trimEnd(line);
    // An even run of backslashes is escaped backslashes, not a continuation.
    std::size_t run = 0;
    while (run < line.size() && line[line.size() - 1 - run] == '\\') ++run;
    return content.size() == line.size() && run % 2 == 1;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The length of the resource name `programs` with its colon at the start of a logical line
// ("programs:" in the user's file, "*programs:" or "XScreenSaver.programs:" in the defaults);
// 0 when the line is not that resource.
std::size_t programsNameLength(std::string_view line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos) return 0;
    std::string_view rest = line.substr(at);
    for (const std::string_view prefix : {"XScreenSaver.", "XScreenSaver*", "*", "."}) {
        if (rest.substr(0, prefix.size()) == prefix) {
            rest.remove_prefix(prefix.size());
            at += prefix.size();
            break;
        }
    }
    constexpr std::string_view Name = "programs";
    if (rest.substr(0, Name.size()) != Name) return 0;
    std::size_t colon = at + Name.size();
    while (colon < line.size() && (line[colon] == ' ' || line[colon] == '\t')) ++colon;
    return colon < line.size() && line[colon] == ':' ? colon + 1 : 0;
}

struct ProgramsResource {
    std::size_t first = 0;  // its lines, first to last
    std::size_t last = 0;
    std::size_t nameLength = 0;  // of the first line's "programs:"
};

std::optional<ProgramsResource> findPrograms(const std::vector<std::string>& lines) {
    bool inValue = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool continued = inValue;
        inValue = continues(lines[i]);
        if (continued) continue;
        const std::string_view line = trim(lines[i]);
        if (line.empty() || line.front() == '!' || line.front() == '#') {
            inValue = false;  // a comment ends where its line does
            continue;
        }
        if (const std::size_t length = programsNameLength(lines[i])) {
            ProgramsResource found{i, i, length};
            while (found.last + 1 < lines.size() && continues(lines[found.last])) ++found.last;
            return found;
        }
    }
    return std::nullopt;
}

// The value's entries: its lines joined (without their continuing backslashes), split at each
// "\n" the value holds.
std::vector<std::string> entriesOf(const std::vector<std::string>& lines, const ProgramsResource& resource) {
    std::string value;
    for (std::size_t i = resource.first; i <= resource.last; ++i) {
        std::string_view line = lines[i];
        if (i == resource.first) line.remove_prefix(resource.nameLength);
        if (continues(line)) line.remove_suffix(1);
        value += line;
    }
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = value.find("\\n", start);
        const std::string_view entry = trim(std::string_view(value).substr(
            start, end == std::string::npos ? std::string::npos : end - start));
        if (!entry.empty()) entries.emplace_back(entry);
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return entries;
}

std::string joinLines(const std::vector<std::string>& lines, bool finalNewLine) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || finalNewLine) text += '\n';
    }
    return text;
}

// The lines with glasspane's entry after the last of the resource's lines.
void appendEntry(std::vector<std::string>& lines, const ProgramsResource& resource) {
    std::string& last = lines[resource.last];
    const std::string_view content = trimEnd(last);
    const bool valueEmpty = resource.first == resource.last &&
                            trim(std::string_view(last).substr(resource.nameLength)).empty();
    std::string ended(content);
    if (valueEmpty) {
        ended += "\t\\";
    } else if (content.size() >= 2 && content.substr(content.size() - 2) == "\\n") {
        ended += "\\";
    } else {
        ended += " \\n\\";  // an entry the value ended without its line break
    }
    last = ended;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(resource.last) + 1,
                 "\t\t\t\t" + std::string(XscreensaverEntry) + "\t\t\t    \\n");
}

std::optional<std::string> readFile(const std::string& path, int& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = errno;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        error = EIO;
        return std::nullopt;
    }
    return text.str();
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

int failed(const std::string& what) {
    std::fprintf(stderr, "glasspane: %s\n", what.c_str());
    return UsageExitCode;
}

}  // namespace

bool entryRunsGlasspane(std::string_view entry) {
    entry = trim(entry);
    if (!entry.empty() && entry.front() == '-') entry = trim(entry.substr(1));  // a disabled entry
    // A visual ("GL:", "default-n:", ...) comes before the name and the command.
    const std::size_t colon = entry.find(':');
    const std::size_t space = entry.find_first_of(" \t\"");
    if (colon != std::string_view::npos && (space == std::string_view::npos || colon < space))
        entry = trim(entry.substr(colon + 1));
    if (!entry.empty() && entry.front() == '"') {
        const std::size_t close = entry.find('"', 1);
        if (close == std::string_view::npos) return false;
        entry = trim(entry.substr(close + 1));
    }
    const std::string_view command = entry.substr(0, entry.find_first_of(" \t"));
    const std::size_t slash = command.rfind('/');
    return (slash == std::string_view::npos ? command : command.substr(slash + 1)) == "glasspane";
}

std::optional<ProgramsListChange> addGlasspaneToPrograms(std::optional<std::string_view> userFile,
                                                         std::string_view systemDefaults) {
    std::vector<std::string> lines;
    bool finalNewLine = true;
    if (userFile) {
        lines = splitLines(*userFile);
        finalNewLine = userFile->empty() || userFile->back() == '\n';
    }
    std::optional<ProgramsResource> programs = findPrograms(lines);
    if (programs) {
        for (const std::string& entry : entriesOf(lines, *programs))
            if (entryRunsGlasspane(entry)) return ProgramsListChange{true, {}};
    } else {
        // No list of the user's yet: the screensaver's own, under the name the user's file takes.
        const std::vector<std::string> defaults = splitLines(systemDefaults);
        const std::optional<ProgramsResource> list = findPrograms(defaults);
        if (!list) return std::nullopt;
        if (!userFile) {
            lines.emplace_back("# The screensaver's list of hacks, glasspane's added by glasspane "
                               "--add-to-xscreensaver;");
            lines.emplace_back("# the screensaver's settings program keeps it when it writes this "
                               "file.");
        } else if (!finalNewLine) {
            finalNewLine = true;
        }
        const std::size_t first = lines.size();
        lines.push_back("programs:" + defaults[list->first].substr(list->nameLength));
        for (std::size_t i = list->first + 1; i <= list->last; ++i) lines.push_back(defaults[i]);
        programs = ProgramsResource{first, first + (list->last - list->first), 9};
        for (const std::string& entry : entriesOf(lines, *programs))
            if (entryRunsGlasspane(entry)) return ProgramsListChange{true, {}};
    }
    appendEntry(lines, *programs);
    return ProgramsListChange{false, joinLines(lines, finalNewLine)};
}

std::optional<ProgramsListChange> removeGlasspaneFromPrograms(std::string_view userFile) {
    std::vector<std::string> lines = splitLines(userFile);
    const std::optional<ProgramsResource> programs = findPrograms(lines);
    if (!programs) return ProgramsListChange{true, {}};
    std::vector<bool> removed(lines.size(), false);
    bool dropped = false;
    std::string carried;  // an entry begun on an earlier line and not yet ended by its "\n"
    for (std::size_t i = programs->first; i <= programs->last; ++i) {
        const std::string_view line = lines[i];
        const std::size_t start = i == programs->first ? programs->nameLength : 0;
        const bool continued = continues(line);
        const std::string_view content =
            line.substr(start, (continued ? line.size() - 1 : line.size()) - start);
        // The line's entries, each with the "\n" after it: glasspane's go, the others stay as
        // they were written. An entry written across lines is not taken apart.
        std::string kept;
        bool others = false;
        bool here = false;
        for (std::size_t at = 0;;) {
            const std::size_t end = content.find("\\n", at);
            const std::string_view entry = content.substr(at, end == std::string_view::npos ? end : end - at);
            const bool ended = end != std::string_view::npos || i == programs->last;
            const bool spans = at == 0 && !trim(carried).empty();
            const std::string whole = spans ? carried + std::string(entry) : std::string(entry);
            if (ended && spans && entryRunsGlasspane(whole)) return std::nullopt;
            carried = ended ? std::string() : whole;
            if (ended && !spans && entryRunsGlasspane(entry)) {
                here = true;
            } else {
                kept += entry;
                if (end != std::string_view::npos) kept += "\\n";
                others = others || !trim(entry).empty();
            }
            if (end == std::string_view::npos) break;
            at = end + 2;
        }
        if (!here) continue;
        dropped = true;
        if (i != programs->first && !others) removed[i] = true;
        else lines[i] = std::string(line.substr(0, start)) + kept + (continued ? "\\" : "");
    }
    if (!dropped) return ProgramsListChange{true, {}};
    // The list now ends at its last line left, which no longer goes on.
    std::size_t end = programs->last;
    while (removed[end]) --end;
    if (removed[programs->last] && continues(lines[end])) lines[end].pop_back();
    std::vector<std::string> left;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!removed[i]) left.push_back(std::move(lines[i]));
    return ProgramsListChange{false, joinLines(left, userFile.empty() || userFile.back() == '\n')};
}

namespace {

// The user's ~/.xscreensaver as a command finds it: through a symbolic link the file itself is
// read and changed, and the link stays.
struct UserFile {
    std::string named;  // ~/.xscreensaver
    std::string path;   // the file itself
    bool exists = false;
    struct stat status {};
    std::optional<std::string> text;
};

// None, with the line said, when the file cannot be had; `option` begins every line.
std::optional<UserFile> readUserFile(const std::string& option) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        failed(option + ": HOME is not set, so there is no ~/.xscreensaver");
        return std::nullopt;
    }
    UserFile file;
    file.named = std::string(home) + "/.xscreensaver";
    file.path = file.named;
    const std::string named = shownName(file.named);
    file.exists = ::lstat(file.named.c_str(), &file.status) == 0;
    if (!file.exists && errno != ENOENT) {
        failed(option + ": " + named + ": " + std::strerror(errno));
        return std::nullopt;
    }
    if (file.exists && S_ISLNK(file.status.st_mode)) {
        char resolved[PATH_MAX];
        if (::stat(file.named.c_str(), &file.status) != 0 || ::realpath(file.named.c_str(), resolved) == nullptr) {
            failed(option + ": " + named + " is " + host::brokenLinkReason(file.named, errno) + "; it was left as it is");
            return std::nullopt;
        }
        file.path = resolved;
    }
    if (file.exists && !S_ISREG(file.status.st_mode)) {
        failed(option + ": " + named + " is not a regular file; it was left as it is");
        return std::nullopt;
    }
    if (file.exists) {
        int error = 0;
        file.text = readFile(file.path, error);
        if (!file.text) {
            failed(option + ": cannot read " + named + ": " + std::strerror(error));
            return std::nullopt;
        }
    }
    return file;
}

// Written beside the file and renamed over it (files/output_file.h: its owner, group and mode
// kept; a read-only file or one with a second name refused), so that a failure leaves the file
// as it was; false, with the line said, when it could not be.
bool replaceUserFile(const UserFile& file, const std::string& text, const std::string& option) {
    try {
        host::OutputFile output(file.path, option + ": " + shownName(file.named), false);
        const int fd = output.takeDescriptor();
        bool written = writeAll(fd, text) && ::fsync(fd) == 0;
        int error = errno;
        if (::close(fd) != 0 && written) {
            written = false;
            error = errno;
        }
        if (!written) {
            failed(option + ": cannot write " + shownName(file.path) + ": " + std::strerror(error) + "; " +
                   shownName(file.named) + " was left as it was");
            return false;
        }
        output.commit();
        return true;
    } catch (const UserError& refused) {
        failed(refused.what());
        return false;
    }
}

}  // namespace

int addToXscreensaver() {
    const std::string option = "--add-to-xscreensaver";
    const std::optional<UserFile> file = readUserFile(option);
    if (!file) return UsageExitCode;
    std::string defaults;
    const char* defaultsPath = nullptr;
    for (const char* candidate : SystemDefaultsPaths) {
        int error = 0;
        if (std::optional<std::string> text = readFile(candidate, error)) {
            defaults = std::move(*text);
            defaultsPath = candidate;
            break;
        }
    }
    const std::optional<ProgramsListChange> change = addGlasspaneToPrograms(file->text, defaults);
    if (!change) {
        return failed(defaultsPath == nullptr
                          ? option + ": the screensaver's own list of hacks was not found "
                            "(is xscreensaver installed?); " + shownName(file->named) + " was left as it was"
                          : option + ": no list of hacks in " + defaultsPath + "; " + shownName(file->named) +
                                " was left as it was");
    }
    if (change->unchanged) {
        std::printf("glasspane is already on the screensaver's list in %s; choose it in "
                    "xscreensaver-settings\n", shownName(file->named).c_str());
        return 0;
    }
    if (!replaceUserFile(*file, change->text, option)) return UsageExitCode;
    std::printf("glasspane added \"Glasspane\" to the screensaver's list in %s%s; choose it in "
                "xscreensaver-settings\n",
                shownName(file->named).c_str(), file->exists ? "" : " (a new file, with the screensaver's own list)");
    return 0;
}

int removeFromXscreensaver() {
    const std::string option = "--remove-from-xscreensaver";
    const std::optional<UserFile> file = readUserFile(option);
    if (!file) return UsageExitCode;
    if (!file->exists) {
        std::printf("glasspane is not on the screensaver's list: there is no %s\n", shownName(file->named).c_str());
        return 0;
    }
    const std::optional<ProgramsListChange> change = removeGlasspaneFromPrograms(*file->text);
    if (!change)
        return failed(option + ": glasspane's entry in " + shownName(file->named) +
                      " runs across lines; it was left as it was, to be taken off by hand");
    if (change->unchanged) {
        std::printf("glasspane is not on the screensaver's list in %s; nothing to take off\n",
                    shownName(file->named).c_str());
        return 0;
    }
    if (!replaceUserFile(*file, change->text, option)) return UsageExitCode;
    std::printf("glasspane taken off the screensaver's list in %s; every other line kept\n",
                shownName(file->named).c_str());
    return 0;
}

}  // namespace glasspane::window
