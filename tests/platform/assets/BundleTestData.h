#pragma once
// Bundle files for tests: archives of one main asset, folder manifests and a package folder to put them in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/assets/Archive.h"
#include "platform/assets/Manifest.h"
#include "platform/io/Md5.h"
#include "tests/support/TestFiles.h"

namespace bundletest {

// An archive whose main asset is `name` of `kind`, plus any extra entries.
inline std::string ArchiveOf(const std::string& name, platform::AssetKind kind, const std::string& bytes,
                             const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    platform::ArchiveWriter writer;
    std::string error;
    EXPECT_TRUE(writer.Add(name, kind, bytes, &error)) << error;
    for (const auto& [n, b] : extra) EXPECT_TRUE(writer.Add(n, platform::AssetKind::Raw, b, &error)) << error;
    writer.SetMainAsset(name);
    std::string out;
    EXPECT_TRUE(writer.Write(out, &error)) << error;
    return out;
}

// A template node with `children` empty children named "c0", "c1", ...
inline std::string TemplateJson(const std::string& name, int children = 0,
                                const std::string& components = "") {
    std::string json = "{\"name\":\"" + name + "\"";
    if (!components.empty()) json += ",\"components\":[" + components + "]";
    json += ",\"children\":[";
    for (int i = 0; i < children; ++i) {
        if (i) json += ",";
        json += "{\"name\":\"c" + std::to_string(i) + "\"}";
    }
    return json + "]}";
}

inline std::string TemplateArchive(const std::string& name, int children = 0) {
    return ArchiveOf(name, platform::AssetKind::ObjectTemplate, TemplateJson(name, children));
}

// A folder of bundle files: the manifest lists every file added with its MD5 and dependencies.
class PackageFolder {
public:
    explicit PackageFolder(std::filesystem::path folderRoot) : root_(std::move(folderRoot)) {}

    // Writes the bundle file and lists it.
    void Add(const std::string& bundleName, const std::string& bytes, std::vector<std::string> deps = {}) {
        Write(bundleName, bytes);
        std::string error;
        EXPECT_TRUE(manifest_.Add(bundleName, platform::Md5(bytes), std::move(deps), &error)) << error;
    }
    // Lists a bundle without writing it (or with other bytes than its hash says).
    void List(const std::string& bundleName, const platform::Hash128& hash,
              std::vector<std::string> deps = {}) {
        std::string error;
        EXPECT_TRUE(manifest_.Add(bundleName, hash, std::move(deps), &error)) << error;
    }
    void Write(const std::string& relative, const std::string& bytes) const {
        testing_support::WriteAll(root_ / relative, bytes);
    }
    // The folder's manifest bundle, named after the folder.
    void WriteManifest(const std::string& folderName) const {
        std::string bytes, error;
        EXPECT_TRUE(manifest_.WriteArchive(bytes, &error)) << error;
        Write(folderName, bytes);
    }
    const platform::BundleManifest& manifest() const { return manifest_; }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    platform::BundleManifest manifest_;
};

}  // namespace bundletest
