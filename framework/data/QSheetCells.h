#pragma once
// Strict, locale-independent conversions of sheet cell texts. The cell parsers of QSheetData fall back to
// defaults on failure; the sheet builder uses these to tell the author which cell is wrong.
#include <cstdint>
#include <string_view>
#include <vector>

namespace qelto::cells {

// Decimal integers and "." decimal numbers, whatever the machine's locale. Surrounding ASCII white space and
// one leading '+' are accepted; anything else left over, an out-of-range value or (for floats) a value that
// is not finite is a failure, and `out` is left unchanged.
bool ParseByte(std::string_view text, std::uint8_t& out);
bool ParseInt32(std::string_view text, std::int32_t& out);
bool ParseFloat(std::string_view text, float& out);

// The text split at every character of `separators`, empty parts kept ("1||2" gives three parts). Empty
// separators give the whole text as one part. The parts view into `text`.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators);

}  // namespace qelto::cells
