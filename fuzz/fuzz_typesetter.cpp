// The typesetter from arbitrary bytes, as every host sets texts: the input is split at NUL bytes
// into texts, one a page (up to seven of them, so that too many is tried too), and byte 01 with
// the byte after it repeats the character before that many times more, so that marks pile up on
// a letter within a few mutations (a text with a control character is refused anyway). Every
// outcome is
// the five pictures or one line that says what is wrong with the texts, naming the page at fault;
// a line that puts the fault on FreeType is a fault of the typesetter, since what FreeType's
// rasteriser can hold is not the same on every host. typesetter.dict gives the fuzzer the
// direction controls, joiners and marks that steer a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lettering/lettering.h"
#include "lettering/page_font.h"

namespace {

constexpr std::uint8_t Repeat = 0x01;

glasspane::lettering::Typesetter& setter() {
    static glasspane::lettering::Typesetter opened = [] {
        auto found = glasspane::lettering::openPageFont();
        if (!found) std::abort();  // no face to set in: nothing to fuzz
        return std::move(*found);
    }();
    return opened;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> texts(1);
    for (std::size_t i = 0; i < size; ++i) {
        std::string& text = texts.back();
        if (data[i] == Repeat && i + 1 < size) {
            std::size_t last = text.size();  // where the last character starts
            while (last > 0 && (static_cast<unsigned char>(text[last - 1]) & 0xC0u) == 0x80u) --last;
            last = last > 0 ? last - 1 : 0;
            const std::string character = text.substr(last);
            for (std::uint8_t n = data[++i]; n > 0; --n) text.append(character);
        } else if (data[i] != 0) {
            text.push_back(static_cast<char>(data[i]));
        } else if (texts.size() == 7) {
            break;
        } else {
            texts.emplace_back();
        }
    }
    const auto set = glasspane::lettering::setPages(setter(), texts);
    if (set) return 0;
    const std::string& line = set.refusal;
    if (line.empty() || line.find('\n') != std::string::npos) __builtin_trap();
    if (texts.size() > glasspane::lettering::MostTexts) return 0;
    if (line.rfind("page ", 0) != 0) __builtin_trap();  // names no page
    // "page N: FreeType failed ..." (a text is quoted in brackets, so this is never its words).
    const std::size_t named = line.find_first_not_of("0123456789", 5);
    if (line.compare(named, 10, ": FreeType") == 0) __builtin_trap();
    return 0;
}
