#include "stop_signal.h"

#include <csignal>
#include <initializer_list>

namespace glasspane::record {

namespace {
volatile std::sig_atomic_t askedBy = 0;
extern "C" void onStopSignal(int signal) {
    if (askedBy == 0) askedBy = signal;
}
}  // namespace

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    // Every signal whose default is to end the process, but for the faults of the program
    // itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) and SIGKILL.
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                       SIGIO, SIGPWR, SIGSTKFLT, SIGXCPU})
        sigaction(signal, &action, nullptr);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaction(signal, &action, nullptr);
    // A file grown past the size limit shows as a failed write (EFBIG), never as a sudden end.
    std::signal(SIGXFSZ, SIG_IGN);
}

int stopSignal() { return askedBy; }

void stopIfAsked() {
    if (askedBy != 0) throw Stopped{};
}

}  // namespace glasspane::record
