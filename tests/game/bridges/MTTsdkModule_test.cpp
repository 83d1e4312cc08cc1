/*
 * Drives reward and full-screen video ads from load request to close and checks what they leave
 * behind: the held ad, the rewards paid, the log, the save and the bridge calls. SDK answers
 * arrive as frames run, so a test asks, lets time pass, then shows, and the order of these steps
 * decides the outcome. Some tests call the listeners directly instead, which fixes the callback
 * order exactly. Table tests that go through the SDK restart the entry for each case, so held ads
 * and saved counts start over.
 */
#include "game/bridges/MTTsdkModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/Q.h"
#include "platform/device/AdsSdk.h"
#include "platform/io/Settings.h"
#include "tests/game/progression/ProgressionFixture.h"

namespace progression_test {
namespace {

using platform::AdsMode;
using platform::LogLevel;

// Adds the ads module on top of the base modules, so that the lookup in Start finds it in the
// running entry.
class AdsEntry : public ProgressEntry {
    QTYPE(AdsEntry, ProgressEntry)
public:
    void AddAllModules() override {
        ProgressEntry::AddAllModules();
        AddModule(std::make_shared<MTTsdkModule>());
    }
};

constexpr int kGift = static_cast<int>(VideoState::OverReward);
constexpr int kClue = static_cast<int>(VideoState::UnlockClue);

class MTTsdkModuleTest : public ProgressionFixture {
public:  // the steps of a table case reach the helpers through a reference
    void SetUp() override {
        ProgressionFixture::SetUp();
        auto settings = std::make_shared<platform::DeploymentSettings>();
        settings->Override("ads.reward_slot", "test_reward_slot");
        settings->Override("ads.fullscreen_slot", "test_fullscreen_slot");
        engine().services().Set<platform::DeploymentSettings>(settings);
        facts().applicationId = "com.example.archery";
        facts().SetScreen(720, 1280);
        sdk_ = platform::AdsSdk::Current();
        ASSERT_TRUE(sdk_);
        Start();
    }
    // Runs once from SetUp and again after StopEntry in the table tests. Init has to come before
    // any ad is shown, since calls made without the bridge object are dropped. Clearing the calls
    // comes last so that Init's own traffic is not counted.
    void Start() {
        StartEntry<AdsEntry>();
        ads_ = qelto::Q::Module<MTTsdkModule>();
        ASSERT_TRUE(ads_ && ads_->sdkUtil);
        rangers_->Init();
        bridge_->ClearCalls();
        paid_.clear();
    }
    // Turns seconds into frames at 60 a second, rounded to the nearest: 0.33 gives 19.8, plus 0.5
    // is 20.3, so 20 frames.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds * 60 + 0.5)); }

    // A request whose reward callback notes `amount`.
    void Load(int videoState, int amount, std::optional<AdMsg> labels = std::nullopt) {
        // The amount is captured by value and stays in the callback, so paid_ tells which of
        // several requests was honoured.
        ads_->LoadVideoAd(
            videoState, [this, amount] { paid_.push_back(amount); }, std::move(labels));
    }
    void Show(int videoState) {
        if (ads_->HasVedioComplete(videoState)) ads_->ShowVideo(videoState);
    }
    // "none" (never requested), "null" (requested, shown or failed) or "ready".
    std::string State(int videoState) const {
        // Uses find rather than the index operator, which would insert a missing key and turn
        // "none" into "null".
        const auto& dic = ads_->sdkUtil->rewardAdDic;
        auto it = dic.find(videoState);
        return it == dic.end() ? "none" : it->second ? "ready" : "null";
    }
    // The ad calls the bridge received, as "Method(arg,...)".
    std::string AdCalls() const {
        std::string out;
        for (const auto& call : bridge_->Calls()) {
            // A prefix test: rfind from position 0 can match only at the start, so OnAdShow and
            // OnAdShowEnd pass while other traffic is skipped.
            if (call.member.rfind("OnAd", 0) != 0) continue;
            out += (out.empty() ? "" : " ") + call.member + "(";
            // Reading the values as strings fits because the OnAd methods take String arguments
            // only.
            for (std::size_t i = 0; i < call.args.size(); ++i)
                out += (i ? "," : "") + platform::JavaValueToJson(call.args[i])["value"].get<std::string>();
            out += ")";
        }
        return out;
    }

    platform::AdsSdk* sdk_ = nullptr;
    std::shared_ptr<MTTsdkModule> ads_;
    // Amounts in the order the reward callbacks ran; empty means nothing was paid.
    std::vector<int> paid_;
};

TEST_F(MTTsdkModuleTest, LoadAndShowStates) {
    struct Case {
        const char* name;
        std::function<void(MTTsdkModuleTest&)> steps;
        // What State(kGift) gives after the steps and three more seconds, not right after the
        // steps.
        const char* state;
        std::vector<int> paid;
        LogLevel level;
        const char* logged;
        int answers;  // loads the SDK answered
    };
    const std::vector<Case> cases = {
        {"never loaded",
         [](auto& t) { t.Show(kGift); },
         "none",
         {},
         LogLevel::Error,
         "查无此Key，你加载了吗？",
         0},
        {"requested, not loaded yet",
         [](auto& t) {
             t.Load(kGift, 1);
             // No frame runs between load and show, so the answer is still outstanding and the
             // show is refused. The closing three seconds then bring the ad in, hence "ready" with
             // nothing paid.
             t.Show(kGift);
         },
         "ready",
         {},
         LogLevel::Error,
         "请先加载广告",
         1},
        {"a second load while ready pays the newest offer",
         [](auto& t) {
             t.Load(kGift, 1);
             t.Seconds(1);
             // An ad is already held, so no second request goes out and the answer count stays 1.
             // The new callback still replaces the old one, which is why 2 is paid and not 1.
             t.Load(kGift, 2);
             t.Seconds(1);
             t.Show(kGift);
         },
         "null",
         {2},
         LogLevel::Info,
         "广告已经加载",
         1},
        {"two requests before the first answer",
         [](auto& t) {
             t.Load(kGift, 1);
             // Nothing is held yet, so this request goes out as well and two answers are logged.
             // The one showing pays the later callback only.
             t.Load(kGift, 2);
             t.Seconds(1);
             t.Show(kGift);
         },
         "null",
         {2},
         LogLevel::Info,
         "OnRewardVideoCached",
         2},
        {"after a show",
         [](auto& t) {
             t.Load(kGift, 1);
             t.Seconds(1);
             t.Show(kGift);
             // The first show has already emptied the entry, so this one is refused without
             // waiting for the video to end, and 1 is paid a single time.
             t.Show(kGift);
         },
         "null",
         {1},
         LogLevel::Error,
         "请先加载广告",
         1},
        {"an error, then a reload",
         [](auto& t) {
             t.sdk_->SetMode(AdsMode::Fail);
             t.Load(kGift, 1);
             t.Seconds(1);
             // A failed load keeps its key with no ad behind it, which differs from never having
             // asked. The reload below can therefore request again, and only that one counts as
             // answered.
             EXPECT_EQ(t.State(kGift), "null");
             t.Show(kGift);
             t.sdk_->SetMode(AdsMode::Fill);
             t.Load(kGift, 2);
             t.Seconds(1);
             t.Show(kGift);
         },
         "null",
         {2},
         LogLevel::Error,
         "OnRewardError: no ad to fill the slot",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp has already started an entry, so it is stopped before a new one begins. The log is
        // cleared after the start so that only lines from the steps are matched and counted.
        StopEntry();
        Start();
        sdk_->SetMode(AdsMode::Fill);
        log().Clear();
        c.steps(*this);
        Seconds(3);  // any shown video has played and closed
        EXPECT_EQ(State(kGift), c.state);
        EXPECT_EQ(paid_, c.paid);
        EXPECT_TRUE(log().Contains(c.level, c.logged));
        EXPECT_EQ(log().Count("OnRewardVideoAdLoad"), c.answers);
    }
}

TEST_F(MTTsdkModuleTest, TheRewardedSlotRequest) {
    Load(kGift, 1);
    Seconds(1);
    ASSERT_EQ(State(kGift), "ready");
    // Readiness is asserted first because this line dereferences the held ad. The id, size and
    // user id expected below match the values put in place by SetUp.
    const auto& slot = ads_->sdkUtil->rewardAdDic[kGift]->slot();
    EXPECT_EQ(slot.codeId, "test_reward_slot");
    EXPECT_TRUE(slot.supportDeepLink);
    EXPECT_EQ(slot.imageAcceptedWidth, 720);
    EXPECT_EQ(slot.imageAcceptedHeight, 1280);
    EXPECT_EQ(slot.orientation, platform::AdOrientation::Vertical);
    // These do not come from the 1 given to Load, which never leaves the callback; the module
    // fills in the slot's reward itself.
    EXPECT_EQ(slot.rewardName, "1");
    EXPECT_EQ(slot.rewardAmount, 1);
    EXPECT_EQ(slot.userId, "com.example.archery");
    EXPECT_EQ(slot.mediaExtra, "media_extra");
}

TEST_F(MTTsdkModuleTest, WithoutASlotSettingNothingIsRequested) {
    auto settings = std::make_shared<platform::DeploymentSettings>();
    // The settings are swapped after the module has started, so the test relies on slot ids being
    // read when a request is made, not at start.
    engine().services().Set<platform::DeploymentSettings>(settings);
    Load(kGift, 1);
    ads_->InitAllAD();
    Seconds(1);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "ads.reward_slot holds no slot id"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "ads.fullscreen_slot holds no slot id"));
    // The key is entered even though no request is sent, so the state is "null" and not "none".
    EXPECT_EQ(State(kGift), "null");
    EXPECT_EQ(log().Count("OnRewardVideoAdLoad"), 0);
}

// Each run mode of the SDK, from the screen's load to the player closing the video.
TEST_F(MTTsdkModuleTest, EachSdkModeFromOfferToClose) {
    struct Case {
        AdsMode mode;
        std::vector<int> paid;
        // The Fill case leaves 1 and the next case expects 0, so the count must start over with
        // the restart.
        int watched;
        const char* reports;
    } cases[] = {
        {AdsMode::Fill, {1}, 1, "OnAdShow(RewardVideo,UnLockClue,UnLockClue)"},
        {AdsMode::Fail, {}, 0, ""},
        {AdsMode::Error,
         {},
         0,
         "OnAdShow(RewardVideo,UnLockClue,UnLockClue) OnAdShowEnd(RewardVideo,UnLockClue,UnLockClue,fail)"},
        {AdsMode::Never, {}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::AdsModeName(c.mode));
        StopEntry();
        Start();
        sdk_->SetMode(c.mode);
        // The two labels come back as the second and third arguments of OnAdShow, after the ad
        // kind.
        Load(kClue, 1, AdMsg("UnLockClue", "UnLockClue"));
        // Gives the load time to be answered before the show. Under Fail and Never no ad is held
        // by then, so no showing is reported; under Error the ad loads and breaks during play,
        // which gives a show and a failed end.
        Seconds(1);
        Show(kClue);
        Seconds(3);
        EXPECT_EQ(paid_, c.paid);
        EXPECT_EQ(save_->WatchVideoTimes(), c.watched);
        EXPECT_EQ(AdCalls(), c.reports);
    }
}

// The play listener of one showing, fed callbacks directly.
TEST_F(MTTsdkModuleTest, OneShowingPaysAtMostOnceAndNothingAfterAVideoError) {
    struct Case {
        const char* name;
        std::vector<std::string> callbacks;
        // Whether labels are passed; without them neither the show nor the failed end reaches the
        // bridge.
        bool labels;
        std::vector<int> paid;
        int watched;
        const char* reports;
    } cases[] = {
        {"played to the end",
         {"show", "complete", "verify", "close"},
         true,
         {5},
         1,
         "OnAdShow(RewardVideo,MultiReward,DoubleReward)"},
        {"closed early", {"show", "close"}, true, {5}, 1, "OnAdShow(RewardVideo,MultiReward,DoubleReward)"},
        {"closed twice",
         {"show", "close", "close"},
         true,
         {5},
         1,
         "OnAdShow(RewardVideo,MultiReward,DoubleReward)"},
        {"a video error, then the close",
         {"show", "error", "close"},
         true,
         {},
         0,
         "OnAdShow(RewardVideo,MultiReward,DoubleReward) "
         "OnAdShowEnd(RewardVideo,MultiReward,DoubleReward,fail)"},
        {"no labels: nothing reported", {"show", "error", "close"}, false, {}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bridge_->ClearCalls();
        paid_.clear();
        // The entry is not restarted between these cases, so the count, the payments and the calls
        // are reset by hand.
        save_->SetWatchVideoTimes(0);
        std::optional<AdMsg> labels;
        if (c.labels) labels = AdMsg("MultiReward", "DoubleReward");
        // A new listener per case, because what it remembers belongs to one showing: a close pays
        // 5 even without "complete", a second close adds nothing, and a close after an error pays
        // nothing.
        TTadSDKUtil::RewardAdInteractionListener play(ads_->sdkUtil, [this] { paid_.push_back(5); }, labels,
                                                      {});
        // The names must match one of the five below; a misspelt one would be skipped silently.
        for (const auto& callback : c.callbacks) {
            if (callback == "show") play.OnAdShow();
            if (callback == "complete") play.OnVideoComplete();
            if (callback == "verify") play.OnRewardVerify(true, 1, "1");
            if (callback == "error") play.OnVideoError();
            if (callback == "close") play.OnAdClose();
        }
        EXPECT_EQ(paid_, c.paid);
        EXPECT_EQ(save_->WatchVideoTimes(), c.watched);
        EXPECT_EQ(AdCalls(), c.reports);
    }
    // The log is not cleared in the loop, so these look across all the cases.
    EXPECT_TRUE(log().Contains(LogLevel::Info, "verify:True amount:1 name:1"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "rewardVideoAd error"));
}

TEST_F(MTTsdkModuleTest, TheFirstVideoIsDatedOnceAndTheCountersAreSaved) {
    clock().Set(platform::DateTime::FromParts(2024, 6, 2, 8, 30, 15));
    save_->SetCurrentStage(7);
    TTadSDKUtil::RewardAdInteractionListener first(ads_->sdkUtil, {}, std::nullopt, {});
    first.OnAdClose();
    clock().Set(platform::DateTime::FromParts(2024, 6, 3, 9, 0, 0));
    save_->SetCurrentStage(9);
    // The second close raises the count to 2 but leaves the date and stage of the first, although
    // clock and stage have both moved on.
    TTadSDKUtil::RewardAdInteractionListener second(ads_->sdkUtil, {}, std::nullopt, {});
    second.OnAdClose();

    auto saved = platform::ParseJson(save_->SaveAll());
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["_firstVideoDate"], "2024-06-02 08:30:15");
    EXPECT_EQ((*saved)["_firstVideoLevel"], 7);
    EXPECT_EQ((*saved)["_watchVideoTimes"], 2);

    // An empty date counts as none.
    save_->SetFirstVideoDate(std::string());
    TTadSDKUtil::RewardAdInteractionListener third(ads_->sdkUtil, {}, std::nullopt, {});
    // With the date blank, this close writes date and stage together again, from the clock and
    // stage set before the second video: 3 June and 9.
    third.OnAdClose();
    EXPECT_EQ(save_->FirstVideoDate(), std::optional<std::string>("2024-06-03 09:00:00"));
    EXPECT_EQ(save_->FirstVideoLevel(), 9);
}

TEST_F(MTTsdkModuleTest, FullScreenVideoAndItsCoolDown) {
    // The showCDcount of 3 is what ShowCD is expected to become once the video has really shown.
    platform::Json row = {{"key", 10003}, {"condition", 1}, {"parameter", {1}}, {"showCDcount", 3}};
    RegisterSheet<OpenSheetData>("ad2", platform::Json::array({row}));
    struct Case {
        const char* name;
        bool loadedFirst;
        AdsMode modeAtShow;
        int coolDown;      // after the show has had time to play
        // In the first two cases one answer follows the show: a played video is replaced by a new
        // load, and a show with nothing loaded starts one. A video that never plays brings none.
        int answersAfter;  // full-screen loads answered since the show
        bool ready;        // a full-screen video waits for the next show
    } cases[] = {
        {"a loaded video is shown", true, AdsMode::Fill, 3, 1, true},
        {"nothing loaded", false, AdsMode::Fill, 0, 1, true},
        {"a loaded video that never plays", true, AdsMode::Never, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StopEntry();
        Start();
        open_->InitAndAdjustOpenDatas();
        auto record = save_->openDict().GetData(10003);
        ASSERT_TRUE(record);
        ASSERT_EQ(record->ShowCD(), 0);
        sdk_->SetMode(AdsMode::Fill);
        if (c.loadedFirst) {
            ads_->InitAllAD();
            Seconds(1);
            ASSERT_TRUE(ads_->sdkUtil->fullScreenVideoAd);
            EXPECT_EQ(ads_->sdkUtil->fullScreenVideoAd->slot().codeId, "test_fullscreen_slot");
        }
        // The mode changes only after loading, so a video that was filled can still fail to play.
        // Clearing the log drops the first load's line, leaving only later answers to count.
        sdk_->SetMode(c.modeAtShow);
        log().Clear();
        ads_->ShowFullScreenVideoAd(EFunction::FullScreenVideo_GameOver);
        EXPECT_EQ(record->ShowCD(), 0);  // asked to show is not shown
        EXPECT_EQ(log().Contains(LogLevel::Error, "请先加载广告"), !c.loadedFirst);
        Seconds(3);
        EXPECT_EQ(record->ShowCD(), c.coolDown);
        EXPECT_EQ(log().Count("OnFullScreenAdLoad"), c.answersAfter);
        EXPECT_EQ(static_cast<bool>(ads_->sdkUtil->fullScreenVideoAd), c.ready);
    }
}

TEST_F(MTTsdkModuleTest, ADestroyedModuleIgnoresLateAnswers) {
    Load(kGift, 1);
    ads_->InitAllAD();
    // No frame has run since the requests, so both are still unanswered when the entry stops.
    StopEntry();
    Seconds(1);  // the answers come to listeners whose wrapper is gone
    // The logged line proves that the listener did run after the stop.
    EXPECT_EQ(log().Count("OnRewardVideoAdLoad"), 1);
    EXPECT_TRUE(paid_.empty());
}

TEST_F(MTTsdkModuleTest, DownloadProgressOnlyLogs) {
    TTadSDKUtil::AppDownloadListener download(ads_->sdkUtil);
    struct Case {
        std::function<void()> call;
        LogLevel level;
        const char* text;
    } cases[] = {
        {[&] { download.OnDownloadActive(100, 10, "a.apk", "A"); }, LogLevel::Info,
         "下载中，点击下载区域暂停"},
        {[&] { download.OnDownloadPaused(100, 10, "a.apk", "A"); }, LogLevel::Info,
         "下载暂停，点击下载区域继续"},
        {[&] { download.OnDownloadFailed(100, 10, "a.apk", "A"); }, LogLevel::Error,
         "下载失败，点击下载区域重新下载"},
        {[&] { download.OnDownloadFinished(100, "a.apk", "A"); }, LogLevel::Info,
         "下载完成，点击下载区域重新下载"},
        {[&] { download.OnInstalled("a.apk", "A"); }, LogLevel::Info, "安装完成，点击下载区域打开"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each callback must log exactly one entry, so earlier ones are removed first.
        log().Clear();
        c.call();
        auto entries = log().Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, c.level);
        EXPECT_EQ(entries[0].text, c.text);
    }
    log().Clear();
    download.OnIdle();
    EXPECT_TRUE(log().Entries().empty());
    // The calls were last cleared in Start, so this covers every download callback above.
    EXPECT_TRUE(bridge_->Calls().empty());
}

}  // namespace
}  // namespace progression_test
