#include "cli/run_options.h"

#include <algorithm>
#include <memory>

#include "cli/page_file.h"
#include "doors/shown_name.h"
#include "doors/user_error.h"
#include "lettering/page_font.h"

namespace glasspane::host {

TextOptions::TextOptions(CLI::App& app) : pages_(lettering::MostTexts) {
    options_.push_back(app.add_option("--text", texts_,
                                      "your own words: one page, / breaks a line; give it one to "
                                      "five times (fewer texts repeat in order)")
                           ->expected(1)
                           ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                           ->type_name("TEXT"));
    for (std::size_t page = 0; page < pages_.size(); ++page) {
        const std::string name = "--page" + std::to_string(page + 1);
        CLI::Option* option = app.add_option(name, pages_[page])->type_name("TEXT");
        // One row of --help speaks for the five.
        if (page == 0)
            option->description("page 1's words, and so on to --page" + std::to_string(pages_.size()) +
                                ": a switch for each page, as the screensaver's settings keep them "
                                "(pages left out are left out, as with fewer --text)");
        else
            option->group("");
        option->excludes(options_.front());
        options_.push_back(option);
    }
}

std::vector<std::string> TextOptions::texts() const {
    std::vector<std::string> texts = texts_;
    for (std::size_t page = 0; page < pages_.size(); ++page)
        if (options_[page + 1]->count() > 0) texts.push_back(pages_[page]);
    return texts;
}

RunOptionParser::RunOptionParser(CLI::App& app)
    : app_(app), look_(defaultLook().name) {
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
    texts_.emplace(app);
    for (CLI::Option* words : texts_->options()) pages->excludes(words);
}

RunOptions RunOptionParser::finish() const {
    RunOptions options;
    options.look = findLook(look_);
    if (app_.count("--pages") > 0) options.pagesFile = pagesFile_;
    options.texts = texts_->texts();
    if (options.texts.size() > lettering::MostTexts)
        throw UserError("--text: " + std::to_string(options.texts.size()) +
                        " texts; the glass shows at most " +
                        std::to_string(lettering::MostTexts) + " pages");
    return options;
}

namespace {

constexpr std::size_t HelpIndent = 19;
constexpr std::size_t HelpWidth = 90;

// Words after `text`, whose last line ends at `column`, wrapped within HelpWidth under `indent`.
void appendWrapped(std::string& text, std::size_t column, std::string_view words,
                   std::size_t indent = HelpIndent) {
    bool first = true;
    while (!words.empty()) {
        const std::size_t end = words.find(' ');
        const std::string_view word = words.substr(0, end);
        words = end == std::string_view::npos ? std::string_view{} : words.substr(end + 1);
        if (word.empty()) continue;
        if (!first && column + 1 + word.size() > HelpWidth) {
            text += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        first = false;
    }
}

class PlainHelp final : public CLI::Formatter {
public:
    // The value's name alone: "LOOK", never "LOOK:{lines,blend}", nor "Excludes: ..." after it.
    std::string make_option_opts(const CLI::Option* option) const override {
        if (option->get_type_size() == 0) return {};
        std::string name = option->get_type_name();
        const std::size_t set = name.find(":{");
        if (set != std::string::npos) name.erase(set);
        return name.empty() ? std::string{} : " " + name;
    }

    std::string make_option(const CLI::Option* option, bool isPositional) const override {
        std::string name = make_option_name(option, isPositional);
        // "-o,--output" reads as two spellings of one option.
        for (std::size_t comma = name.find(','); comma != std::string::npos; comma = name.find(',', comma + 2))
            name.replace(comma, 1, ", ");
        return helpRow(name + make_option_opts(option), make_option_desc(option));
    }

    std::string make_description(const CLI::App* app) const override {
        const std::string text = helpParagraph(app->get_description());
        return text.empty() ? text : text + "\n";
    }
};

}  // namespace

std::string helpRow(std::string_view name, std::string_view words) {
    std::string text = "  " + std::string(name);
    // A name too long for its column has its words on the lines below.
    if (text.size() + 1 > HelpIndent) text += "\n";
    const std::size_t column = text.back() == '\n' ? 0 : text.size();
    text.append(HelpIndent - column, ' ');
    appendWrapped(text, HelpIndent, words);
    return text + "\n";
}

std::string helpParagraph(std::string_view words) {
    std::string text;
    appendWrapped(text, 0, words, 0);
    return text;
}

void usePlainHelp(CLI::App& app) {
    app.formatter(std::make_shared<PlainHelp>());
    app.set_help_flag("-h,--help", "show this help and end");
}

std::string exitCodesHelp(Program program) {
    std::string help = "Exit codes:\n";
    for (const ExitCodeRow& row : ExitCodes) {
        // A stopping signal N is "128 + N".
        const std::string code = std::to_string(row.code) + (row.code == SignalExitCodeBase ? " + N" : "");
        if (const char* words = row.words[static_cast<int>(program)]) help += helpRow(code, words);
    }
    return help;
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
        throw UserError(shownLine(e.what()) + " (see --help)");
    }
    const std::vector<std::string> extras = app.remaining();
    for (const std::string& extra : extras)
        if (extra.size() > 1 && extra[0] == '-') throw UserError(shownName(extra) + ": not an option (see --help)");
    if (!extras.empty()) throw UserError(shownName(extras.front()) + ": not expected (see --help)");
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
    lettering::Outcome<lettering::Typesetter> setter = lettering::openPageFont();
    if (!setter) throw UserError("--text: " + setter.refusal);
    lettering::Outcome<lettering::PagePictureSet> pages = lettering::setPages(*setter, options.texts);
    if (!pages) throw UserError("--text: " + pages.refusal);
    return *pages;
}

}  // namespace glasspane::host
