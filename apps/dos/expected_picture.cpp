// What the emulated PC shows, for the DOS stage to hold the DOS programs against:
//   glasspane-dos-expected picture START FPS PASS OUT.ppm
//     the picture after pass PASS of the simulated clock, a binary PPM of the scan-out (320 × 400,
//     the DAC's 6-bit colours widened as (v << 2) | (v >> 4)); GLASSTST.COM holds the same pass;
//   glasspane-dos-expected console esc|memory OUT.txt
//     the DOS texts of a run ended by Esc, or of the memory exit.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/simulated_run.h"
#include "platform/arguments.h"

namespace {
int usage(const char* name) {
    std::fprintf(stderr, "usage: %s picture HH:MM:SS.cc FPS PASS OUT.ppm\n       %s console esc|memory OUT.txt\n",
                 name, name);
    return 2;
}

bool writeFile(const char* path, const void* data, std::size_t size) {
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::perror(path);
        return false;
    }
    const bool written = std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

int console(std::string_view ending, const char* path) {
    glasspane::host::SimulatedRun run{0, 70};
    if (ending == "memory") {
        run.pc().refuseWorkingMemory(true);
        run.startUp();
    } else if (ending == "esc") {
        if (run.startUp() != glasspane::Status::Running || run.runPass() != glasspane::Status::Running) {
            return 1;
        }
        run.pc().receiveScanCode(glasspane::EscPressCode);
        if (run.runPass() != glasspane::Status::Ended) {
            return 1;
        }
    } else {
        return 2;
    }
    const std::string_view text = run.pc().console();
    return writeFile(path, text.data(), text.size()) ? 0 : 1;
}

int picture(char** argv) {
    std::uint32_t start = 0;
    std::uint32_t fps = 0;
    std::uint32_t pass = 0;
    if (!glasspane::parseTimeOfDay(argv[0], start) || !glasspane::parseNumber(argv[1], fps) || fps == 0 ||
        !glasspane::parseNumber(argv[2], pass)) {
        return 2;
    }
    glasspane::host::SimulatedRun run{start, fps};
    if (run.startUp() != glasspane::Status::Running) {
        std::fprintf(stderr, "the system did not start\n");
        return 1;
    }
    for (std::uint32_t k = 0; k <= pass; ++k) {
        if (run.runPass() != glasspane::Status::Running) {
            std::fprintf(stderr, "the system ended at pass %u\n", k);
            return 1;
        }
    }
    glasspane::pc::Picture picture;
    run.pc().scanOut(picture);
    if (picture.textMode) {
        return 1;
    }
    std::string ppm = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    for (const std::uint8_t index : picture.indices) {
        const auto& colour = picture.palette[index];
        ppm += static_cast<char>(colour.r);
        ppm += static_cast<char>(colour.g);
        ppm += static_cast<char>(colour.b);
    }
    return writeFile(argv[3], ppm.data(), ppm.size()) ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc > 1 ? argv[1] : "";
    int status = 2;
    if (mode == "picture" && argc == 6) {
        status = picture(argv + 2);
    } else if (mode == "console" && argc == 4) {
        status = console(argv[2], argv[3]);
    }
    return status == 2 ? usage(argv[0]) : status;
}
