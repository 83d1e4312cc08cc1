// Folder manifests arrive from the content server; their names become paths and URLs. Whatever decodes must
// be safe and consistent, and survive its own encoding unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/assets/Manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto manifest = platform::BundleManifest::Decode(text, &error);
    if (!manifest) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (!manifest->Validate()) std::abort();
    for (const auto& name : manifest->AllBundleNames()) {
        if (!platform::IsSafeBundleName(name) || !manifest->HashOf(name)) std::abort();
        for (const auto& dep : manifest->AllDependencies(name)) {
            if (dep == name || !manifest->Contains(dep)) std::abort();
        }
    }
    auto again = platform::BundleManifest::Decode(manifest->Encode());
    if (!again || !(*again == *manifest)) std::abort();
    return 0;
}
