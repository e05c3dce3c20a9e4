// glasspane in a browser: the system's live run on the emulated PC, one pass per animation
// frame, its time of day from the browser's local clock.
#include <emscripten/em_js.h>
#include <emscripten/html5.h>

#include "front_end.h"
#include "host/system_run.h"

namespace {

using namespace glasspane;

// clang-format off
EM_JS(int, pageHidden, (), { return document.hidden ? 1 : 0; });
// clang-format on

struct Page {
    host::SystemRun run{web::localTick, web::pagePictures()};
    web::Canvas canvas;
    web::Keys keys{&run, &canvas, nullptr};
    std::uint64_t frames = 0;
};

Page* page = nullptr;  // lives as long as the page does

EM_BOOL animationFrame(double, void*) {
    // A hidden tab draws nothing; the time of day goes on, so the next pass catches up with it.
    if (pageHidden()) return EM_TRUE;
    if (page->run.runPass() == Status::Ended) {
        web::showTextScreen(page->run.pc().console());
        return EM_FALSE;
    }
    page->canvas.draw(page->run.pc(), page->run.system());
    web::countFrame(++page->frames);
    return EM_TRUE;
}

}  // namespace

int main() {
    page = new Page;
    web::listen(page->keys);
    if (page->run.startUp() == Status::Ended) {  // the memory exit
        web::showTextScreen(page->run.pc().console());
        return 0;
    }
    emscripten_request_animation_frame_loop(animationFrame, nullptr);
    return 0;
}
