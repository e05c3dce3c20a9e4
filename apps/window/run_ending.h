// How a live run on the desktop ends, in a window of its own or in the screensaver's: its console
// text written as the system printed it, and, when the display itself is lost or stops
// answering, the system closed as Esc closes it with its credits written and the no-display exit
// code.
#pragma once

#include <csignal>

#include "run/system_run.h"

namespace glasspane::window {

// The system's console text as it printed it. On a terminal one line break follows, so the
// shell's prompt starts a line of its own; a file or a pipe gets the system's bytes.
void writeConsole(const host::SystemRun& run);

// The run has ended: its console is written and its exit code given (and kept, for a deadline
// that falls after the end).
int endRun(const host::SystemRun& run);

// A close asked for by a signal is carried out by the loop within a pass. Should the loop be
// held up inside the display's library, the process ends by itself a moment after the signal:
// with the credits the system would print and the no-display code while the system still ran,
// with the system's own code once it has ended. prepareCloseDeadline is called before any
// signal can arrive; armCloseDeadline, from the signal's handler, starts the moment.
// The deadline's form is the platform's (close_deadline_posix.cpp, close_deadline_windows.cpp);
// endRun tells it the system's code with noteEnded.
void prepareCloseDeadline();
void armCloseDeadline();
void noteEnded(int code);

// A signal other than SIGINT and SIGTERM (SIGHUP of a closed terminal, SIGQUIT, SIGUSR1,
// SIGXCPU, ...) closes the system the same way, but the program then ends as a stopped program
// does: one line that names the signal, and the exit code 128 + the signal, the deadline's way
// out included. noteEndingSignal is called from the signal's handler; endingCode, once the run
// is over, gives the program's exit code for the run's `code` and says the line when a signal
// ended it.
void noteEndingSignal(int signal);
int endingCode(int code);

// From now on, a lost display ends `run` (which must outlive the watch) as above; nothing then
// touches the display again.
void endOnDisplayLoss(host::SystemRun& run);

}  // namespace glasspane::window
