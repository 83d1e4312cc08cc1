/*
 * Plays ads through the SDK frame by frame and compares the callbacks heard, joined into one line
 * of text, with the expected sequence. A request goes to the loader with a slot and a listener;
 * the loaded ad comes back through a callback, and the test then sets the interaction listener and
 * shows the ad. The SDK raises callbacks on its own thread, but they wait in a queue until a frame
 * drains them on the main thread. Delays run on unscaled time, so tests advance them by running
 * frames rather than by sleeping.
 */
#include "platform/device/AdsSdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Time.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

// Hears every callback of both video kinds; notes each by name and where it ran.
class Recorder : public IRewardVideoAdListener,
                 public IRewardAdInteractionListener,
                 public IFullScreenVideoAdListener,
                 public IFullScreenAdInteractionListener {
public:
    void OnError(int code, const std::string& message) override {
        Note("error " + std::to_string(code) + " " + message);
    }
    void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) override {
        Note("loaded");
        // Keeping the ad lets the test show it later; a null pointer afterwards means that nothing
        // was loaded.
        reward = std::move(ad);
    }
    void OnRewardVideoCached() override { Note("cached"); }
    // Noted under its own word, so an express callback that nobody asked for breaks the comparison
    // of the sequence.
    void OnExpressRewardVideoAdLoad(std::shared_ptr<RewardVideoAd>) override { Note("express"); }
    void OnFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideoAd> ad) override {
        Note("loaded");
        fullScreen = std::move(ad);
    }
    void OnFullScreenVideoCached() override { Note("cached"); }
    void OnExpressFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideoAd>) override { Note("express"); }
    void OnAdShow() override { Note("show"); }
    void OnAdVideoBarClick() override { Note("bar click"); }
    void OnAdClose() override { Note("close"); }
    void OnVideoComplete() override { Note("complete"); }
    void OnVideoError() override { Note("video error"); }
    void OnSkippedVideo() override { Note("skipped"); }
    void OnRewardVerify(bool verified, int amount, const std::string& name) override {
        // The amount comes before the name: 3 and "coins" give "verify true 3 coins".
        Note(std::string("verify ") + (verified ? "true " : "false ") + std::to_string(amount) + " " + name);
    }

    // Gives the events in order of arrival, such as "loaded, cached", or an empty string when none
    // came.
    std::string Heard() const {
        std::string out;
        for (const auto& e : events) out += (out.empty() ? "" : ", ") + e;
        return out;
    }

    std::vector<std::string> events;
    // Taken at construction, so a recorder has to be created on the thread that runs the frames.
    std::thread::id mainThread = std::this_thread::get_id();
    bool offMainThread = false;
    std::shared_ptr<RewardVideoAd> reward;
    std::shared_ptr<FullScreenVideoAd> fullScreen;

private:
    void Note(std::string e) {
        // Only ever set, so a single callback on a wrong thread is still visible at the end of the
        // test.
        if (std::this_thread::get_id() != mainThread) offMainThread = true;
        events.push_back(std::move(e));
    }
};

class AdsSdkTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        sdk_ = AdsSdk::Current();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use sdk_
        // without checking it.
        ASSERT_TRUE(sdk_);
        loader_ = sdk_->CreateAdLoader();
    }
    // Frames covering `seconds` of frame time.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds * 60 + 0.5)); }

    // The reward name "1" and amount 1 are what later appear as "verify true 1 1". The full-screen
    // loads use this slot too, though their sequences contain no verify.
    static AdSlot RewardSlot() {
        AdSlot slot;
        slot.codeId = "reward_slot";
        slot.supportDeepLink = true;
        slot.imageAcceptedWidth = 720;
        slot.imageAcceptedHeight = 1280;
        slot.rewardName = "1";
        slot.rewardAmount = 1;
        slot.userId = "com.example.game";
        slot.mediaExtra = "media_extra";
        return slot;
    }

    AdsSdk* sdk_ = nullptr;
    std::shared_ptr<AdLoader> loader_;
};

TEST_F(AdsSdkTest, EachModeFromLoadToClose) {
    struct Case {
        AdsMode mode;
        const char* afterLoad;  // heard 1 s after the load request
        const char* afterShow;  // heard in all, 3 s after the show (when a video loaded)
    } cases[] = {
        {AdsMode::Fill, "loaded, cached", "loaded, cached, show, complete, verify true 1 1, close"},
        {AdsMode::Fail, "error 20001 no ad to fill the slot", ""},
        {AdsMode::Error, "loaded, cached", "loaded, cached, show, video error, close"},
        {AdsMode::Never, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(AdsModeName(c.mode));
        // Set before the load, since the mode decides already there whether a video, an error or
        // nothing comes back.
        sdk_->SetMode(c.mode);
        auto recorder = std::make_shared<Recorder>();
        loader_->LoadRewardVideoAd(RewardSlot(), recorder);
        EXPECT_EQ(recorder->Heard(), "");  // never from inside the request
        // One second is 60 frames here, enough for the load to be answered.
        Seconds(1);
        EXPECT_EQ(recorder->Heard(), c.afterLoad);
        // Fail and Never deliver no ad, so the show is skipped for them and their empty afterShow
        // is not compared.
        if (recorder->reward) {
            EXPECT_EQ(recorder->reward->slot().codeId, "reward_slot");
            // Set before the show, so that the recorder hears the show callback as well.
            recorder->reward->SetRewardAdInteractionListener(recorder);
            recorder->reward->ShowRewardVideoAd();
            EXPECT_EQ(recorder->Heard(), c.afterLoad);  // the show returned at once
            Seconds(3);
            EXPECT_EQ(recorder->Heard(), c.afterShow);
        }
        EXPECT_FALSE(recorder->offMainThread);

        auto full = std::make_shared<Recorder>();
        loader_->LoadFullScreenVideoAd(RewardSlot(), full);
        Seconds(1);
        EXPECT_EQ(full->Heard(), c.afterLoad);
        if (full->fullScreen) {
            full->fullScreen->SetFullScreenVideoAdInteractionListener(full);
            full->fullScreen->ShowFullScreenVideoAd();
            Seconds(3);
            // Only Fill and Error get this far. The sequences match those of the reward video
            // except that Fill has no verify step.
            std::string played = c.mode == AdsMode::Fill ? "loaded, cached, show, complete, close"
                                                         : "loaded, cached, show, video error, close";
            EXPECT_EQ(full->Heard(), played);
        }
        EXPECT_FALSE(full->offMainThread);
    }
}

TEST_F(AdsSdkTest, FillTimesAreUnscaledAndTheSlotCarriesTheReward) {
    ASSERT_TRUE(Time::SetTimeScale(0));  // a paused game still gets its videos
    auto recorder = std::make_shared<Recorder>();
    AdSlot slot = RewardSlot();
    slot.rewardName = "coins";
    slot.rewardAmount = 3;
    loader_->LoadRewardVideoAd(slot, recorder);
    // Half the delay has passed and nothing may be heard; the full delay added below brings it to
    // one and a half, well past the answer.
    Seconds(AdsSdk::kLoadDelay / 2);
    EXPECT_EQ(recorder->Heard(), "");
    Seconds(AdsSdk::kLoadDelay);
    ASSERT_EQ(recorder->Heard(), "loaded, cached");
    recorder->reward->SetRewardAdInteractionListener(recorder);
    recorder->reward->ShowRewardVideoAd();
    // Cleared after the show request, so the texts below start with "show" and not with the load.
    recorder->events.clear();
    Frames(1);
    EXPECT_EQ(recorder->Heard(), "show");
    // Stops about a quarter of a second short of the end of the video; the half second that
    // follows goes about as far beyond it.
    Seconds(AdsSdk::kPlayTime - 0.25);
    EXPECT_EQ(recorder->Heard(), "show");
    Seconds(0.5);
    EXPECT_EQ(recorder->Heard(), "show, complete, verify true 3 coins, close");
}

TEST_F(AdsSdkTest, CallbacksRaisedOnTheSdkThreadRunOnlyAtTheNextDrain) {
    auto recorder = std::make_shared<Recorder>();
    loader_->LoadRewardVideoAd(RewardSlot(), recorder);
    // The SDK thread raises the answer; nothing of it runs until the dispatcher is drained.
    sdk_->Pump(Time::unscaledTime() + 1);
    // Pump was given a time one second ahead, so the load is due without any frame having run. The
    // two waiting callbacks are "loaded" and "cached".
    EXPECT_EQ(sdk_->PendingCallbacks(), 2u);
    EXPECT_EQ(recorder->Heard(), "");
    EXPECT_NE(sdk_->sdkThreadId(), std::this_thread::get_id());
    Frames(1);
    EXPECT_EQ(sdk_->PendingCallbacks(), 0u);
    EXPECT_EQ(recorder->Heard(), "loaded, cached");
    EXPECT_FALSE(recorder->offMainThread);
}

TEST_F(AdsSdkTest, AVideoIsShownOnceAndAFailingListenerDoesNotStopTheRest) {
    // Only the cached callback throws; the rest still comes from Recorder.
    struct Throwing : Recorder {
        void OnRewardVideoCached() override { throw std::runtime_error("listener broke"); }
    };
    auto recorder = std::make_shared<Throwing>();
    loader_->LoadRewardVideoAd(RewardSlot(), recorder);
    auto other = std::make_shared<Recorder>();
    // Requested second, so its callbacks follow the failing listener's and show whether the queue
    // carries on.
    loader_->LoadRewardVideoAd(RewardSlot(), other);
    Seconds(1);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "ads SDK: a listener failed: listener broke"));
    EXPECT_EQ(other->Heard(), "loaded, cached");

    other->reward->SetRewardAdInteractionListener(other);
    other->reward->ShowRewardVideoAd();
    // The second show only logs a warning; the sequence checked below still has a single "show"
    // and a single reward.
    other->reward->ShowRewardVideoAd();
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "was shown already"));
    Seconds(3);
    EXPECT_EQ(other->Heard(), "loaded, cached, show, complete, verify true 1 1, close");
}

TEST(AdsModeTest, NamesRoundTrip) {
    for (AdsMode mode : {AdsMode::Fill, AdsMode::Fail, AdsMode::Error, AdsMode::Never}) {
        AdsMode read = AdsMode::Fill;
        EXPECT_TRUE(AdsModeFromName(AdsModeName(mode), read));
        EXPECT_EQ(read, mode);
    }
    // Starts as Error, so a refused name that still wrote a value such as Fill would be noticed.
    AdsMode read = AdsMode::Error;
    // Names are matched exactly: the capital letter makes this one unknown, although Fill's own
    // name was read back above.
    EXPECT_FALSE(AdsModeFromName("Fill", read));
    EXPECT_FALSE(AdsModeFromName("", read));
    EXPECT_EQ(read, AdsMode::Error);
}

}  // namespace
}  // namespace platform
