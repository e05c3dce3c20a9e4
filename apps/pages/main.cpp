// glasspane-pages: sets one to five texts as the glass's page pictures and writes the
// 40,000-byte file that --pages reads, with a preview for a person to look at. The lettering
// is the hosts' own for --text, so the same texts give the same bytes.
#include <CLI/CLI.hpp>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/run_options.h"
#include "lettering/lettering.h"

namespace {

using namespace glasspane::lettering;
namespace fs = std::filesystem;

constexpr int UsageExitCode = 2;

// A file written beside its destination under a new name of its own and renamed over it once
// whole, so a failure leaves whatever was there before and no half-written file.
class ReplacingFile {
public:
    explicit ReplacingFile(std::string path) : path_(std::move(path)) {
        std::string name = path_ + ".XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0) throw LetteringError(path_ + ": " + std::strerror(errno));
        // mkstemp makes it private; the finished file gets the mode a new file would.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        close(fd);
        partial_ = name;
    }
    ~ReplacingFile() {
        if (!done_) {
            std::error_code ignored;
            fs::remove(partial_, ignored);
        }
    }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    const std::string& partial() const { return partial_; }
    void commit() {
        std::error_code error;
        fs::rename(partial_, path_, error);
        if (error) throw LetteringError(path_ + ": " + error.message());
        done_ = true;
    }

private:
    std::string path_;
    std::string partial_;
    bool done_ = false;
};

void writePictures(const std::string& path, const PagePictureSet& pages) {
    ReplacingFile file(path);
    {
        std::ofstream out(file.partial(), std::ios::binary | std::ios::trunc);
        if (!out) throw LetteringError(path + ": " + std::strerror(errno));
        out.write(reinterpret_cast<const char*>(pages.data()),
                  static_cast<std::streamsize>(pages.size()));
        out.close();
        if (!out) throw LetteringError(path + ": cannot be written");
    }
    file.commit();
}

// An 8-bit grey PNG with no time stamp, so the same texts give the same bytes.
bool writeGreyPng(std::FILE* out, const GreyImage& image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.pixels.data() + static_cast<std::size_t>(y * image.width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void writePreview(const std::string& path, const GreyImage& image) {
    ReplacingFile file(path);
    std::FILE* out = std::fopen(file.partial().c_str(), "wb");
    if (out == nullptr) throw LetteringError("--preview " + path + ": " + std::strerror(errno));
    const bool written = writeGreyPng(out, image);
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) throw LetteringError("--preview " + path + ": cannot be written");
    file.commit();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"glasspane-pages: sets your own words as glasspane's five page pictures and "
                 "writes the 40,000-byte file that --pages reads.",
                 "glasspane-pages"};
    app.footer(glasspane::host::helpParagraph(
                   "Each text is one page, / breaks a line (--text \"happy/new year\"); with fewer "
               "than five texts they repeat in order. Texts are UTF-8. A text whose letters "
               "would be under " + std::to_string(LeastLetterHeight) +
               " pixels high to fit, or with a character the font lacks, is refused.") +
               "\n\n" +
               glasspane::host::exitCodesHelp(glasspane::host::Program::Pages));
    glasspane::host::usePlainHelp(app);
    app.set_version_flag("--version", std::string("glasspane-pages ") + GLASSPANE_VERSION,
                         "show the version and end");
    std::vector<std::string> texts;
    std::string output;
    std::string preview;
    app.add_option("--text", texts, "a page's text, given one to five times")
        ->required()
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->type_name("TEXT");
    app.add_option("-o,--output", output, "the page pictures file to write")
        ->required()
        ->type_name("FILE");
    app.add_option("--preview", preview,
                   "also a PNG of the five pictures, each beside its relief as the glass "
                   "smooths it")
        ->type_name("FILE.png");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        std::fprintf(stderr, "glasspane-pages: %s (see --help)\n", e.what());
        return UsageExitCode;
    }
    try {
        Typesetter setter(findPageFont());
        const PagePictureSet pages = setPages(setter, texts);
        writePictures(output, pages);
        if (!preview.empty()) writePreview(preview, previewImage(pages));
    } catch (const LetteringError& error) {
        std::fprintf(stderr, "glasspane-pages: %s\n", error.what());
        return UsageExitCode;
    }
    return 0;
}
