/*
 * Measures nesting with a flat scan before the JSON library sees the text, then turns the
 * library's exceptions into an empty result with a bounded message.
 */
#include "platform/io/JsonText.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace platform {

int JsonNestingDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string and
            // brackets after it stay uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Stray closers must not push depth below zero: "]][[" would then count as 0 levels
            // instead of 2.
            --depth;
        }
    }
    return deepest;
}

template <class J>
std::optional<J> ParseJson(std::string_view text, std::string* error) {
    if (JsonNestingDepth(text) > kMaxJsonDepth) {
        if (error) *error = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return std::nullopt;
    }
    try {
        return J::parse(text.begin(), text.end());
    } catch (const std::exception& e) {
        if (error) *error = LogExcerpt(e.what());  // the library quotes the text it stopped at
        return std::nullopt;
    }
}
template std::optional<Json> ParseJson<Json>(std::string_view, std::string*);
template std::optional<nlohmann::json> ParseJson<nlohmann::json>(std::string_view, std::string*);

std::string DumpJson(const Json& j, int indent) {
    // Invalid UTF-8 is written as replacement characters; the default handler would throw.
    return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

}  // namespace platform
