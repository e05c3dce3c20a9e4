#include "stop_signal.h"

#include <csignal>

#include "files/stop_signals.h"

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
    for (int signal : host::stopSignals()) sigaction(signal, &action, nullptr);
    // A file grown past the size limit shows as a failed write (EFBIG), never as a sudden end.
    std::signal(SIGXFSZ, SIG_IGN);
}

int stopSignal() { return askedBy; }

void stopIfAsked() {
    if (askedBy != 0) throw Stopped{};
}

}  // namespace glasspane::record
