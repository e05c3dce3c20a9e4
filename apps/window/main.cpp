// glasspane on a desktop: the whole system on the emulated PC, its picture in a full-screen
// window at 4:3, the host's keyboard feeding the keyboard controller, the host's local time
// feeding the time of day. Ends the way the system ends: text mode, the credits, its exit code.
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_window.h"
#include "doors/exit_codes.h"
#include "doors/user_error.h"
#include "files/stop_signals.h"
#include "lost_window.h"
#include "leak_check.h"
#include "run_ending.h"
#include "screensaver.h"
#include "window_options.h"
#include "xscreensaver_list.h"


namespace {

using namespace glasspane::window;
using glasspane::NoDisplayExitCode;
using glasspane::NoRendererExitCode;

volatile std::sig_atomic_t closeRequested = 0;

extern "C" void requestClose(int signal) {
    if (signal != SIGINT && signal != SIGTERM) noteEndingSignal(signal);
    closeRequested = 1;
    armCloseDeadline();
}

void installSignalHandlers() {
    prepareCloseDeadline();
    struct sigaction action {};
    action.sa_handler = requestClose;
    sigemptyset(&action.sa_mask);
    // SIGINT and SIGTERM leave as Esc does; the others that would end the program close the
    // system the same way and then say which signal ended it (endingCode). SIGALRM is the close
    // deadline's own.
    for (int signal : glasspane::host::stopSignals())
        if (signal != SIGALRM) sigaction(signal, &action, nullptr);
    // A display whose connection was closed under us is reported as lost, in our own words,
    // not ended by the write that finds it closed.
    signal(SIGPIPE, SIG_IGN);
}

int noDisplay(const std::string& detail) {
    std::fprintf(stderr, "glasspane: no display to show the window on (%s)\n", detail.c_str());
    return NoDisplayExitCode;
}

bool isHeadlessDriver(std::string_view driver) { return driver == "offscreen" || driver == "dummy"; }

void quitSdl() {
    lookForLeaksBeforeSdlUnloads();
    SDL_Quit();
}

// As the screensaver's hack, in the window it names (SDL is running).
int runScreensaver(const WindowOptions& options, const DesktopRun& desktop, std::string& error) {
    ForeignRun how{0, desktop.look, desktop.pages, desktop.rateShown};
    if (options.windowId) {
        how.window = *options.windowId;
    } else if (const auto window = screensaverWindow(std::getenv("XSCREENSAVER_WINDOW"), error)) {
        how.window = *window;
    } else {
        quitSdl();
        std::fprintf(stderr, "glasspane: %s\n", error.c_str());
        return glasspane::UsageExitCode;
    }
    const std::optional<int> code = runInForeignWindow(how, closeRequested, error);
    quitSdl();
    if (!code) {
        std::fprintf(stderr, "glasspane: cannot draw into the window (%s)\n", error.c_str());
        return NoRendererExitCode;
    }
    return endingCode(*code);
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is read, and any text set, before a window opens.
    const ParsedWindowCommandLine parsed = readWindowCommandLine(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    const WindowOptions& options = *parsed.options;
    if (options.addToXscreensaver) return addToXscreensaver();
    if (options.removeFromXscreensaver) return removeFromXscreensaver();
    DesktopRun how;
    how.windowed = options.windowed;
    how.look = options.look;
    how.rateShown = options.rateShown;
    if (options.pages) how.pages = glasspane::PagePictures(*options.pages);

    // The window takes SIGINT and SIGTERM itself, to leave through the system's own exit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    installSignalHandlers();
    // A display named on the command line is an X display, and SDL's X driver reads its name
    // where every X program does.
    if (options.display) setenv("DISPLAY", options.display->c_str(), 1);
    DisplaysTried tried{std::getenv("DISPLAY"), true, std::getenv("WAYLAND_DISPLAY"),
                        std::getenv("XDG_RUNTIME_DIR")};
    // The drivers that show a picture, in SDL's order; never one that shows nothing. Without a
    // runtime directory there is no Wayland session to reach, and probing for one only prints a
    // warning of its own. The screensaver's window is an X window, and so is a display named.
    // (SDL_VIDEODRIVER, when set, still wins.)
    const bool noRuntime = tried.runtimeDir == nullptr || *tried.runtimeDir == '\0';
    const bool reachable = !noRuntime || (tried.waylandDisplay != nullptr && *tried.waylandDisplay == '/');
    tried.wayland = !options.root && !options.display;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, !tried.wayland ? "x11" : reachable ? "x11,wayland,KMSDRM" : "x11,KMSDRM");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (asked != nullptr && *asked != '\0')
            return noDisplay(std::string("SDL_VIDEODRIVER chooses ") + asked + ", which could not start");
        return noDisplay(noDisplayDetail(tried));
    }
    // With no display named, SDL may fall back to a driver that shows nothing.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || isHeadlessDriver(driver)) {
        quitSdl();
        return noDisplay(std::string("SDL_VIDEODRIVER chooses ") + (driver != nullptr ? driver : "none") +
                         ", which shows nothing");
    }
    if (std::string_view(driver) == "x11") guardDisplay();
    std::string error;
    if (options.root) return runScreensaver(options, how, error);
    const std::vector<ScreenPlace> screens = desktopScreens();
    if (options.listScreens) {
        std::fputs(screensList(screens).c_str(), stdout);
        quitSdl();
        return 0;
    }
    if (options.screen && *options.screen > static_cast<int>(screens.size())) {
        quitSdl();
        std::fprintf(stderr, "glasspane: --screen %d: the desktop has %zu screen%s (--screen list names them)\n",
                     *options.screen, screens.size(), screens.size() == 1 ? "" : "s");
        return glasspane::UsageExitCode;
    }
    const int display = options.screen ? *options.screen - 1 : defaultScreen();
    std::optional<Screen> screen = openScreen(error, options.windowed, display);
    if (!screen) {
        quitSdl();
        std::fprintf(stderr, "glasspane: cannot open a window (%s)\n", error.c_str());
        return NoRendererExitCode;
    }
    const int code = runDesktop(*screen, how, closeRequested);
    quitSdl();
    return endingCode(code);
}
