// The browser's typesetter: the desktop's own lettering library (FreeType, HarfBuzz, FriBiDi and
// the face) as a module of its own, which lettering.js loads only when a page has texts to set.
// The face comes with the module as a file of its file system.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <emscripten/emscripten.h>

#include "lettering/lettering.h"

namespace {

using namespace glasspane::lettering;

// Where the build puts the face in the module's file system (--preload-file).
constexpr const char* FacePath = "/DejaVuSans-Bold.ttf";

struct Setting {
    std::optional<Typesetter> setter;  // opened at the first call and kept: the face is read once
    PagePictureSet pages{};
    std::string refusal;
};

Setting& setting() {
    static Setting kept;
    return kept;
}

}  // namespace

extern "C" {

// Sets `count` texts, text i being the `lengths[i]` bytes that follow text i - 1 in `bytes` (as
// they came, UTF-8 or not: the typesetter says which byte is not). Returns the five pictures
// (40,000 bytes, kept until the next call), or null with the refusal's line in
// glasspaneRefusal().
EMSCRIPTEN_KEEPALIVE const std::uint8_t* glasspaneSetPages(const char* bytes, const int* lengths,
                                                          int count) {
    Setting& kept = setting();
    kept.refusal.clear();
    if (!kept.setter) {
        Outcome<Typesetter> opened = Typesetter::fromFile(FacePath);
        if (!opened) {
            kept.refusal = opened.refusal;
            return nullptr;
        }
        kept.setter.emplace(std::move(*opened));
    }
    std::vector<std::string> texts;
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const auto length = static_cast<std::size_t>(lengths[i]);
        texts.emplace_back(bytes + at, length);
        at += length;
    }
    const Outcome<PagePictureSet> set = setPages(*kept.setter, texts);
    if (!set) {
        kept.refusal = set.refusal;
        return nullptr;
    }
    kept.pages = *set;
    return kept.pages.data();
}

EMSCRIPTEN_KEEPALIVE const char* glasspaneRefusal() { return setting().refusal.c_str(); }

}  // extern "C"
