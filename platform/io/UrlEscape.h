#pragma once
// Percent-escaping of URLs (RFC 3986 characters; UTF-8 bytes; upper-case hexadecimal digits).
#include <string>
#include <string_view>

namespace platform {

// Escapes a whole URL: keeps the unreserved characters (letters, digits, "-._~") and the reserved ones
// (":/?#[]@!$&'()*+,;="), so the URL's structure survives; every other byte (space, control characters,
// '"', '%', '<', '>', '\', '^', '`', '{', '|', '}', bytes above 0x7E) becomes "%XX". A '%' is escaped too, so
// an already escaped URL is escaped again: apply this once, to the URL as built from plain names.
std::string EscapeUrl(std::string_view url);

// Escapes one path segment: keeps only the unreserved characters, so "/", "?", "#" and the like inside a
// name cannot change the URL's structure.
std::string EscapePathSegment(std::string_view segment);

}  // namespace platform
