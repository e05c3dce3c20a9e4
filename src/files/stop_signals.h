// The signals that would end a program before it could tidy up: every signal whose default is
// to end the process, but for the faults of the program itself (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP, SIGSYS), SIGKILL, SIGPIPE (a closed pipe is a failed write) and
// SIGXFSZ (a size limit is a failed write, EFBIG). A program that catches them ends in its own
// way, with what it made removed and the exit code 128 + the signal.
#pragma once

#include <string>
#include <vector>

namespace glasspane::host {

std::vector<int> stopSignals();

// "SIGHUP", or "signal 70" for one without a name.
std::string signalName(int signal);

}  // namespace glasspane::host
