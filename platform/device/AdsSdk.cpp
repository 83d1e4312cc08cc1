/*
 * Plays the part of an ad SDK without real ads: the mode decides whether loads and shows succeed,
 * fail or stay unanswered. Each request becomes a job on a timeline in engine time. Every frame
 * the due jobs go to a worker thread, which queues listener calls through Raise, and Drain then
 * runs those calls on the thread that called BeginFrame. The mutex guards the inbox, the busy
 * count, the stop flag and the callback queue; the timeline is not touched by the worker.
 */
#include "platform/device/AdsSdk.h"

#include <exception>
#include <utility>

#include "platform/core/Log.h"

namespace platform {
namespace {

// Indexed by the AdsMode value in both directions, so the order here has to follow the enum's.
constexpr const char* kModeNames[] = {"fill", "fail", "error", "never"};
constexpr const char* kNoFill = "no ad to fill the slot";

// The returned pointer keeps the SDK alive while the caller makes its request; null means the
// request is dropped.
std::shared_ptr<AdsSdk> Lock(const std::weak_ptr<AdsSdk>& sdk, const char* what) {
    auto s = sdk.lock();
    if (!s) Log::Warning(std::string("ads SDK: ") + what + " after the SDK was shut down; dropped");
    return s;
}

}  // namespace

const char* AdsModeName(AdsMode mode) {
    return kModeNames[static_cast<int>(mode)];
}

// Only an exact match counts; for an unknown name `out` keeps its value.
bool AdsModeFromName(std::string_view name, AdsMode& out) {
    for (int i = 0; i < 4; ++i)
        if (name == kModeNames[i]) {
            out = static_cast<AdsMode>(i);
            return true;
        }
    return false;
}

// --- ads ---

void RewardVideoAd::SetRewardAdInteractionListener(std::shared_ptr<IRewardAdInteractionListener> listener) {
    play_ = std::move(listener);
}

void RewardVideoAd::SetDownloadListener(std::shared_ptr<IAppDownloadListener> listener) {
    download_ = std::move(listener);
}

void RewardVideoAd::ShowRewardVideoAd() {
    if (shown_) {
        Log::Warning("ads SDK: the rewarded video of slot " + slot_.codeId + " was shown already");
        return;
    }
    // Set before the SDK is looked up, so an ad is used up even when the SDK is gone.
    shown_ = true;
    // The showing keeps the listener until the close; a listener that keeps its ad makes no cycle.
    if (auto sdk = Lock(sdk_, "a rewarded show")) sdk->RequestRewardShow(slot_, std::move(play_));
    // If the SDK was gone, nothing was moved out above. Letting go here means a listener that
    // holds this ad is released in that case too.
    play_.reset();
}

void FullScreenVideoAd::SetFullScreenVideoAdInteractionListener(
    std::shared_ptr<IFullScreenAdInteractionListener> listener) {
    play_ = std::move(listener);
}

void FullScreenVideoAd::SetDownloadListener(std::shared_ptr<IAppDownloadListener> listener) {
    download_ = std::move(listener);
}

void FullScreenVideoAd::ShowFullScreenVideoAd() {
    if (shown_) {
        Log::Warning("ads SDK: the full-screen video of slot " + slot_.codeId + " was shown already");
        return;
    }
    shown_ = true;
    // Unlike the rewarded show this passes no slot, as there is no reward to report.
    if (auto sdk = Lock(sdk_, "a full-screen show")) sdk->RequestFullScreenShow(std::move(play_));
    play_.reset();
}

void AdLoader::LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<IRewardVideoAdListener> listener) {
    if (auto sdk = Lock(sdk_, "a rewarded load")) sdk->RequestRewardLoad(slot, std::move(listener));
}

void AdLoader::LoadFullScreenVideoAd(const AdSlot& slot,
                                     std::shared_ptr<IFullScreenVideoAdListener> listener) {
    if (auto sdk = Lock(sdk_, "a full-screen load")) sdk->RequestFullScreenLoad(slot, std::move(listener));
}

// --- the SDK ---

AdsSdk::AdsSdk(Engine* engine) : engine_(engine), thread_([this] { ThreadMain(); }) {}

// Leaves the engine's systems first, then stops the worker. The flag is set under the lock so the
// worker cannot miss the wake-up between testing it and going to sleep. The join has to finish
// before the members the thread uses are destroyed.
AdsSdk::~AdsSdk() {
    if (engine_) engine_->RemoveSystem(this);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

AdsSdk* AdsSdk::Current() {
    return Engine::CurrentSystem<AdsSdk>();
}

// Loaders, and the ads made later, hold the SDK weakly, so neither keeps it alive. The SDK itself
// must be owned by a shared_ptr for this to work.
std::shared_ptr<AdLoader> AdsSdk::CreateAdLoader() {
    return std::make_shared<AdLoader>(weak_from_this());
}

// Stores an absolute due time: a delay of 0.5 asked for at 10.0 is due at 10.5. A delay of 0 asked
// for by a listener during Drain waits for the next frame, because this frame's Pump has already
// run.
void AdsSdk::Schedule(double delay, Job job) {
    timeline_.emplace(engine_->time().unscaledTime + delay, std::move(job));
}

// Only queues the callback, so the worker can call it; the listener runs later, in Drain.
void AdsSdk::Raise(std::function<void()> callback) {
    std::lock_guard lock(mutex_);
    dispatcher_.push_back(std::move(callback));
}

void AdsSdk::ThreadMain() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || !inbox_.empty(); });
        if (stop_) return;
        Job job = std::move(inbox_.front());
        inbox_.pop_front();
        lock.unlock();
        job();  // raises through Raise, which takes the lock
        // Lets go of the captured listener and ad while the lock is free and Pump still waits. A
        // destructor that runs here can take the lock and doesn't overlap with the engine's
        // thread.
        job = nullptr;
        lock.lock();
        // Lowered only after the job has run, so zero means that its callbacks are queued as well.
        if (--busy_ == 0) idle_.notify_all();
    }
}

void AdsSdk::Pump(double now) {
    // A little slack: due times are sums of float frame times.
    auto end = timeline_.upper_bound(now + 1e-6);
    // With nothing due, the frame neither locks nor waits for the worker.
    if (end == timeline_.begin()) return;
    std::unique_lock lock(mutex_);
    // With now = 5.0, jobs due at 4.9 and 5.0 move and one due at 5.2 stays. busy_ goes up under
    // the same lock as the push, so the wait below cannot end before these jobs are done.
    for (auto it = timeline_.begin(); it != end; ++it) {
        inbox_.push_back(std::move(it->second));
        ++busy_;
    }
    timeline_.erase(timeline_.begin(), end);
    wake_.notify_one();
    // Blocking here gives a steady result: what the due jobs raise is in the queue before Drain
    // looks, whatever the thread timing.
    idle_.wait(lock, [this] { return busy_ == 0; });
}

void AdsSdk::Drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that listeners run without the lock and may call back into the SDK.
        // Whatever is raised meanwhile waits for the next Drain.
        batch.swap(dispatcher_);
    }
    for (auto& callback : batch) {
        // Caught for each callback, so one listener that throws doesn't cost the others their
        // calls.
        try {
            callback();
        } catch (const std::exception& e) {
            Log::Error(std::string("ads SDK: a listener failed: ") + e.what());
        }
    }
}

std::size_t AdsSdk::PendingCallbacks() const {
    std::lock_guard lock(mutex_);
    return dispatcher_.size();
}

// Pump comes first so that callbacks of jobs due now are delivered in this same frame.
void AdsSdk::BeginFrame() {
    Pump(engine_->time().unscaledTime);
    Drain();
}

// The two member pointers let one body serve both kinds of ad, whose listeners name their
// callbacks differently. The mode is read when the load is requested, so a later change doesn't
// affect a load already scheduled.
template <class Ad, class Listener>
void AdsSdk::ScheduleLoad(const char* kind, const AdSlot& slot, std::shared_ptr<Listener> listener,
                          void (Listener::*loaded)(std::shared_ptr<Ad>), void (Listener::*cached)()) {
    if (!listener) return;
    switch (mode_) {
        case AdsMode::Never:
            Log::Info(std::string("ads SDK (never): the ") + kind + " load of slot " + slot.codeId +
                      " gets no answer");
            return;
        case AdsMode::Fail:
            Schedule(kLoadDelay,
                     [this, listener] { Raise([listener] { listener->OnError(kNoFillCode, kNoFill); }); });
            return;
        // Error mode loads just as Fill does; its failure comes later, when the video is shown.
        case AdsMode::Fill:
        case AdsMode::Error:
            // The slot is captured by value because the caller's reference may be gone when the
            // job runs. The loaded call is raised before the cached one, and Drain keeps that
            // order.
            Schedule(kLoadDelay, [this, listener, slot, loaded, cached] {
                auto ad = std::make_shared<Ad>(weak_from_this(), slot);
                Raise([listener, ad, loaded] { ((*listener).*loaded)(ad); });
                Raise([listener, cached] { ((*listener).*cached)(); });
            });
            return;
    }
}

// A normal play reports show, complete, reward if there is one, then close. In Never mode nothing
// is reported, not even the close.
template <class Listener>
void AdsSdk::SchedulePlay(const char* kind, std::shared_ptr<Listener> listener,
                          std::function<void(Listener&)> rewardVerify) {
    if (mode_ == AdsMode::Never) {
        Log::Info(std::string("ads SDK (never): the ") + kind + " video never plays");
        return;
    }
    if (!listener) return;  // shown with nobody to tell
    Schedule(0, [this, listener] { Raise([listener] { listener->OnAdShow(); }); });
    // The listener hears show, error and close, without a completion or a reward.
    if (mode_ == AdsMode::Error) {
        Schedule(0, [this, listener] {
            Raise([listener] { listener->OnVideoError(); });
            Raise([listener] { listener->OnAdClose(); });
        });
        return;
    }
    Schedule(kPlayTime, [this, listener, rewardVerify] {
        Raise([listener] { listener->OnVideoComplete(); });
        // Raised before the close, so by then the listener already knows whether the reward was
        // earned.
        if (rewardVerify) Raise([listener, rewardVerify] { rewardVerify(*listener); });
        Raise([listener] { listener->OnAdClose(); });
    });
}

void AdsSdk::RequestRewardLoad(const AdSlot& slot, std::shared_ptr<IRewardVideoAdListener> listener) {
    ScheduleLoad<RewardVideoAd>("rewarded", slot, std::move(listener),
                                &IRewardVideoAdListener::OnRewardVideoAdLoad,
                                &IRewardVideoAdListener::OnRewardVideoCached);
}

void AdsSdk::RequestFullScreenLoad(const AdSlot& slot, std::shared_ptr<IFullScreenVideoAdListener> listener) {
    ScheduleLoad<FullScreenVideoAd>("full-screen", slot, std::move(listener),
                                    &IFullScreenVideoAdListener::OnFullScreenVideoAdLoad,
                                    &IFullScreenVideoAdListener::OnFullScreenVideoCached);
}

void AdsSdk::RequestRewardShow(const AdSlot& slot, std::shared_ptr<IRewardAdInteractionListener> listener) {
    // Amount and name are copied into the function because the slot belongs to the ad, which may
    // be destroyed before the play time is over.
    SchedulePlay<IRewardAdInteractionListener>(
        "rewarded", std::move(listener),
        [amount = slot.rewardAmount, name = slot.rewardName](IRewardAdInteractionListener& l) {
            l.OnRewardVerify(true, amount, name);
        });
}

void AdsSdk::RequestFullScreenShow(std::shared_ptr<IFullScreenAdInteractionListener> listener) {
    // The empty function makes SchedulePlay leave out the reward step.
    SchedulePlay<IFullScreenAdInteractionListener>("full-screen", std::move(listener), {});
}

}  // namespace platform
