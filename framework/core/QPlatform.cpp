#include "framework/core/QPlatform.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/io/Files.h"

namespace qelto {

platform::PreferencesStore& QPlatform::Prefs() {
    if (auto* e = platform::Engine::Current())
        if (auto* p = e->services().Find<platform::PreferencesStore>()) return *p;
    // One shared store for the whole run; values written here are not carried over when a real
    // store turns up.
    static platform::MemoryPreferencesStore fallback;
    static bool warned = false;
    if (!warned) {
        warned = true;
        platform::Log::Warning(
            "No preferences store service: preferences are kept in memory for this run only");
    }
    return fallback;
}

const platform::DeviceFacts& QPlatform::Device() {
    if (auto* e = platform::Engine::Current())
        if (auto* d = e->services().Find<platform::Device>()) return d->Facts();
    // Filled from the environment on first need and unchanged afterwards.
    static const platform::DeviceFacts fallback = platform::DeviceFacts::FromEnvironment();
    static bool warned = false;
    if (!warned) {
        warned = true;
        platform::Log::Warning("No device service: default device facts are used");
    }
    return fallback;
}

platform::HttpClient* QPlatform::Http() {
    if (auto* e = platform::Engine::Current()) return e->services().Find<platform::HttpClient>();
    return nullptr;
}

std::string QPlatform::PackageFolder() {
    return Device().rawAssetFolder;
}

bool QPlatform::ReadPackageFile(const std::string& relativePath, std::string& out, std::string& error) {
    // Checked before the paths are joined, so a refused name never reaches the file system and the
    // output text stays untouched.
    if (!platform::IsSafeRelativeName(relativePath)) {
        error = "not a path inside the install package: \"" + relativePath + "\"";
        return false;
    }
    return ReadWholeFile(platform::JoinPath(PackageFolder(), relativePath), out, error);
}

bool QPlatform::ReadWholeFile(const std::string& path, std::string& out, std::string& error) {
    return platform::ReadFile(path, out, &error);
}

}  // namespace qelto
