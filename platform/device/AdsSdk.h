#pragma once
// The ads SDK stand-in: loads rewarded and full-screen videos for a slot and "plays" them. Like a phone's ads
// SDK it answers from a thread of its own; each answer is queued on its dispatcher, which the engine drains
// once a frame on the main thread, so every listener runs there, after the request returned.
//
//     auto loader = platform::AdsSdk::Current()->CreateAdLoader();
//     platform::AdSlot slot;
//     slot.codeId = "reward_slot";
//     loader->LoadRewardVideoAd(slot, listener);   // listener->OnRewardVideoAdLoad(ad) in a later frame
//     ad->SetRewardAdInteractionListener(play);
//     ad->ShowRewardVideoAd();                     // returns at once; play->OnAdShow() ... OnAdClose() later
//
// What answers comes from the mode of the run (`--ads MODE`); the times are unscaled, so a paused game
// (time scale 0) still gets its videos.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/Engine.h"

namespace platform {

enum class AdsMode {
    Fill,   // loads answer after kLoadDelay; a shown video plays kPlayTime, then closes with its reward
    Fail,   // every load answers with an error
    Error,  // loads fill; a shown video reports a video error, then closes
    Never,  // nothing ever answers
};
// "fill", "fail", "error", "never".
const char* AdsModeName(AdsMode mode);
// Lower case only; false for anything else.
bool AdsModeFromName(std::string_view name, AdsMode& out);

enum class AdOrientation { Vertical = 1, Horizontal = 2 };

// What a load asks for. The reward fields matter for rewarded videos only.
struct AdSlot {
    std::string codeId;
    bool supportDeepLink = false;
    int imageAcceptedWidth = 0;  // pixels
    int imageAcceptedHeight = 0;
    AdOrientation orientation = AdOrientation::Vertical;
    std::string rewardName;
    int rewardAmount = 0;
    std::string userId;
    std::string mediaExtra;
};

class RewardVideoAd;
class FullScreenVideoAd;

// The listener interfaces, callbacks in the SDK's order.
class IRewardVideoAdListener {
public:
    virtual ~IRewardVideoAdListener() = default;
    virtual void OnError(int code, const std::string& message) = 0;
    virtual void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
    virtual void OnRewardVideoCached() = 0;
    virtual void OnExpressRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
};

class IRewardAdInteractionListener {
public:
    virtual ~IRewardAdInteractionListener() = default;
    virtual void OnAdShow() = 0;
    virtual void OnAdVideoBarClick() = 0;
    virtual void OnAdClose() = 0;
    virtual void OnVideoComplete() = 0;
    virtual void OnVideoError() = 0;
    virtual void OnRewardVerify(bool rewardVerify, int rewardAmount, const std::string& rewardName) = 0;
};

class IFullScreenVideoAdListener {
public:
    virtual ~IFullScreenVideoAdListener() = default;
    virtual void OnError(int code, const std::string& message) = 0;
    virtual void OnFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideoAd> ad) = 0;
    virtual void OnFullScreenVideoCached() = 0;
    virtual void OnExpressFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideoAd> ad) = 0;
};

class IFullScreenAdInteractionListener {
public:
    virtual ~IFullScreenAdInteractionListener() = default;
    virtual void OnAdShow() = 0;
    virtual void OnAdVideoBarClick() = 0;
    virtual void OnAdClose() = 0;
    virtual void OnVideoComplete() = 0;
    virtual void OnSkippedVideo() = 0;
    virtual void OnVideoError() = 0;
};

// Progress of an advertised app's download. The stand-in has no download path and never calls it.
class IAppDownloadListener {
public:
    virtual ~IAppDownloadListener() = default;
    virtual void OnIdle() = 0;
    virtual void OnDownloadActive(std::int64_t totalBytes, std::int64_t currBytes,
                                  const std::string& fileName, const std::string& appName) = 0;
    virtual void OnDownloadPaused(std::int64_t totalBytes, std::int64_t currBytes,
                                  const std::string& fileName, const std::string& appName) = 0;
    virtual void OnDownloadFailed(std::int64_t totalBytes, std::int64_t currBytes,
                                  const std::string& fileName, const std::string& appName) = 0;
    virtual void OnDownloadFinished(std::int64_t totalBytes, const std::string& fileName,
                                    const std::string& appName) = 0;
    virtual void OnInstalled(const std::string& fileName, const std::string& appName) = 0;
};

class AdsSdk;

// A loaded video; shown once.
class RewardVideoAd {
public:
    RewardVideoAd(std::weak_ptr<AdsSdk> sdk, AdSlot slot) : sdk_(std::move(sdk)), slot_(std::move(slot)) {}
    void SetRewardAdInteractionListener(std::shared_ptr<IRewardAdInteractionListener> listener);
    void SetDownloadListener(std::shared_ptr<IAppDownloadListener> listener);
    // Returns at once; the play listener hears about the showing in later frames. A second show is refused
    // with a warning.
    void ShowRewardVideoAd();
    const AdSlot& slot() const { return slot_; }
    bool shown() const { return shown_; }

private:
    std::weak_ptr<AdsSdk> sdk_;
    AdSlot slot_;
    std::shared_ptr<IRewardAdInteractionListener> play_;
    std::shared_ptr<IAppDownloadListener> download_;
    bool shown_ = false;
};

class FullScreenVideoAd {
public:
    FullScreenVideoAd(std::weak_ptr<AdsSdk> sdk, AdSlot slot)
        : sdk_(std::move(sdk)), slot_(std::move(slot)) {}
    void SetFullScreenVideoAdInteractionListener(std::shared_ptr<IFullScreenAdInteractionListener> listener);
    void SetDownloadListener(std::shared_ptr<IAppDownloadListener> listener);
    // As ShowRewardVideoAd.
    void ShowFullScreenVideoAd();
    const AdSlot& slot() const { return slot_; }
    bool shown() const { return shown_; }

private:
    std::weak_ptr<AdsSdk> sdk_;
    AdSlot slot_;
    std::shared_ptr<IFullScreenAdInteractionListener> play_;
    std::shared_ptr<IAppDownloadListener> download_;
    bool shown_ = false;
};

// Made by the SDK's factory; loads for slots.
class AdLoader {
public:
    explicit AdLoader(std::weak_ptr<AdsSdk> sdk) : sdk_(std::move(sdk)) {}
    void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<IRewardVideoAdListener> listener);
    void LoadFullScreenVideoAd(const AdSlot& slot, std::shared_ptr<IFullScreenVideoAdListener> listener);

private:
    std::weak_ptr<AdsSdk> sdk_;
};

class AdsSdk : public EngineSystem, public std::enable_shared_from_this<AdsSdk> {
public:
    static constexpr double kLoadDelay = 0.5;  // seconds of unscaled time
    static constexpr double kPlayTime = 2.0;
    static constexpr int kNoFillCode = 20001;

    explicit AdsSdk(Engine* engine);
    ~AdsSdk() override;
    AdsSdk(const AdsSdk&) = delete;
    AdsSdk& operator=(const AdsSdk&) = delete;

    // The running engine's SDK (made on first use, mode Fill); null without an engine.
    static AdsSdk* Current();

    // The factory: a loader for this SDK.
    std::shared_ptr<AdLoader> CreateAdLoader();

    // Applies to requests made from now on.
    void SetMode(AdsMode mode) { mode_ = mode; }
    AdsMode mode() const { return mode_; }

    // Once a frame: Pump(unscaled time), then Drain().
    void BeginFrame() override;
    // Hands every answer due by `now` to the SDK thread and waits until it has raised them, so what a frame
    // sees never depends on how the threads were scheduled.
    void Pump(double now);
    // Runs the queued callbacks on the calling (main) thread; those queued meanwhile wait for the next drain.
    void Drain();
    // Callbacks raised and not yet drained.
    std::size_t PendingCallbacks() const;
    std::thread::id sdkThreadId() const { return thread_.get_id(); }

    // Internal: the loader and the ads ask for answers here (main thread only).
    void RequestRewardLoad(const AdSlot& slot, std::shared_ptr<IRewardVideoAdListener> listener);
    void RequestFullScreenLoad(const AdSlot& slot, std::shared_ptr<IFullScreenVideoAdListener> listener);
    void RequestRewardShow(const AdSlot& slot, std::shared_ptr<IRewardAdInteractionListener> listener);
    void RequestFullScreenShow(std::shared_ptr<IFullScreenAdInteractionListener> listener);

private:
    using Job = std::function<void()>;
    // `job` runs on the SDK thread once `delay` seconds of unscaled time have passed.
    void Schedule(double delay, Job job);
    template <class Ad, class Listener>
    void ScheduleLoad(const char* kind, const AdSlot& slot, std::shared_ptr<Listener> listener,
                      void (Listener::*loaded)(std::shared_ptr<Ad>), void (Listener::*cached)());
    // Shown at once; then a video error and the close (mode Error), or after kPlayTime the end, the reward
    // check (rewarded videos) and the close.
    template <class Listener>
    void SchedulePlay(const char* kind, std::shared_ptr<Listener> listener,
                      std::function<void(Listener&)> rewardVerify);
    // Called on the SDK thread: queues the callback for the main thread.
    void Raise(std::function<void()> callback);
    void ThreadMain();

    Engine* engine_;
    AdsMode mode_ = AdsMode::Fill;
    // Main thread only: jobs by due time (equal times keep their order).
    std::multimap<double, Job> timeline_;

    // The only lock: the SDK thread's inbox and the dispatcher's queue.
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the SDK thread: work or stop
    std::condition_variable idle_;  // the main thread: the inbox is done
    std::deque<Job> inbox_;
    std::size_t busy_ = 0;  // jobs handed over and not finished
    std::deque<std::function<void()>> dispatcher_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace platform
