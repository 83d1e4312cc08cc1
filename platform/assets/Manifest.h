#pragma once
// The folder manifest ("AssetBundleManifest"): every bundle of one bundle folder, the MD5 of its file and its
// direct dependencies. It is the main asset of the folder's manifest bundle, stored as JSON:
//   {"format":"AssetBundleManifest","version":1,
//    "bundles":[{"name":"assets/...","hash":"<32 hex digits>","dependencies":["assets/..."]}, ...]}
// A decoded manifest is always consistent: safe unique names, every dependency listed, no cycle.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/Md5.h"

namespace platform {

class Archive;

inline constexpr const char* kManifestAssetName = "AssetBundleManifest";

// A bundle name stays below its folder (no "..", no absolute path, no backslash, no empty segment).
bool IsSafeBundleName(std::string_view name);
// The main asset's name of a bundle made from an asset path: the file name without its extension, spelled
// as in the path.
std::string MainAssetNameForPath(std::string_view assetPath);

struct ManifestBundle {
    std::string name;
    Hash128 hash{};
    std::vector<std::string> dependencies;  // direct ones, in declared order
};

class BundleManifest {
public:
    // False (with the reason) for an unsafe or duplicate name or a dependency named twice; dependencies
    // may name bundles added later, Validate checks them once all are in.
    bool Add(std::string name, const Hash128& hash, std::vector<std::string> dependencies,
             std::string* error = nullptr);
    // Every dependency is a listed bundle and no bundle depends on itself through any chain.
    bool Validate(std::string* error = nullptr) const;

    std::string Encode() const;
    static std::optional<BundleManifest> Decode(std::string_view json, std::string* error = nullptr);

    // The manifest bundle's archive: one entry "AssetBundleManifest", which is also the main asset.
    bool WriteArchive(std::string& out, std::string* error = nullptr) const;
    static std::optional<BundleManifest> FromArchive(const Archive& archive, std::string* error = nullptr);

    std::size_t Size() const { return bundles_.size(); }
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    const ManifestBundle* Find(std::string_view name) const;
    // Sorted by name.
    std::vector<std::string> AllBundleNames() const;
    std::optional<Hash128> HashOf(std::string_view name) const;
    // Empty for a bundle that is not listed.
    const std::vector<std::string>& DirectDependencies(std::string_view name) const;
    // Every bundle reached through dependencies, each once, depth first in declared order; excludes the
    // bundle itself. Terminates on any manifest, consistent or not.
    std::vector<std::string> AllDependencies(std::string_view name) const;

    bool operator==(const BundleManifest& other) const;

private:
    std::map<std::string, ManifestBundle, std::less<>> bundles_;
};

// A 128-bit hash as four 32-bit words, each stored little-endian.
Hash128 Hash128FromWords(const std::array<std::uint32_t, 4>& words);
std::array<std::uint32_t, 4> Hash128Words(const Hash128& hash);

// A manifest bundle is not versioned by a digest: it is fetched with the hash (version code, 0, 0, 0), and a
// new code per caching run makes the manifest fetched afresh instead of taken from the cache.
Hash128 ManifestBundleHash(std::uint32_t versionCode);
// The version code of the manifest bundles in use: the stored valid full-manifest version code when present,
// else the last manifest version code handed out, else 0.
std::uint32_t ManifestVersionCode(std::optional<int> validFullManifestVersionCode,
                                  std::optional<int> preManifestVersionCode);

}  // namespace platform
