// A file a program writes at a name the user gave: whatever stands there is looked at first.
// A regular file (new, or one that is replaced) is written under a hidden name beside it and
// renamed into place only once complete, so a run that fails leaves what was there as it was
// and removes only its own file. A file that is replaced keeps its owner, group and mode (as far
// as the process may give them); one that is read-only for the user is refused, and so is one
// with a second name (a hard link), which a new file would split from it. A symbolic link to a
// regular file is written through: the file it leads to is replaced beside itself and the link
// stays a link. A character device or a named pipe is written as it is, where the caller allows
// it, and never removed; so is a descriptor the program was started with, named "-" (standard
// output) or by the system's names for descriptors (/dev/stdout, /dev/fd/N, /proc/self/fd/N):
// a pipe, a terminal or a file opened for appending is written where it stands, never
// replaced. Anything else (a folder, a socket, a block device, a link to nothing) is refused
// before a byte is written.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

#include "doors/shown_name.h"
#include "doors/user_error.h"
#include "files/file_kind.h"

namespace glasspane::host {

class OutputFile {
public:
    enum class Kind { New, Replaced, Stream };

    // `label` starts every message ("-o out.raw", "--preview p.png", its name as shownName shows
    // it); `streamsAllowed` says whether a character device, a named pipe or a descriptor is
    // written through (else it is refused). Throws UserError, its line starting with the label.
    OutputFile(const std::string& path, std::string label, bool streamsAllowed);
    ~OutputFile();  // an uncommitted temporary file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }
    // Where a regular file ends up: the path, or the file a symbolic link leads to.
    const std::string& finalPath() const { return final_; }
    // The name to write to: the hidden temporary file, or the stream itself.
    const std::string& writeName() const { return kind_ == Kind::Stream ? path_ : temporary_; }
    // The open temporary file (the caller then closes it), or -1 for a stream.
    int takeDescriptor();
    // A stream opened for writing (the caller closes it): a device or a named pipe by its name,
    // which waits for a reader; a descriptor as a copy of it. -1 when a signal came while it
    // waited (the caller looks whether to stop, then asks again). Throws UserError.
    int openStream() const;
    void closeFile();
    // The complete output takes its name. Throws UserError.
    void commit();
    // Removes the unfinished file, which this run made, and says what became of the output
    // ("out.mp4 was not made", "out.raw is left as it was"; empty for a stream).
    std::string abandon();

    // The descriptor a name stands for: 1 for "-", N for a name that leads through symbolic
    // links to the process's own descriptor N (/dev/stdout, /dev/fd/N, /proc/self/fd/N); none
    // for any other name.
    static std::optional<int> descriptorNamed(const std::string& path);

    // The hidden name beside `path` for its temporary file: ".NAME.XXXXXX" (for mkstemp),
    // NAME cut short where the whole would be longer than the folder's names may be.
    static std::string temporaryNameBeside(const std::string& path);

private:
    std::string path_;
    std::string label_;
    std::string final_;
    std::string temporary_;
    Kind kind_ = Kind::New;
    int descriptor_ = -1;  // a stream that is a descriptor the program was given
    int fd_ = -1;
};

// Why the symbolic link at `link` leads to nothing that can be used, `error` being what following
// it gave: "a symbolic link to nothing: it leads to gone.txt, which is not there", "a symbolic
// link that leads round in a loop ...". Names are shown as shownName shows them.
std::string brokenLinkReason(const std::string& link, int error);

// A standard stream the program was started without gets /dev/null in its place, so that no
// file it opens takes the stream's number (an output would then go where "-" or a message
// goes). Says whether standard output was there.
bool holdStandardStreams();

}  // namespace glasspane::host
