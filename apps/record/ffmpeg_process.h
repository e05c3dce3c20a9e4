// ffmpeg as a separate process reading raw frames from a pipe: started with an argument list,
// never through a shell, in a process group of its own (a Ctrl-C at the terminal reaches the
// recorder alone, which decides how the run ends), and ended with the recorder however the
// recorder ends; its messages are kept to be passed on when it fails.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "files/child_process.h"

namespace glasspane::record {

class FfmpegProcess {
public:
    // Runs `program` (looked up in PATH) with `arguments` (without the program name). Throws
    // UserError when it cannot be started, naming the program.
    FfmpegProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~FfmpegProcess();  // a process still running is stopped and waited for
    FfmpegProcess(const FfmpegProcess&) = delete;
    FfmpegProcess& operator=(const FfmpegProcess&) = delete;

    // False when the process no longer reads (it has ended or failed). Throws Stopped when a
    // stop interrupts it.
    bool write(std::span<const std::uint8_t> bytes);

    // Closes its input and waits. Returns how it ended. Throws Stopped when a stop comes first;
    // the destructor then ends it.
    host::ExitStatus finish();
    // Its messages on standard error, as one line.
    std::string messages() const;
    // The pipe to its standard input, for a writer of its own (until finish).
    int input() const;

private:
    int messagesFile_ = -1;  // an unlinked temporary file that takes its standard error
    std::unique_ptr<host::ChildProcess> process_;
};

}  // namespace glasspane::record
