#pragma once
// One bundle: a packed asset archive of the content layout, fetched (install package or content server,
// through the engine's bundle cache) with a bounded number of attempts, its single main asset loaded, its
// users, dependants and instances counted, a pool of instances when the main asset is an object template,
// and every asynchronous request delivered through ordered callback buckets that are never served in the
// frame they were filed in. Bundles are created, registered and driven only by QLoadModule, and are named by
// their bundle asset path (folder, "/", bundle name), the config path.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/QLogic.h"
#include "platform/assets/Archive.h"
#include "platform/assets/Manifest.h"
#include "platform/core/Event.h"
#include "platform/io/Md5.h"

namespace platform {
class AssetOperation;
class BundleDownload;
class GameObject;
class LoadedArchive;
}  // namespace platform

namespace qelto {

class QLoadModule;

class QBundle : public QLogic {
    QTYPE(QBundle, QLogic)
public:
    using BundlePtr = std::shared_ptr<QBundle>;
    using InstancePtr = std::shared_ptr<platform::GameObject>;
    // (config path, main asset or null, the arguments filed with the request)
    using AssetCallBack =
        std::function<void(const std::string& configPath, const std::shared_ptr<platform::Object>& asset,
                           const platform::Args& args)>;
    // (config path, instance or null, the arguments filed with the request)
    using InstanceCallBack = std::function<void(const std::string& configPath, const InstancePtr& instance,
                                                const platform::Args& args)>;

    static constexpr int RELOAD_COUNT = 3;
    static constexpr const char* MANIFEST_ASSET_NAME = platform::kManifestAssetName;
    // Main assets load synchronously (true) or by an asynchronous engine load (false).
    static bool useSyncWhenLoadAsset;
    // Frame number at which the last main-asset load was started by any bundle.
    static int loadAssetFrame;

    // Where the save module's valid_asset_batch_from_server comes from. Until the save module supplies it,
    // bundles are read from the install package.
    static std::function<bool()> validAssetBatchFromServerSource;
    static bool ValidAssetBatchFromServer();
    // The URL or file path a bundle of the folder is fetched from: the content-server root (URI-escaped)
    // once the valid batch came from the server, else the install-package root.
    static std::string FullUrlPath(const std::string& folderName, const std::string& bundleName);

    QBundle(std::vector<BundlePtr> directDependList, std::string folderName, std::string bundleName,
            const platform::Hash128& hash128, bool isManifest);
    ~QBundle() override;

    // ---- requests ----
    // Asks for the main asset and max(0, instanceCount) more pooled instances; takes no use.
    void PreLoadAsset(AssetCallBack callback, int instanceCount, platform::Args args = {});
    // Asks for the main asset and takes one use; a null callback is refused with a warning.
    void GetAsset(AssetCallBack callback, platform::Args args = {});
    // Synchronous: takes one use and returns the main asset as it is now (no load is asked for).
    std::shared_ptr<platform::Object> GetAsset();
    template <class T>
    std::shared_ptr<T> GetAsset() {
        return std::dynamic_pointer_cast<T>(GetAsset());
    }
    // Gives back one use; false clears the unload flag for good.
    void RetrieveAsset(bool unloadAsset);
    // An instance in a later frame; a null callback does nothing.
    void GetInstance(InstanceCallBack callback, platform::Args args = {});
    // Synchronous: an idle pooled instance now (one is made when the pool is empty); null when the main
    // asset is not a loaded object template.
    InstancePtr GetInstance();
    // Takes an instance back: a clean one to the idle list, a dirty one is replaced by a fresh one.
    void RetrieveInstance(const InstancePtr& instance, bool isDirty);

    void Depend();
    void RemoveDepend(bool unloadAsset);
    // Releases the archive and keeps what was loaded from it.
    void UnloadAssetBundleSaveAsset();
    // Destroys the bundle when destroyAble.
    void SafeDestroy();
    // Drops every pending callback; none is called.
    void ClearCallBack();

    void DoUpdate() override;
    void DoDestroy() override;

    // ---- properties ----
    bool _loadAble() const;
    const std::string& folderName() const { return _folderName; }
    const std::string& bundleName() const { return _bundleName; }
    const std::string& configPath() const { return _configPath; }
    const std::string& fullUrlPath() const { return _fullUrlPath; }
    const std::string& mainAssetName() const { return _mainAssetName; }
    const platform::Hash128& hash128() const { return _hash128; }
    bool isManifest() const { return _isManifest; }
    bool hasLocalCache() const { return _hasLocalCache; }
    bool requestAsset() const { return _requestAsset; }
    bool assetLoaded() const;
    bool unloadAsset() const { return _unloadAsset; }
    bool inValidBundle() const { return _inValidBundle; }
    bool needLoadBundle() const { return _needLoadBundle; }
    bool downloading() const { return _webRequest != nullptr; }
    float bundleProgress() const;
    float assetProgress() const;
    float instanceProgress() const;
    float progress() const;
    bool destroyAble() const;

    // Read by the load module and the diagnostics panel.
    const std::vector<BundlePtr>& directDependList() const { return _directDependList; }
    const std::shared_ptr<platform::LoadedArchive>& assetbundle() const { return _assetbundle; }
    const std::shared_ptr<platform::Object>& asset() const { return _asset; }
    // The archive entry kind of the main asset, once loaded.
    platform::AssetKind assetKind() const { return _assetKind; }
    int useCount() const { return _useCount; }
    int realUseCount() const { return _realUseCount; }
    int dependCount() const { return _dependCount; }
    int faiCount() const { return _faiCount; }
    int requestInstanceCount() const { return _requestInstanceCount; }
    const std::vector<InstancePtr>& idleInstanceList() const { return _idleInstanceList; }
    const std::vector<InstancePtr>& busyInstanceList() const { return _busyInstanceList; }
    const InstancePtr& assetNode() const { return _assetNode; }
    const InstancePtr& idleInstanceGroup() const { return _idleInstanceGroup; }
    std::size_t pendingAssetCallbacks() const { return _getAssetCallbackQueue.size(); }
    std::size_t pendingInstanceCallbacks() const { return _getInstanceBackQueue.size(); }

private:
    friend class QLoadModule;
    // A request as filed; its arguments ride with it.
    template <class Callback>
    struct Request {
        Callback callback;
        platform::Args args;
    };
    using AssetRequest = Request<AssetCallBack>;
    using InstanceRequest = Request<InstanceCallBack>;

    // Final: the bundle is never fetched again (the load module marks bundles it cannot resolve).
    void Invalidate(const std::string& reason);
    void StartDownload();
    void PollDownload();
    void LoadMainAsset();
    void PollAsyncLoad();
    void ReportAssetLoaded();
    bool IsTemplateAsset() const;
    void SupplyInstances();
    void ServeAssetBuckets();
    void ServeInstanceBuckets();
    template <class Req, class Invoke>
    void ServeBuckets(std::vector<int>& frames, std::map<int, std::deque<std::shared_ptr<Req>>>& dict,
                      std::deque<std::shared_ptr<Req>>& queue, const char* errorPrefix, Invoke&& invoke);
    void DestroyInstance(const InstancePtr& instance);

    std::vector<BundlePtr> _directDependList;
    std::string _folderName;
    std::string _bundleName;
    std::string _configPath;
    std::string _fullUrlPath;
    std::string _mainAssetName;
    bool _hasLocalCache = false;
    platform::Hash128 _hash128{};
    bool _isManifest = false;
    std::shared_ptr<platform::BundleDownload> _webRequest;
    bool _inValidBundle = false;
    bool _needLoadBundle = true;
    std::shared_ptr<platform::LoadedArchive> _assetbundle;
    std::vector<int> _getAssetFrameIndexList;
    std::map<int, std::deque<std::shared_ptr<AssetRequest>>> _getAssetCallBackDict;
    std::deque<std::shared_ptr<AssetRequest>> _getAssetCallbackQueue;
    bool _requestAsset = false;
    std::shared_ptr<platform::AssetOperation> _assetAsyncOperation;
    std::shared_ptr<platform::Object> _asset;
    platform::AssetKind _assetKind = platform::AssetKind::Raw;
    int _requestInstanceCount = 0;
    std::vector<InstancePtr> _idleInstanceList;
    std::vector<InstancePtr> _busyInstanceList;
    std::vector<int> _getInstanceFrameIndexList;
    std::map<int, std::deque<std::shared_ptr<InstanceRequest>>> _getInstanceCallBackDict;
    std::deque<std::shared_ptr<InstanceRequest>> _getInstanceBackQueue;
    int _dependCount = 0;
    int _faiCount = 0;
    int _useCount = 0;
    int _realUseCount = 0;
    InstancePtr _assetNode;
    InstancePtr _idleInstanceGroup;
    bool _unloadAsset = true;
};

}  // namespace qelto
