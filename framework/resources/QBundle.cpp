/*
 * Takes one asset bundle from download to ready instances, one step per update pass: wait for
 * dependencies, fetch the archive, load the main asset, fill the instance pool, then answer
 * waiting callbacks. The callback-taking request methods only raise counters and file requests;
 * DoUpdate works out the next step from the members. Failure ends in _inValidBundle, which counts
 * as full progress and lets waiting callbacks run with null instead of hanging. Uses, busy
 * instances and dependants are counted separately, and destroyAble needs all three at zero.
 */
#include "framework/resources/QBundle.h"

#include <algorithm>

#include "framework/core/Q.h"
#include "framework/core/QPlatform.h"
#include "framework/resources/QLoadModule.h"
#include "platform/assets/AssetLoad.h"
#include "platform/assets/BundleCache.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/io/Files.h"
#include "platform/io/UrlEscape.h"

namespace qelto {

// True loads the main asset inside LoadMainAsset itself; false starts an operation that
// PollAsyncLoad follows over later passes.
bool QBundle::useSyncWhenLoadAsset = true;
// Shared by all bundles: the last frame in which one of them began loading its main asset.
// LoadMainAsset uses it to spread the loads over frames.
int QBundle::loadAssetFrame = -1;
// While this is unset, ValidAssetBatchFromServer gives false and bundles come from the package
// path.
std::function<bool()> QBundle::validAssetBatchFromServerSource;

namespace {

float Clamp01(float v) {
    return v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
}

// The bundle name's file name without its extension.
std::string FileNameWithoutExtension(const std::string& bundleName) {
    std::size_t slash = bundleName.rfind('/');
    std::string file = slash == std::string::npos ? bundleName : bundleName.substr(slash + 1);
    std::size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string PackAssetRoot() {
    if (auto config = Q::GameConfig()) return config->pack_asset_root_path();
    return QPlatform::PackageFolder() + "/android/";
}

std::string ServerAssetRoot() {
    if (auto config = Q::GameConfig()) return config->server_asset_root_path();
    return {};
}

// The folder is a single path segment; one containing a slash is refused even if it would pass as
// a relative name.
bool IsSafeFolderName(const std::string& folder) {
    return platform::IsSafeRelativeName(folder) && folder.find('/') == std::string::npos;
}

std::string Describe(const std::shared_ptr<platform::Object>& asset) {
    if (!asset) return "null";
    return asset->Name() + " (" + asset->Type().FullName() + ")";
}

// Puts one request in two places: the bucket of the current frame and the overall queue.
// ServeBuckets runs a request only when it is at the front of both, so they must be filled and
// emptied together.
template <class Map, class Frames, class Queue, class Req>
void File(Map& dict, Frames& frames, Queue& queue, std::shared_ptr<Req> request) {
    int frame = platform::Time::frameCount();
    auto& bucket = dict[frame];
    // A frame is listed once, however many requests it gathers: three requests in frame 40 give
    // one entry, 40, and a bucket of three.
    if (bucket.empty() && std::find(frames.begin(), frames.end(), frame) == frames.end())
        frames.push_back(frame);
    bucket.push_back(request);
    queue.push_back(std::move(request));
}

}  // namespace

bool QBundle::ValidAssetBatchFromServer() {
    return validAssetBatchFromServerSource ? validAssetBatchFromServerSource() : false;
}

std::string QBundle::FullUrlPath(const std::string& folderName, const std::string& bundleName) {
    if (ValidAssetBatchFromServer()) {
        std::string root = ServerAssetRoot();
        // Only the server form is URL-escaped. An empty server root falls back to the package path
        // even when the server is switched on.
        if (!root.empty()) return platform::EscapeUrl(root + folderName + "/" + bundleName);
    }
    return PackAssetRoot() + folderName + "/" + bundleName;
}

QBundle::QBundle(std::vector<BundlePtr> directDependList, std::string folderName, std::string bundleName,
                 const platform::Hash128& hash128, bool isManifest)
    : _directDependList(std::move(directDependList)),
      _folderName(std::move(folderName)),
      _bundleName(std::move(bundleName)),
      _hash128(hash128),
      _isManifest(isManifest) {
    _configPath = _folderName + "/" + _bundleName;
    _mainAssetName = _isManifest ? MANIFEST_ASSET_NAME : FileNameWithoutExtension(_bundleName);
    if (!IsSafeFolderName(_folderName) || !platform::IsSafeBundleName(_bundleName)) {
        // The names become a path and a URL: refuse before either is built.
        Invalidate("Refused unsafe bundle asset path " + _configPath);
    } else {
        _fullUrlPath = FullUrlPath(_folderName, _bundleName);
        if (auto cache = platform::BundleCache::Current())
            _hasLocalCache = cache->IsCached(_fullUrlPath, _hash128);
    }
    auto root = QLoadModule::Root();
    // The nodes are made for a refused bundle too, so the other methods need not treat it
    // differently.
    _assetNode = platform::GameObject::Create(_configPath, root.get());
    _idleInstanceGroup = platform::GameObject::Create("Instances", _assetNode.get());
}

QBundle::~QBundle() = default;

// Puts the bundle in its final failed state. Clearing _needLoadBundle matters: DoUpdate would
// otherwise stay in its download branch and never reach the callbacks.
void QBundle::Invalidate(const std::string& reason) {
    if (!reason.empty()) platform::Log::Error(reason);
    _inValidBundle = true;
    _needLoadBundle = false;
}

// ---- properties ----

bool QBundle::_loadAble() const {
    // A bundle may load only after its dependencies are complete. A failed dependency reports 1 as
    // well, so it does not block its dependants; the failure limit stops endless retries.
    if (_faiCount >= RELOAD_COUNT) return false;
    for (const auto& dep : _directDependList)
        if (dep && dep->bundleProgress() != 1.0f) return false;
    return true;
}

bool QBundle::assetLoaded() const {
    // The asset can be destroyed from outside. It then counts as not loaded, and DoUpdate loads it
    // again if it was requested.
    return _asset != nullptr && !_asset->IsDestroyed();
}

float QBundle::bundleProgress() const {
    if (_assetbundle || _inValidBundle) return 1.0f;
    if (_webRequest) {
        // A finished download stays at 0.99 until PollDownload has taken the archive; 1 is kept
        // for a bundle whose dependants may go on.
        if (_webRequest->IsDone()) return 0.99f;
        float p = _webRequest->DownloadProgress();
        return p > 0.99f ? 0.99f : Clamp01(p);
    }
    // With no download wanted the bundle part is complete, which also covers an archive released
    // after its asset was loaded.
    return _needLoadBundle ? 0.0f : 1.0f;
}

float QBundle::assetProgress() const {
    if (!_requestAsset) return 1.0f;
    // Stays at 0.99 while asset callbacks wait, so a batch following this bundle does not finish
    // before they have run.
    if (assetLoaded() || _inValidBundle) return _getAssetFrameIndexList.empty() ? 1.0f : 0.99f;
    if (_assetAsyncOperation) {
        if (_assetAsyncOperation->IsDone()) return 0.99f;
        float p = _assetAsyncOperation->Progress();
        return p > 0.99f ? 0.99f : Clamp01(p);
    }
    return 0.0f;
}

float QBundle::instanceProgress() const {
    if (_requestInstanceCount <= 0 && _getInstanceFrameIndexList.empty()) return 1.0f;
    int have = static_cast<int>(_idleInstanceList.size() + _busyInstanceList.size());
    // With 4 instances wanted and 3 idle or busy this gives 0.75. An invalid bundle skips the
    // count, as it will make no more instances.
    if (!_inValidBundle && have < _requestInstanceCount)
        return static_cast<float>(have) / static_cast<float>(_requestInstanceCount);
    return _getInstanceFrameIndexList.empty() ? 1.0f : 0.99f;
}

float QBundle::progress() const {
    // Three equal shares: archive 1, asset 0.5 and instances 1 give 2.5 / 3, about 0.83. Three
    // full parts give exactly 1, which callers compare against.
    return Clamp01((bundleProgress() + assetProgress() + instanceProgress()) / 3.0f);
}

bool QBundle::destroyAble() const {
    return _useCount <= 0 && _busyInstanceList.empty() && _dependCount == 0 && !isDestroyed();
}

// ---- requests ----

void QBundle::PreLoadAsset(AssetCallBack callback, int instanceCount, platform::Args args) {
    // Preloading does not raise the use count, so a bundle that is only preloaded remains
    // destroyable. A negative instance count adds nothing.
    _requestAsset = true;
    _requestInstanceCount += std::max(0, instanceCount);
    if (callback)
        File(_getAssetCallBackDict, _getAssetFrameIndexList, _getAssetCallbackQueue,
             std::make_shared<AssetRequest>(AssetRequest{std::move(callback), std::move(args)}));
}

void QBundle::GetAsset(AssetCallBack callback, platform::Args args) {
    if (!callback) {
        platform::Log::Warning("获取资源又不想使用这个资源是啥意思?");
        return;
    }
    _requestAsset = true;
    // Counted when asked for, not when delivered, so the bundle cannot become destroyable while
    // its callback is still waiting.
    ++_useCount;
    ++_realUseCount;
    File(_getAssetCallBackDict, _getAssetFrameIndexList, _getAssetCallbackQueue,
         std::make_shared<AssetRequest>(AssetRequest{std::move(callback), std::move(args)}));
}

std::shared_ptr<platform::Object> QBundle::GetAsset() {
    // Counted before the check, so a call that returns null has raised the counts too.
    ++_useCount;
    ++_realUseCount;
    if (assetLoaded()) return _asset;
    if (_requestAsset) platform::Log::Warning("同步获取资源时，资源为Null,path>" + _configPath);
    return nullptr;
}

void QBundle::RetrieveAsset(bool unloadAsset) {
    // A single false is enough: neither this method nor RemoveDepend sets the flag back to true,
    // so the asset then outlives the bundle.
    if (!unloadAsset) _unloadAsset = false;
    // _useCount stops at zero, while _realUseCount may go negative and so shows surplus returns.
    _useCount = std::max(0, _useCount - 1);
    --_realUseCount;
}

void QBundle::GetInstance(InstanceCallBack callback, platform::Args args) {
    if (!callback) return;
    File(_getInstanceCallBackDict, _getInstanceFrameIndexList, _getInstanceBackQueue,
         std::make_shared<InstanceRequest>(InstanceRequest{std::move(callback), std::move(args)}));
    _requestAsset = true;
    // _requestInstanceCount is the wanted total of idle and busy instances, not the number of
    // waiting requests. It grows only when the pool is empty; if an earlier request takes the last
    // idle instance, GetInstance raises it when the callback is served.
    if (_idleInstanceList.empty()) ++_requestInstanceCount;
}

bool QBundle::IsTemplateAsset() const {
    auto tpl = std::dynamic_pointer_cast<platform::TemplateAsset>(_asset);
    return tpl && !tpl->IsDestroyed() && tpl->objectTemplate();
}

QBundle::InstancePtr QBundle::GetInstance() {
    // Null when the asset is not loaded yet, was destroyed, or is of a kind that cannot be
    // instantiated.
    if (!IsTemplateAsset()) return nullptr;
    while (true) {
        bool supplied = false;
        if (_idleInstanceList.empty()) {
            // Raising the total by one makes SupplyInstances see exactly one more missing instance
            // than before.
            ++_requestInstanceCount;
            SupplyInstances();
            supplied = true;
            if (_idleInstanceList.empty()) return nullptr;  // the template would not instantiate
        }
        InstancePtr instance = _idleInstanceList.front();
        _idleInstanceList.erase(_idleInstanceList.begin());
        if (!platform::Alive(instance)) {
            platform::Log::Warning(
                "发现对象池中的实例已经被销毁,请注意你回收的实例是否在使用过程中被销毁,"
                "但是回收实例时没有标记 "
                "isDirty ,path=" +
                _configPath);
            // A template whose fresh instances die at once would loop forever.
            if (supplied) return nullptr;
            continue;
        }
        instance->SetParent(nullptr, false);
        _busyInstanceList.push_back(instance);
        return instance;
    }
}

void QBundle::RetrieveInstance(const InstancePtr& instance, bool isDirty) {
    // Only a busy instance can be given back. Null, a foreign instance or a second return of the
    // same one is not found in the list, so it is logged and cannot enter the pool twice.
    auto it = instance ? std::find(_busyInstanceList.begin(), _busyInstanceList.end(), instance)
                       : _busyInstanceList.end();
    if (it == _busyInstanceList.end()) {
        platform::Log::Warning("实例回收失败,path>" + _configPath);
        return;
    }
    _busyInstanceList.erase(it);
    if (platform::Alive(_idleInstanceGroup)) instance->SetParent(_idleInstanceGroup.get(), false);
    if (!isDirty) {
        _idleInstanceList.push_back(instance);
        return;
    }
    // A dirty instance does not go back to the idle list, so the total drops below
    // _requestInstanceCount and a fresh one is made in its place.
    SupplyInstances();
}

void QBundle::SupplyInstances() {
    auto tpl = std::dynamic_pointer_cast<platform::TemplateAsset>(_asset);
    if (!tpl || tpl->IsDestroyed()) return;
    // With 5 wanted, 2 busy and 1 idle, 2 are missing.
    int missing =
        _requestInstanceCount - static_cast<int>(_busyInstanceList.size() + _idleInstanceList.size());
    if (missing <= 0) return;
    if (missing > 100) platform::Log::Warning("确定要实例这么多个资源吗?path>" + _configPath);
    auto self = SharedAs<QBundle>();
    for (int i = 0; i < missing; ++i) {
        auto instance = tpl->Instantiate(_idleInstanceGroup.get());
        if (!instance) {
            platform::Log::Error("实例化失败,path>" + _configPath);
            // Lowers the target to what exists. Otherwise DoUpdate would try again in every pass,
            // never reach the callbacks, and instanceProgress would stay below 1.
            _requestInstanceCount = static_cast<int>(_busyInstanceList.size() + _idleInstanceList.size());
            return;
        }
        _idleInstanceList.push_back(instance);
        if (auto module = QLoadModule::Current()) module->OnTemplateInistance(instance, self);
    }
}

// ---- dependants ----

void QBundle::Depend() {
    ++_dependCount;
    // Only the first dependant starts the download and is passed on, so a dependency is counted
    // once for this bundle, not once for each of its dependants.
    if (_dependCount != 1) return;
    // An invalid bundle is final: scheduling it again would leave it waiting forever.
    if (!_assetbundle && !_needLoadBundle && !_webRequest && !_inValidBundle) _needLoadBundle = true;
    for (const auto& dep : _directDependList)
        if (dep) dep->Depend();
}

void QBundle::RemoveDepend(bool unloadAsset) {
    if (!unloadAsset) _unloadAsset = false;
    // Stops a surplus call here, before it can push the count below zero or release the
    // dependencies again.
    if (_dependCount <= 0) {
        platform::Log::Warning("依赖计数已经为0,path>" + _configPath);
        _dependCount = 0;
        return;
    }
    --_dependCount;
    // Mirrors Depend(): the dependencies are let go whenever the last dependant goes.
    if (_dependCount != 0) return;
    for (const auto& dep : _directDependList)
        if (dep) dep->RemoveDepend(_unloadAsset);
}

// Gives up the archive but keeps what was loaded from it. With dependants present, the archive
// stays as long as a requested main asset is not loaded yet.
void QBundle::UnloadAssetBundleSaveAsset() {
    if (!_assetbundle) return;
    bool idle = _dependCount == 0 && bundleProgress() == 1.0f && !_inValidBundle;
    if (!(idle || !_requestAsset || assetLoaded())) return;
    _assetbundle->Unload(false);
    _assetbundle.reset();
}

void QBundle::SafeDestroy() {
    if (destroyAble()) DoDestroy();
}

// Drops waiting requests without calling them. List, buckets and queue go together; a leftover in
// one would no longer match the others in ServeBuckets.
void QBundle::ClearCallBack() {
    _getAssetFrameIndexList.clear();
    _getAssetCallBackDict.clear();
    _getAssetCallbackQueue.clear();
    _getInstanceFrameIndexList.clear();
    _getInstanceCallBackDict.clear();
    _getInstanceBackQueue.clear();
}

// ---- update pass ----

void QBundle::StartDownload() {
    auto cache = platform::BundleCache::Current();
    if (!cache) {
        Invalidate("bundle laod fail,path=" + _configPath + ",error=no bundle cache");
        return;
    }
    _webRequest =
        cache->Download(_fullUrlPath, _hash128,
                        _isManifest ? platform::BundleHashCheck::Version : platform::BundleHashCheck::Digest);
}

void QBundle::PollDownload() {
    // Looked at only in even frames, so a finished download may wait one frame more.
    if (platform::Time::frameCount() % 2 != 0 || !_webRequest->IsDone()) return;
    auto request = std::move(_webRequest);
    _webRequest.reset();
    if (request->IsError()) {
        platform::Log::Error("bundle laod fail,path=" + _configPath + ",error=" + request->ErrorText());
        ++_faiCount;
        // After a failure the download is scheduled again until _faiCount reaches RELOAD_COUNT;
        // then the bundle becomes invalid for good.
        if (_loadAble())
            _needLoadBundle = true;
        else
            _inValidBundle = true;
    } else {
        // The archive is taken over before Dispose ends the request below; from here on the bundle
        // owns it and must unload it.
        _assetbundle = request->TakeArchive();
        if (!_assetbundle) {
            _inValidBundle = true;
            platform::Log::Error("AssetBundle 加载失败,可能是多个资源工程存在路径一样的资源，请做修改,Path=" +
                                 _bundleName);
        }
    }
    request->Dispose();
}

void QBundle::ReportAssetLoaded() {
    if (auto module = QLoadModule::Current()) module->OnAssetLoaded(SharedAs<QBundle>());
}

void QBundle::LoadMainAsset() {
    int frame = platform::Time::frameCount();
    // A later engine starts counting frames anew.
    if (loadAssetFrame > frame) loadAssetFrame = -1;
    // Another bundle has already had its turn in this frame, so try again in the next pass. Three
    // bundles ready in frame 100 load in frames 100, 101 and 102.
    if (loadAssetFrame >= frame) return;
    loadAssetFrame = frame;
    const bool isScene = EndsWith(_bundleName, ".scene");
    std::string error;
    if (useSyncWhenLoadAsset) {
        std::shared_ptr<platform::Object> asset;
        if (isScene) {
            asset = _assetbundle->LoadScene(_mainAssetName, &error);
            _assetKind = platform::AssetKind::Scene;
        } else {
            asset = _assetbundle->LoadAsset(_mainAssetName, &error, &_assetKind);
        }
        if (!asset) {
            // Marking the bundle invalid keeps DoUpdate from trying the load again, so its next
            // passes can answer the callbacks with null.
            _inValidBundle = true;
            platform::Log::Error("main asset load fail,path=" + _configPath + ",asset=" + _mainAssetName +
                                 ",error=" + error);
            return;
        }
        _asset = std::move(asset);
        ReportAssetLoaded();
        return;
    }
    if (isScene)
        _assetAsyncOperation = _assetbundle->LoadSceneAsync(_mainAssetName);
    else
        _assetAsyncOperation = _assetbundle->LoadAssetAsync(_mainAssetName);
}

void QBundle::PollAsyncLoad() {
    if (platform::Time::frameCount() % 2 != 0 || !_assetAsyncOperation->IsDone()) return;
    // Taken out of the member first: DoUpdate chooses its branch by this pointer, and the
    // operation must not be handled twice.
    auto operation = std::move(_assetAsyncOperation);
    _assetAsyncOperation.reset();
    std::string error;
    if (auto sceneOp = std::dynamic_pointer_cast<platform::SceneLoadOperation>(operation)) {
        auto scene = sceneOp->scene();
        auto* engine = platform::Engine::Current();
        // Main asset names come from lower-cased bundle names.
        if (scene && engine &&
            platform::AsciiEqualsIgnoreCase(engine->activeScene().name(), _mainAssetName)) {
            _asset = scene;
            _assetKind = platform::AssetKind::Scene;
        } else {
            error = sceneOp->error().empty() ? "the active scene is not " + _mainAssetName : sceneOp->error();
        }
    } else if (auto assetOp = std::dynamic_pointer_cast<platform::AssetLoadOperation>(operation)) {
        _asset = assetOp->asset();
        _assetKind = assetOp->kind();
        error = assetOp->error();
    }
    if (!_asset) {
        _inValidBundle = true;
        platform::Log::Error("main asset load fail,path=" + _configPath + ",asset=" + _mainAssetName +
                             ",error=" + error);
        return;
    }
    ReportAssetLoaded();
}

// The order of the branches is the order of the states, and each working step returns, so the next
// state is looked at only in a later pass. An invalid bundle falls through to the end, where its
// callbacks are served.
void QBundle::DoUpdate() {
    // Keeps the bundle alive to the end of the pass, even if a callback drops the last outside
    // reference.
    auto self = SharedAs<QBundle>();
    QLogic::DoUpdate();
    if (isDestroyed()) return;
    if (_needLoadBundle) {
        if (_loadAble()) {
            _needLoadBundle = false;
            StartDownload();
        }
        // Still waiting for a dependency; nothing below can proceed without the archive.
        return;
    }
    if (_webRequest) {
        PollDownload();
        return;
    }
    if (_requestAsset && !_inValidBundle && !assetLoaded() && !_assetAsyncOperation) {
        if (!_assetbundle) {
            // The archive was released before anybody asked for the asset: fetch it again.
            _needLoadBundle = true;
            return;
        }
        LoadMainAsset();
        return;
    }
    if (!_inValidBundle && _assetAsyncOperation) {
        PollAsyncLoad();
        return;
    }
    if (!_inValidBundle &&
        static_cast<int>(_idleInstanceList.size() + _busyInstanceList.size()) < _requestInstanceCount) {
        if (IsTemplateAsset()) {
            SupplyInstances();
        } else {
            // The asset is loaded here but is no template. With the target at zero the warning is
            // not repeated each pass, and instance callbacks go on to receive null.
            _requestInstanceCount = 0;
            platform::Log::Warning("不要去实例化不能实例化的资源,path>" + _configPath + ",asset>" +
                                   Describe(_asset));
        }
        return;
    }
    // Asset callbacks go first; instance callbacks wait for a pass in which no asset request is
    // left.
    if (!_getAssetFrameIndexList.empty())
        ServeAssetBuckets();
    else if (!_getInstanceFrameIndexList.empty())
        ServeInstanceBuckets();
}

// Runs waiting callbacks in the order they were filed, with at least one frame between request and
// answer. Callbacks may file new requests, clear them all or destroy the bundle, so list and map
// are checked again after each call.
template <class Req, class Invoke>
void QBundle::ServeBuckets(std::vector<int>& frames, std::map<int, std::deque<std::shared_ptr<Req>>>& dict,
                           std::deque<std::shared_ptr<Req>>& queue, const char* errorPrefix,
                           Invoke&& invoke) {
    std::size_t i = 0;
    while (i < frames.size()) {
        const int frame = frames[i];
        // Frames are appended as time passes, so once one is too recent the later ones are too. A
        // request filed in frame 40 is served from frame 41 on.
        if (platform::Time::frameCount() - frame < 1) return;
        auto it = dict.find(frame);
        while (it != dict.end() && !it->second.empty() && !queue.empty() &&
               it->second.front() == queue.front()) {
            // Removed from both places before the call, with its own reference held: a callback
            // that throws is not run again, and one that clears the queues does not free the
            // request in use.
            auto request = it->second.front();
            it->second.pop_front();
            queue.pop_front();
            try {
                invoke(*request);
            } catch (const std::exception& e) {
                platform::Log::Error(std::string(errorPrefix) + e.what());
            } catch (...) {
                platform::Log::Error(std::string(errorPrefix) + "unknown exception");
            }
            // A callback may have destroyed the bundle or dropped the callbacks.
            if (isDestroyed()) return;
            // Looked up afresh, because clearing the buckets in the callback would have made the
            // old iterator invalid.
            it = dict.find(frame);
        }
        if (i >= frames.size() || frames[i] != frame) {
            // The list changed under the callbacks (ClearCallBack): start over from what is left.
            i = 0;
            if (frames.empty()) return;
            continue;
        }
        if (it == dict.end() || it->second.empty()) {
            if (it != dict.end()) dict.erase(it);
            frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

void QBundle::ServeAssetBuckets() {
    ServeBuckets(_getAssetFrameIndexList, _getAssetCallBackDict, _getAssetCallbackQueue, "资源获取回调错误>",
                 [this](AssetRequest& r) {
                     // Null tells the callback that the load failed or the asset has since been
                     // destroyed.
                     std::shared_ptr<platform::Object> asset = assetLoaded() ? _asset : nullptr;
                     r.callback(_configPath, asset, r.args);
                 });
}

void QBundle::ServeInstanceBuckets() {
    ServeBuckets(_getInstanceFrameIndexList, _getInstanceCallBackDict, _getInstanceBackQueue,
                 "实例获取回调错误>", [this](InstanceRequest& r) {
                     // Takes an idle instance or makes one on the spot; null for an invalid bundle
                     // or an asset that is no template.
                     InstancePtr instance = GetInstance();
                     r.callback(_configPath, instance, r.args);
                 });
}

// ---- destruction ----

void QBundle::DestroyInstance(const InstancePtr& instance) {
    if (!instance) return;
    // The module hears of it while the instance still exists and can be examined.
    if (auto module = QLoadModule::Current()) module->OnInistancePreDestroy(instance, SharedAs<QBundle>());
    platform::GameObject::DestroyImmediate(instance);
}

void QBundle::DoDestroy() {
    if (isDestroyed()) {
        QLogic::DoDestroy();  // reports the second call
        return;
    }
    auto self = SharedAs<QBundle>();
    // Told first, while the asset and its instances are still there.
    if (auto module = QLoadModule::Current()) module->OnAssetPreUnLoaded(self);
    ClearCallBack();
    for (const auto& dep : _directDependList) {
        if (!dep) continue;
        dep->RemoveDepend(_unloadAsset);
        if (dep->destroyAble() && _unloadAsset) dep->DoDestroy();
    }
    if (_unloadAsset) {
        // Works on a copy, since DestroyInstance calls out to the module and the lists could
        // change during the loop.
        auto busy = _busyInstanceList;
        for (const auto& instance : busy) DestroyInstance(instance);
        auto idle = _idleInstanceList;
        for (const auto& instance : idle) DestroyInstance(instance);
    }
    // Busy instances are forgotten here; when _unloadAsset is false they have not been destroyed
    // and stay with their users.
    _busyInstanceList.clear();
    _idleInstanceList.clear();
    _requestInstanceCount = 0;
    if (_unloadAsset && _asset) {
        if (auto scene = std::dynamic_pointer_cast<platform::LoadedScene>(_asset)) {
            if (auto live = scene->scene(); live && scene->IsValid()) {
                // The root list is copied, because destroying a root can alter the scene's own
                // list while it is being walked.
                auto roots = live->roots();
                for (const auto& root : roots) platform::GameObject::DestroyImmediate(root);
            }
            scene->Release();
        } else if (auto go = std::dynamic_pointer_cast<platform::GameObject>(_asset)) {
            platform::GameObject::DestroyImmediate(go);
        } else {
            // Other assets are released by the kind noted when they were loaded, so _assetKind
            // must stay in step with _asset.
            platform::ReleaseAsset(*_asset, _assetKind);
        }
    }
    _requestAsset = false;
    if (_assetbundle) {
        // The same flag decides whether objects loaded from the archive go with it.
        _assetbundle->Unload(_unloadAsset);
        _assetbundle.reset();
    }
    if (_webRequest) {
        // A download still running is given up, and its result will not be taken.
        _webRequest->Dispose();
        _webRequest.reset();
    }
    _assetAsyncOperation.reset();
    if (_idleInstanceGroup) platform::GameObject::DestroyImmediate(_idleInstanceGroup);
    if (_assetNode) platform::GameObject::DestroyImmediate(_assetNode);
    QLogic::DoDestroy();
}

}  // namespace qelto
