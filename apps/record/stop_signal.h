// Every signal that would end the recorder (SIGINT, SIGTERM, SIGHUP of a closed terminal,
// SIGQUIT, SIGUSR1, SIGALRM, ...) asks it to stop: the run ends at the next frame, or at once where
// it waits (a write to ffmpeg, ffmpeg's last encoding), with what it made removed and the exit
// code 128 + the signal. Only the recorder's own handler decides; ffmpeg runs in a process group
// of its own, out of the terminal's reach.
#pragma once

namespace glasspane::record {

// Thrown where a stop is seen in the middle of the output's work.
struct Stopped {};

// Installs the handlers (without SA_RESTART, so that a blocked write or wait is interrupted).
void installStopHandlers();
// The signal that asked for a stop, or 0.
int stopSignal();
// Throws Stopped when a stop was asked for.
void stopIfAsked();

}  // namespace glasspane::record
