#pragma once
// One caching pass of one root (the install package or the content server): every folder's manifest, then
// every folder's batch info, then every bundle of the requested batches the engine's bundle cache does not
// hold yet, at most www_max_num downloads at a time and each file with the root's retry budget. A pass that
// got every file records the batch as the valid one in the preferences store, which decides where bundles
// are read from afterwards. The files are only cached: nothing is loaded into the load module.
//
// Progress within the arguments' range: the manifest stage fills 0 to 0.1, the batch-info stage 0.1 to 0.2,
// the assets stage 0.2 to 1.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/resources/QAssetsBatchInfo.h"
#include "framework/resources/QProgressState.h"
#include "platform/assets/BundleCache.h"
#include "platform/io/Md5.h"

namespace platform {
class LoadedArchive;
class ManifestAsset;
class Object;
}  // namespace platform

namespace qelto {

enum class ECheckState {
    CachingManifest = 0,
    CachingBatchInfo = 1,
    CachingAssets = 2,
    Complete = 3,
};

class QAssetsCacheStateArgs : public QProgressStateArgs {
public:
    QAssetsCacheStateArgs(std::string path_, int index_, std::function<void(bool)> callback,
                          float progressStart_, float progressEnd_)
        : QProgressStateArgs(std::move(callback), progressStart_, progressEnd_),
          path(std::move(path_)),
          index(index_) {}

    // The root to cache from, ending in "/".
    std::string path;
    // The requested batch index.
    int index = 0;
};

// One download of one file, with its attempts.
class QCacheUnit {
public:
    static constexpr const char* kTypeName = "qelto::QCacheUnit";

    QCacheUnit(std::string manifestFolder_, std::string assetName_, std::string url_, int retryCount,
               const platform::Hash128& hash,
               platform::BundleHashCheck check = platform::BundleHashCheck::Digest);
    ~QCacheUnit();
    QCacheUnit(const QCacheUnit&) = delete;
    QCacheUnit& operator=(const QCacheUnit&) = delete;

    std::string manifestFolder;
    // "AssetBundleManifest", "AssetBatchInfo", or the bundle's file name without extension (never read).
    std::string assetName;
    std::string url;
    platform::Hash128 hash128{};
    std::shared_ptr<platform::BundleDownload> webRequest;
    // Attempts started, minus one.
    int cacheCount = -1;
    // The unit may start allowFailCount + 1 attempts.
    int allowFailCount = 0;
    std::shared_ptr<platform::LoadedArchive> _bundle;
    // Only fills the engine's cache (the assets stage): the file is checked and stored off the main thread
    // and never opened.
    bool onlyCache = false;

    // Download progress clamped to 0..1; 0 without a request.
    float progress() const;
    // A request exists and is done (an attempt past its time-out is stopped here).
    bool isDone();
    // Done without the file: an HTTP or network error, a time-out, or bytes that are not the version asked
    // for (nothing was cached then either).
    bool isNetError();
    bool timedOut() const { return _timedOut; }
    // All bytes are in and being checked and stored off the main thread: the unit no longer holds one of
    // the www_max_num download places.
    bool isStoring() const { return webRequest && webRequest->IsStoring(); }

    // Starts the next attempt when none is in flight. timeoutSeconds > 0 bounds the attempt, counted from
    // now.
    void DoCahe(double timeoutSeconds);
    // The archive of a finished download, opened once; logs the download's error otherwise.
    bool HasBundle();
    template <class T>
    std::shared_ptr<T> GetAsset() {
        return std::dynamic_pointer_cast<T>(LoadAsset());
    }
    // Releases the archive (keeping what was read from it) and the request.
    void Dispose();

private:
    std::shared_ptr<platform::Object> LoadAsset();

    platform::BundleHashCheck _check;
    double _timeoutSeconds = 0;
    std::chrono::steady_clock::time_point _attemptStart{};
    bool _timedOut = false;
};

class QAssetsCacheState : public QProgressState {
    QTYPE(QAssetsCacheState, QProgressState)
public:
    using QProgressState::QProgressState;
    ~QAssetsCacheState() override;

    // The version given to the manifests downloaded in this process.
    static std::uint32_t _pre_manifest_version_code;
    // "Assets/QBundles/AssetBatchInfo.asset" lower-cased.
    static const std::string BATCH_INFO_ABNAME;
    // Time-out of one content-server attempt once a valid batch has been recorded (outside mode Request).
    static double attemptTimeoutSeconds;

    bool DoEnter(const QState::Ptr& preState, const QStateArgsPtr& stateArgs) override;
    void DoUpdate() override;
    // Refused until the pass is complete.
    bool DoLeave(const QState::Ptr& nextState) override;
    // Stops the downloads of a pass that is torn down.
    void DoDestroy() override;
    float progress() const override;

    const std::string& currentCheckStateDes() const { return _currentCheckStateDes; }
    ECheckState checkState() const { return _checkState; }
    bool isServerPath() const { return _isServerPath; }
    int retryCount() const { return _retryCount; }
    bool isValidAssetBatch() const { return _isValidAssetBatch; }
    const std::deque<std::shared_ptr<QCacheUnit>>& waitingCacheList() const { return _waitingCacheList; }
    const std::vector<std::shared_ptr<QCacheUnit>>& inCachingList() const { return _inCachingList; }
    const std::map<std::string, std::shared_ptr<platform::ManifestAsset>>& folder2ManifestDict() const {
        return _folder2ManifestDict;
    }
    const std::map<std::string, std::shared_ptr<QAssetsBatchInfo>>& folder2BatchinfoDict() const {
        return _folder2BatchinfoDict;
    }

private:
    void StartManifestStage();
    void StartBatchInfoStage();
    void StartAssetsStage();
    void CompletePass();
    void Dispatch();
    int DownloadsInFlight() const;
    void Poll();
    void Queue(std::string folder, std::string assetName, const std::string& name,
               const platform::Hash128& hash, platform::BundleHashCheck check, bool onlyCache = false);
    std::string UrlOf(const std::string& folder, const std::string& name) const;
    double AttemptTimeout(const QCacheUnit& unit) const;
    void DisposeAll();

    ECheckState _checkState = ECheckState::Complete;
    std::shared_ptr<QAssetsCacheStateArgs> _thisArgs;
    bool _isServerPath = false;
    int _retryCount = 0;
    bool _isValidAssetBatch = true;
    std::deque<std::shared_ptr<QCacheUnit>> _waitingCacheList;
    std::vector<std::shared_ptr<QCacheUnit>> _inCachingList;
    std::map<std::string, std::shared_ptr<platform::ManifestAsset>> _folder2ManifestDict;
    std::map<std::string, std::vector<std::string>> _folder2AbNamesDict;
    std::map<std::string, std::shared_ptr<QAssetsBatchInfo>> _folder2BatchinfoDict;
    float _heapProgress = 0;
    float _currentCheckTotalProgress = 0;
    float _currentCheckLoadedProgress = 0;
    float _currentCheckInLoadingProgress = 0;
    std::string _currentCheckStateDes = "开始验证资源信息……";
    std::chrono::steady_clock::time_point _enterStartDTime{};
    int _wwwMaxNum = 20;
    bool _requestMode = false;
};

}  // namespace qelto
