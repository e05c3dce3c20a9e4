// Asks a window to close as a window manager's close button does: a WM_DELETE_WINDOW client
// message to every window whose name is the one given. Exits 1 when no such window exists.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

namespace {

int sendTo(Display* display, Window window, const char* name, Atom protocols, Atom deleteWindow) {
    int sent = 0;
    char* windowName = nullptr;
    if (XFetchName(display, window, &windowName) != 0 && windowName != nullptr) {
        if (std::strcmp(windowName, name) == 0) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &event);
            sent = 1;
        }
        XFree(windowName);
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i)
            sent += sendTo(display, children[i], name, protocols, deleteWindow);
        if (children != nullptr) XFree(children);
    }
    return sent;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: send_close WINDOW-NAME\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "send_close: cannot open the display\n");
        return 2;
    }
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    const int sent = sendTo(display, DefaultRootWindow(display), argv[1], protocols, deleteWindow);
    XSync(display, False);
    XCloseDisplay(display);
    return sent > 0 ? 0 : 1;
}
