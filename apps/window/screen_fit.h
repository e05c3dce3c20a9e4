// Where the 4:3 picture goes in a window or on a screen, and how it is scaled there: whole
// factors with nearest-neighbour where they fit, otherwise sharp bilinear (up by whole factors
// with nearest-neighbour, then down to the target with linear filtering), so that no line comes
// out thicker than its neighbours and none is smeared.
#pragma once

#include <cstdint>

namespace glasspane::window {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
    int w = 0;
    int h = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct ScalePlan {
    Rect target;             // the 4:3 picture inside the output, centred; the rest is black
    Size prescaled;          // the picture scaled up by whole factors, nearest-neighbour
    bool linearDown = false; // prescaled is larger than target on some axis: filter it down
};

// The largest 4:3 rectangle that fits in the output, centred (a monitor showed every mode at
// 4:3, whatever its pixel count).
Rect fitFourByThree(Size output);

// The plan for a source picture (320 × 400 or 320 × 200) shown in `target`.
ScalePlan planScaling(Size source, Size output);

// The size a window opens at: 960 × 720 where it fits into the usable desktop, otherwise the
// largest 4:3 size that does.
Size windowedSize(Size usable);

}  // namespace glasspane::window
