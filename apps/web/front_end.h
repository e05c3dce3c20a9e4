// What the browser pages share: the canvas in its look, the keys, the text screen the system
// leaves, and the browser's local clock as BIOS ticks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/live_run.h"
#include "host/look.h"
#include "platform/pc/picture.h"
#include "shapes/buffers.h"

namespace glasspane::web {

// The tick of the browser's local time of day, with the host's formula:
// floor(local seconds since midnight × 1,573,040 / 86,400), from milliseconds.
std::uint32_t localTick();

// The 320 × 400 canvas. A look with fewer lines than the screen draws each as often as it fits,
// so the canvas keeps its size and its 4:3 box whatever the look.
class Canvas {
public:
    void draw(const pc::Picture& picture);
    void nextLook() { look_ = &host::nextLook(*look_); }
    const host::Look& look() const { return *look_; }

private:
    const host::Look* look_ = &host::defaultLook();
    host::RgbImage image_;
    std::vector<std::uint8_t> rgba_;
};

// The 80 × 25 text screen that DOS leaves after printing `console` on a cleared screen: 25 rows
// of 80 characters joined by '\n'. LF moves down, CR back to the first column.
std::string textScreen(std::string_view console);

// Puts the text screen in place of the canvas and marks the page as ended.
void showTextScreen(std::string_view console);

// Key presses and releases reach the live run's keyboard (when there is one) through the shared
// scan code table; B steps the canvas to the next look and calls `redraw`; F and a double click
// switch full screen.
struct Keys {
    host::LiveRun* run = nullptr;
    Canvas* canvas = nullptr;
    void (*redraw)() = nullptr;
};
void listen(Keys& keys);

// The page pictures the page set from its ?text= (window.glasspanePictures, taken once), or the
// built-in ones.
PagePictures pagePictures();

// Counts a drawn frame on the page (body's data-frames), for whoever watches it.
void countFrame(std::uint64_t frames);

}  // namespace glasspane::web
