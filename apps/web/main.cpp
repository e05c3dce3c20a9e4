// glasspane in a browser: the system on the emulated PC, one pass per animation frame, its time
// of day from the browser's local clock.
#include <emscripten/em_js.h>
#include <emscripten/html5.h>

#include "frame/system.h"
#include "front_end.h"
#include "platform/pc/emulated_pc.h"

namespace {

using namespace glasspane;

// clang-format off
EM_JS(int, pageHidden, (), { return document.hidden ? 1 : 0; });
// clang-format on

struct Page {
    pc::EmulatedPc pc;
    System system{pc, web::pagePictures()};
    web::Canvas canvas;
    web::Keys keys{&pc, &canvas, nullptr};
    pc::Picture picture;
    std::uint64_t frames = 0;
};

Page* page = nullptr;  // lives as long as the page does

void end() {
    web::showTextScreen(page->pc.console());
}

EM_BOOL animationFrame(double, void*) {
    // A hidden tab draws nothing; the time of day goes on, so the next pass catches up with it.
    if (pageHidden()) return EM_TRUE;
    page->pc.setTick(web::localTick());
    if (page->system.runPass() == Status::Ended) {
        end();
        return EM_FALSE;
    }
    page->pc.scanOut(page->picture);
    page->canvas.draw(page->picture);
    web::countFrame(++page->frames);
    return EM_TRUE;
}

}  // namespace

int main() {
    page = new Page;
    web::listen(page->keys);
    page->pc.setTick(web::localTick());
    if (page->system.startUp() == Status::Ended) {  // the memory exit
        end();
        return 0;
    }
    emscripten_request_animation_frame_loop(animationFrame, nullptr);
    return 0;
}
