#pragma once
// The only road to content: every asset, instance and release goes through this module by bundle asset path.
// It owns the registry of bundles with their dependencies, the pool root under which pooled instances wait,
// the registries filled from special assets (each folder's manifest and batch info; sheets go to the sheet
// registry), a paced destruction queue, the overall loading progress with three events, and the background
// caching of the next asset batch.
//
// The pool root and the registries are static: they survive a restart of the framework, and the bundles
// registered before it are driven again by the new module as soon as they are asked for. They are dropped
// only when the engine that owned the pool root is gone.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/core/QModule.h"
#include "framework/data/QSheetRegistry.h"
#include "framework/resources/QBundle.h"
#include "platform/assets/Manifest.h"
#include "platform/core/Event.h"

namespace platform {
class GameObject;
class ManifestAsset;
}  // namespace platform

namespace qelto {

class QLoadModule : public QModule {
    QTYPE(QLoadModule, QModule)
public:
    using BundlePtr = std::shared_ptr<QBundle>;
    using InstancePtr = std::shared_ptr<platform::GameObject>;
    using BundleDict = std::map<std::string, std::map<std::string, BundlePtr>>;

    QLoadModule();
    ~QLoadModule() override;

    // The live load module bundles report to: the one last initialised (or last used), else the live
    // entry's. Null when there is none.
    static std::shared_ptr<QLoadModule> Current();

    // ---- static parts ----
    // The pool root "Pool": inactive, kept across scene loads, created once per engine.
    static InstancePtr Root();
    static const BundleDict& folderName2BundleName2BundleDict();
    static const std::vector<BundlePtr>& loadingBundleList();
    static const std::map<std::string, std::shared_ptr<platform::ManifestAsset>>& folder2manifestDict();
    static const std::map<const platform::ManifestAsset*, std::vector<std::string>>&
    manifest2allbundlenames();
    static const std::map<std::string, std::shared_ptr<platform::Object>>& folder2batchinfoDict();
    // The bundle registered for the path (living or not); null when none. Creates nothing.
    static BundlePtr FindBundle(const std::string& configPath);
    // Drops every static registry and the pool root (tools and tests; the game never calls it).
    static void ResetStatics();

    // The scene-load module's current loading job takes every bundle obtained while it runs.
    static std::function<void(const BundlePtr&)> bundleObtainedHook;
    // Chooses the bundle names of a folder that background caching fetches: the batch info's selection of
    // every batch up to and including the one after the valid batch. Without it (or a batch info) every
    // bundle name of the manifest is chosen.
    static std::function<std::vector<std::string>(const std::string& folder,
                                                  const std::shared_ptr<platform::Object>& batchInfo,
                                                  const platform::BundleManifest& manifest)>
        slientBatchSelector;

    // ---- module ----
    void Initialize() override;
    void DoUpdate() override;
    void DoDestroy() override;

    // Notices from bundles.
    virtual void OnAssetLoaded(const BundlePtr& bundle);
    virtual void OnTemplateInistance(const InstancePtr& instance, const BundlePtr& bundle);
    virtual void OnInistancePreDestroy(const InstancePtr& instance, const BundlePtr& bundle);
    virtual void OnAssetPreUnLoaded(const BundlePtr& bundle);

    // Sheet lookups (the sheet registry's rules).
    template <class T>
    std::shared_ptr<const T> GetRow(int key, std::string_view sheetName = {}) {
        return QSheetRegistry::GetRow<T>(key, sheetName);
    }
    template <class T>
    std::shared_ptr<const T> GetRowByIndex(int index, std::string_view sheetName = {}) {
        return QSheetRegistry::GetRowByIndex<T>(index, sheetName);
    }
    template <class T>
    std::shared_ptr<T> GetSheet(std::string_view sheetName = {}) {
        return QSheetRegistry::GetSheet<T>(sheetName);
    }
    virtual std::shared_ptr<QSheetData> GetSheet(platform::Type sheetType, std::string_view sheetName);

    // ---- bundles by path ----
    // The bundle for the path, created with its dependencies when not registered; (re)put on the drive and
    // loading lists.
    BundlePtr GetBundle(const std::string& configPath);
    BundlePtr CreateBundle(const std::string& folderName, const std::string& bundleName);

    void GetAsset(const std::string& configPath, QBundle::AssetCallBack callback, platform::Args args = {});
    std::shared_ptr<platform::Object> GetAsset(const std::string& configPath);
    template <class T>
    std::shared_ptr<T> GetAsset(const std::string& configPath) {
        return std::dynamic_pointer_cast<T>(GetAsset(configPath));
    }
    void PreLoadAsset(const std::string& configPath, QBundle::AssetCallBack callback, int instanceCount,
                      platform::Args args = {});
    // Gives back one use; a path never obtained is ignored.
    void RetrieveAsset(const std::string& configPath, bool unloadAsset);
    // Gives back one use of the bundle whose main asset this is; unknown or null assets are ignored.
    void RetrieveAsset(const std::shared_ptr<platform::Object>& asset, bool unloadAsset);
    InstancePtr GetInstance(const std::string& configPath);
    void GetInstance(const std::string& configPath, QBundle::InstanceCallBack callback,
                     platform::Args args = {});
    // Back to its pool; a dirty one is destroyed by the paced queue and replaced. Unknown ones are ignored.
    void RetrieveInstance(const InstancePtr& instance, bool isDirty);
    bool IsAssetLoaded(const std::string& configPath) const;
    void UnloadAssetBundleSaveAsset(const std::string& configPath);
    void SafeDestroy(const std::string& configPath);
    // Destroys every registered bundle that is destroyable.
    void GCUnUseBundle();

    // ---- loading progress ----
    platform::Event<> onEnterLoading;
    platform::Event<float> onLoadingProgress;
    platform::Event<> onExitLoading;
    float progress() const { return _progress; }
    const BundlePtr& updateBundle() const { return _updateBundle; }

    // ---- background caching ----
    bool enableSlientCache() const { return _enableSlientCache; }
    // Switching on with an empty queue fills it; switching off only stops new steps.
    void SetEnableSlientCache(bool enable);
    const std::deque<std::string>& slientRequestQueue() const { return _slientRequestQueue; }
    const BundlePtr& slientingBundle() const { return _slientingBundle; }

    // ---- paced destruction ----
    bool doingDestroy() const { return _doingDestroy; }
    std::size_t destroyQueueSize() const { return _destroyList.size(); }
    // The bundle that made a pooled instance; null for any other object.
    BundlePtr BundleOfInstance(const platform::GameObject* instance) const;

private:
    void SlientStep();
    void FillSlientQueue();
    bool GameMachineInLoadingState() const;
    void DestroyQueued(const std::shared_ptr<platform::Object>& object, platform::AssetKind kind);
    void MakeCurrent();
    BundlePtr ExistingBundle(const std::string& configPath);

    float _progress = 1.0f;
    BundlePtr _updateBundle;
    int _slientIntervalFrame = 20;
    std::deque<std::string> _slientRequestQueue;
    bool _enableSlientCache = false;
    BundlePtr _slientingBundle;
    bool _doingDestroy = false;
    std::deque<std::pair<std::shared_ptr<platform::Object>, platform::AssetKind>> _destroyList;
};

}  // namespace qelto
