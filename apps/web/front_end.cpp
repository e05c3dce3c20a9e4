#include "front_end.h"

#include <emscripten/em_js.h>
#include <emscripten/html5.h>

#include <array>

#include "data/pages.h"
#include "host/host_clock.h"
#include "host/scan_codes.h"

namespace glasspane::web {
namespace {

// clang-format off
EM_JS(double, localMilliseconds, (), {
    const now = new Date();
    return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 +
           now.getMilliseconds();
});

// One ImageData kept for the canvas; the picture is copied in and put whole.
EM_JS(void, putPicture, (const std::uint8_t* rgba, int width, int height), {
    const canvas = document.getElementById('screen');
    if (!canvas) return;
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        Module.screenImage = undefined;
    }
    if (!Module.screenImage) {
        Module.screenContext = canvas.getContext('2d', {alpha: false});
        Module.screenImage = Module.screenContext.createImageData(width, height);
    }
    Module.screenImage.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    Module.screenContext.putImageData(Module.screenImage, 0, 0);
    if (window.glasspanePresent) window.glasspanePresent();  // the shown, scaled canvas
});

EM_JS(int, takePagePictures, (std::uint8_t* into, int size), {
    const pictures = window.glasspanePictures;
    if (!pictures || pictures.length !== size) return 0;
    HEAPU8.set(pictures, into);
    return 1;
});

EM_JS(void, putTextScreen, (const char* text), {
    const screen = document.createElement('pre');
    screen.id = 'text-screen';
    screen.textContent = UTF8ToString(text);
    const canvas = document.getElementById('screen');
    if (canvas) canvas.replaceWith(screen); else document.body.appendChild(screen);
    document.body.dataset.ended = 'true';
    if (window.glasspaneLayout) window.glasspaneLayout();
});

EM_JS(void, switchFullScreen, (), {
    if (document.fullscreenElement) {
        document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
        document.documentElement.requestFullscreen().catch(() => {});
    }
});

EM_JS(void, putFrameCount, (double frames), {
    document.body.dataset.frames = String(frames);
});
// clang-format on

EM_BOOL onKey(int eventType, const EmscriptenKeyboardEvent* event, void* userData) {
    auto& keys = *static_cast<Keys*>(userData);
    const bool pressed = eventType == EMSCRIPTEN_EVENT_KEYDOWN;
    const std::string_view code{event->code};
    if (keys.run != nullptr) {
        if (const auto key = host::keyForDomCode(code)) keys.run->key(*key, pressed);
    }
    if (pressed && !event->repeat && !event->ctrlKey && !event->altKey && !event->metaKey) {
        if (code == "KeyB" && keys.canvas != nullptr) {
            keys.canvas->nextLook();
            if (keys.redraw != nullptr) keys.redraw();
        } else if (code == "KeyF") {
            switchFullScreen();
        }
    }
    // The browser keeps its own keys (reload, leaving full screen and the like).
    return EM_FALSE;
}

EM_BOOL onDoubleClick(int, const EmscriptenMouseEvent*, void*) {
    switchFullScreen();
    return EM_TRUE;
}

}  // namespace

std::uint32_t localTick() {
    return host::tickAtNanosecondOfDay(static_cast<std::uint64_t>(localMilliseconds()) * 1'000'000u);
}

void Canvas::draw(const pc::Picture& picture) {
    if (picture.width == 0 || picture.height == 0) return;  // nothing scanned out yet
    look_->render(picture, image_);
    // A look with fewer lines than the screen has shows each line as often as it fits.
    const unsigned width = image_.width;
    const unsigned lines = image_.height;
    const unsigned repeat = lines != 0 && lines < picture.height ? picture.height / lines : 1u;
    rgba_.resize(std::size_t{width} * lines * repeat * 4u);
    std::uint8_t* out = rgba_.data();
    for (unsigned y = 0; y < lines; ++y) {
        const std::uint8_t* in = image_.rgb.data() + std::size_t{y} * width * 3u;
        for (unsigned copy = 0; copy < repeat; ++copy) {
            for (unsigned x = 0; x < width; ++x) {
                *out++ = in[3u * x];
                *out++ = in[3u * x + 1u];
                *out++ = in[3u * x + 2u];
                *out++ = 0xFF;
            }
        }
    }
    putPicture(rgba_.data(), static_cast<int>(width), static_cast<int>(lines * repeat));
}

std::string textScreen(std::string_view console) {
    constexpr unsigned columns = 80;
    constexpr unsigned rows = 25;
    std::string screen(std::size_t{columns} * rows, ' ');
    unsigned row = 0;
    unsigned column = 0;
    const auto newLine = [&] {
        if (row + 1 < rows) {
            ++row;
        } else {  // the screen scrolls up a line
            screen.erase(0, columns);
            screen.append(columns, ' ');
        }
    };
    for (const char c : console) {
        switch (c) {
        case '\n': newLine(); break;
        case '\r': column = 0; break;
        case '\b':
            if (column > 0) --column;
            break;
        case '\t':
            do {
                screen[std::size_t{row} * columns + column] = ' ';
                ++column;
            } while (column % 8u != 0 && column < columns);
            break;
        default:
            screen[std::size_t{row} * columns + column] = c;
            ++column;
            break;
        }
        if (column >= columns) {  // the cursor wraps to the next line
            column = 0;
            newLine();
        }
    }
    std::string text;
    text.reserve(std::size_t{columns + 1} * rows);
    for (unsigned r = 0; r < rows; ++r) {
        if (r != 0) text += '\n';
        text.append(screen, std::size_t{r} * columns, columns);
    }
    return text;
}

void showTextScreen(std::string_view console) {
    putTextScreen(textScreen(console).c_str());
}

void listen(Keys& keys) {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, &keys, EM_TRUE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, &keys, EM_TRUE, onKey);
    emscripten_set_dblclick_callback("#view", nullptr, EM_TRUE, onDoubleClick);
}

PagePictures pagePictures() {
    static std::array<std::uint8_t, std::size_t{PagePictureBytes} * PageCount> own{};
    static const bool taken = takePagePictures(own.data(), static_cast<int>(own.size())) != 0;
    return taken ? PagePictures(own) : builtInPages();
}

void countFrame(std::uint64_t frames) {
    putFrameCount(static_cast<double>(frames));
}

}  // namespace glasspane::web
