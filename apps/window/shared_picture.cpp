#include "shared_picture.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>

#include "lost_window.h"
#endif

namespace glasspane::window {

#if defined(SDL_VIDEO_DRIVER_X11)

struct SharedPicture::Parts {
    Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;
};

std::unique_ptr<SharedPicture> SharedPicture::make(SDL_Window* window, Size size) {
    if (size.w <= 0 || size.h <= 0) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    Display* display = info.info.x11.display;
    if (XShmQueryExtension(display) != True) return nullptr;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0 || attributes.visual == nullptr)
        return nullptr;
    const Visual& visual = *attributes.visual;
    // Eight bits a colour, red highest: the pixels the scaler writes (a DirectColor visual's
    // colour map is a ramp, as SDL made it for its own drawing).
    if ((visual.c_class != TrueColor && visual.c_class != DirectColor) || visual.red_mask != 0xFF0000 || visual.green_mask != 0xFF00 ||
        visual.blue_mask != 0xFF)
        return nullptr;

    std::unique_ptr<SharedPicture> picture(new SharedPicture);
    picture->parts_ = std::make_unique<Parts>();
    Parts& parts = *picture->parts_;
    parts.display = display;
    parts.window = info.info.x11.window;
    parts.image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                  nullptr, &parts.segment, static_cast<unsigned>(size.w),
                                  static_cast<unsigned>(size.h));
    if (parts.image == nullptr) return nullptr;
    const bool nativeOrder = (parts.image->byte_order == LSBFirst) == (std::endian::native == std::endian::little);
    if (parts.image->bits_per_pixel != 32 || parts.image->bytes_per_line % 4 != 0 || !nativeOrder) return nullptr;
    parts.segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(parts.image->bytes_per_line) * size.h,
                                 IPC_CREAT | 0600);
    if (parts.segment.shmid < 0) return nullptr;
    void* memory = shmat(parts.segment.shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(parts.segment.shmid, IPC_RMID, nullptr);
        return nullptr;
    }
    parts.segment.shmaddr = parts.image->data = static_cast<char*>(memory);
    parts.segment.readOnly = False;
    // A server that cannot reach this client's memory (another machine's) refuses the segment.
    const unsigned long errors = xErrorsSeen();
    parts.attached = XShmAttach(display, &parts.segment) == True;
    XSync(display, False);
    // Both sides hold it now: it goes when both let go, however this process ends.
    shmctl(parts.segment.shmid, IPC_RMID, nullptr);
    if (!parts.attached || xErrorsSeen() != errors) {
        parts.attached = false;
        return nullptr;
    }
    XGCValues values{};
    values.graphics_exposures = False;
    parts.gc = XCreateGC(display, parts.window, GCGraphicsExposures, &values);
    picture->size_ = size;
    picture->pixels_ = reinterpret_cast<std::uint32_t*>(memory);
    picture->pitch_ = static_cast<std::size_t>(parts.image->bytes_per_line / 4);
    return picture;
}

SharedPicture::~SharedPicture() {
    if (!parts_) return;
    Parts& parts = *parts_;
    if (parts.gc != nullptr) XFreeGC(parts.display, parts.gc);
    if (parts.attached) {
        XShmDetach(parts.display, &parts.segment);
        XSync(parts.display, False);
    }
    if (parts.segment.shmaddr != nullptr) shmdt(parts.segment.shmaddr);
    if (parts.image != nullptr) {
        parts.image->data = nullptr;  // the segment's, not Xlib's to free
        XDestroyImage(parts.image);
    }
}

namespace {

std::vector<XRectangle> xRectangles(const SDL_Rect* from, std::size_t count) {
    std::vector<XRectangle> rectangles;
    for (std::size_t i = 0; i < count; ++i) {
        const SDL_Rect& r = from[i];
        if (r.w <= 0 || r.h <= 0) continue;
        rectangles.push_back({static_cast<short>(r.x), static_cast<short>(r.y), static_cast<unsigned short>(r.w),
                              static_cast<unsigned short>(r.h)});
    }
    return rectangles;
}

}  // namespace

void SharedPicture::fill(const std::vector<SDL_Rect>& places, std::uint32_t colour) {
    std::vector<XRectangle> rectangles = xRectangles(places.data(), places.size());
    if (rectangles.empty()) return;
    XSetForeground(parts_->display, parts_->gc, colour);
    XFillRectangles(parts_->display, parts_->window, parts_->gc, rectangles.data(),
                    static_cast<int>(rectangles.size()));
}

bool SharedPicture::put(int x, int y, const std::vector<SDL_Rect>& after) {
    Parts& parts = *parts_;
    const unsigned long errors = xErrorsSeen();
    XShmPutImage(parts.display, parts.window, parts.gc, parts.image, 0, 0, x, y, static_cast<unsigned>(size_.w),
                 static_cast<unsigned>(size_.h), False);
    if (!after.empty()) {
        fill({after.front()}, 0x000000);
        fill(std::vector<SDL_Rect>(after.begin() + 1, after.end()), 0xFFFFFF);
    }
    // The server has read the memory once this returns.
    XSync(parts.display, False);
    return xErrorsSeen() == errors;
}

#else

struct SharedPicture::Parts {};
std::unique_ptr<SharedPicture> SharedPicture::make(SDL_Window*, Size) { return nullptr; }
SharedPicture::~SharedPicture() = default;
void SharedPicture::fill(const std::vector<SDL_Rect>&, std::uint32_t) {}
bool SharedPicture::put(int, int, const std::vector<SDL_Rect>&) { return false; }

#endif

}  // namespace glasspane::window
