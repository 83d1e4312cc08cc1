#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using Hash128 = std::array<std::uint8_t, 16>;

Hash128 Md5(std::string_view bytes);
// 32 hex digits, upper or lower case.
std::string HexString(const Hash128& hash, bool upper);
// Parses 32 hex digits (either case); false on anything else.
bool ParseHash128(std::string_view hex, Hash128& out);

}  // namespace platform
