#include "framework/core/QPlatform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/io/Files.h"

namespace qelto {

platform::PreferencesStore& QPlatform::Prefs() {
    if (auto* e = platform::Engine::Current())
        if (auto* p = e->services().Find<platform::PreferencesStore>()) return *p;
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
    if (!platform::IsSafeRelativeName(relativePath)) {
        error = "not a path inside the install package: \"" + relativePath + "\"";
        return false;
    }
    return ReadWholeFile(platform::JoinPath(PackageFolder(), relativePath), out, error);
}

bool QPlatform::ReadWholeFile(const std::string& path, std::string& out, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::string data;
    char buffer[16 * 1024];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    out = std::move(data);
    return true;
}

}  // namespace qelto
