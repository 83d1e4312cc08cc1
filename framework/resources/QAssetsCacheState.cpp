/*
 * Runs one caching pass as a small state machine driven by DoUpdate. Each stage fills the waiting
 * queue, Dispatch moves units into the in-flight list, and Poll takes finished ones out or puts
 * failed ones back in the queue. When both lists are empty the next stage starts, using the
 * manifests and batch infos that Poll collected by folder. A file that runs out of attempts marks
 * the whole pass invalid but does not stop the others. CompletePass then syncs the cache and
 * records the batch only if the pass is still valid.
 */
#include "framework/resources/QAssetsCacheState.h"

#include <algorithm>
#include <cmath>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QClientSetting.h"
#include "framework/core/QDefine.h"
#include "framework/core/QPlatform.h"
#include "framework/resources/QAssetBatchRecord.h"
#include "framework/resources/QLoadModule.h"
#include "platform/assets/Archive.h"
#include "platform/assets/AssetLoad.h"
#include "platform/assets/Manifest.h"
#include "platform/core/Log.h"
#include "platform/io/UrlEscape.h"

namespace qelto {

namespace {

// The initializer exists for its side effect: the state type and its factory are registered during
// static initialization.
[[maybe_unused]] const bool kRegistered = QGameMachine::RegisterStartupState(
    &QAssetsCacheState::StaticType(), 100, [](const std::shared_ptr<QGameMachine>& machine) {
        return std::make_shared<QAssetsCacheState>(machine);
    });

std::string HashText(const platform::Hash128& hash) {
    return platform::HexString(hash, false);
}

}  // namespace

// ---- QCacheUnit ----

QCacheUnit::QCacheUnit(std::string manifestFolder_, std::string assetName_, std::string url_, int retryCount,
                       const platform::Hash128& hash, platform::BundleHashCheck check)
    : manifestFolder(std::move(manifestFolder_)),
      assetName(std::move(assetName_)),
      url(std::move(url_)),
      hash128(hash),
      allowFailCount(retryCount),
      _check(check) {}

// Dropping the last reference to a unit also aborts a transfer still running.
QCacheUnit::~QCacheUnit() {
    Dispose();
}

float QCacheUnit::progress() const {
    if (!webRequest) return 0.0f;
    float p = webRequest->DownloadProgress();
    // std::clamp would let a NaN through, and one NaN would spoil the sum that Poll builds for the
    // progress bar.
    return std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
}

bool QCacheUnit::isDone() {
    if (!webRequest) return false;
    if (webRequest->IsDone()) return true;
    // The time-out has no timer of its own. It is noticed only when someone calls isDone, which
    // Poll does for each unit in flight.
    if (_timeoutSeconds > 0) {
        std::chrono::duration<double> spent = std::chrono::steady_clock::now() - _attemptStart;
        if (spent.count() > _timeoutSeconds) {
            // Aborted downloads store nothing, so a slow attempt never leaves a part in the cache.
            _timedOut = true;
            webRequest->Abort();
        }
    }
    // Asked again because the abort may have ended the request already. If it has not, the unit
    // stays in flight and the next poll looks again.
    return webRequest->IsDone();
}

bool QCacheUnit::isNetError() {
    // isDone comes first because it is false without a request, which keeps the dereference valid.
    return isDone() && webRequest->IsError();
}

void QCacheUnit::DoCahe(double timeoutSeconds) {
    // A unit must be disposed before it can try again, since a finished request still counts as
    // present here.
    if (webRequest) return;
    // Counted before the cache is looked up, so an attempt that cannot start still uses up the
    // budget and the retries come to an end.
    ++cacheCount;
    _timedOut = false;
    _timeoutSeconds = timeoutSeconds;
    _attemptStart = std::chrono::steady_clock::now();
    auto cache = platform::BundleCache::Current();
    if (!cache) {
        platform::Log::Error(std::string(kTypeName) + "> 没有资源缓存,无法缓存 " + platform::LogExcerpt(url));
        return;
    }
    webRequest = onlyCache ? cache->Fetch(url, hash128, _check) : cache->Download(url, hash128, _check);
    // Looked at once now, so the transfer is sent with this frame's poll and not a frame later.
    webRequest->IsDone();
}

bool QCacheUnit::HasBundle() {
    // The archive is taken from the request once and kept, so later calls answer from _bundle
    // without touching the request.
    if (_bundle) return true;
    if (!isDone()) return false;
    const std::string& error = webRequest->ErrorText();
    if (error.empty()) {
        _bundle = webRequest->TakeArchive();
        if (!_bundle)
            platform::Log::Error(std::string(kTypeName) + "> 加载资源 url " + platform::LogExcerpt(url) +
                                 " error " + platform::LogExcerpt(webRequest->ArchiveErrorText()));
    } else {
        platform::Log::Error(std::string(kTypeName) + "> 加载资源 url " + platform::LogExcerpt(url) +
                             " error " + platform::LogExcerpt(error));
    }
    return _bundle != nullptr;
}

std::shared_ptr<platform::Object> QCacheUnit::LoadAsset() {
    if (!HasBundle()) return nullptr;
    return _bundle->LoadAsset(assetName);
}

// Can be called repeatedly, as both members are nulled. cacheCount is left alone, so a unit queued
// again goes on counting its attempts.
void QCacheUnit::Dispose() {
    if (_bundle) {
        _bundle->Unload(false);
        _bundle = nullptr;
    }
    if (webRequest) {
        if (!webRequest->IsDone()) webRequest->Abort();
        webRequest->Dispose();
        webRequest = nullptr;
    }
}

// ---- QAssetsCacheState ----

std::uint32_t QAssetsCacheState::_pre_manifest_version_code = 0;
// Lower-cased because it is compared exactly with the bundle names of the manifests and also
// becomes part of the URL.
const std::string QAssetsCacheState::BATCH_INFO_ABNAME = platform::AsciiLower(QDefine::batch_info_asset_path);
double QAssetsCacheState::attemptTimeoutSeconds = 10.0;

QAssetsCacheState::~QAssetsCacheState() = default;

bool QAssetsCacheState::DoEnter(const QState::Ptr& preState, const QStateArgsPtr& stateArgs) {
    auto args = std::dynamic_pointer_cast<QAssetsCacheStateArgs>(stateArgs);
    // Arguments of another type end the state through DoComplete with false, before any field of
    // this pass is touched.
    if (!args) {
        platform::Log::Error("参数错误");
        DoComplete(stateArgs, false);
        return false;
    }
    if (!QProgressState::DoEnter(preState, stateArgs)) return false;
    _thisArgs = args;
    auto config = Q::GameConfig();
    _requestMode = config && config->assets_update_mode == EUpdateMode::Request;
    // At least 1, because with 0 places Dispatch would start nothing and the pass would never end.
    _wwwMaxNum = config ? std::max(1, config->www_max_num) : 20;
    _isServerPath = args->path.find("http") != std::string::npos;
    // The budget counts retries, so 0 allows one attempt, 10 allows 11 and 9999 allows 10000.
    _retryCount = _isServerPath ? (_requestMode ? 9999 : 10) : 0;

    _isValidAssetBatch = true;
    // Everything below is reset so that a state entered again starts from nothing. Transfers left
    // from an earlier pass are stopped first, or Poll would file their results under this one.
    DisposeAll();
    _folder2ManifestDict.clear();
    _folder2AbNamesDict.clear();
    _folder2BatchinfoDict.clear();
    _currentCheckTotalProgress = 0;
    _currentCheckLoadedProgress = 0;
    _currentCheckInLoadingProgress = 0;
    _heapProgress = 0;
    _enterStartDTime = std::chrono::steady_clock::now();
    StartManifestStage();
    return true;
}

std::string QAssetsCacheState::UrlOf(const std::string& folder, const std::string& name) const {
    std::string url = _thisArgs->path + folder + "/" + name;
    // Only server URLs are escaped. The cache lookup and the download both build their URL here,
    // so a file is looked up under the URL it was fetched with.
    return _isServerPath ? platform::EscapeUrl(url) : url;
}

void QAssetsCacheState::Queue(std::string folder, std::string assetName, const std::string& name,
                              const platform::Hash128& hash, platform::BundleHashCheck check,
                              bool onlyCache) {
    // Built before folder is moved into the unit, as the move may leave it empty.
    std::string url = UrlOf(folder, name);
    auto unit = std::make_shared<QCacheUnit>(std::move(folder), std::move(assetName), std::move(url),
                                             _retryCount, hash, check);
    unit->onlyCache = onlyCache;
    _waitingCacheList.push_back(std::move(unit));
}

void QAssetsCacheState::StartManifestStage() {
    const auto& registered = QLoadModule::folder2manifestDict();
    if (!registered.empty()) {
        // Registered by an earlier launch loader (a restart): nothing to fetch.
        const auto& names = QLoadModule::manifest2allbundlenames();
        for (const auto& [folder, manifest] : registered) {
            _folder2ManifestDict[folder] = manifest;
            // A folder with no manifest, or with no recorded name list, gets an empty list and so
            // adds no downloads.
            auto it = manifest ? names.find(manifest.get()) : names.end();
            _folder2AbNamesDict[folder] = it == names.end() ? std::vector<std::string>{} : it->second;
        }
    } else {
        auto& prefs = QPlatform::Prefs();
        const std::string key = PrefsKey(EPrefsKey::Pre_manifest_version_code);
        // A new version per run: the manifests are always fetched afresh, never taken from the cache.
        _pre_manifest_version_code = static_cast<std::uint32_t>(prefs.GetInt(key, 0)) + 1;
        // Written back before the fetches start, so a failed pass also uses up its number. A
        // stored 4 makes this run fetch version 5, and an absent key gives 1.
        prefs.SetInt(key, static_cast<int>(_pre_manifest_version_code));
        _currentCheckStateDes = "正在读取Manifest……";
        for (const auto& folder : QClientSetting::instance().bundleFolders())
            Queue(folder, platform::kManifestAssetName, folder,
                  platform::ManifestBundleHash(_pre_manifest_version_code),
                  platform::BundleHashCheck::Version);
    }
    _checkState = ECheckState::CachingManifest;
    _currentCheckTotalProgress = static_cast<float>(_waitingCacheList.size());
    // With nothing queued the total is 0 and progress() shows _heapProgress alone, so it is set
    // straight to the end of the stage.
    _heapProgress = _waitingCacheList.empty() ? 0.1f : 0.0f;
}

void QAssetsCacheState::StartBatchInfoStage() {
    _currentCheckTotalProgress = 0;
    _currentCheckLoadedProgress = 0;
    _currentCheckInLoadingProgress = 0;
    _currentCheckStateDes = "Getting AssetsBatchinfo……";
    for (const auto& folder : QClientSetting::instance().bundleFolders()) {
        auto it = _folder2ManifestDict.find(folder);
        // A folder whose manifest download was given up has no entry and is left out of this
        // stage.
        if (it == _folder2ManifestDict.end()) continue;
        if (!it->second) {
            platform::Log::Error(Type().FullName() + "> 缺少 " + folder + " 工程的AssetBundleManifest……");
            continue;
        }
        const auto& names = _folder2AbNamesDict[folder];
        // A folder without a batch info is no error: the assets stage then takes all of its
        // bundles.
        if (std::find(names.begin(), names.end(), BATCH_INFO_ABNAME) == names.end()) continue;
        auto hash = it->second->manifest().HashOf(BATCH_INFO_ABNAME);
        if (!hash) continue;
        Queue(folder, platform::kBatchInfoAssetName, BATCH_INFO_ABNAME, *hash,
              platform::BundleHashCheck::Digest);
    }
    _checkState = ECheckState::CachingBatchInfo;
    _currentCheckTotalProgress = static_cast<float>(_waitingCacheList.size());
    _heapProgress = _waitingCacheList.empty() ? 0.2f : 0.1f;
}

void QAssetsCacheState::StartAssetsStage() {
    _currentCheckTotalProgress = 0;
    _currentCheckLoadedProgress = 0;
    _currentCheckInLoadingProgress = 0;
    _currentCheckStateDes = "正在缓存资源……";
    auto cache = platform::BundleCache::Current();
    for (const auto& folder : QClientSetting::instance().bundleFolders()) {
        auto it = _folder2ManifestDict.find(folder);
        if (it == _folder2ManifestDict.end() || !it->second) continue;
        const platform::BundleManifest& manifest = it->second->manifest();
        auto info = _folder2BatchinfoDict.find(folder);
        // A batch info limits the folder to the batches up to the requested index. A missing or
        // null one falls back to every name in the manifest.
        std::vector<std::string> names = info != _folder2BatchinfoDict.end() && info->second
                                             ? info->second->CacheStateNames(_thisArgs->index)
                                             : _folder2AbNamesDict[folder];
        for (const auto& name : names) {
            auto hash = manifest.HashOf(name);
            // Without a hash there is nothing to check or fetch the file by, so the name is
            // reported and passed over.
            if (!hash) {
                platform::Log::Warning(Type().FullName() + "> " + folder +
                                       " 的资源分批信息列出了清单里没有的资源 " + name);
                continue;
            }
            // The lookup uses both URL and hash, so a bundle whose content hash has changed is
            // queued again.
            if (cache && cache->IsCached(UrlOf(folder, name), *hash)) continue;
            Queue(folder, platform::MainAssetNameForPath(name), name, *hash,
                  platform::BundleHashCheck::Digest, true);
        }
    }
    _checkState = ECheckState::CachingAssets;
    _currentCheckTotalProgress = static_cast<float>(_waitingCacheList.size());
    _heapProgress = _waitingCacheList.empty() ? 1.0f : 0.2f;
}

double QAssetsCacheState::AttemptTimeout(const QCacheUnit& unit) const {
    // 0 means no limit, since isDone only measures attempts with a positive time-out.
    if (unit.url.find("http") == std::string::npos || _requestMode) return 0;
    // Before any valid batch was recorded a slow first download must still get through.
    if (!QPlatform::Prefs().HasKey(PrefsKey(EPrefsKey::Valid_full_manifest_version_code))) return 0;
    return attemptTimeoutSeconds;
}

int QAssetsCacheState::DownloadsInFlight() const {
    // Units that are storing stay in _inCachingList but free their place, so the list can grow
    // longer than _wwwMaxNum.
    return static_cast<int>(std::count_if(_inCachingList.begin(), _inCachingList.end(),
                                          [](const auto& unit) { return !unit->isStoring(); }));
}

void QAssetsCacheState::Dispatch() {
    int inFlight = DownloadsInFlight();
    while (!_waitingCacheList.empty() && inFlight < _wwwMaxNum) {
        auto unit = _waitingCacheList.front();
        _waitingCacheList.pop_front();
        // cacheCount starts at -1. With a budget of 0 the first test is -1 < 0 and starts the
        // attempt, and after a failure 0 < 0 is false and the file is given up.
        if (unit->cacheCount < unit->allowFailCount) {
            unit->DoCahe(AttemptTimeout(*unit));
            if (Q::logEnable)
                platform::Log::Info("开始第 " + std::to_string(unit->cacheCount + 1) + " 次缓存" +
                                    platform::LogExcerpt(unit->url) + " hash128 " + HashText(unit->hash128));
            // Added even when DoCahe could not create a request. Poll recognises that by the null
            // webRequest and queues the unit again.
            _inCachingList.push_back(unit);
            ++inFlight;
        } else {
            // The unit is in neither list from here on, so the stage can still finish. The flag
            // stays false for the rest of the pass, whichever stage set it.
            _isValidAssetBatch = false;
            platform::Log::Error(platform::LogExcerpt(unit->url) + " 一直缓存失败,放弃……");
        }
    }
}

void QAssetsCacheState::Poll() {
    _currentCheckInLoadingProgress = 0;
    // The index advances only past units still running. Erasing moves the next unit into slot i,
    // so it must be looked at again.
    for (std::size_t i = 0; i < _inCachingList.size();) {
        auto unit = _inCachingList[i];
        if (!unit->webRequest || !unit->isDone()) {
            if (!unit->webRequest) {
                // The attempt could not even start (no cache): it counts as a failed attempt.
                _waitingCacheList.push_back(unit);
                // A retry raises the total and the loaded count together. With 4 files and one
                // failure the total becomes 5, and the bar still ends at 5 of 5.
                _currentCheckTotalProgress += 1;
                _inCachingList.erase(_inCachingList.begin() + static_cast<std::ptrdiff_t>(i));
                _currentCheckLoadedProgress += 1;
                continue;
            }
            _currentCheckInLoadingProgress += unit->progress();
            ++i;
            continue;
        }
        if (unit->isNetError()) {
            if (Q::logEnable)
                platform::Log::Info("第 " + std::to_string(unit->cacheCount + 1) + " 次缓存失败 " +
                                    platform::LogExcerpt(unit->url) + " " +
                                    (unit->timedOut() ? std::string("time out")
                                                      : platform::LogExcerpt(unit->webRequest->ErrorText())));
            // Failed units go to the back, so files already waiting get their turn before the
            // retry.
            _waitingCacheList.push_back(unit);
            _currentCheckTotalProgress += 1;
        } else if (_checkState == ECheckState::CachingManifest ||
                   _checkState == ECheckState::CachingBatchInfo) {
            if (unit->HasBundle()) {
                if (_checkState == ECheckState::CachingBatchInfo) {
                    auto info = unit->GetAsset<QAssetsBatchInfo>();
                    if (!info)
                        platform::Log::Error(Type().FullName() + "> " + unit->manifestFolder +
                                             " 加载不到资源分批信息……");
                    // Stored even when null: an archive that opens but lacks the asset is not
                    // fetched again.
                    _folder2BatchinfoDict[unit->manifestFolder] = info;
                } else {
                    auto manifest = unit->GetAsset<platform::ManifestAsset>();
                    if (!manifest)
                        platform::Log::Error(Type().FullName() + "> " + unit->manifestFolder +
                                             " 加载不到 AssetBundleManifest……");
                    // A null manifest is kept with an empty name list. Both later stages test for
                    // it and skip the folder.
                    _folder2ManifestDict[unit->manifestFolder] = manifest;
                    _folder2AbNamesDict[unit->manifestFolder] =
                        manifest ? manifest->manifest().AllBundleNames() : std::vector<std::string>{};
                }
            } else {
                // The download finished but did not open as an archive, which counts as a failed
                // attempt.
                _waitingCacheList.push_back(unit);
                _currentCheckTotalProgress += 1;
            }
        } else if (!unit->webRequest->ArchiveErrorText().empty()) {
            // Bytes that open as no archive are not kept by the cache: the file is not cached yet.
            platform::Log::Error(std::string(QCacheUnit::kTypeName) + "> 加载资源 url " +
                                 platform::LogExcerpt(unit->url) + " error " +
                                 platform::LogExcerpt(unit->webRequest->ArchiveErrorText()));
            _waitingCacheList.push_back(unit);
            _currentCheckTotalProgress += 1;
        }
        // Must come after the assets were read and before the next DoCahe, which refuses to start
        // while webRequest is set. The local shared_ptr keeps the unit alive through the erase.
        unit->Dispose();
        _inCachingList.erase(_inCachingList.begin() + static_cast<std::ptrdiff_t>(i));
        _currentCheckLoadedProgress += 1;
    }
}

void QAssetsCacheState::DoUpdate() {
    QProgressState::DoUpdate();
    if (_phase != EStatePhase::Doing || _checkState == ECheckState::Complete || !_thisArgs) return;
    Dispatch();
    Poll();
    // Places freed in this pass are filled now rather than a frame later.
    Dispatch();
    // Units given up are in neither list, so a stage ends once each file is either fetched or
    // abandoned. At most one stage change happens per update.
    if (!_waitingCacheList.empty() || !_inCachingList.empty()) return;
    switch (_checkState) {
        case ECheckState::CachingManifest:
            StartBatchInfoStage();
            break;
        case ECheckState::CachingBatchInfo:
            StartAssetsStage();
            break;
        case ECheckState::CachingAssets:
            CompletePass();
            break;
        case ECheckState::Complete:
            break;
    }
}

void QAssetsCacheState::CompletePass() {
    const std::string& root = _thisArgs->path;
    const int index = _thisArgs->index;
    // The batch's one durability point, before it may be recorded as valid.
    if (auto cache = platform::BundleCache::Current()) cache->SyncStored();
    if (_isValidAssetBatch) {
        // A package pass does not overwrite a batch recorded from the server, while a server pass
        // may replace either kind. The state completes normally in both cases.
        if (_isServerPath || !QAssetBatchRecord::ValidAssetBatchFromServer()) {
            auto& prefs = QPlatform::Prefs();
            prefs.SetInt(PrefsKey(EPrefsKey::Valid_asset_batch_from_server), _isServerPath ? 1 : 0);
            // The presence of this key is what switches on the attempt time-out in later server
            // passes.
            prefs.SetInt(PrefsKey(EPrefsKey::Valid_full_manifest_version_code),
                         static_cast<int>(_pre_manifest_version_code));
            prefs.SetInt(PrefsKey(EPrefsKey::Valid_asset_batch_index), index);
            prefs.Save();
            platform::Log::Info("<color=#ff00ff>Save valid assetmanifest version code " +
                                std::to_string(_pre_manifest_version_code) + "</color>");
        }
        _phase = EStatePhase::Complete;
    } else {
        platform::Log::Warning(platform::LogExcerpt(root) +
                               " 没有缓存到,Batch index =" + std::to_string(index) + " 所有的资源……");
        // Nothing was written, so the batch recorded by an earlier pass remains the valid one.
        _phase = EStatePhase::Break;
    }
    _checkState = ECheckState::Complete;
    // The bar stays at the end of the range until the machine leaves the state.
    _heapProgress = 1.0f;
    if (Q::logEnable) {
        std::chrono::duration<double, std::milli> cost = std::chrono::steady_clock::now() - _enterStartDTime;
        platform::Log::Info("Cache path:" + platform::LogExcerpt(root) + ",index:" + std::to_string(index) +
                            ",cost:" + std::to_string(std::llround(cost.count())) + " millisecond……");
    }
}

bool QAssetsCacheState::DoLeave(const QState::Ptr& nextState) {
    // _checkState is Complete from construction, so a state that never started a pass is not held
    // back here.
    if (_checkState != ECheckState::Complete) return false;
    return QProgressState::DoLeave(nextState);
}

void QAssetsCacheState::DisposeAll() {
    for (auto& unit : _inCachingList) unit->Dispose();
    for (auto& unit : _waitingCacheList) unit->Dispose();
    _inCachingList.clear();
    _waitingCacheList.clear();
}

void QAssetsCacheState::DoDestroy() {
    if (!isDestroyed()) {
        DisposeAll();
        // Makes DoUpdate return early and lifts the refusal in DoLeave, now that the lists are
        // empty.
        _checkState = ECheckState::Complete;
    }
    QProgressState::DoDestroy();
}

float QAssetsCacheState::progress() const {
    const float start = progressStart();
    const float range = progressTotal();
    // The total is tested first because it is the divisor and is 0 for a stage with nothing to
    // fetch.
    if (_currentCheckTotalProgress != 0 && _checkState != ECheckState::Complete) {
        const float w = _checkState == ECheckState::CachingAssets ? 0.8f : 0.1f;
        // In the assets stage, with 1 of 4 files loaded and another half done, this is 0.2 + 1.5 /
        // 4 * 0.8 = 0.5 of the range.
        return start +
               range * (_heapProgress + (_currentCheckLoadedProgress + _currentCheckInLoadingProgress) /
                                            _currentCheckTotalProgress * w);
    }
    return start + range * _heapProgress;
}

}  // namespace qelto
