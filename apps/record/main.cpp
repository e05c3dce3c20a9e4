// glasspane-record: the display rendered to raw frames, PNG stills or a video, exactly and
// reproducibly, on a simulated clock.
#include <cstdio>
#include <exception>

#include "host/run_options.h"
#include "options.h"
#include "recorder.h"

int main(int argc, char** argv) {
    using namespace glasspane::record;
    try {
        ParsedCommandLine parsed = parseCommandLine(argc, argv);
        if (!parsed.options) return parsed.exitCode;
        return record(*parsed.options);
    } catch (const RecordError& error) {
        std::fprintf(stderr, "glasspane-record: %s\n", error.what());
        return UsageExitCode;
    } catch (const glasspane::host::OptionError& error) {
        std::fprintf(stderr, "glasspane-record: %s\n", error.what());
        return glasspane::host::UsageExitCode;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "glasspane-record: %s\n", error.what());
        return 1;
    }
}
