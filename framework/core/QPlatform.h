#pragma once
// The platform services the framework uses, taken from the running engine. Without an engine or without a
// service (tools, fuzzing, a bare test) a stand-in answers: an in-memory preferences store and default device
// facts, each announced once with a warning; HTTP has no stand-in.
#include <string>

#include "platform/device/Device.h"
#include "platform/io/Http.h"
#include "platform/io/Prefs.h"

namespace qelto {

class QPlatform {
public:
    static platform::PreferencesStore& Prefs();
    static const platform::DeviceFacts& Device();
    // Null when the engine has no HTTP client.
    static platform::HttpClient* Http();

    // The install package (the device's raw-asset folder).
    static std::string PackageFolder();
    // Reads a file of the install package by its '/'-separated path inside it ("resources/x.json"). A path
    // that would leave the package is refused. False with the reason in `error`; nothing is logged here.
    static bool ReadPackageFile(const std::string& relativePath, std::string& out, std::string& error);
    // Reads a file by full path; false with the system's reason in `error`, nothing logged.
    static bool ReadWholeFile(const std::string& path, std::string& out, std::string& error);
};

}  // namespace qelto
