// Every program's exit codes, and the words each program gives them: --help prints them, the
// manual pages' EXIT STATUS and the README's table are made from them. Plain constants, so that
// the core and the DOS programs read their codes here too.
#pragma once

#include <cstdint>

namespace glasspane {

inline constexpr std::uint8_t EscExitCode = 0;
inline constexpr std::uint8_t MemoryExitCode = 1;  // a failed start is not reported as success
// Bad input (an option, a text, a file) or a failed output: one line, and nothing lost.
inline constexpr std::uint8_t UsageExitCode = 2;
// The window: no display to show it on, or a display that was lost (the row of bad input).
inline constexpr std::uint8_t NoDisplayExitCode = UsageExitCode;
inline constexpr std::uint8_t NoRendererExitCode = 3;
// A program stopped or ended by signal N ends with 128 + N, as a shell reports it.
inline constexpr int SignalExitCodeBase = 128;
// The build tools (tools/): what they make could not be made.
inline constexpr int ToolFailureExitCode = 1;

enum class Program : std::uint8_t { Display, Recorder, Pages };

struct ExitCodeRow {
    int code;
    const char* words[3];  // by Program; nullptr: not a code of that program
};

inline constexpr ExitCodeRow ExitCodes[] = {
    {EscExitCode,
     {"the system ended on Esc (closing the window, SIGINT and SIGTERM leave the same way)",
      "the recording is complete, or the system ended on the Esc of --esc-at",
      "the pictures (and the preview) are written"}},
    {MemoryExitCode,
     {"the system's memory exit: its memory could not be had",
      "the system's memory exit: its memory could not be had", nullptr}},
    {UsageExitCode,
     {"bad input (an option, a text, a file), an unwritten credits text, no display to show the "
      "window on, or a display that was lost",
      "bad input (an option, a text, a file) or a failed output (an unwritten credits text too)",
      "bad input (an option, a text that cannot be set) or a file that cannot be written"}},
    {NoRendererExitCode,
     {"no renderer: the window cannot be opened or drawn into (an 8-bit screen, say)", nullptr,
      nullptr}},
    {SignalExitCodeBase,
     {
#if defined(_WIN32)
      nullptr,  // a console's close leaves as Esc does
#else
      "ended by signal N, any but SIGINT and SIGTERM (129 a closed terminal, 131 SIGQUIT, 138 "
      "SIGUSR1): the system closed as on Esc, its credits written",
#endif
      "stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 a closed terminal): what the run made is "
      "removed but for PNG frames, each complete, which are kept; a file it would have replaced "
      "is kept",
      "stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 a closed terminal): neither file is "
      "written, and a file it would have replaced is kept"}},
};

}  // namespace glasspane
