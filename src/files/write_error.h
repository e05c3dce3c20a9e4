// The words for a write that failed. A file that grew past the process's size limit (the
// shell's ulimit -f) says so, with the limit, rather than the system's "File too large", which
// reads as a fault of the file system; everything else is the system's own reason.
#pragma once

#include <cstdint>
#include <string>

namespace glasspane::host {

// 1234567 as "1,234,567".
std::string grouped(std::uint64_t number);

// "the file grew past the size limit (ulimit -f: 1,048,576 bytes)"
std::string sizeLimitWords();

// The reason for errno value `error` after a write or a close: sizeLimitWords() for EFBIG
// under a size limit, else strerror.
std::string writeErrorWords(int error);

}  // namespace glasspane::host
