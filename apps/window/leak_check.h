// Under the sanitizers, leaks are looked for before SDL closes down: with its windows it unloads
// the graphics drivers (a GL's libraries among them), which take with them the names of what
// they still hold, so that it could neither be told apart nor be suppressed. Looked for once;
// a later call does nothing. Without the sanitizers it does nothing at all.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace glasspane::window {

inline void lookForLeaksBeforeSdlUnloads() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
}

}  // namespace glasspane::window
