// The gift dialog, the reward popup, the idle-task screen and its video offer over the shipped package:
// what each claim pays (plain and by video), the buttons held back on real time, the task timers, and the
// dialogs opened without their message.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "framework/core/Q.h"
#include "framework/core/QTools.h"
#include "game/progression/MArchive.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MOnlineGiftModule.h"
#include "game/progression/MstandbyTaskModule.h"
#include "game/screens/MGiftPanel.h"
#include "game/screens/MRewardPanel.h"
#include "game/screens/MStandbyTaskPanel.h"
#include "game/screens/MVideoPopPanel.h"
#include "game/screens/ScreenKit.h"
#include "platform/core/Time.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/Window.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"
#include "tests/game/progression/EntryFixture.h"
#include "tests/platform/desktop/DesktopTestKit.h"

namespace gift_screens_test {

using namespace archery;
using qelto::QTools;

// Expected texts are looked up by key at run time, so the tests follow the language table instead
// of fixing its wording. The args go along with the key, as in Text(50003, {1}).
std::string Text(int key, const platform::Args& args = {}) {
    return QTools::GetLanguageText(key, args);
}

// A label that is gone or was never bound reads "<unset>", so the comparison fails with a readable
// value. An empty label reads "", which keeps the two cases apart for the row without names.
template <class T>
std::string LabelOf(const std::weak_ptr<T>& w) {
    auto* label = W(w);
    return label ? label->text() : "<unset>";
}

class GiftScreensTest : public entry_test::EntryFixture {
protected:
    // Call this before the other helpers: save_ and items_ are null until it ends, and Coins(),
    // Diamonds() and Queued() go through them. It returns void because the ASSERT_ macros can only
    // be used in a void function.
    void Launch() {
        auto* entry = StartLaunch();
        ASSERT_TRUE(entry);
        ASSERT_TRUE(RunUntil([&] { return entry->launchCompleted(); }, 3000)) << Problems();
        ASSERT_TRUE(RunUntil([] { return OpenedTop() != nullptr; }, 600));
        save_ = qelto::Q::ArchiveModule<MArchive>();
        items_ = qelto::Q::Module<MItemModule>();
        ASSERT_TRUE(save_ && items_);
    }

    // Opens P with the given message and runs frames until it is open; empty args open it without
    // one. The check is an EXPECT because a function that returns a value cannot use ASSERT_.
    template <class P>
    std::shared_ptr<P> Open(const platform::Args& args) {
        auto panel = UI()->GetPanel<P>();
        UI()->OpenPanel(panel, false, nullptr, args);
        EXPECT_TRUE(RunUntil([&] { return panel->isOpened(); }, 600)) << P::StaticType().FullName();
        return panel;
    }
    // Closing takes frames, so tests wait here before they open the same panel again. The result
    // is a bool so that the caller can stop the test on it.
    template <class P>
    bool Closed() {
        return RunUntil([] { return UI()->GetPanel<P>()->isClosed(); }, 600);
    }

    // Presses a button once the video of its offer has had time to load.
    void PressAfterLoad(const std::weak_ptr<platform::Button>& button) {
        // The load delay is in seconds and the game runs 60 frames a second; the five extra frames
        // carry it past the edge.
        Frames(static_cast<int>(platform::AdsSdk::kLoadDelay * 60) + 5);
        ASSERT_TRUE(W(button));
        W(button)->Press();
    }
    // Frames until the reward popup is open (a shown video closes after its play time).
    std::shared_ptr<MRewardPanel> Reward() {
        auto reward = UI()->GetPanel<MRewardPanel>();
        EXPECT_TRUE(RunUntil([&] { return reward->isOpened(); }, 600)) << Problems();
        return reward;
    }

    // 10001 and 10002 are item ids here. The idle-task tests use the same numbers for task rows,
    // which are something else.
    std::int64_t Coins() const { return items_->GetItemCount(10001); }
    std::int64_t Diamonds() const { return items_->GetItemCount(10002); }

    // Every argument of the bridge's calls to one method, as JSON texts joined by ",".
    std::vector<std::string> Calls(std::string_view method) const {
        // One entry per call, in call order, so comparing the whole vector also checks how often
        // the method was called. Strings keep their JSON quotes and numbers stand bare, as in
        // "COIN","挂机任务",100.
        std::vector<std::string> out;
        for (const auto& call : bridge_->CallsTo(method)) {
            std::string line;
            for (const auto& arg : call.args)
                line += (line.empty() ? "" : ",") + platform::JavaValueToJson(arg)["value"].dump();
            out.push_back(line);
        }
        return out;
    }
    // Whether the statistics queue holds a record containing the text.
    bool Queued(const std::string& text) {
        // A substring is enough, so a caller names just the fields it cares about, and the record
        // may stand anywhere in the queue.
        for (const auto& record : save_->logCacheList())
            if (record.find(text) != std::string::npos) return true;
        return false;
    }

    // Errors logged so far, but the test launch's own (no shooting controller is made here).
    std::string Errors() {
        // Tests compare the result with "", so a failure prints the unexpected messages
        // themselves.
        std::string out;
        for (const auto& e : log().Entries())
            if (e.level == platform::LogLevel::Error &&
                e.text.find("shooting controller") == std::string::npos)
                out += e.text + "\n";
        return out;
    }

    // Both are filled by Launch() and empty before it.
    std::shared_ptr<MArchive> save_;
    std::shared_ptr<MItemModule> items_;
};

// ---- gift dialog ----

struct GiftTextsCase {
    GiftType type;
    // Language keys for the labels of the same names on the dialog.
    int title, describe, video, tips, normalGet;
};

// The one dialog serves all four types and is closed between them, so its texts have to be set at
// each opening and not just when it is first built.
TEST_F(GiftScreensTest, EachGiftTypeShowsItsTexts) {
    Launch();
    // 1 means today's plain daily gift is still open, so the DailyLogin row expects key 190010.
    // The end of the test sets 0 and expects 190013 for the same gift.
    save_->getDailyReward = 1;
    const std::vector<GiftTextsCase> cases = {
        {GiftType::OnlineGift, 190001, 190004, 190007, 190011, 190010},
        {GiftType::UmbrellaGift, 190002, 190005, 190008, 190012, 190018},
        {GiftType::DailyLogin, 190003, 190006, 190009, 190014, 190010},
        {GiftType::OverGift, 190015, 190016, 190017, 190019, 190018},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto gift = Open<MGiftPanel>({GiftMsg(c.type, 100, 10)});
        const auto& v = *gift->MV;
        EXPECT_EQ(LabelOf(v.title_richlabel), Text(c.title));
        EXPECT_EQ(LabelOf(v.describe_richlabel), Text(c.describe));
        EXPECT_EQ(LabelOf(v.video_richlabel), Text(c.video));
        EXPECT_EQ(LabelOf(v.tips_richlabel), Text(c.tips));
        EXPECT_EQ(LabelOf(v.normalGet_richlabel), Text(c.normalGet));
        EXPECT_EQ(LabelOf(v.coin_richlabel), "100");
        EXPECT_EQ(LabelOf(v.diamond_richlabel), "10");
        UI()->ClosePanel(gift);
        ASSERT_TRUE(Closed<MGiftPanel>());
    }
    // Today's plain daily gift already taken: its plain label says so.
    save_->getDailyReward = 0;
    auto gift = Open<MGiftPanel>({GiftMsg(GiftType::DailyLogin, 100, 10)});
    EXPECT_EQ(LabelOf(gift->MV->normalGet_richlabel), Text(190013));
}

// One gift and one way to claim it. The amounts in the message and the amounts gained are separate
// fields, because the multiple depends on the type and on the video.
struct ClaimCase {
    const char* name;
    GiftType type;
    int coin, diamond;
    bool video;
    // Change in the balance over the claim, not the balance itself; 0 means the claim pays
    // nothing.
    int coinsGained, diamondsGained;
    std::vector<std::string> popup;  // item texts; empty: no popup
    int describe;                    // the popup's description key
    const char* clickLabel;          // the video click's position label
    const char* adName;              // the "ad" event's ad name
};

// By video the online gift pays three times its amounts (100 to 300), the over and daily gifts
// twice (50 to 100, 200 to 400), and the umbrella gift once (60 stays 60), though its click label
// is TripleReward. Claimed plainly, the umbrella and over gifts just close, without pay or popup.
const ClaimCase kClaims[] = {
    {"online plain", GiftType::OnlineGift, 100, 10, false, 100, 10, {"+100", "+10"}, 170004, "", ""},
    {"online video",
     GiftType::OnlineGift,
     100,
     10,
     true,
     300,
     30,
     {"+300", "+30"},
     170003,
     "TripleReward",
     "online"},
    {"umbrella plain closes", GiftType::UmbrellaGift, 60, 3, false, 0, 0, {}, 0, "", ""},
    {"umbrella video",
     GiftType::UmbrellaGift,
     60,
     3,
     true,
     60,
     3,
     {"+60", "+3"},
     170003,
     "TripleReward",
     "umbrella"},
    {"over plain closes", GiftType::OverGift, 50, 0, false, 0, 0, {}, 0, "", ""},
    {"over video", GiftType::OverGift, 50, 0, true, 100, 0, {"+100"}, 170003, "DoubleReward", "end_bonus"},
    {"daily video before the plain claim",
     GiftType::DailyLogin,
     200,
     5,
     true,
     400,
     10,
     {"+400", "+10"},
     170003,
     "DoubleReward",
     "daily"},
    {"diamonds only", GiftType::OnlineGift, 0, 5, false, 0, 5, {"+5"}, 170004, "", ""},
};

// Every row of kClaims runs as a test of its own, with a fresh fixture and its own launch, so no
// claim sees the balance or flags left by another.
class GiftClaimTest : public GiftScreensTest, public testing::WithParamInterface<ClaimCase> {};

TEST_P(GiftClaimTest, PaysItsMultiple) {
    const ClaimCase& c = GetParam();
    Launch();
    // Both daily claims start open, so the daily row can show that the video uses up its own flag
    // and leaves the plain one.
    save_->getDailyReward = 1;
    save_->SetGetVideoDailyReward(1);
    // The launch may leave items in the save, so the checks below use differences from these
    // balances.
    const auto coins = Coins(), diamonds = Diamonds();
    const int onlineState = save_->OnlineGiftState();
    auto gift = Open<MGiftPanel>({GiftMsg(c.type, c.coin, c.diamond)});
    if (c.video) {
        PressAfterLoad(gift->MV->video_button);
        // The vector holds exactly one call, so a press reported twice fails as well.
        EXPECT_EQ(Calls("OnAdButtonClick"),
                  std::vector<std::string>{std::string("\"RewardVideo\",\"MultiReward\",\"") + c.clickLabel +
                                           "\""});
    } else {
        // 130 frames at 60 a second are about 2.17 seconds.
        Frames(130);  // the plain claim shows after two seconds
        ASSERT_TRUE(Shown(gift->MV->normalGet_button));
        W(gift->MV->normalGet_button)->Press();
    }
    if (c.popup.empty()) {
        EXPECT_TRUE(Closed<MGiftPanel>());
        // A popup opened late would slip past an immediate check, so a few more frames run first.
        Frames(10);
        EXPECT_FALSE(UI()->GetPanel<MRewardPanel>()->isOpened());
    } else {
        auto reward = Reward();
        const auto& v = *reward->MV;
        // The popup has two item slots, and popup[0] and popup[1] are read below.
        ASSERT_LE(c.popup.size(), 2u);
        EXPECT_TRUE(Shown(v.item_1_image));
        EXPECT_EQ(LabelOf(v.item_1_richlabel), c.popup[0]);
        // The second slot must be hidden when just one item is paid, as in the coins-only and
        // diamonds-only rows.
        EXPECT_EQ(Shown(v.item_2_image), c.popup.size() == 2);
        if (c.popup.size() == 2) {
            EXPECT_EQ(LabelOf(v.item_2_richlabel), c.popup[1]);
        }
        EXPECT_EQ(LabelOf(v.describe_richlabel), Text(c.describe));
        EXPECT_TRUE(Closed<MGiftPanel>());
    }
    EXPECT_EQ(Coins() - coins, c.coinsGained);
    EXPECT_EQ(Diamonds() - diamonds, c.diamondsGained);
    if (c.type == GiftType::OnlineGift) {
        // Only the direction is checked, so the test does not depend on how far one claim moves
        // the state.
        EXPECT_GT(save_->OnlineGiftState(), onlineState) << "the chain moved on";
    }
    if (c.video) {
        EXPECT_TRUE(Queued(std::string("ad_name=") + c.adName)) << c.adName;
    }
    if (c.type == GiftType::DailyLogin) {
        EXPECT_EQ(save_->getDailyReward, 1) << "the video leaves the plain daily gift";
        EXPECT_EQ(save_->GetVideoDailyReward(), 0);
        // 400 is the doubled amount: the record carries what was paid, not the 200 in the message.
        EXPECT_TRUE(Queued("resource_event=daily_ad&parameter=1&amount=400"));
    }
}

// GoogleTest allows only letters, digits and underscores in a parameter name, so "online plain"
// becomes "online_plain". Case names must still differ after this change.
INSTANTIATE_TEST_SUITE_P(Claims, GiftClaimTest, testing::ValuesIn(kClaims), [](const auto& info) {
    std::string name = info.param.name;
    // The cast to unsigned char is needed because isalnum has undefined behaviour for negative
    // char values.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// Goes through one day in order: the video claim, then the plain claim, then a third try that must
// pay nothing.
TEST_F(GiftScreensTest, TheDailyGiftPaysOncePlainlyAfterItsVideoAndThenNoMore) {
    Launch();
    save_->getDailyReward = 1;
    auto gift = Open<MGiftPanel>({GiftMsg(GiftType::DailyLogin, 200, 5)});
    PressAfterLoad(gift->MV->video_button);
    UI()->ClosePanel(Reward());
    ASSERT_TRUE(Closed<MRewardPanel>());

    // Taken after the video has paid, so the 200 expected below is the plain claim alone.
    const auto coins = Coins();
    gift = Open<MGiftPanel>({GiftMsg(GiftType::DailyLogin, 200, 5)});
    Frames(130);
    W(gift->MV->normalGet_button)->Press();
    Reward();
    EXPECT_EQ(Coins() - coins, 200);
    EXPECT_EQ(save_->getDailyReward, 0);
    // The count is 1 after a video claim and a plain one, so the video claim has not added to it.
    EXPECT_EQ(save_->GetDailyTimes, 1);
    EXPECT_TRUE(Queued("resource_event=daily&parameter=1&amount=200"));

    // Taken today: the plain claim is inert and the dialog stays.
    UI()->ClosePanel<MRewardPanel>();
    gift = Open<MGiftPanel>({GiftMsg(GiftType::DailyLogin, 200, 5)});
    Frames(130);
    W(gift->MV->normalGet_button)->Press();
    // Gives a wrong payment or a wrong close time to happen before the two checks.
    Frames(30);
    EXPECT_TRUE(gift->isOpened());
    // Still measured from the balance before the plain claim, so 200 means the second press added
    // nothing.
    EXPECT_EQ(Coins() - coins, 200);
}

TEST_F(GiftScreensTest, BackAndThePlainClaimWaitTwoRealSecondsWhileTheVideoIsLive) {
    Launch();
    platform::Time::SetTimeScale(0);  // a paused game still counts real time
    auto gift = UI()->GetPanel<MGiftPanel>();
    // The wait starts when the dialog starts opening (its template loads first).
    double opened = -1;
    // Added before OpenPanel, so the Opening state cannot be missed. The time is taken there and
    // not when the panel reports open, because the wait is already running by then.
    gift->onPanelStateChange += [&](const std::shared_ptr<qelto::QPanel>&, qelto::EPanelState state) {
        if (state == qelto::EPanelState::Opening) opened = platform::Time::unscaledTime();
    };
    UI()->OpenPanel(gift, false, nullptr, {GiftMsg(GiftType::OnlineGift, 100, 10)});
    ASSERT_TRUE(RunUntil([&] { return gift->isOpened(); }, 600));
    const auto& v = *gift->MV;
    // The loop stops at 1.95 so that its last check falls before the two-second mark; one frame is
    // about 0.017 seconds. The five frames after it add about 0.083, which brings the time to at
    // least 2.03, when both buttons must show.
    while (platform::Time::unscaledTime() - opened < 1.95) {
        ASSERT_FALSE(Shown(v.back_button)) << platform::Time::unscaledTime() - opened;
        ASSERT_FALSE(Shown(v.normalGet_button));
        ASSERT_TRUE(Shown(v.video_button));
        ASSERT_TRUE(W(v.video_button)->IsInteractable());
        Frames(1);
    }
    Frames(5);
    EXPECT_TRUE(Shown(v.back_button));
    EXPECT_TRUE(Shown(v.normalGet_button));
    // Back grants nothing and leaves the gift where it was.
    const auto coins = Coins();
    const int state = save_->OnlineGiftState();
    W(v.back_button)->Press();
    EXPECT_TRUE(Closed<MGiftPanel>());
    EXPECT_EQ(Coins(), coins);
    EXPECT_EQ(save_->OnlineGiftState(), state);

    // Every opening starts the wait again.
    gift = Open<MGiftPanel>({GiftMsg(GiftType::OnlineGift, 100, 10)});
    // Checked right after opening: buttons left visible from the previous opening would fail here.
    EXPECT_FALSE(Shown(v.back_button));
    // The time scale is static state shared with later tests, so it goes back to normal.
    platform::Time::SetTimeScale(1);
}

// Covers a first opening without a message, a later one without a message, and one with an
// argument of the wrong type.
TEST_F(GiftScreensTest, AGiftOrRewardOpenedWithoutItsMessageKeepsWhatItShowed) {
    Launch();
    // Never given a gift: its buttons do nothing.
    const auto coins = Coins();
    auto empty = Open<MGiftPanel>({});
    // A button may be unbound here, so it is pressed only if it exists.
    for (const auto* button : {&empty->MV->video_button, &empty->MV->normalGet_button})
        if (auto* b = W(*button)) b->Press();
    // About 3.3 seconds, well past the two-second wait, so a delayed claim would show in the
    // coins.
    Frames(200);
    EXPECT_EQ(Coins(), coins);
    EXPECT_TRUE(bridge_->CallsTo("OnAdButtonClick").empty());
    UI()->ClosePanel(empty);
    ASSERT_TRUE(Closed<MGiftPanel>());

    auto gift = Open<MGiftPanel>({GiftMsg(GiftType::OnlineGift, 0, 5)});
    // An amount of 0 hides its whole entry instead of showing "0".
    EXPECT_FALSE(Shown(gift->MV->coin_recttransform));
    EXPECT_TRUE(Shown(gift->MV->diamond_recttransform));
    UI()->ClosePanel(gift);
    ASSERT_TRUE(Closed<MGiftPanel>());
    gift = Open<MGiftPanel>({});
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "without its GiftMsg"));
    ASSERT_TRUE(gift->giftMsg());
    // The message of the previous opening is kept, so the dialog still shows 5 diamonds.
    EXPECT_EQ(gift->giftMsg()->diamond, 5);
    EXPECT_EQ(LabelOf(gift->MV->diamond_richlabel), "5");
    UI()->ClosePanel(gift);
    ASSERT_TRUE(Closed<MGiftPanel>());

    auto reward = Open<MRewardPanel>({RewardMsg(RewardType::Normal, {EItem::COIN}, {1500})});
    EXPECT_EQ(LabelOf(reward->MV->item_1_richlabel), "+1.5K");
    auto* icon = W(reward->MV->item_1_image);
    ASSERT_TRUE(icon && icon->sprite());
    EXPECT_EQ(icon->sprite()->Name(), "icon_coin");
    UI()->ClosePanel(reward);
    ASSERT_TRUE(Closed<MRewardPanel>());
    // A string in place of the RewardMsg is handled like a missing one: a warning, and the old
    // item stays.
    reward = Open<MRewardPanel>({std::string("not a reward")});
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "without its RewardMsg"));
    EXPECT_EQ(LabelOf(reward->MV->item_1_richlabel), "+1.5K");
    // The openings without a message may log warnings but no errors.
    EXPECT_EQ(Errors(), "");
}

TEST_F(GiftScreensTest, AnEmptyRewardShowsNoItem) {
    Launch();
    auto reward = Open<MRewardPanel>({RewardMsg(RewardType::Normal, {}, {})});
    EXPECT_FALSE(Shown(reward->MV->item_1_image));
    EXPECT_FALSE(Shown(reward->MV->item_2_image));
    EXPECT_EQ(LabelOf(reward->MV->describe_richlabel), Text(170004));
    // A gift row of nothing pays nothing and shows the same.
    UI()->ClosePanel(reward);
    ASSERT_TRUE(Closed<MRewardPanel>());
    auto gift = Open<MGiftPanel>({GiftMsg(GiftType::OnlineGift, 0, 0)});
    Frames(130);
    // With both amounts 0 the claim still goes through and opens the popup, which then has no
    // items.
    W(gift->MV->normalGet_button)->Press();
    reward = Reward();
    EXPECT_FALSE(Shown(reward->MV->item_1_image));
    EXPECT_FALSE(Shown(reward->MV->item_2_image));
}

// items and amounts run in parallel: amounts[i] belongs to items[i]. shown lists what must be
// visible, at most two entries.
struct RewardCase {
    std::vector<EItem> items;
    std::vector<int> amounts;
    std::vector<std::pair<std::string, std::string>> shown;  // icon, text of the items shown
};

TEST_F(GiftScreensTest, RewardItemsShowTheirIconsAndCompactAmounts) {
    Launch();
    // Small amounts stay whole (3 gives "+3"). Thousands and millions keep one decimal, even a
    // zero: 2000 gives "+2.0K" and 1500000 gives "+1.5M".
    const std::vector<RewardCase> cases = {
        {{EItem::EXP, EItem::DIAMOND}, {3, 2000}, {{"icon_exp", "+3"}, {"icon_diamond", "+2.0K"}}},
        {{EItem::COIN}, {1500000}, {{"icon_coin", "+1.5M"}}},
        // Only the first two of more.
        {{EItem::DIAMOND, EItem::COIN, EItem::EXP}, {1, 2, 3}, {{"icon_diamond", "+1"}, {"icon_coin", "+2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.front().second);
        auto reward = Open<MRewardPanel>({RewardMsg(RewardType::Normal, c.items, c.amounts)});
        const auto& v = *reward->MV;
        // Arrays over the two slots let the loop check each slot by index.
        const std::weak_ptr<platform::Image> images[] = {v.item_1_image, v.item_2_image};
        const std::weak_ptr<platform::RichLabel> labels[] = {v.item_1_richlabel, v.item_2_richlabel};
        for (std::size_t i = 0; i < 2; ++i) {
            // With one coin item, slot 0 must show and slot 1 must be hidden; the next line then
            // skips the icon and text of the hidden slot.
            ASSERT_EQ(Shown(images[i]), i < c.shown.size()) << i;
            if (i >= c.shown.size()) continue;
            auto sprite = W(images[i])->sprite();
            ASSERT_TRUE(sprite);
            EXPECT_EQ(sprite->Name(), c.shown[i].first);
            EXPECT_EQ(LabelOf(labels[i]), c.shown[i].second);
        }
        UI()->ClosePanel(reward);
        ASSERT_TRUE(Closed<MRewardPanel>());
    }
}

// ---- idle tasks ----

class TaskScreensTest : public GiftScreensTest {
protected:
    // Slot n's last claim, n from 1.
    void SetLastClaims(std::vector<platform::DateTime> times) {
        // The save keeps the times as text, so they are formatted first and the list is replaced
        // as a whole. Slot n is entry n - 1.
        std::vector<std::string> texts;
        for (auto t : times) texts.push_back(t.Format());
        save_->LastGetTime = texts;
    }
    std::shared_ptr<MStandbyTaskPanel> OpenTasks() {
        auto panel = Open<MStandbyTaskPanel>({});
        // The tests index comps()[0] to comps()[2], so three widgets must exist.
        EXPECT_EQ(panel->comps().size(), 3u);
        return panel;
    }
    // Turns channels of 0 to 255 into the 0 to 1 floats that a label's colour uses; 255 becomes
    // 1.0.
    static platform::Color Color(platform::Color32 c) {
        return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
    }
};

TEST_F(TaskScreensTest, ReadyAndWaitingTasksShowTheirTimersAndColours) {
    Launch();
    auto panel = OpenTasks();
    const auto now = MArchive::Now();
    // Slot 1 (30 min) claimed 10 minutes ago; slots 2 and 3 (60 and 120 min) long ago.
    SetLastClaims({now.AddSeconds(-600), platform::DateTime{0}, platform::DateTime{0}});
    // The widgets were built before the claim times changed, so they are refreshed by hand before
    // their labels are read.
    for (const auto& comp : panel->comps()) {
        comp->refreshCompMsg();
        comp->countdownTime();
    }
    const auto& waiting = *panel->comps()[0]->compView();
    EXPECT_EQ(LabelOf(waiting.remindTime_richlabel), "00:10:00/30" + Text(50005));
    // 600 of 1800 seconds have passed, hence one third.
    EXPECT_NEAR(W(waiting.time_image)->fillAmount(), 1.0f / 3.0f, 1e-4);
    EXPECT_FALSE(W(waiting.getReward_button)->interactable());
    EXPECT_EQ(W(waiting.getReward_richlabel)->color(), Color(MsbTaskComp::kWaitColor));

    const auto& ready = *panel->comps()[2]->compView();
    // The elapsed time stops at the task's length however long ago the claim was. 120 minutes are
    // written as 2 with text 50006, while the 30-minute task uses text 50005.
    EXPECT_EQ(LabelOf(ready.remindTime_richlabel), "02:00:00/2" + Text(50006));
    EXPECT_EQ(W(ready.time_image)->fillAmount(), 1.0f);
    EXPECT_TRUE(W(ready.getReward_button)->interactable());
    EXPECT_EQ(W(ready.getReward_richlabel)->color(), Color(MsbTaskComp::kReadyColor));
    EXPECT_EQ(LabelOf(ready.getTimes_richlabel), Text(50003, {1}));

    // Waiting turns to ready on its own: the 30-minute task, 20 minutes later.
    clock().Advance(20 * 60);
    // 10 + 20 minutes reach the 30 exactly, and one frame is enough without another
    // refreshCompMsg().
    Frames(1);
    EXPECT_EQ(LabelOf(waiting.remindTime_richlabel), "00:30:00/30" + Text(50005));
    EXPECT_TRUE(W(waiting.getReward_button)->interactable());
}

TEST_F(TaskScreensTest, TitleAndDescriptionTurnWithTheClaimsOfTheDay) {
    Launch();
    auto panel = OpenTasks();
    auto comp = panel->comps()[0];  // row 10001: three claims, two names and descriptions
    // Claims left → claims made k = 3 - left; the text of k mod 2, never a negative index.
    const std::vector<std::pair<int, int>> cases = {{3, 0}, {2, 1}, {1, 0}, {5, 0}, {4, 1}};
    // With 2 left, k = 1 picks the second text. With 4 left, k = -1, whose remainder in C++ is -1,
    // yet index 1 is expected; with 5 left, k = -2 gives index 0.
    for (auto [left, index] : cases) {
        SCOPED_TRACE(left);
        comp->data()->set_getRemainTimes(left);
        comp->refreshCompMsg();
        EXPECT_EQ(LabelOf(comp->compView()->describe_richlabel), Text(comp->row()->taskDescribe[index]));
        EXPECT_EQ(LabelOf(comp->compView()->title_richlabel), Text(comp->row()->taskName[index]));
    }
    // A row without names or descriptions shows empty texts.
    auto bare = std::make_shared<StandbyRowData>(*comp->row());
    // Points at the same object as bare, so the clearing below shows through it. The row was
    // copied first, which leaves the shared table row as it was.
    const MsbTaskComp::RowPtr bareRow = bare;
    bare->taskName.clear();
    bare->taskDescribe.clear();
    auto widget =
        std::make_shared<MsbTaskComp>(bareRow, W(panel->MV->comps_recttransform), panel->spriteAtlas());
    EXPECT_EQ(LabelOf(widget->compView()->title_richlabel), "");
    EXPECT_EQ(LabelOf(widget->compView()->describe_richlabel), "");
    // This widget was made outside the panel's own list, so the test destroys it itself.
    widget->DoDestroy();
}

TEST_F(TaskScreensTest, TheLastClaimSellsOutAndTheVideoPaysTwiceMore) {
    Launch();
    auto panel = OpenTasks();
    SetLastClaims({platform::DateTime{0}, platform::DateTime{0}, platform::DateTime{0}});
    auto comp = panel->comps()[0];  // row 10001: 100 coins, no diamonds
    // One claim left makes the next press the last one, which brings up the sold-out state.
    comp->data()->set_getRemainTimes(1);
    comp->refreshCompMsg();
    // Lets the countdown see the new claim times, so the button is live before the press.
    Frames(1);
    const auto coins = Coins(), diamonds = Diamonds();
    const int tasks = save_->GetTaskTimes();
    ASSERT_TRUE(W(comp->compView()->getReward_button)->IsInteractable());
    W(comp->compView()->getReward_button)->Press();

    // No frame has run since the press: the claim pays at once, before any video is offered.
    EXPECT_EQ(Coins() - coins, 100);
    EXPECT_EQ(Diamonds(), diamonds);
    EXPECT_EQ(comp->data()->getRemainTimes(), 0);
    EXPECT_TRUE(Shown(comp->compView()->soldout_image));
    EXPECT_FALSE(Shown(comp->compView()->downui_recttransform));
    EXPECT_EQ(save_->GetTaskTimes(), tasks + 1);
    // A task without diamonds makes a single call; there is no "DIAMOND" call with 0.
    EXPECT_EQ(Calls("OnGetCoins"), std::vector<std::string>{"\"COIN\",\"挂机任务\",100"});
    EXPECT_TRUE(Queued("resource_event=standby&parameter=10001&amount=100"));
    // The claim must stamp slot 1 with the current time. A range is used because the two times are
    // read at different moments.
    EXPECT_GE(MinutesBetween(save_->GetTaskDateTime(1), MArchive::Now()), 0.0);
    EXPECT_LT(MinutesBetween(save_->GetTaskDateTime(1), MArchive::Now()), 1.0);

    auto pop = UI()->GetPanel<MVideoPopPanel>();
    // The offer opens by itself after the claim; the test does not open it.
    ASSERT_TRUE(RunUntil([&] { return pop->isOpened(); }, 600));
    EXPECT_EQ(LabelOf(pop->MV->describe_richlabel), Text(130003));
    EXPECT_FALSE(Shown(pop->MV->cancel_button));
    PressAfterLoad(pop->MV->video_button);
    EXPECT_EQ(Calls("OnAdButtonClick"),
              std::vector<std::string>{"\"RewardVideo\",\"MultiReward\",\"TripleReward\""});
    auto reward = Reward();
    // The popup shows the total of 300: 100 from the claim and 200 more from the video. The
    // standby_ad record below holds just the added 200.
    EXPECT_EQ(LabelOf(reward->MV->item_1_richlabel), "+300");
    EXPECT_FALSE(Shown(reward->MV->item_2_image)) << "no diamonds: coins only";
    EXPECT_EQ(Coins() - coins, 300);
    EXPECT_EQ(Diamonds(), diamonds);
    EXPECT_TRUE(Closed<MVideoPopPanel>());
    // The end of the video may be reported through either method, but only once in all.
    EXPECT_EQ(Calls("OnAdEnd").size() + Calls("OnAdShowEnd").size(), 1u);
    EXPECT_TRUE(Queued("resource_event=standby_ad&parameter=10001&amount=200"));
    EXPECT_TRUE(Queued("ad_name=standby"));
}

TEST_F(TaskScreensTest, ATaskWithDiamondsPaysBothByVideoAndTheOfferWaitsToBeCancelled) {
    Launch();
    auto panel = OpenTasks();
    SetLastClaims({platform::DateTime{0}, platform::DateTime{0}, platform::DateTime{0}});
    auto comp = panel->comps()[1];  // row 10002: 200 coins, 2 diamonds
    comp->refreshCompMsg();
    Frames(1);
    const auto coins = Coins(), diamonds = Diamonds();
    W(comp->compView()->getReward_button)->Press();
    // Coins are reported before diamonds, one call each.
    EXPECT_EQ(Calls("OnGetCoins"),
              (std::vector<std::string>{"\"COIN\",\"挂机任务\",200", "\"DIAMOND\",\"挂机任务\",2"}));
    auto pop = UI()->GetPanel<MVideoPopPanel>();
    ASSERT_TRUE(RunUntil([&] { return pop->isOpened(); }, 600));
    PressAfterLoad(pop->MV->video_button);
    auto reward = Reward();
    // Three times the row in total: 200 coins become 600 and 2 diamonds become 6.
    EXPECT_EQ(LabelOf(reward->MV->item_1_richlabel), "+600");
    EXPECT_EQ(LabelOf(reward->MV->item_2_richlabel), "+6");
    EXPECT_EQ(Coins() - coins, 600);
    EXPECT_EQ(Diamonds() - diamonds, 6);

    // A second claim's offer: cancel only after two real seconds, and it pays nothing more.
    UI()->ClosePanel(reward);
    // Opened directly with the row instead of through another claim. The checks below go on using
    // pop, so GetPanel has to hand out the same panel again.
    Open<MVideoPopPanel>({VideoPopMsg(130003, comp->row())});
    // 100 frames are about 1.67 seconds, still inside the wait; the 30 after them bring it to
    // about 2.17.
    Frames(100);
    EXPECT_FALSE(Shown(pop->MV->cancel_button));
    Frames(30);
    ASSERT_TRUE(Shown(pop->MV->cancel_button));
    W(pop->MV->cancel_button)->Press();
    EXPECT_TRUE(Closed<MVideoPopPanel>());
    EXPECT_EQ(Coins() - coins, 600);
}

TEST_F(TaskScreensTest, ClosingGivesTheWidgetsBackAndReopeningBuildsThemAgain) {
    Launch();
    auto panel = OpenTasks();
    // A copy, because closing empties the panel's own list and the old widgets must still be there
    // to ask whether they were destroyed.
    const auto first = panel->comps();
    W(panel->MV->back_button)->Press();
    ASSERT_TRUE(Closed<MStandbyTaskPanel>());
    EXPECT_TRUE(panel->comps().empty());
    for (const auto& comp : first) EXPECT_TRUE(comp->isDestroyed());
    panel = OpenTasks();
    // Reopening must build live widgets, not hand back the destroyed ones.
    for (const auto& comp : panel->comps()) EXPECT_FALSE(comp->isDestroyed());
    EXPECT_EQ(LabelOf(panel->MV->title_richlabel), Text(50001));
    EXPECT_EQ(Errors(), "");
}

// ---- drawn ----

// Each screen drawn off-screen over the first screen: its popup frame and its buttons in their colours.
TEST_F(TaskScreensTest, TheScreensDrawTheirFramesAndButtons) {
    Launch();
    // Half of the 1080 by 1920 layout that the sample points below are measured in.
    auto frame = platform::DesktopWindow::OpenOffscreen(540, 960);
    ASSERT_TRUE(frame);
    platform::SceneRenderer renderer(frame->renderer());
    // Runs a frame so the latest state is on screen, draws it, reads the pixels back and also
    // writes them as a PNG into the data directory for viewing.
    auto draw = [&](const std::string& name) {
        Frames(1);
        renderer.DrawFrame();
        platform::PixelImage img;
        EXPECT_TRUE(frame->ReadLastFrame(img));
        EXPECT_TRUE(platform::WritePng(img, (dataDir() / name).string()));
        return img;
    };
    // Pixels are packed as 0xRRGGBB, so each channel is shifted down and masked to 0 to 255.
    auto red = [](std::uint32_t p) { return (p >> 16) & 255; };
    auto green = [](std::uint32_t p) { return (p >> 8) & 255; };
    auto blue = [](std::uint32_t p) { return p & 255; };

    auto gift = Open<MGiftPanel>({GiftMsg(GiftType::OnlineGift, 1500, 10)});
    // The plain claim has to be visible before the shot, or its sample below would hit the
    // background.
    Frames(130);
    const auto giftShot = draw("gift.png");
    // The video button (purple) below the rewards, the plain claim (orange) below it.
    const auto video = desktoptest::RgbAt(giftShot, 0.5f - 180.f / 1080, 0.5f + 240.f / 1920);
    EXPECT_GT(blue(video), green(video)) << std::hex << video;
    // Offsets from the centre in layout units become fractions of the picture: x = 0.5 + 150/1080,
    // about 0.639, and y = 0.5 + 400/1920, about 0.708, which is near pixel (345, 680). Channels
    // are compared with each other, so a slight change of shade does not matter.
    const auto plain = desktoptest::RgbAt(giftShot, 0.5f + 150.f / 1080, 0.5f + 400.f / 1920);
    EXPECT_GT(red(plain), blue(plain)) << std::hex << plain;
    UI()->ClosePanel(gift);
    ASSERT_TRUE(Closed<MGiftPanel>());

    Open<MRewardPanel>({RewardMsg(RewardType::Video, {EItem::COIN, EItem::DIAMOND}, {4500, 30})});
    const auto rewardShot = draw("reward.png");
    const auto ok = desktoptest::RgbAt(rewardShot, 0.5f + 150.f / 1080, 0.5f + 240.f / 1920);
    // Checks for a button with more green than blue, again without fixing an exact colour.
    EXPECT_GT(green(ok), blue(ok)) << std::hex << ok;
    UI()->ClosePanel<MRewardPanel>();
    ASSERT_TRUE(Closed<MRewardPanel>());

    const auto now = MArchive::Now();
    // Slots 1 and 3 are waiting (10 of 30 and 50 of 120 minutes) and slot 2 is ready, so one
    // picture holds both states.
    SetLastClaims({now.AddSeconds(-600), platform::DateTime{0}, now.AddSeconds(-3000)});
    OpenTasks();
    const auto tasksShot = draw("tasks.png");
    const auto panelBody = desktoptest::RgbAt(tasksShot, 0.5f, 0.5f);
    EXPECT_GT(red(panelBody), 180u) << "the cream panel body" << std::hex << panelBody;

    Open<MVideoPopPanel>({VideoPopMsg(130003, qelto::Q::RowData<StandbyRowData>(10002))});
    // Past the two-second wait, so the cancel button is in the picture too.
    Frames(130);
    // No colours are sampled here; the check is that the frame can be read back and written.
    draw("videopop.png");
}

}  // namespace gift_screens_test
