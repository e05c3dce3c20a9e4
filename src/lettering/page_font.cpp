// Where the desktop finds the pages' face: through fontconfig, else at Debian's path. Apart from
// the typesetter, so that a host that hands the face in (the browser) needs no fontconfig.
#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <string_view>

#include "lettering/lettering.h"

namespace glasspane::lettering {
namespace {

constexpr const char* DebianFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

}  // namespace

std::string findPageFont() {
    std::string found;
    if (FcConfig* config = FcInitLoadConfigAndFonts()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans:bold"));
        if (pattern != nullptr) {
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
                // fontconfig always offers something; only the face itself will do.
                FcChar8* family = nullptr;
                FcChar8* file = nullptr;
                int weight = 0;
                if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                    FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
                    std::string_view(reinterpret_cast<const char*>(family)) == "DejaVu Sans" &&
                    weight >= FC_WEIGHT_BOLD)
                    found = reinterpret_cast<const char*>(file);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
        FcConfigDestroy(config);
    }
    if (!found.empty()) return found;
    std::error_code error;
    if (std::filesystem::is_regular_file(DebianFontPath, error)) return DebianFontPath;
    throw LetteringError(
        "no DejaVu Sans Bold font was found, neither through fontconfig nor at " +
        std::string(DebianFontPath) + " (Debian's fonts-dejavu-core has it)");
}

}  // namespace glasspane::lettering
