#pragma once
// The one reader of JSON text from outside (files, servers, stored saves): bounded in depth.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects that any JSON reader takes. The library walks a document
// recursively (dump, compare, convert), so a deeper text would run the stack out.
inline constexpr int kMaxJsonDepth = 256;

// Nesting depth of the arrays and objects in a JSON text (string contents skipped), counted only as far
// as limit + 1: a linear scan without recursion, safe on any text.
int JsonNestingDepth(std::string_view text, int limit = kMaxJsonDepth);

// Parses JSON text; nullopt with the parser's message on malformed text or on nesting deeper than
// kMaxJsonDepth, refused before the library builds anything. J: Json or nlohmann::json.
template <class J = Json>
std::optional<J> ParseJson(std::string_view text, std::string* error = nullptr);
extern template std::optional<Json> ParseJson<Json>(std::string_view, std::string*);
extern template std::optional<nlohmann::json> ParseJson<nlohmann::json>(std::string_view, std::string*);

// Compact JSON text (UTF-8 kept as is).
std::string DumpJson(const Json& j, int indent = -1);

}  // namespace platform
