#pragma once
// Deployment settings: where this build talks to and what it calls itself. One JSON file among the built-in
// resources, each key overridable for one run (`--set KEY=VALUE`).
#include <map>
#include <string>
#include <string_view>

namespace platform {

class DeploymentSettings {
public:
    // Relative to the install package.
    static constexpr const char* kFileName = "resources/deployment.json";
    // The keys the file is expected to hold.
    static constexpr const char* kKeys[] = {
        "product.name",        "app.version",        "app.id",
        "archive.url",         "statistics.project", "statistics.logstore",
        "statistics.endpoint", "ads.reward_slot",    "ads.fullscreen_slot",
    };

    // Reads the file of the install package; false (logged) when it is missing or broken, and then only
    // overrides and defaults answer.
    bool LoadPackage(const std::string& packageFolder);
    bool LoadFile(const std::string& path);
    // A JSON object: either flat ({"product.name": "x"}) or nested ({"product": {"name": "x"}}); numbers and
    // booleans count as their text. sourceName only names the source in log lines.
    bool LoadText(std::string_view json, std::string_view sourceName = "deployment settings");

    // Replaces a key's value for this run, whatever the file says. A key outside kKeys is kept with a
    // warning; a malformed key (empty, spaces, control characters) is refused.
    bool Override(std::string_view key, std::string_view value);
    // "KEY=VALUE" (split at the first '='); refused (logged) without '=' or with a malformed key.
    bool OverrideAssignment(std::string_view assignment);

    bool Has(std::string_view key) const;
    // Override, else the file's value, else the default.
    std::string Get(std::string_view key, std::string_view defaultValue = "") const;

private:
    std::map<std::string, std::string, std::less<>> file_;
    std::map<std::string, std::string, std::less<>> overrides_;
};

}  // namespace platform
