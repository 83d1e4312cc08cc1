// Bundle archives come from the install package, the bundle cache and the content server: any bytes at all
// must open cleanly or fail with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/assets/Archive.h"
#include "platform/assets/Manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto archive = platform::Archive::Open(std::string(reinterpret_cast<const char*>(data), size), &error);
    if (!archive) {
        if (error.empty()) std::abort();  // a failure always says why
        return 0;
    }
    std::size_t total = 0;
    for (const auto& entry : archive->Entries()) {
        if (entry.offset + entry.size > size) std::abort();
        total += archive->Bytes(entry).size();
        if (archive->Find(entry.name) == nullptr) std::abort();
    }
    if (total > size) std::abort();
    if (!archive->MainAssetName().empty() && archive->MainEntry() == nullptr) std::abort();
    // A manifest bundle goes on to its manifest.
    (void)platform::BundleManifest::FromArchive(*archive, &error);
    return 0;
}
