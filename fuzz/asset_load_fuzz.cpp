// Whatever a downloaded archive holds, loading its assets (every kind, through the decoders) must fail with a
// reason or give an asset, and unloading with the objects must leave every asset destroyed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/assets/Archive.h"
#include "platform/assets/AssetLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto archive = platform::Archive::Open(std::string(reinterpret_cast<const char*>(data), size), &error);
    if (!archive) return 0;
    auto loaded = platform::LoadedArchive::Open(std::move(archive), "fuzz");
    std::vector<std::shared_ptr<platform::Object>> assets;
    for (const auto& entry : loaded->archive()->Entries()) {
        std::string why;
        auto asset = loaded->LoadAsset(entry.name, &why);
        if (!asset && why.empty()) std::abort();  // a failure always says why
        if (asset) assets.push_back(asset);
    }
    loaded->Unload(true);
    for (auto& asset : assets)
        if (dynamic_cast<platform::Asset*>(asset.get()) && !asset->IsDestroyed()) std::abort();
    return 0;
}
