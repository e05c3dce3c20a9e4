// A file's name as a message shows it. A name may hold any byte but "/" and NUL: a newline in
// one would break a message's one line, and an escape would talk to the terminal. A name with
// none of those is shown as it is; one with any is shown in double quotes with C's escapes
// ("a\nb", "\x1b[31m"), so that the line stays one line and says exactly which name it is.
// Escaped are the control characters (C0, DEL and C1), the line and paragraph separators, and
// bytes that are not UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace glasspane {

namespace shown_name_detail {

// The length of the UTF-8 character that starts at `at`, or 0 when the bytes there are none.
inline std::size_t characterLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1Fu;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0Fu;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07u;
    else return 0;
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF are not UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    // C1 controls and the line and paragraph separators are shown escaped too.
    if ((code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029) return 0;
    return length;
}

// Whether a byte or character at `at` of `length` (characterLength) is shown as it is.
inline bool shownAsItIs(std::string_view text, std::size_t at, std::size_t length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    return length > 1 || (length == 1 && lead >= 0x20 && lead != 0x7F);
}

// `text` with what is not shown as it is escaped; `quoted`: inside double quotes, which and the
// backslash are escaped too.
inline std::string escaped(std::string_view text, bool quoted) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = characterLength(text, at);
        const auto lead = static_cast<unsigned char>(text[at]);
        if (shownAsItIs(text, at, length)) {
            if (quoted && (lead == '"' || lead == '\\')) shown += '\\';
            shown.append(text.substr(at, length));
            at += length;
            continue;
        }
        // Not UTF-8, or a character shown escaped (a C1 control, a separator): byte by byte.
        if (lead == '\n') shown += "\\n";
        else if (lead == '\r') shown += "\\r";
        else if (lead == '\t') shown += "\\t";
        else shown.append("\\x").append(1, Hex[lead >> 4]).append(1, Hex[lead & 0xF]);
        ++at;
    }
    return shown;
}

}  // namespace shown_name_detail

inline std::string shownName(std::string_view name) {
    using namespace shown_name_detail;
    bool plain = true;
    for (std::size_t at = 0; at < name.size() && plain;) {
        const std::size_t length = characterLength(name, at);
        plain = shownAsItIs(name, at, length);
        at += length;
    }
    if (plain) return std::string(name);
    std::string shown(1, '"');
    shown.append(escaped(name, true)).push_back('"');
    return shown;
}

// A line of another's words that may hold a name (a library's message, which quotes none): what
// would break the line or talk to the terminal is escaped as shownName escapes it, unquoted.
inline std::string shownLine(std::string_view text) { return shown_name_detail::escaped(text, false); }

}  // namespace glasspane
