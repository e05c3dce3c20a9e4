#include "screen_fit.h"

#include <algorithm>

namespace glasspane::window {

Rect fitFourByThree(Size output) {
    if (output.w <= 0 || output.h <= 0) return {};
    // 64-bit products: output sizes of any display stay exact.
    const std::int64_t w = output.w;
    const std::int64_t h = output.h;
    Rect r;
    if (w * 3 <= h * 4) {
        r.w = output.w;
        r.h = static_cast<int>(w * 3 / 4);
    } else {
        r.h = output.h;
        r.w = static_cast<int>(h * 4 / 3);
    }
    r.w = std::max(r.w, 1);
    r.h = std::max(r.h, 1);
    r.x = (output.w - r.w) / 2;
    r.y = (output.h - r.h) / 2;
    return r;
}

namespace {

// The whole factor to scale one axis up by: exact where the target is a multiple of the
// source, else the first factor that reaches past the target, so the linear step only shrinks.
int wholeFactor(int source, int target) {
    if (target <= source) return 1;
    return (target + source - 1) / source;
}

}  // namespace

ScalePlan planScaling(Size source, Size output) {
    ScalePlan plan;
    plan.target = fitFourByThree(output);
    const int fx = wholeFactor(source.w, plan.target.w);
    const int fy = wholeFactor(source.h, plan.target.h);
    plan.prescaled = {source.w * fx, source.h * fy};
    plan.linearDown = plan.prescaled.w != plan.target.w || plan.prescaled.h != plan.target.h;
    return plan;
}

Size windowedSize(Size usable) {
    constexpr Size preferred{960, 720};
    if (usable.w >= preferred.w && usable.h >= preferred.h) return preferred;
    const Rect fit = fitFourByThree(usable);
    return {std::max(fit.w, 320), std::max(fit.h, 240)};
}

}  // namespace glasspane::window
