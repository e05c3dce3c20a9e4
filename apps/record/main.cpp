// glasspane-record: the display rendered to raw frames, PNG stills or a video, exactly and
// reproducibly, on a simulated clock.
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "doors/exit_codes.h"
#include "files/output_file.h"
#include "options.h"
#include "recorder.h"

int main(int argc, char** argv) {
    using namespace glasspane::record;
    // Whether standard output was there is remembered: the credits text cannot be written then.
    const bool outputOpen = glasspane::host::holdStandardStreams();
    try {
        ParsedCommandLine parsed = parseCommandLine(argc, argv);
        if (!parsed.options) return parsed.exitCode;
        parsed.options->standardOutputClosed = !outputOpen;
        return record(*parsed.options);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "glasspane-record: out of memory\n");
        return glasspane::MemoryExitCode;
    } catch (const std::exception& error) {
        // A UserError, or a fault of the world around (a file, a folder), never of memory.
        std::fprintf(stderr, "glasspane-record: %s\n", error.what());
        return glasspane::UsageExitCode;
    }
}
