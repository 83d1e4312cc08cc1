/*
 * Splits start-up loading into weighted steps that look paths up in the load module's static
 * tables and ask for the bundles found there. The order of the steps matters: batch infos are
 * searched for in the manifests the first step brought in, and sheets are chosen from both. A step
 * files its requests and returns; the path of each answered request is collected in one list, from
 * which the uses are given back at the end.
 */
#include "framework/resources/QLaunchLoader.h"

#include <algorithm>

#include "framework/core/QClientSetting.h"
#include "framework/core/QDefine.h"
#include "framework/resources/QAssetBatchRecord.h"
#include "framework/resources/QAssetsBatchInfo.h"
#include "framework/resources/QLoadModule.h"
#include "platform/assets/Archive.h"
#include "platform/assets/AssetLoad.h"
#include "platform/core/Log.h"

namespace qelto {

const std::string QLaunchLoader::BATCH_INFO_ABNAME = platform::AsciiLower(QDefine::batch_info_asset_path);

QLaunchLoader::QLaunchLoader() {
    // A private copy, because LoadBatchInfos uses it up one folder per step, while the manifest
    // and sheet steps read the full list from the client setting again.
    _folders = QClientSetting::instance().bundleFolders();
    const std::size_t n = _folders.size();
    // The routines run from the job's own pass, long after construction, so `this` is complete by then.
    AddBatchLoader(std::make_shared<QBatchLoader>(0.05f, [this] { LoadAllManifest(); }));
    if (n == 0) {
        // Without folders the batch-info share still has to be filled, or the job would never reach 1.
        AddBatchLoader(std::make_shared<QBatchLoader>(0.05f, [this] { LoadBatchInfos(); }));
    } else {
        // With two folders each share is 0.025 and sum stops near 0.075, which covers the manifest
        // step and the first folder. With one folder the loop does not run and sum stays at 0.05.
        const float share = 0.05f / static_cast<float>(n);
        float sum = 0.05f;
        for (std::size_t i = 0; i + 1 < n; ++i) sum += share;
        // Added up in single precision the shares do not always make 1 (with 25 folders they fall short and
        // the job would never complete): then the last folder takes what is left of 0.1, which is exact since
        // the sum so far lies between 0.05 and 0.1, and 0.1 + 0.4 + 0.5 is 1.
        const float last = sum + share + 0.4f + 0.5f == 1.0f ? share : 0.1f - sum;
        for (std::size_t i = 0; i < n; ++i)
            AddBatchLoader(
                std::make_shared<QBatchLoader>(i + 1 < n ? share : last, [this] { LoadBatchInfos(); }));
    }
    AddBatchLoader(std::make_shared<QBatchLoader>(0.4f, [this] { LoadSheetData(); }));
    AddBatchLoader(std::make_shared<QBatchLoader>(0.5f, [this] { LoadOtherAssets(); }));
}

void QLaunchLoader::RequestAsset(const std::string& configPath) {
    auto loadModule = QLoadModule::Current();
    if (!loadModule) {
        platform::Log::Error("没有资源加载模块,无法加载 " + configPath);
        return;
    }
    // The callback holds the job weakly, so a request still under way does not keep it alive, and
    // an asset that arrives after the job is gone is not recorded.
    std::weak_ptr<platform::Object> weak = weak_from_this();
    loadModule->GetAsset(configPath,
                         [weak](const std::string& path, const std::shared_ptr<platform::Object>& asset,
                                const platform::Args& args) {
                             if (auto self = std::dynamic_pointer_cast<QLaunchLoader>(weak.lock()))
                                 self->OnLoadAsset(path, asset, args);
                         });
}

void QLaunchLoader::LoadAllManifest() {
    for (const auto& folder : QClientSetting::instance().bundleFolders()) RequestAsset(folder + "/" + folder);
}

void QLaunchLoader::LoadBatchInfos() {
    if (_folders.empty()) return;
    const std::string folder = _folders.front();
    // The folder is taken off before any check, so one without a manifest or batch info uses up
    // its step and the next call moves on to the next folder.
    _folders.erase(_folders.begin());
    const auto& manifests = QLoadModule::folder2manifestDict();
    auto it = manifests.find(folder);
    if (it == manifests.end() || !it->second) return;
    const auto& names = QLoadModule::manifest2allbundlenames();
    auto list = names.find(it->second.get());
    if (list == names.end()) return;
    if (std::find(list->second.begin(), list->second.end(), BATCH_INFO_ABNAME) != list->second.end())
        RequestAsset(folder + "/" + BATCH_INFO_ABNAME);
}

void QLaunchLoader::LoadSheetData() {
    const int requested = QAssetBatchRecord::RequestAssetBatchIndex();
    const auto& manifests = QLoadModule::folder2manifestDict();
    const auto& batchInfos = QLoadModule::folder2batchinfoDict();
    const auto& allNames = QLoadModule::manifest2allbundlenames();
    const std::string prefix = QDefine::xlsx_asset_folder;
    for (const auto& folder : QClientSetting::instance().bundleFolders()) {
        auto manifest = manifests.find(folder);
        if (manifest == manifests.end() || !manifest->second) continue;
        std::vector<std::string> candidates;
        auto info = batchInfos.find(folder);
        auto batchInfo =
            info == batchInfos.end() ? nullptr : std::dynamic_pointer_cast<QAssetsBatchInfo>(info->second);
        // A batch info narrows the choice to the names it gives for the requested batch. Without
        // one, every bundle in the manifest is a candidate and the prefix test below does all the
        // filtering.
        if (batchInfo) {
            candidates = batchInfo->LaunchLoaderNames(requested);
        } else if (auto names = allNames.find(manifest->second.get()); names != allNames.end()) {
            candidates = names->second;
        }
        for (const auto& name : candidates)
            if (name.compare(0, prefix.size(), prefix) == 0) RequestAsset(folder + "/" + name);
    }
}

// The asset is not looked at: a request takes its use when it is filed, so a null answer has to be
// recorded for return as well.
void QLaunchLoader::OnLoadAsset(const std::string& path, const std::shared_ptr<platform::Object>&,
                                const platform::Args&) {
    _launchLoadedAssetList.push_back(path);
}

void QLaunchLoader::RetrieveLaunchLoadedAsset() {
    // The list is emptied first, so a second call gives nothing back twice. A path recorded twice
    // stands for two uses and is returned twice.
    auto paths = std::move(_launchLoadedAssetList);
    _launchLoadedAssetList.clear();
    auto loadModule = QLoadModule::Current();
    if (!loadModule) return;
    for (const auto& path : paths) loadModule->RetrieveAsset(path, true);
}

}  // namespace qelto
