/*
 * Keeps one shared setting per process and turns a project index plus a relative path into a full
 * bundle path. instance() reads and parses the packaged JSON on demand through FromJson, while the
 * path getters build their prefix lists lazily and index into them. SetBundleFolders marks those
 * lists stale, so the next getter rebuilds them.
 */
#include "framework/core/QClientSetting.h"

#include <algorithm>

#include "framework/core/QDefine.h"
#include "framework/core/QPlatform.h"
#include "platform/core/Log.h"

namespace qelto {
namespace {
std::shared_ptr<QClientSetting>& Instance() {
    static std::shared_ptr<QClientSetting> instance;
    return instance;
}
}  // namespace

QClientSetting& QClientSetting::instance() {
    auto& setting = Instance();
    if (!setting) {
        std::string text, error;
        if (QPlatform::ReadPackageFile(kResourcePath, text, error)) setting = FromJson(text, &error);
        if (!setting) {
            platform::Log::Error(std::string("Client setting ") + kResourcePath +
                                 " could not be loaded: " + error);
            // The empty setting is stored too, so a failed load is logged once and not tried again
            // unless SetInstance stores null.
            setting = std::make_shared<QClientSetting>();
        }
    }
    return *setting;
}

void QClientSetting::SetInstance(std::shared_ptr<QClientSetting> setting) {
    // The old setting is destroyed here unless someone else shares it, which ends the references
    // taken from instance().
    Instance() = std::move(setting);
}

std::shared_ptr<QClientSetting> QClientSetting::FromJson(std::string_view text, std::string* error) {
    auto json = platform::ParseJson(text, error);
    if (!json) return nullptr;
    auto setting = std::make_shared<QClientSetting>();
    if (!platform::ReadFields(*setting, *json, error)) return nullptr;
    return setting;
}

void QClientSetting::SetBundleFolders(std::vector<std::string> folders) {
    _bundleFolders = std::move(folders);
    _prefixesBuilt = false;
}

void QClientSetting::BuildPrefixes() {
    if (_prefixesBuilt) return;
    _prefixesBuilt = true;
    _commonPrefixs.clear();
    _spriteAtlasBundlePathPrefixs.clear();
    for (auto& folder : _bundleFolders) {
        _commonPrefixs.push_back(folder + QDefine::BREAK + QDefine::request_bundle_folder + QDefine::BREAK);
        _spriteAtlasBundlePathPrefixs.push_back(folder + QDefine::BREAK + QDefine::spriteatlas_asset_folder +
                                                QDefine::BREAK);
    }
}

std::string QClientSetting::GetBundlePath(int projectIndex, const std::string& oppositePath) {
    BuildPrefixes();
    if (_commonPrefixs.empty()) return "";
    // With two folders, index 5 uses folder 1 and index -1 uses folder 0. The empty check above is
    // needed because the upper bound would otherwise be -1.
    int i = std::clamp(projectIndex, 0, static_cast<int>(_commonPrefixs.size()) - 1);
    return _commonPrefixs[i] + oppositePath;
}

std::string QClientSetting::GetSpriteAtlasBundlePath(int projectIndex, const std::string& oppositePath) {
    BuildPrefixes();
    if (_spriteAtlasBundlePathPrefixs.empty()) return "";
    int i = std::clamp(projectIndex, 0, static_cast<int>(_spriteAtlasBundlePathPrefixs.size()) - 1);
    return _spriteAtlasBundlePathPrefixs[i] + oppositePath;
}

}  // namespace qelto
