/*
 * Turns a JSON file into a flat map of dotted keys and answers lookups from two layers of text
 * values. LoadPackage builds the path for LoadFile, which reads the text for LoadText, which
 * parses, flattens and stores it in file_. Overrides live in a map of their own, so they can be
 * set before or after a load and still win in Get.
 */
#include "platform/io/Settings.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/io/JsonText.h"

namespace platform {
namespace {

// Bytes from 0x80 up pass, so UTF-8 keys are accepted; "app id" fails on its space.
bool IsWellFormedKey(std::string_view key) {
    if (key.empty()) return false;
    return std::none_of(key.begin(), key.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

// Decides only whether a warning is logged; unknown keys are stored all the same.
bool IsKnownKey(std::string_view key) {
    return std::any_of(std::begin(DeploymentSettings::kKeys), std::end(DeploymentSettings::kKeys),
                       [&](const char* k) { return key == k; });
}

// Walks nested objects and joins the names on the way with dots: {"product": {"name": "x"}}
// recurses with the prefix "product" and stores "product.name". If a flat and a nested entry give
// the same key, the one visited later wins.
void Flatten(const nlohmann::json& node, const std::string& prefix,
             std::map<std::string, std::string, std::less<>>& out, std::string_view source) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        const auto& v = it.value();
        if (v.is_object()) {
            Flatten(v, key, out, source);
        } else if (v.is_string()) {
            // Taken with get, as dump() would keep the JSON quotes around the text.
            out[key] = v.get<std::string>();
        } else if (v.is_null()) {
            Log::Warning(std::string(source) + ": the setting " + LogExcerpt(key) +
                         " is null and is ignored");
        } else {
            out[key] = v.dump();  // numbers, booleans and arrays as their JSON text
        }
    }
}

}  // namespace

bool DeploymentSettings::LoadPackage(const std::string& packageFolder) {
    return LoadFile(JoinPath(packageFolder, kFileName));
}

bool DeploymentSettings::LoadFile(const std::string& path) {
    // Cleared before the first check, so a failed load leaves no values of an earlier file.
    file_.clear();
    if (!FileExists(path)) {
        Log::Warning("deployment settings " + path + " not found; defaults are used");
        return false;
    }
    std::string text;
    if (!ReadFile(path, text)) {
        Log::Error("deployment settings " + path + " cannot be read; defaults are used");
        return false;
    }
    return LoadText(text, path);
}

bool DeploymentSettings::LoadText(std::string_view json, std::string_view sourceName) {
    file_.clear();
    std::string why;
    auto parsed = ParseJson<nlohmann::json>(json, &why);
    if (!parsed) {
        Log::Error(std::string(sourceName) + " is not valid JSON (" + why + "); defaults are used");
        return false;
    }
    const auto& root = *parsed;
    if (!root.is_object()) {
        Log::Error(std::string(sourceName) + " is not a JSON object; defaults are used");
        return false;
    }
    std::map<std::string, std::string, std::less<>> values;
    Flatten(root, "", values, sourceName);
    for (const auto& [key, value] : values) {
        if (!IsKnownKey(key)) Log::Warning(std::string(sourceName) + ": unknown setting " + LogExcerpt(key));
    }
    file_ = std::move(values);
    return true;
}

bool DeploymentSettings::Override(std::string_view key, std::string_view value) {
    if (!IsWellFormedKey(key)) {
        Log::Error("deployment setting override refused: malformed key \"" + LogExcerpt(key) + "\"");
        return false;
    }
    if (!IsKnownKey(key)) Log::Warning("deployment setting override of unknown key " + LogExcerpt(key));
    overrides_.insert_or_assign(std::string(key), std::string(value));
    return true;
}

// "a=b=c" sets a to "b=c", "a=" sets an empty value, and "=x" is refused by Override for its empty
// key.
bool DeploymentSettings::OverrideAssignment(std::string_view assignment) {
    size_t eq = assignment.find('=');
    if (eq == std::string_view::npos) {
        Log::Error("deployment setting override refused: \"" + LogExcerpt(assignment) +
                   "\" is not KEY=VALUE");
        return false;
    }
    return Override(assignment.substr(0, eq), assignment.substr(eq + 1));
}

bool DeploymentSettings::Has(std::string_view key) const {
    return overrides_.find(key) != overrides_.end() || file_.find(key) != file_.end();
}

std::string DeploymentSettings::Get(std::string_view key, std::string_view defaultValue) const {
    // A stored empty string counts as a value here, so it hides the layers below it.
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
    if (auto it = file_.find(key); it != file_.end()) return it->second;
    return std::string(defaultValue);
}

}  // namespace platform
