// The close deadline on a POSIX system: an interval timer's SIGALRM ends the process a moment
// after the signal that asked for the close, when the loop has not ended it by then.
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>

#include "doors/exit_codes.h"
#include "files/stop_signals.h"
#include "desktop_window.h"
#include "frame/system.h"
#include "run_ending.h"

namespace glasspane::window {

namespace {

// What the deadline needs, made before any signal: the credits as the console would show them.
char overdueCredits[sizeof CreditsText + 1];
std::size_t overdueCreditsSize = 0;
volatile std::sig_atomic_t endedCode = -1;  // the system's exit code once it has ended
volatile std::sig_atomic_t deadlineArmed = 0;
volatile std::sig_atomic_t endingSignal = 0;  // a signal that ends the program with 128 + it
volatile std::sig_atomic_t endingSaid = 0;    // its line is written (once)
// The signals' names, made before any signal: a handler cannot make them.
char signalNames[NSIG][24];

constexpr char OverdueLine[] = "glasspane: the display stopped answering; ended without it\n";
constexpr char EndedBy[] = "glasspane: ended by ";
constexpr char OverdueSuffix[] = "; the display stopped answering, so it ended without it\n";
constexpr suseconds_t CloseDeadlineMicroseconds = 800000;

void say(int fd, const char* text, std::size_t size) {
    if (write(fd, text, size) < 0) {
        // nothing more can be said where the stream cannot be written
    }
}

// "glasspane: ended by SIGHUP" and `suffix`, once.
void sayEnding(const char* suffix, std::size_t size) {
    if (endingSaid != 0) return;
    endingSaid = 1;
    const char* name = signalNames[endingSignal];
    say(STDERR_FILENO, EndedBy, sizeof EndedBy - 1);
    say(STDERR_FILENO, name, std::string_view(name).size());
    say(STDERR_FILENO, suffix, size);
}

extern "C" void closeOverdue(int) {
    if (endedCode >= 0) {
        if (endingSignal == 0) _exit(endedCode);
        sayEnding("\n", 1);
        _exit(SignalExitCodeBase + endingSignal);
    }
    say(STDOUT_FILENO, overdueCredits, overdueCreditsSize);
    if (endingSignal == 0) {
        say(STDERR_FILENO, OverdueLine, sizeof OverdueLine - 1);
        _exit(NoDisplayExitCode);
    }
    sayEnding(OverdueSuffix, sizeof OverdueSuffix - 1);
    _exit(SignalExitCodeBase + endingSignal);
}

}  // namespace

void prepareCloseDeadline() {
    const std::string_view credits(CreditsText, std::string_view(CreditsText).find('$'));
    credits.copy(overdueCredits, credits.size());
    for (int signal = 1; signal < NSIG; ++signal) {
        const std::string name = host::signalName(signal);
        name.copy(signalNames[signal], sizeof signalNames[signal] - 1);
    }
    overdueCreditsSize = credits.size();
    if (isatty(STDOUT_FILENO) != 0) overdueCredits[overdueCreditsSize++] = '\n';
    struct sigaction action {};
    action.sa_handler = closeOverdue;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
}

void armCloseDeadline() {
    if (deadlineArmed != 0) return;
    deadlineArmed = 1;
    itimerval deadline{};
    deadline.it_value.tv_usec = CloseDeadlineMicroseconds;
    setitimer(ITIMER_REAL, &deadline, nullptr);
}

void noteEnded(int code) { endedCode = code; }

void noteEndingSignal(int signal) {
    if (endingSignal == 0 && signal > 0 && signal < NSIG) endingSignal = signal;
}

int endingCode(int code) {
    if (endingSignal == 0) return code;
    sayEnding("\n", 1);
    return SignalExitCodeBase + endingSignal;
}

}  // namespace glasspane::window
