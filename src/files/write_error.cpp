#include "files/write_error.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace glasspane::host {

// 1234567 as "1,234,567".
std::string grouped(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

namespace {

// The process's size limit in bytes, or 0 when it has none.
std::uint64_t sizeLimit() {
#if defined(_WIN32)
    return 0;
#else
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return limit.rlim_cur;
#endif
}

}  // namespace

std::string sizeLimitWords() {
    const std::uint64_t limit = sizeLimit();
    std::string words = "the file grew past the size limit";
    if (limit > 0) words += " (ulimit -f: " + grouped(limit) + (limit == 1 ? " byte)" : " bytes)");
    return words;
}

std::string writeErrorWords(int error) {
    if (error == EFBIG && sizeLimit() > 0) return sizeLimitWords();
    return std::strerror(error);
}

}  // namespace glasspane::host
