// The close deadline on Windows: a timer of the thread pool ends the process a moment after the
// console asked for the close, when the loop has not ended it by then.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string_view>

#include "desktop_window.h"
#include "frame/system.h"
#include "run_ending.h"

namespace glasspane::window {

namespace {

std::atomic<int> endedCode{-1};  // the system's exit code once it has ended
std::atomic<bool> deadlineArmed{false};
constexpr DWORD CloseDeadlineMilliseconds = 800;

void CALLBACK closeOverdue(void*, BOOLEAN) {
    const int code = endedCode.load();
    if (code >= 0) ExitProcess(static_cast<UINT>(code));
    const std::string_view credits(CreditsText, std::string_view(CreditsText).find('$'));
    std::fwrite(credits.data(), 1, credits.size(), stdout);
    std::fflush(stdout);
    std::fputs("glasspane: the display stopped answering; ended without it\n", stderr);
    std::fflush(stderr);
    ExitProcess(NoDisplayExitCode);
}

}  // namespace

void prepareCloseDeadline() {}

void armCloseDeadline() {
    if (deadlineArmed.exchange(true)) return;
    HANDLE timer = nullptr;
    CreateTimerQueueTimer(&timer, nullptr, closeOverdue, nullptr, CloseDeadlineMilliseconds, 0,
                          WT_EXECUTEONLYONCE);
}

void noteEnded(int code) { endedCode = code; }

// The console's close events are the only signals here, and they leave as Esc does.
void noteEndingSignal(int) {}
int endingCode(int code) { return code; }

}  // namespace glasspane::window
