// GLASS.COM: the system on a DOS machine. It reads no command line.
#include "data/pages.h"
#include "frame/system.h"
#include "platform/dos/dos_platform.h"

namespace {
constinit glasspane::DosPlatform platform;
}

extern "C" [[noreturn]] void glasspaneMain() {
    glasspane::System system{platform, glasspane::builtInPages()};
    if (system.startUp() == glasspane::Status::Running) {
        while (system.runPass() == glasspane::Status::Running) {
        }
    }
    // Both ways out end in int 21h 4Ch, which does not return.
    __builtin_unreachable();
}
