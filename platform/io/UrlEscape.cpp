/*
 * Rewrites text byte by byte, passing the bytes a predicate accepts and turning the others into
 * percent escapes; the two public functions differ only in that predicate.
 */
#include "platform/io/UrlEscape.h"

namespace platform {
namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool IsReserved(unsigned char c) {
    return c != 0 &&
           std::string_view(":/?#[]@!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

template <class Keep>
std::string Escape(std::string_view text, Keep keep) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // A lower bound: each escaped byte takes three characters.
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (keep(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The unsigned byte keeps both indexes within 0 to 15: 0xC3 gives 12 and 3, so "%C3".
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string EscapeUrl(std::string_view url) {
    return Escape(url, [](unsigned char c) { return IsUnreserved(c) || IsReserved(c); });
}

std::string EscapePathSegment(std::string_view segment) {
    return Escape(segment, IsUnreserved);
}

}  // namespace platform
