#pragma once
// The launch loading job: every bundle folder's manifest, then each folder's batch info, then the data-sheet
// bundles of the requested batch (which register the sheets), then a hook for subclasses. Every asset it asks
// for keeps its use until RetrieveLaunchLoadedAsset (the scene-load module's teardown).
//
// Steps and shares with n bundle folders: manifests 0.05, one batch-info step per folder 0.05 / n each,
// data sheets 0.4, other assets 0.5.
#include <memory>
#include <string>
#include <vector>

#include "framework/resources/QMultBatchLoader.h"
#include "platform/core/Event.h"

namespace platform {
class Object;
}

namespace qelto {

class QLaunchLoader : public QMultBatchLoader {
    QTYPE(QLaunchLoader, QMultBatchLoader)
public:
    // "Assets/QBundles/AssetBatchInfo.asset" lower-cased.
    static const std::string BATCH_INFO_ABNAME;

    // Builds the steps for the client setting's bundle folders.
    QLaunchLoader();

    // The data-sheet bundles of the requested batch of every folder whose manifest is known.
    virtual void LoadSheetData();
    // For subclasses; asks for nothing here.
    virtual void LoadOtherAssets() {}

    void LoadAllManifest();
    // Takes the next folder of _folders and asks for its batch info when its manifest lists one.
    void LoadBatchInfos();
    void OnLoadAsset(const std::string& path, const std::shared_ptr<platform::Object>& asset,
                     const platform::Args& args);
    // Gives back one use of every asset this job asked for, with unloading, and forgets them.
    void RetrieveLaunchLoadedAsset();

    const std::vector<std::string>& folders() const { return _folders; }
    const std::vector<std::string>& launchLoadedAssetList() const { return _launchLoadedAssetList; }

protected:
    // Asks the load module for the asset with OnLoadAsset as its callback.
    void RequestAsset(const std::string& configPath);

    std::vector<std::string> _folders;
    std::vector<std::string> _launchLoadedAssetList;
};

}  // namespace qelto
