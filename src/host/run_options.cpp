#include "host/run_options.h"

#include <algorithm>

#include "host/page_file.h"

namespace glasspane::host {

RunOptionParser::RunOptionParser(CLI::App& app) : app_(app), look_(defaultLook().name) {
    std::vector<std::string> names;
    std::string listed;
    for (const Look& entry : looks()) {
        names.emplace_back(entry.name);
        listed += (listed.empty() ? "" : " or ") + std::string(entry.name);
    }
    app.add_option("--look", look_, listed + " (default " + look_ + ")")
        ->check(CLI::IsMember(names))
        ->type_name("LOOK");
    auto* pages = app.add_option("--pages", pagesFile_,
                                 "a 40,000-byte page pictures file (from glasspane-pages) in "
                                 "place of the built-in pages")
                      ->type_name("FILE");
    auto* texts = app.add_option("--text", texts_,
                                 "your own words: one page, / breaks a line; give it one to five "
                                 "times (fewer texts repeat in order)")
                      ->expected(1)
                      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                      ->type_name("TEXT");
    pages->excludes(texts);
}

RunOptions RunOptionParser::finish() const {
    RunOptions options;
    options.look = findLook(look_);
    if (app_.count("--pages") > 0) options.pagesFile = pagesFile_;
    options.texts = texts_;
    if (options.texts.size() > lettering::MostTexts)
        throw OptionError("--text: " + std::to_string(options.texts.size()) +
                          " texts; the glass shows at most " +
                          std::to_string(lettering::MostTexts) + " pages");
    return options;
}

std::string helpRow(std::string_view name, std::string_view words) {
    constexpr std::size_t Indent = 19;
    constexpr std::size_t Width = 90;
    std::string text = "  " + std::string(name);
    text.append(text.size() < Indent ? Indent - text.size() : 1, ' ');
    std::size_t column = text.size();
    bool first = true;
    while (!words.empty()) {
        const std::size_t end = words.find(' ');
        const std::string_view word = words.substr(0, end);
        words = end == std::string_view::npos ? std::string_view{} : words.substr(end + 1);
        if (!first && column + 1 + word.size() > Width) {
            text += "\n" + std::string(Indent, ' ');
            column = Indent;
        } else if (!first) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        first = false;
    }
    return text + "\n";
}

std::string looksHelp() {
    std::string text = "Looks:\n";
    for (const Look& look : looks()) text += helpRow(look.name, look.help);
    return text;
}

std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv) {
    // What the parser does not know is named here, an unknown option first, in the order
    // given (the parser's own message lists them last to first).
    app.allow_extras();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        throw OptionError(std::string(e.what()) + " (see --help)");
    }
    const std::vector<std::string> extras = app.remaining();
    for (const std::string& extra : extras)
        if (extra.size() > 1 && extra[0] == '-') throw OptionError(extra + ": not an option (see --help)");
    if (!extras.empty()) throw OptionError(extras.front() + ": not expected (see --help)");
    return std::nullopt;
}

std::optional<lettering::PagePictureSet> choosePages(const RunOptions& options) {
    if (options.pagesFile) {
        const std::vector<std::uint8_t> bytes = loadPageFile(*options.pagesFile);
        lettering::PagePictureSet pages{};
        std::copy(bytes.begin(), bytes.end(), pages.begin());
        return pages;
    }
    if (options.texts.empty()) return std::nullopt;
    try {
        lettering::Typesetter setter(lettering::findPageFont());
        return lettering::setPages(setter, options.texts);
    } catch (const lettering::LetteringError& error) {
        throw OptionError(std::string("--text: ") + error.what());
    }
}

}  // namespace glasspane::host
