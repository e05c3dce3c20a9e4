// An unfinished output that goes with the recorder however the recorder ends. A stop or a
// failure removes it in the recorder's own steps; a recorder ended outright (SIGKILL, which
// no handler sees) cannot, so a small process of its own, forked at the start and holding
// nothing but one end of a pipe, removes the file's name when the pipe closes without the
// recorder's word that the file is no longer its to remove (put in place, or removed).
#pragma once

#include <string>
#include <sys/types.h>

namespace glasspane::record {

class UnfinishedFile {
public:
    // Watches `path`, the hidden name the output is written under. Watches nothing when the
    // watcher cannot be made (the run goes on as before).
    explicit UnfinishedFile(const std::string& path);
    // Gives the word (the output was put in place or removed) and waits for the watcher's end.
    ~UnfinishedFile();
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;

private:
    pid_t watcher_ = -1;
    int word_ = -1;  // the pipe's end the word is written to
};

}  // namespace glasspane::record
