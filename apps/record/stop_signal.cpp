#include "stop_signal.h"

#include <csignal>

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
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stopSignal() { return askedBy; }

void stopIfAsked() {
    if (askedBy != 0) throw Stopped{};
}

}  // namespace glasspane::record
