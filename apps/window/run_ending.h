// How a live run on the desktop ends, in a window of its own or in the screensaver's: its
// console text written as the system printed it, and, when the display itself is lost, the
// system closed as Esc closes it with its credits written and the no-display exit code.
#pragma once

#include "host/live_run.h"

namespace glasspane::window {

// The system's console text as it printed it. On a terminal one line break follows, so the
// shell's prompt starts a line of its own; a file or a pipe gets the system's bytes.
void writeConsole(const host::LiveRun& run);

// From now on, a lost display ends `run` (which must outlive the watch) as above; nothing then
// touches the display again.
void endOnDisplayLoss(host::LiveRun& run);

}  // namespace glasspane::window
