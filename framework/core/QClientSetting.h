#pragma once
// The client setting: the ordered bundle folders, from which bundle asset paths are built. A built-in
// resource of the install package, loaded once per process.
#include <memory>
#include <string>
#include <vector>

#include "platform/io/Fields.h"

namespace qelto {

class QClientSetting : public platform::Record {
    QTYPE(QClientSetting, platform::Record)
public:
    // Where the setting lives inside the install package.
    static constexpr const char* kResourcePath = "resources/QClientSetting.json";

    // Loaded on first use; a missing or broken file is logged and gives a setting without bundle folders.
    static QClientSetting& instance();
    // Replaces the process's setting (tools and tests build their own).
    static void SetInstance(std::shared_ptr<QClientSetting> setting);
    // Reads a setting from its JSON text; null with the reason in `error`.
    static std::shared_ptr<QClientSetting> FromJson(std::string_view text, std::string* error = nullptr);

    const std::vector<std::string>& bundleFolders() const { return _bundleFolders; }
    void SetBundleFolders(std::vector<std::string> folders);

    // bundle folder [projectIndex clamped] + "/assets/qbundles/" + oppositePath; empty without folders.
    std::string GetBundlePath(int projectIndex, const std::string& oppositePath);
    // The same below "assets/qbundles/spriteatlas".
    std::string GetSpriteAtlasBundlePath(int projectIndex, const std::string& oppositePath);

    void VisitFields(platform::FieldVisitor& v) override {
        v("_bundleFolders", _bundleFolders);
        v("resourcesProjectFolders", resourcesProjectFolders);
    }

    std::vector<std::string> resourcesProjectFolders;

private:
    void BuildPrefixes();

    std::vector<std::string> _bundleFolders;
    // One per bundle folder, built on first use.
    std::vector<std::string> _spriteAtlasBundlePathPrefixs;
    std::vector<std::string> _commonPrefixs;
    bool _prefixesBuilt = false;
};

}  // namespace qelto
