/*
 * Converts cell texts to numbers by trimming them, settling the sign and then requiring
 * std::from_chars to consume all that is left. Byte and 32-bit integers share one template that
 * parses wide and narrows after a range check.
 */
#include "framework/data/QSheetCells.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace qelto::cells {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Trimmed number text without its '+' sign; false when nothing number-like is left.
bool NumberText(std::string_view text, std::string_view& out) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    // std::from_chars takes a '-' but no '+', so the plus is dropped here. "+-5" is refused, as
    // dropping its plus would leave a valid "-5".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return false;
    }
    if (text.empty()) return false;
    out = text;
    return true;
}

template <class T>
bool ParseWhole(std::string_view text, T& out) {
    std::string_view t;
    if (!NumberText(text, t)) return false;
    long long value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, 10);
    if (ec != std::errc() || end != t.data() + t.size()) return false;
    // Parsing into a wider type first lets "300" be refused for a byte instead of wrapping to 44.
    if (value < static_cast<long long>(std::numeric_limits<T>::min()) ||
        value > static_cast<long long>(std::numeric_limits<T>::max())) {
        return false;
    }
    out = static_cast<T>(value);
    return true;
}

}  // namespace

bool ParseByte(std::string_view text, std::uint8_t& out) {
    return ParseWhole(text, out);
}
bool ParseInt32(std::string_view text, std::int32_t& out) {
    return ParseWhole(text, out);
}

bool ParseFloat(std::string_view text, float& out) {
    std::string_view t;
    if (!NumberText(text, t)) return false;
    float value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    // from_chars also reads "inf" and "nan", which the finite test turns away. Exponents are
    // accepted: "1e3" is 1000.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    if (separators.empty()) {
        parts.push_back(text);
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find_first_of(separators, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        // After a trailing separator start equals the text size, which substr allows, so "1|" ends
        // with an empty part.
        start = at + 1;
    }
}

}  // namespace qelto::cells
