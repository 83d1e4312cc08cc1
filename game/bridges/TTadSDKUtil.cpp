/*
 * Loads video ads through the ads SDK, keeps them until a screen shows them, and runs the caller's
 * callbacks from the SDK's events. A load builds a slot from the deployment settings and hands the
 * SDK a load listener; when the ad arrives, that listener passes it back to the wrapper, which
 * attaches a play listener and stores it. Rewarded videos are kept per videoState, the full-screen
 * video in a single place, and showing one takes it out, so each show needs a new load. Listeners
 * reach the wrapper through weak pointers.
 */
#include "game/bridges/TTadSDKUtil.h"

#include <exception>
#include <utility>

#include "framework/core/Q.h"
#include "framework/core/QPlatform.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/progression/MArchive.h"
#include "platform/core/Log.h"
#include "platform/io/Settings.h"

namespace archery {
namespace {

constexpr const char* kRewardVideo = "RewardVideo";
// "Please load the ad first"; shared by the rewarded and the full-screen show.
constexpr const char* kLoadFirst = "请先加载广告";

// May return null after logging, so callers test the result before reporting.
std::shared_ptr<RangersSDKModule> Bridge() {
    auto bridge = qelto::Q::Module<RangersSDKModule>();
    if (!bridge) platform::Log::Warning("TTadSDKUtil: no native bridge module; the ad report is dropped");
    return bridge;
}

}  // namespace

// A value outside the enumerators comes back as its number, so a cast 99 gives "99" rather than an
// empty name.
std::string AdPosTypeName(AdPosType type) {
    switch (type) {
        case AdPosType::MultiReward:
            return "MultiReward";
        case AdPosType::UnLockClue:
            return "UnLockClue";
        case AdPosType::UpdateWeapon:
            return "UpdateWeapon";
        case AdPosType::WeaponAddStar:
            return "WeaponAddStar";
    }
    return std::to_string(static_cast<int>(type));
}

std::string AdTypeName(AdType type) {
    switch (type) {
        case AdType::RewardVideo:
            return "RewardVideo";
        case AdType::Banner:
            return "Banner";
        case AdType::Intersititial:
            return "Intersititial";
        case AdType::FullScreen:
            return "FullScreen";
        case AdType::Sloat:
            return "Sloat";
    }
    return std::to_string(static_cast<int>(type));
}

// --- rewarded video: load listener ---

TTadSDKUtil::RewardVideoAdListener::RewardVideoAdListener(std::weak_ptr<TTadSDKUtil> example, int videoState,
                                                          Action onComplete, std::optional<AdMsg> adMsg,
                                                          Action onClose)
    : example(std::move(example)),
      OnComplete(std::move(onComplete)),
      OnClose(std::move(onClose)),
      videoState(videoState),
      adMsg(std::move(adMsg)) {}

// Nothing is stored on failure, so while the state has no video the next LoadRewardAd asks the SDK
// again.
void TTadSDKUtil::RewardVideoAdListener::OnError(int, const std::string& message) {
    platform::Log::Error("OnRewardError: " + message);
}

void TTadSDKUtil::RewardVideoAdListener::OnRewardVideoAdLoad(std::shared_ptr<platform::RewardVideoAd> ad) {
    platform::Log::Info("OnRewardVideoAdLoad");
    // If the wrapper was destroyed while the ad was loading, lock() gives null and the ad is
    // dropped. Otherwise this listener's own callback and message go along only as a fallback.
    if (auto util = example.lock()) util->StoreRewardAd(videoState, std::move(ad), {OnComplete, adMsg});
}

void TTadSDKUtil::RewardVideoAdListener::OnRewardVideoCached() {
    platform::Log::Info("OnRewardVideoCached");
}

// Ads delivered through the express callback are ignored; only OnRewardVideoAdLoad stores one.
void TTadSDKUtil::RewardVideoAdListener::OnExpressRewardVideoAdLoad(
    std::shared_ptr<platform::RewardVideoAd>) {}

// --- rewarded video: play listener ---

TTadSDKUtil::RewardAdInteractionListener::RewardAdInteractionListener(std::weak_ptr<TTadSDKUtil> example,
                                                                      Action onComplete,
                                                                      std::optional<AdMsg> adMsg,
                                                                      Action onClose)
    : example(std::move(example)),
      OnComplete(std::move(onComplete)),
      OnClose(std::move(onClose)),
      adMsg(std::move(adMsg)) {}

void TTadSDKUtil::RewardAdInteractionListener::OnAdShow() {
    platform::Log::Info("rewardVideoAd show");
    if (!adMsg) return;
    // Mind the shift in names: the bridge's ad_type is the fixed kRewardVideo, AdMsg's adType
    // fills ad_position_type, and adPosType fills ad_position.
    if (auto bridge = Bridge()) bridge->OnAdShow(kRewardVideo, adMsg->adType, adMsg->adPosType);
}

void TTadSDKUtil::RewardAdInteractionListener::OnAdVideoBarClick() {
    platform::Log::Info("rewardVideoAd bar click");
}

// Pays the reward and then counts the video in the save. The order of the checks matters: a
// repeated close is stopped first, then a failed video, so neither pays nor counts.
void TTadSDKUtil::RewardAdInteractionListener::OnAdClose() {
    platform::Log::Info("rewardVideoAd close");
    if (_closed) {
        platform::Log::Warning("rewardVideoAd closed again; nothing more is paid");
        return;
    }
    // Set before the callback runs, so a second close arriving during it is already refused.
    _closed = true;
    if (_failed) {
        // Reported as "fail" already; a video that did not play pays nothing.
        platform::Log::Warning("rewardVideoAd failed to play; no reward");
        return;
    }
    // An exception derived from std::exception is logged and goes no further, so the video is
    // still counted below. Without a callback the video counts as well.
    if (OnComplete) {
        try {
            OnComplete();
        } catch (const std::exception& e) {
            platform::Log::Error(std::string("rewardVideoAd reward callback failed: ") + e.what());
        }
    }
    auto save = qelto::Q::ArchiveModule<MArchive>();
    if (!save) {
        platform::Log::Warning("rewardVideoAd: no game save; the video is not counted");
        return;
    }
    // Date and level are written together and only while no date is stored, so later videos leave
    // them alone. With an empty save the first video sets both and raises the count from 0 to 1;
    // the second only makes it 2.
    if (!save->FirstVideoDate() || save->FirstVideoDate()->empty()) {
        save->SetFirstVideoDate(MArchive::Now().Format());
        save->SetFirstVideoLevel(save->CurrentStage());
    }
    save->SetWatchVideoTimes(save->WatchVideoTimes() + 1);
}

void TTadSDKUtil::RewardAdInteractionListener::OnVideoComplete() {
    platform::Log::Info("rewardVideoAd complete");
}

void TTadSDKUtil::RewardAdInteractionListener::OnVideoError() {
    platform::Log::Error("rewardVideoAd error");
    // Read by OnAdClose, which then skips both reward and count. It is set before the adMsg test
    // so that a video without report data is marked too.
    _failed = true;
    if (!adMsg) return;
    if (auto bridge = Bridge()) bridge->OnAdEnd(kRewardVideo, adMsg->adType, adMsg->adPosType, "fail");
}

void TTadSDKUtil::RewardAdInteractionListener::OnRewardVerify(bool rewardVerify, int rewardAmount,
                                                              const std::string& rewardName) {
    platform::Log::Info(std::string("verify:") + (rewardVerify ? "True" : "False") +
                        " amount:" + std::to_string(rewardAmount) + " name:" + rewardName);
}

// --- full-screen video ---

void TTadSDKUtil::FullScreenVideoAdListener::OnError(int, const std::string& message) {
    platform::Log::Error("OnFullScreenError: " + message);
}

void TTadSDKUtil::FullScreenVideoAdListener::OnFullScreenVideoAdLoad(
    std::shared_ptr<platform::FullScreenVideoAd> ad) {
    platform::Log::Info("OnFullScreenAdLoad");
    // As with rewarded videos, an ad that arrives after the wrapper is gone is dropped.
    if (auto util = example.lock()) util->StoreFullScreenAd(std::move(ad));
}

void TTadSDKUtil::FullScreenVideoAdListener::OnFullScreenVideoCached() {
    platform::Log::Info("OnFullScreenVideoCached");
}

void TTadSDKUtil::FullScreenVideoAdListener::OnExpressFullScreenVideoAdLoad(
    std::shared_ptr<platform::FullScreenVideoAd>) {}

void TTadSDKUtil::FullScreenAdInteractionListener::OnAdShow() {
    platform::Log::Info("fullScreenVideoAd show");
    // The callback is taken out before it is called, so it runs at most once even if the SDK
    // reports the show again.
    if (auto shown = std::exchange(onShown, nullptr)) shown();
}

void TTadSDKUtil::FullScreenAdInteractionListener::OnAdVideoBarClick() {
    platform::Log::Info("fullScreenVideoAd bar click");
}

void TTadSDKUtil::FullScreenAdInteractionListener::OnAdClose() {
    platform::Log::Info("fullScreenVideoAd close");
}

void TTadSDKUtil::FullScreenAdInteractionListener::OnVideoComplete() {
    platform::Log::Info("fullScreenVideoAd complete");
}

void TTadSDKUtil::FullScreenAdInteractionListener::OnSkippedVideo() {
    platform::Log::Info("fullScreenVideoAd OnSkippedVideo");
}

void TTadSDKUtil::FullScreenAdInteractionListener::OnVideoError() {
    platform::Log::Warning("fullScreenVideoAd OnVideoError");
}

// --- download listener ---

void TTadSDKUtil::AppDownloadListener::OnIdle() {}

void TTadSDKUtil::AppDownloadListener::OnDownloadActive(std::int64_t, std::int64_t, const std::string&,
                                                        const std::string&) {
    // "Downloading, tap the download area to pause". The callbacks of this listener only log; none
    // touches the wrapper or a stored ad.
    platform::Log::Info("下载中，点击下载区域暂停");
}

void TTadSDKUtil::AppDownloadListener::OnDownloadPaused(std::int64_t, std::int64_t, const std::string&,
                                                        const std::string&) {
    platform::Log::Info("下载暂停，点击下载区域继续");
}

void TTadSDKUtil::AppDownloadListener::OnDownloadFailed(std::int64_t, std::int64_t, const std::string&,
                                                        const std::string&) {
    platform::Log::Error("下载失败，点击下载区域重新下载");
}

void TTadSDKUtil::AppDownloadListener::OnDownloadFinished(std::int64_t, const std::string&,
                                                          const std::string&) {
    platform::Log::Info("下载完成，点击下载区域重新下载");
}

void TTadSDKUtil::AppDownloadListener::OnInstalled(const std::string&, const std::string&) {
    platform::Log::Info("安装完成，点击下载区域打开");
}

// --- the wrapper ---

const std::shared_ptr<platform::AdLoader>& TTadSDKUtil::AdNative() {
    // The loader is created on first use and then kept. While no SDK is running the member stays
    // null, so each later load tries again.
    if (!adNative) {
        if (auto* sdk = platform::AdsSdk::Current())
            adNative = sdk->CreateAdLoader();
        else
            platform::Log::Error("TTadSDKUtil: no ads SDK is running; no ad can be loaded");
    }
    return adNative;
}

// Builds the part of the request that both ad kinds share. No engine, no settings service and an
// empty setting all end in the same error and nullopt, and the caller then sends nothing to the
// SDK.
std::optional<platform::AdSlot> TTadSDKUtil::SlotRequest(const char* key) const {
    auto* engine = platform::Engine::Current();
    auto* settings = engine ? engine->services().Find<platform::DeploymentSettings>() : nullptr;
    std::string slotId = settings ? settings->Get(key) : "";
    if (slotId.empty()) {
        platform::Log::Error(std::string("TTadSDKUtil: the deployment setting ") + key +
                             " holds no slot id; no ad is loaded");
        return std::nullopt;
    }
    const auto& device = qelto::QPlatform::Device();
    platform::AdSlot slot;
    slot.codeId = std::move(slotId);
    slot.supportDeepLink = true;
    slot.imageAcceptedWidth = device.screenWidth;
    slot.imageAcceptedHeight = device.screenHeight;
    slot.orientation = platform::AdOrientation::Vertical;
    return slot;
}

// Requests a video for one videoState, unless one is already waiting; then only its callback and
// message are replaced. Several requests for the same state may be under way at once, since a null
// entry does not hold back another.
void TTadSDKUtil::LoadRewardAd(int videoState, Action onComplete, std::optional<AdMsg> adMsg) {
    // Copied, not moved: both values are needed again below, for the waiting video or for the load
    // listener.
    _newestRequest[videoState] = {onComplete, adMsg};
    auto entry = rewardAdDic.find(videoState);
    if (entry == rewardAdDic.end()) {
        // The null placeholder marks the state as requested, which lets ShowRewardAd tell "never
        // loaded" from "not ready yet".
        rewardAdDic.emplace(videoState, nullptr);
    } else if (entry->second) {
        // A reopened screen pays what it offers now, not what the screen offered when the video loaded.
        platform::Log::Info("广告已经加载");
        // This is the same listener object that was given to the ad, so changing it here changes
        // what closing that video will run.
        if (auto play = _loadedPlay[videoState]) {
            play->OnComplete = std::move(onComplete);
            play->adMsg = std::move(adMsg);
        }
        return;
    }
    auto slot = SlotRequest(kRewardSlotKey);
    if (!slot) return;
    slot->rewardName = "1";
    slot->rewardAmount = 1;
    slot->userId = qelto::QPlatform::Device().applicationId;
    slot->mediaExtra = "media_extra";
    const auto& loader = AdNative();
    if (!loader) return;
    // weak_from_this() needs the wrapper to be owned by a shared_ptr; otherwise the listener gets
    // an empty pointer and the loaded ad is lost.
    loader->LoadRewardVideoAd(
        *slot, std::make_shared<RewardVideoAdListener>(weak_from_this(), videoState, std::move(onComplete),
                                                       std::move(adMsg), Action{}));
}

void TTadSDKUtil::StoreRewardAd(int videoState, std::shared_ptr<platform::RewardVideoAd> ad,
                                const Request& fallback) {
    if (!ad) return;
    // An earlier request's answer may come after a newer request: the video goes with the newest.
    auto newest = _newestRequest.find(videoState);
    // Example: state 3 is requested with callback A, then with B before any video arrives.
    // Whichever video comes first is paired with B, and the other replaces it, also with B.
    // LoadRewardAd records a request before asking the SDK, so the fallback serves only a state
    // without such a record.
    const Request& request = newest != _newestRequest.end() ? newest->second : fallback;
    auto play = std::make_shared<RewardAdInteractionListener>(weak_from_this(), request.onComplete,
                                                              request.adMsg, Action{});
    ad->SetRewardAdInteractionListener(play);
    ad->SetDownloadListener(std::make_shared<AppDownloadListener>(weak_from_this()));
    rewardAdDic[videoState] = std::move(ad);
    // Ad and listener are stored as a pair; LoadRewardAd relies on this when it rewrites the terms
    // of a waiting video.
    _loadedPlay[videoState] = std::move(play);
}

// Shows the waiting video once. The two errors differ: the first means the state was never
// requested, the second that its video has not arrived or was already shown.
void TTadSDKUtil::ShowRewardAd(int videoState) {
    auto entry = rewardAdDic.find(videoState);
    if (entry == rewardAdDic.end()) {
        platform::Log::Error("查无此Key，你加载了吗？");
        return;
    }
    if (!entry->second) {
        platform::Log::Error(kLoadFirst);
        return;
    }
    // The ad leaves the map before it is shown, so a load made from one of its callbacks finds an
    // empty entry and requests a new video. The key itself stays.
    auto ad = std::move(entry->second);
    entry->second = nullptr;
    // With no listener stored for the state, later loads cannot change the terms of the video now
    // on screen.
    _loadedPlay.erase(videoState);
    ad->ShowRewardVideoAd();
}

// Unlike LoadRewardAd, this does not look for a waiting video: each call sends a request, and the
// newest ad to arrive replaces the stored one.
void TTadSDKUtil::LoadFullScreenVideoAd() {
    auto slot = SlotRequest(kFullScreenSlotKey);
    if (!slot) return;
    const auto& loader = AdNative();
    if (!loader) return;
    loader->LoadFullScreenVideoAd(*slot, std::make_shared<FullScreenVideoAdListener>(weak_from_this()));
}

void TTadSDKUtil::StoreFullScreenAd(std::shared_ptr<platform::FullScreenVideoAd> ad) {
    if (!ad) return;
    auto play = std::make_shared<FullScreenAdInteractionListener>(weak_from_this());
    ad->SetFullScreenVideoAdInteractionListener(play);
    ad->SetDownloadListener(std::make_shared<AppDownloadListener>(weak_from_this()));
    fullScreenVideoAd = std::move(ad);
    _fullScreenPlay = std::move(play);
}

// True means the SDK was asked to show the video, not that it played; onShown is what reports it
// on screen. On false, onShown is never called.
bool TTadSDKUtil::ShowFullScreenVideoAd(Action onShown) {
    if (!fullScreenVideoAd) {
        platform::Log::Error(kLoadFirst);
        return false;
    }
    // Must be set before the show call, since OnAdShow may come as soon as the video starts.
    if (_fullScreenPlay) _fullScreenPlay->onShown = std::move(onShown);
    // Both members are emptied before showing, so an ad stored during the show is not wiped
    // afterwards and the same ad cannot be shown twice.
    auto ad = std::exchange(fullScreenVideoAd, nullptr);
    _fullScreenPlay = nullptr;
    ad->ShowFullScreenVideoAd();
    return true;
}

}  // namespace archery
