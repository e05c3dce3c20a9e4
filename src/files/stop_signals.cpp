#include "files/stop_signals.h"

#include <csignal>
#include <cstring>

namespace glasspane::host {

std::vector<int> stopSignals() {
    std::vector<int> signals = {SIGHUP,  SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                                SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGXCPU};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

std::string signalName(int signal) {
    if (signal >= SIGRTMIN && signal <= SIGRTMAX)
        return signal == SIGRTMIN ? "SIGRTMIN" : "SIGRTMIN+" + std::to_string(signal - SIGRTMIN);
#if defined(_WIN32)
    // The only ones Windows raises.
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
    if (signal == SIGBREAK) return "SIGBREAK";
#else
    if (const char* name = sigabbrev_np(signal)) return std::string("SIG") + name;
#endif
    return "signal " + std::to_string(signal);
}

}  // namespace glasspane::host
