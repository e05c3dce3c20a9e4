// The browser's typesetter: the desktop's own lettering library (FreeType, HarfBuzz, FriBiDi and
// the face) as a module of its own, which lettering.js loads only when a page has texts to set.
// The face comes with the module as a file of its file system.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <emscripten/emscripten.h>

#include "lettering/lettering.h"

namespace {

using namespace glasspane::lettering;

// Where the build puts the face in the module's file system (--preload-file).
constexpr const char* FacePath = "/DejaVuSans-Bold.ttf";

struct Setting {
    std::optional<Typesetter> setter;  // made at the first call and kept: the face is read once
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
    try {
        std::vector<std::string> texts;
        std::size_t at = 0;
        for (int i = 0; i < count; ++i) {
            const auto length = static_cast<std::size_t>(lengths[i]);
            texts.emplace_back(bytes + at, length);
            at += length;
        }
        if (!kept.setter) kept.setter.emplace(FacePath);
        kept.pages = setPages(*kept.setter, texts);
        return kept.pages.data();
    } catch (const LetteringError& error) {
        kept.refusal = error.what();
    } catch (const std::exception& error) {
        kept.refusal = std::string("the typesetter failed: ") + error.what();
    }
    return nullptr;
}

EMSCRIPTEN_KEEPALIVE const char* glasspaneRefusal() { return setting().refusal.c_str(); }

}  // extern "C"
