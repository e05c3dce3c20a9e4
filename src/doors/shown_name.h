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

}  // namespace shown_name_detail

inline std::string shownName(std::string_view name) {
    using shown_name_detail::characterLength;
    bool plain = true;
    for (std::size_t at = 0; at < name.size() && plain;) {
        const std::size_t length = characterLength(name, at);
        const auto lead = static_cast<unsigned char>(name[at]);
        plain = length > 0 && !(length == 1 && (lead < 0x20 || lead == 0x7F));
        at += length;
    }
    if (plain) return std::string(name);
    static constexpr char Hex[] = "0123456789abcdef";
    std::string shown = "\"";
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = characterLength(name, at);
        const auto lead = static_cast<unsigned char>(name[at]);
        if (length > 1 || (length == 1 && lead >= 0x20 && lead != 0x7F)) {
            if (lead == '"' || lead == '\\') shown += '\\';
            shown.append(name.substr(at, length));
            at += length;
            continue;
        }
        switch (lead) {
        case '\n': shown += "\\n"; break;
        case '\r': shown += "\\r"; break;
        case '\t': shown += "\\t"; break;
        default:
            // A character that is escaped (a C1 control, a separator) shows all its bytes.
            for (std::size_t i = 0; i < (length == 0 ? std::size_t{1} : length); ++i) {
                const auto b = static_cast<unsigned char>(name[at + i]);
                shown += "\\x";
                shown += Hex[b >> 4];
                shown += Hex[b & 0xF];
            }
        }
        at += length == 0 ? 1 : length;
    }
    return shown + "\"";
}

}  // namespace glasspane
