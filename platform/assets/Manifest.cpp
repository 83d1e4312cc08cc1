/*
 * Holds a folder's bundles with their hashes and dependencies, and converts them to and from JSON
 * and archives. Decode passes each JSON item through Add, which checks one bundle by itself, then
 * calls Validate, which checks the links between bundles; a manifest filled directly through Add
 * gets that second check only when its caller asks for it. The map is sorted by name, which fixes
 * the order of the encoded text and of the name list, and lets two manifests be compared in step.
 * The functions at the end convert hashes and version codes and keep no state.
 */
#include "platform/assets/Manifest.h"

#include <set>
#include <utility>

#include "platform/assets/Archive.h"
#include "platform/io/Files.h"
#include "platform/io/JsonText.h"

namespace platform {

namespace {

// Encode writes this number and Decode accepts no other, so changing it makes manifests already
// written unreadable here.
constexpr int kManifestFormatVersion = 1;

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

std::string Quote(std::string_view s) {
    return std::string("\"").append(s).append("\"");
}

}  // namespace

bool IsSafeBundleName(std::string_view name) {
    return IsSafeRelativeName(name);
}

// Only the last extension goes: "ui/Hero.prefab.bytes" gives "Hero.prefab". A dot in first place
// starts no extension, so "ui/.cfg" stays ".cfg"; a path ending in a slash gives an empty name.
std::string MainAssetNameForPath(std::string_view assetPath) {
    std::size_t slash = assetPath.rfind('/');
    std::string_view file = slash == std::string_view::npos ? assetPath : assetPath.substr(slash + 1);
    std::size_t dot = file.rfind('.');
    if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
    return std::string(file);
}

// All checks come before the map is touched, so a refused bundle leaves the manifest as it was.
bool BundleManifest::Add(std::string name, const Hash128& hash, std::vector<std::string> dependencies,
                         std::string* error) {
    if (!IsSafeBundleName(name)) return Fail(error, "unsafe bundle name " + Quote(name));
    if (bundles_.count(name)) return Fail(error, "bundle " + Quote(name) + " is listed twice");
    // Holds views into `dependencies`, so the vector must not change while the loop runs.
    std::set<std::string_view> seen;
    for (const auto& d : dependencies) {
        if (!IsSafeBundleName(d))
            return Fail(error, "bundle " + Quote(name) + " has unsafe dependency " + Quote(d));
        if (!seen.insert(d).second)
            return Fail(error, "bundle " + Quote(name) + " names dependency " + Quote(d) + " twice");
    }
    // The name is copied here because the next line moves it into the key. Both must stay equal:
    // Validate marks a bundle by its key on entry and by its `name` when it is finished.
    ManifestBundle b{name, hash, std::move(dependencies)};
    bundles_.emplace(std::move(name), std::move(b));
    return true;
}

bool BundleManifest::Validate(std::string* error) const {
    // This pass must come first: the search below dereferences find(dep) without testing it.
    for (const auto& [name, b] : bundles_) {
        for (const auto& d : b.dependencies) {
            if (!bundles_.count(d)) {
                return Fail(error,
                            "bundle " + Quote(name) + " depends on " + Quote(d) + ", which is not listed");
            }
        }
    }
    // Iterative depth-first search, so a long chain cannot exhaust the stack; the stack is the current path.
    enum class Mark { None, Active, Done };
    // A name not met yet reads as None, because operator[] zero-initialises the mark and None is
    // zero.
    std::map<std::string_view, Mark> marks;
    for (const auto& [root, unused] : bundles_) {
        if (marks[root] == Mark::Done) continue;
        std::vector<std::pair<const ManifestBundle*, std::size_t>> stack;
        stack.push_back({&bundles_.find(root)->second, 0});
        marks[root] = Mark::Active;
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            // Everything below this bundle has been followed without a cycle. Marking it Done
            // means a dependency shared by many bundles is expanded once.
            if (next == node->dependencies.size()) {
                marks[node->name] = Mark::Done;
                stack.pop_back();
                continue;
            }
            // The index advances before the push below, which may reallocate the stack and leave
            // `node` and `next` dangling. `dep` refers to a string in the manifest and survives
            // that.
            const std::string& dep = node->dependencies[next++];
            Mark& m = marks[dep];
            if (m == Mark::Done) continue;
            // Active means the dependency is on the current path, so the chain has closed. With a
            // -> b -> c -> b the stack holds a, b, c and the text starts at the first match: "b ->
            // c -> b", without a.
            if (m == Mark::Active) {
                std::string path;
                bool on = false;
                for (const auto& [n, i] : stack) {
                    if (n->name == dep) on = true;
                    if (on) path += n->name + " -> ";
                }
                return Fail(error, "dependency cycle: " + path + dep);
            }
            m = Mark::Active;
            stack.push_back({&bundles_.find(dep)->second, 0});
        }
    }
    return true;
}

// The ordered JSON type keeps keys as inserted and the map supplies bundles by name, so equal
// manifests encode to the same text whatever order they were filled in.
std::string BundleManifest::Encode() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& [name, b] : bundles_) {
        nlohmann::ordered_json item;
        item["name"] = name;
        item["hash"] = HexString(b.hash, false);
        item["dependencies"] = b.dependencies;
        list.push_back(std::move(item));
    }
    nlohmann::ordered_json doc;
    doc["format"] = kManifestAssetName;
    doc["version"] = kManifestFormatVersion;
    doc["bundles"] = std::move(list);
    return doc.dump(1, '\t');
}

std::optional<BundleManifest> BundleManifest::Decode(std::string_view json, std::string* error) {
    auto fail = [&](std::string text) -> std::optional<BundleManifest> {
        Fail(error, "bad manifest: " + std::move(text));
        return std::nullopt;
    };
    std::string parseError;
    auto parsed = ParseJson<nlohmann::json>(json, &parseError);
    if (!parsed) return fail("not valid JSON (" + parseError + ")");
    const auto& doc = *parsed;
    if (!doc.is_object()) return fail("not a JSON object");
    auto format = doc.find("format");
    // Types are tested before values are read, because the JSON library throws on a mismatch while
    // callers expect a reason in `error`.
    if (format == doc.end() || !format->is_string() || format->get<std::string>() != kManifestAssetName) {
        return fail("\"format\" is not \"AssetBundleManifest\"");
    }
    auto version = doc.find("version");
    // A version written as 1.0 is a floating-point number to the JSON library and is refused.
    if (version == doc.end() || !version->is_number_integer() ||
        version->get<std::int64_t>() != kManifestFormatVersion) {
        return fail("unsupported \"version\"");
    }
    auto list = doc.find("bundles");
    if (list == doc.end() || !list->is_array()) return fail("\"bundles\" is not an array");

    BundleManifest manifest;
    std::size_t index = 0;
    for (const auto& item : *list) {
        std::string where = "bundle " + std::to_string(index++);
        if (!item.is_object()) return fail(where + " is not an object");
        auto name = item.find("name");
        auto hash = item.find("hash");
        auto deps = item.find("dependencies");
        if (name == item.end() || !name->is_string()) return fail(where + " has no \"name\" text");
        if (hash == item.end() || !hash->is_string()) return fail(where + " has no \"hash\" text");
        Hash128 value{};
        if (!ParseHash128(hash->get_ref<const std::string&>(), value)) {
            return fail(where + " has a \"hash\" that is not 32 hex digits");
        }
        std::vector<std::string> dependencies;
        // A missing "dependencies" means none; one that is present but null is refused.
        if (deps != item.end()) {
            if (!deps->is_array()) return fail(where + " has \"dependencies\" that is not an array");
            for (const auto& d : *deps) {
                if (!d.is_string()) return fail(where + " has a dependency that is not text");
                dependencies.push_back(d.get<std::string>());
            }
        }
        // Add's reason already names the bundle, so `where` is not put in front of it.
        std::string why;
        if (!manifest.Add(name->get<std::string>(), value, std::move(dependencies), &why)) return fail(why);
    }
    std::string why;
    // Possible only after the loop, since an item may depend on one listed later.
    if (!manifest.Validate(&why)) return fail(why);
    return manifest;
}

// Encode does not validate, so a manifest filled by hand should pass Validate first; Decode
// refuses an inconsistent one when it is read back.
bool BundleManifest::WriteArchive(std::string& out, std::string* error) const {
    ArchiveWriter writer;
    if (!writer.Add(kManifestAssetName, AssetKind::FolderManifest, Encode(), error)) return false;
    writer.SetMainAsset(kManifestAssetName);
    return writer.Write(out, error);
}

std::optional<BundleManifest> BundleManifest::FromArchive(const Archive& archive, std::string* error) {
    const ArchiveEntry* entry = archive.Find(kManifestAssetName);
    if (!entry) {
        Fail(error, "bad manifest bundle: no \"AssetBundleManifest\" entry");
        return std::nullopt;
    }
    if (entry->kind != AssetKind::FolderManifest) {
        Fail(error, std::string("bad manifest bundle: \"AssetBundleManifest\" is a ") +
                        AssetKindName(entry->kind) + " entry");
        return std::nullopt;
    }
    return Decode(archive.Bytes(*entry), error);
}

// The pointer stays good while the entry is in the map; later Adds do not move map nodes.
const ManifestBundle* BundleManifest::Find(std::string_view name) const {
    auto it = bundles_.find(name);
    return it == bundles_.end() ? nullptr : &it->second;
}

std::vector<std::string> BundleManifest::AllBundleNames() const {
    std::vector<std::string> names;
    names.reserve(bundles_.size());
    for (const auto& [name, b] : bundles_) names.push_back(name);
    return names;
}

std::optional<Hash128> BundleManifest::HashOf(std::string_view name) const {
    const ManifestBundle* b = Find(name);
    if (!b) return std::nullopt;
    return b->hash;
}

const std::vector<std::string>& BundleManifest::DirectDependencies(std::string_view name) const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::vector<std::string> kNone;
    const ManifestBundle* b = Find(name);
    return b ? b->dependencies : kNone;
}

// If a needs b and c, and both need d, the result for a is b, d, c. A dependency that is not
// listed still appears, with nothing below it.
std::vector<std::string> BundleManifest::AllDependencies(std::string_view name) const {
    std::vector<std::string> out;
    // Starting with the name itself keeps the bundle out of its own result even when a cycle leads
    // back to it.
    std::set<std::string_view> seen{name};
    // Explicit stack of (bundle, next dependency index): depth first without recursion.
    std::vector<std::pair<const std::vector<std::string>*, std::size_t>> stack;
    stack.push_back({&DirectDependencies(name), 0});
    while (!stack.empty()) {
        auto& [deps, next] = stack.back();
        if (next == deps->size()) {
            stack.pop_back();
            continue;
        }
        // `d` lives in the manifest, so it stays valid when the push below moves the stack's
        // elements; `deps` and `next` do not.
        const std::string& d = (*deps)[next++];
        if (!seen.insert(d).second) continue;
        out.push_back(d);
        stack.push_back({&DirectDependencies(d), 0});
    }
    return out;
}

// Equal sizes are settled first so that `b` cannot run past its end. Dependency order counts: [x,
// y] differs from [y, x].
bool BundleManifest::operator==(const BundleManifest& other) const {
    if (bundles_.size() != other.bundles_.size()) return false;
    for (auto a = bundles_.begin(), b = other.bundles_.begin(); a != bundles_.end(); ++a, ++b) {
        if (a->first != b->first || a->second.hash != b->second.hash ||
            a->second.dependencies != b->second.dependencies) {
            return false;
        }
    }
    return true;
}

// The word 0x04030201 becomes the bytes 01 02 03 04 on any machine, since shifts do not depend on
// its byte order.
Hash128 Hash128FromWords(const std::array<std::uint32_t, 4>& words) {
    Hash128 h{};
    for (std::size_t w = 0; w < 4; ++w) {
        for (std::size_t i = 0; i < 4; ++i)
            h[w * 4 + i] = static_cast<std::uint8_t>((words[w] >> (8 * i)) & 0xFF);
    }
    return h;
}

// The inverse of Hash128FromWords. The cast comes before the shift because a byte promotes to
// signed int, where 0x80 << 24 does not fit.
std::array<std::uint32_t, 4> Hash128Words(const Hash128& hash) {
    std::array<std::uint32_t, 4> words{};
    for (std::size_t w = 0; w < 4; ++w) {
        for (std::size_t i = 0; i < 4; ++i)
            words[w] |= static_cast<std::uint32_t>(hash[w * 4 + i]) << (8 * i);
    }
    return words;
}

// Code 258 (0x102) gives the bytes 02 01 followed by fourteen zeros, so different codes give
// different hashes.
Hash128 ManifestBundleHash(std::uint32_t versionCode) {
    return Hash128FromWords({versionCode, 0, 0, 0});
}

// Presence decides, not value: a stored 0 still wins over the second code. A negative code wraps,
// so -1 becomes 4294967295.
std::uint32_t ManifestVersionCode(std::optional<int> validFullManifestVersionCode,
                                  std::optional<int> preManifestVersionCode) {
    if (validFullManifestVersionCode) return static_cast<std::uint32_t>(*validFullManifestVersionCode);
    if (preManifestVersionCode) return static_cast<std::uint32_t>(*preManifestVersionCode);
    return 0;
}

}  // namespace platform
