#pragma once
// The game's wrapper over the ads SDK: at most one loaded rewarded video per purpose (a VideoState value)
// and one loaded full-screen video. Every listener below runs on the main thread (the SDK's dispatcher
// brings the callbacks there), so nothing here is locked.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/device/AdsSdk.h"

namespace archery {

// The purpose of a rewarded video.
enum class VideoState {
    OverReward = 10001,
    ForgeWeapon = 10002,
    sbTask = 10003,
    UpdateWeapon = 10004,
    UnlockClue = 10005,
    UnlockClueOver = 10006,
    WeaponAddStar = 10007,
    OnlineGift = 10008,
    UmbrellaGift = 10009,
    DailyLoginGift = 10010,
};

// The ad's position type, reported by name.
enum class AdPosType { MultiReward = 0, UnLockClue = 1, UpdateWeapon = 2, WeaponAddStar = 3 };
// The ad kind, reported by name.
enum class AdType { RewardVideo = 0, Banner = 1, Intersititial = 2, FullScreen = 3, Sloat = 4 };
// "MultiReward" ...; the number as text for another value.
std::string AdPosTypeName(AdPosType type);
std::string AdTypeName(AdType type);

// The analytics labels of a rewarded-video request.
struct AdMsg {
    std::string adType;     // the name of an AdPosType value
    std::string adPosType;  // the position's label ("TripleReward", "UnLockClue" ...)
    AdMsg(std::string adType, std::string adPosType)
        : adType(std::move(adType)), adPosType(std::move(adPosType)) {}
};

class TTadSDKUtil : public std::enable_shared_from_this<TTadSDKUtil> {
public:
    using Action = std::function<void()>;
    static constexpr const char* kRewardSlotKey = "ads.reward_slot";
    static constexpr const char* kFullScreenSlotKey = "ads.fullscreen_slot";

    class RewardVideoAdListener : public platform::IRewardVideoAdListener {
    public:
        RewardVideoAdListener(std::weak_ptr<TTadSDKUtil> example, int videoState, Action onComplete,
                              std::optional<AdMsg> adMsg, Action onClose);
        void OnError(int code, const std::string& message) override;
        void OnRewardVideoAdLoad(std::shared_ptr<platform::RewardVideoAd> ad) override;
        void OnRewardVideoCached() override;
        void OnExpressRewardVideoAdLoad(std::shared_ptr<platform::RewardVideoAd> ad) override;

        std::weak_ptr<TTadSDKUtil> example;
        Action OnComplete;
        Action OnClose;  // never called
        int videoState;
        std::optional<AdMsg> adMsg;
    };

    // One per loaded video, and a video is shown once: its state is that of one showing.
    class RewardAdInteractionListener : public platform::IRewardAdInteractionListener {
    public:
        RewardAdInteractionListener(std::weak_ptr<TTadSDKUtil> example, Action onComplete,
                                    std::optional<AdMsg> adMsg, Action onClose);
        void OnAdShow() override;
        void OnAdVideoBarClick() override;
        // Pays and counts the video, unless it failed or was closed already.
        void OnAdClose() override;
        void OnVideoComplete() override;
        void OnVideoError() override;
        void OnRewardVerify(bool rewardVerify, int rewardAmount, const std::string& rewardName) override;

        std::weak_ptr<TTadSDKUtil> example;
        Action OnComplete;
        Action OnClose;  // never called
        std::optional<AdMsg> adMsg;

    private:
        bool _failed = false;
        bool _closed = false;
    };

    class FullScreenVideoAdListener : public platform::IFullScreenVideoAdListener {
    public:
        explicit FullScreenVideoAdListener(std::weak_ptr<TTadSDKUtil> example)
            : example(std::move(example)) {}
        void OnError(int code, const std::string& message) override;
        void OnFullScreenVideoAdLoad(std::shared_ptr<platform::FullScreenVideoAd> ad) override;
        void OnFullScreenVideoCached() override;
        void OnExpressFullScreenVideoAdLoad(std::shared_ptr<platform::FullScreenVideoAd> ad) override;

        std::weak_ptr<TTadSDKUtil> example;
    };

    class FullScreenAdInteractionListener : public platform::IFullScreenAdInteractionListener {
    public:
        explicit FullScreenAdInteractionListener(std::weak_ptr<TTadSDKUtil> example)
            : example(std::move(example)) {}
        // Runs onShown once: the video really is on screen.
        void OnAdShow() override;
        void OnAdVideoBarClick() override;
        void OnAdClose() override;
        void OnVideoComplete() override;
        void OnSkippedVideo() override;
        void OnVideoError() override;

        std::weak_ptr<TTadSDKUtil> example;
        Action onShown;  // set when the video is asked to show
    };

    // An advertised app's download: log lines only, the game has no download path.
    class AppDownloadListener : public platform::IAppDownloadListener {
    public:
        explicit AppDownloadListener(std::weak_ptr<TTadSDKUtil> example) : example(std::move(example)) {}
        void OnIdle() override;
        void OnDownloadActive(std::int64_t totalBytes, std::int64_t currBytes, const std::string& fileName,
                              const std::string& appName) override;
        void OnDownloadPaused(std::int64_t totalBytes, std::int64_t currBytes, const std::string& fileName,
                              const std::string& appName) override;
        void OnDownloadFailed(std::int64_t totalBytes, std::int64_t currBytes, const std::string& fileName,
                              const std::string& appName) override;
        void OnDownloadFinished(std::int64_t totalBytes, const std::string& fileName,
                                const std::string& appName) override;
        void OnInstalled(const std::string& fileName, const std::string& appName) override;

        std::weak_ptr<TTadSDKUtil> example;
    };

    // The SDK's ad loader, made through the SDK's factory on first use; null (logged) without an SDK.
    const std::shared_ptr<platform::AdLoader>& AdNative();

    // Requests a rewarded video for the purpose. When one is loaded already it gets this request's callback
    // and labels in place of the earlier ones, and no new load is made.
    void LoadRewardAd(int videoState, Action onComplete, std::optional<AdMsg> adMsg);
    void ShowRewardAd(int videoState);
    void LoadFullScreenVideoAd();
    // Shows the loaded full-screen video (false, logged, when none is); `onShown` runs when the SDK reports
    // the video on screen.
    bool ShowFullScreenVideoAd(Action onShown = {});

    // Purpose -> the loaded video, or null once requested, shown or failed.
    std::map<int, std::shared_ptr<platform::RewardVideoAd>> rewardAdDic;
    std::shared_ptr<platform::FullScreenVideoAd> fullScreenVideoAd;

private:
    struct Request {
        Action onComplete;
        std::optional<AdMsg> adMsg;
    };
    // The slot request of a setting key; nullopt (logged) when the deployment has no slot id there.
    std::optional<platform::AdSlot> SlotRequest(const char* key) const;
    void StoreRewardAd(int videoState, std::shared_ptr<platform::RewardVideoAd> ad, const Request& fallback);
    void StoreFullScreenAd(std::shared_ptr<platform::FullScreenVideoAd> ad);

    std::shared_ptr<platform::AdLoader> adNative;
    // The newest request per purpose: a video that loads takes its callback and labels.
    std::map<int, Request> _newestRequest;
    // The play listener of each loaded, not yet shown, rewarded video.
    std::map<int, std::shared_ptr<RewardAdInteractionListener>> _loadedPlay;
    std::shared_ptr<FullScreenAdInteractionListener> _fullScreenPlay;
};

}  // namespace archery
