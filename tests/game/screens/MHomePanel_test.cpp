// The home screen over the shipped content: what it shows from the save and modules, and what its buttons do.
#include "game/screens/MHomePanel.h"

#include "framework/core/QTools.h"
#include "game/screens/MGiftPanel.h"
#include "game/screens/ScreenMessages.h"
#include "platform/anim/Animator.h"
#include "platform/anim/SkeletonComponents.h"
#include "platform/core/Clock.h"
#include "platform/ui/RectTransform.h"
#include "tests/game/screens/ScreenFixture.h"

namespace screens_test {
namespace {

using platform::Log;
using platform::LogLevel;

// Each test starts from a launched game and prepares the save before it opens home, since most
// checks are about what the panel reads at its opening. Reopening is how a changed save is brought
// to the screen.
class HomeTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        Launch();
    }
    // A missing panel is only reported here, because a gtest ASSERT cannot be used in a function
    // that returns a value. Callers must therefore assert the pointer themselves before they go
    // through it.
    std::shared_ptr<MHomePanel> OpenHome() {
        auto home = OpenNow<MHomePanel>();
        EXPECT_TRUE(home);
        return home;
    }
    // For a weak pointer to an Image this plain overload wins over the template below. Both give
    // the answer of Shown, so the tests can use one name for every widget type.
    static bool Active(const std::weak_ptr<platform::Image>& w) { return Shown(w); }
    template <class T>
    static bool Active(const std::weak_ptr<T>& w) {
        return Shown(w);
    }
    // The item module takes a change and not a total, so the difference from the present stock is
    // passed: going from 12500 to 999 sends -11501. The difference is narrowed to int and has to
    // fit one.
    void SetCoins(std::int64_t coins) {
        auto items = Mod<MItemModule>();
        items->ModifyItemCount(EItem::COIN, static_cast<int>(coins - items->GetItemCount(int(EItem::COIN))));
    }
};

TEST_F(HomeTest, ShowsTheLevelItsAdviceAndTheStocksInCompactNumbers) {
    save()->SetCurrentStage(2);
    SetCoins(12500);
    auto home = OpenHome();
    ASSERT_TRUE(home && home->MV);
    EXPECT_EQ(TextOf(home->MV->level_richlabel), "Level 2");
    EXPECT_EQ(TextOf(home->MV->damage_tip1_richlabel), qelto::QTools::GetLanguageText(10004));
    EXPECT_EQ(TextOf(home->MV->damage_tip2_richlabel), "105") << "level 2's recommended damage";
    EXPECT_EQ(TextOf(home->MV->coin_text), "12.5K");
    EXPECT_EQ(TextOf(home->MV->diamond_text),
              MHomePanel::changeNumFormat(Mod<MItemModule>()->GetItemCount(int(EItem::DIAMOND))));

    // While open, every change of a stock rewrites its text.
    struct Case {
        // The cases run in order against one open panel. Below 1000 the number stays plain, and
        // the unit is chosen before rounding, so 999999 reads 1000.0K and not 1.0M. The last case
        // leaves the text at "0", which the check after closing depends on.
        std::int64_t coins;
        const char* text;
    } cases[] = {{999, "999"}, {1000, "1.0K"}, {999999, "1000.0K"}, {1500000, "1.5M"}, {0, "0"}};
    for (const auto& c : cases) {
        SetCoins(c.coins);
        EXPECT_EQ(TextOf(home->MV->coin_text), c.text) << c.coins;
    }
    Mod<MItemModule>()->ModifyItemCount(EItem::DIAMOND, 2500);
    EXPECT_EQ(TextOf(home->MV->diamond_text),
              MHomePanel::changeNumFormat(Mod<MItemModule>()->GetItemCount(int(EItem::DIAMOND))));

    // Closed, it no longer listens.
    ASSERT_TRUE(CloseNow<MHomePanel>());
    // The shared pointer keeps the view readable after the panel has closed. A handler still
    // subscribed would turn the text into "777"; the "0" of the last case must stay.
    SetCoins(777);
    EXPECT_EQ(TextOf(home->MV->coin_text), "0");
}

TEST_F(HomeTest, OnlineGiftCountdownShowsMinutesAndSecondsAndFreesTheButtonAtZero) {
    struct Case {
        // Whole hours are dropped from the text: 3600 + 330 seconds is 65 minutes 30, shown as
        // 05:30. Zero and below both read 00:00, and only there do the button and its red dot come
        // alive.
        std::int64_t seconds;
        const char* text;
        bool live;
    } cases[] = {
        {3600 + 5 * 60 + 30, "05:30", false}, {59, "00:59", false}, {0, "00:00", true}, {-3, "00:00", true}};
    auto home = OpenHome();
    ASSERT_TRUE(home && home->MV);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        save()->SetOnlineGiftTime(TimeSpan{c.seconds});
        // The text is read after this call and must equal the time just set, so 59 gives 00:59 and
        // not 00:58.
        save()->OnlineSec();
        EXPECT_EQ(TextOf(home->MV->onlineGiftTime_richlabel), c.text);
        EXPECT_EQ(W(home->MV->onlineGift_button)->interactable(), c.live);
        EXPECT_EQ(Active(home->MV->online_redDot_image), c.live);
    }
}

TEST_F(HomeTest, IdleTaskButtonShowsOnlyAboveTheFirstTaskBand) {
    // Row 10001's band ends at level 10.
    for (auto [highest, shown] : {std::pair{10, false}, std::pair{11, true}}) {
        // Level 10 is still inside the band and hides the button; 11 is the first level past it.
        // Home is closed and opened again for each level.
        save()->SetHighestLevel(highest);
        auto home = OpenHome();
        ASSERT_TRUE(home);
        EXPECT_EQ(Active(home->MV->sbTask_button), shown) << highest;
        ASSERT_TRUE(CloseNow<MHomePanel>());
    }
}

TEST_F(HomeTest, IdleTaskButtonHidesWithoutTheFirstTaskRowOrItsBand) {
    // Level 50 lies well past the shipped band, where the button would show, so hiding can only
    // come from the changed rows below.
    save()->SetHighestLevel(50);
    const platform::Json variants[] = {
        platform::Json::array({{{"key", 10002}, {"levelStage", {1, 10}}}}),  // no row 10001
        platform::Json::array({{{"key", 10001}, {"levelStage", {10}}}}),     // a band of one number
    };
    for (const auto& rows : variants) {
        SCOPED_TRACE(rows.dump());
        // The shipped sheet has to leave the registry before its replacement is registered, and
        // both steps are asserted so that no variant runs against the wrong rows.
        ASSERT_TRUE(qelto::QSheetRegistry::Remove(qelto::Q::SheetData<StandbySheetData>()));
        ASSERT_TRUE(progression_test::RegisterSheet<StandbySheetData>("Standby", rows));
        auto home = OpenHome();
        ASSERT_TRUE(home);
        EXPECT_FALSE(Active(home->MV->sbTask_button));
        ASSERT_TRUE(CloseNow<MHomePanel>());
    }
}

TEST_F(HomeTest, IdleTaskDotShowsWhenSomeTaskIsReady) {
    // Level 11 is the first at which the idle task button shows at all.
    save()->SetHighestLevel(11);
    const auto now = MArchive::Now();
    // All times are counted back from the one moment captured above, so the three tasks keep exact
    // distances from each other. At 10, 59 and 100 minutes each is still short of its 30, 60 and
    // 120.
    auto at = [&](double minutesAgo) { return now.AddSeconds(-minutesAgo * 60).Format(); };
    // Tasks take 30, 60 and 120 minutes.
    save()->LastGetTime = std::vector<std::string>{at(10), at(59), at(100)};
    auto home = OpenHome();
    ASSERT_TRUE(home);
    ASSERT_EQ(home->taskTime.size(), 3u);
    Frames(6);
    EXPECT_FALSE(Active(home->MV->sbTask_redDot_image));

    // Only the second entry changes, from 59 to 61 minutes against its 60, so one finished task is
    // enough for the dot.
    save()->LastGetTime = std::vector<std::string>{at(10), at(61), at(100)};
    ASSERT_TRUE(CloseNow<MHomePanel>());
    OpenHome();
    Frames(6);
    EXPECT_TRUE(Active(home->MV->sbTask_redDot_image)) << "the second task is ready";
}

TEST_F(HomeTest, SoundAndMusicTogglesMuteAndRestoreFullVolume) {
    auto audio = qelto::Q::AudioModule();
    // A start value that is neither 0 nor 1 tells "restored to full" apart from "restored to what
    // it was".
    audio->SetEffect_volume(0.4f);
    audio->SetMusic_volume(0);
    auto home = OpenHome();
    ASSERT_TRUE(home);
    EXPECT_FALSE(Active(home->MV->sound_effect_close_image));
    EXPECT_TRUE(Active(home->MV->music_bg_close_image)) << "music opened muted";

    const std::vector<std::string> click{kClickClip};
    // Empties the list of played clips. Each call hands over what has sounded since the previous
    // one, which is why every later comparison expects a single click.
    PlayedAudio();
    Click(home->MV->sound_effect_button);
    EXPECT_EQ(audio->effect_volume(), 0);
    EXPECT_TRUE(Active(home->MV->sound_effect_close_image));
    EXPECT_EQ(PlayedAudio(), click) << "the click sounds before the mute";
    Click(home->MV->sound_effect_button);
    EXPECT_EQ(audio->effect_volume(), 1) << "back to full, not to 0.4";
    EXPECT_FALSE(Active(home->MV->sound_effect_close_image));
    EXPECT_EQ(PlayedAudio(), click);

    Click(home->MV->music_bg_button);
    EXPECT_EQ(audio->music_volume(), 1);
    EXPECT_FALSE(Active(home->MV->music_bg_close_image));
    Click(home->MV->music_bg_button);
    EXPECT_EQ(audio->music_volume(), 0);
    EXPECT_TRUE(Active(home->MV->music_bg_close_image));
    // The volumes are what the preferences hold.
    EXPECT_FLOAT_EQ(prefs().GetFloat("Effect_volume", -1), 1);
    // The fallback of -1 makes a preference that was never written fail here instead of passing as
    // a muted 0.
    EXPECT_FLOAT_EQ(prefs().GetFloat("Music_volume", -1), 0);
}

TEST_F(HomeTest, SettingsButtonOpensAndClosesTheDrawer) {
    auto home = OpenHome();
    ASSERT_TRUE(home);
    // The animator sits on the drawer's own object, and the one settings button drives it both
    // ways: the first press ends in set_open with the inner buttons shown, the next in set_close
    // with them hidden.
    auto* animator = W(home->MV->setting_recttransform)->gameObject()->GetComponent<platform::Animator>();
    ASSERT_TRUE(animator);
    EXPECT_FALSE(Active(home->MV->music_bg_button));
    Click(home->MV->setting_button);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("set_open"));
    EXPECT_TRUE(Active(home->MV->music_bg_button));
    EXPECT_TRUE(Active(home->MV->sound_effect_button));
    Click(home->MV->setting_button);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("set_close"));
    EXPECT_FALSE(Active(home->MV->music_bg_button));
}

TEST_F(HomeTest, DailyGiftPopsUpOnceAboveLevelSix) {
    // Stays at 1 for both levels, so the daily button shows each time and only the level decides
    // about the pop-up.
    save()->SetGetVideoDailyReward(1);
    for (auto [highest, pops] : {std::pair{6, false}, std::pair{7, true}}) {
        SCOPED_TRACE(highest);
        save()->SetHighestLevel(highest);
        // Here 1 means that the pop-up is still due. Home writes 0 when it pops and leaves the 1
        // alone when the level is too low.
        save()->HasPopDailyReward = 1;
        auto home = OpenHome();
        ASSERT_TRUE(home);
        EXPECT_TRUE(Active(home->MV->daily_button));
        EXPECT_EQ(WillOpen<MGiftPanel>(), pops);
        EXPECT_EQ(save()->HasPopDailyReward, pops ? 0 : 1);
        if (pops) {
            auto args = OpenedWith<MGiftPanel>();
            ASSERT_EQ(args.size(), 1u);
            // The pointer form of any_cast gives null for another type instead of throwing, so a
            // wrong message fails the next assertion cleanly.
            const auto* msg = std::any_cast<GiftMsg>(&args[0]);
            ASSERT_TRUE(msg);
            EXPECT_EQ(msg->giftType, GiftType::DailyLogin);
            EXPECT_EQ(msg->coin, 200) << "daily row 10001 (levels 1 to 10)";
            EXPECT_EQ(msg->diamond, 5);
            ASSERT_TRUE(CloseNow<MGiftPanel>());
        }
        ASSERT_TRUE(CloseNow<MHomePanel>());
    }
    // Opened again the same day: no second pop-up.
    OpenHome();
    EXPECT_FALSE(WillOpen<MGiftPanel>());
}

TEST_F(HomeTest, GiftButtonsOpenTheGiftOrHideWhenThereIsNone) {
    // Level 3 is too low for the daily pop-up, so the gift screen can only come from the press.
    save()->SetHighestLevel(3);
    auto home = OpenHome();
    ASSERT_TRUE(home);
    ASSERT_TRUE(Active(home->MV->onlineGift_button)) << "the first online gift of the day";
    Click(home->MV->onlineGift_button);
    auto args = OpenedWith<MGiftPanel>();
    ASSERT_EQ(args.size(), 1u);
    const auto* msg = std::any_cast<GiftMsg>(&args[0]);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->giftType, GiftType::OnlineGift);
    EXPECT_EQ(msg->coin, 100);
    // The press only requests the gift screen; it must have finished opening before it can be
    // closed.
    ASSERT_TRUE(RunUntil([&] { return Opened<MGiftPanel>(); }, 600));
    ASSERT_TRUE(CloseNow<MGiftPanel>());

    // A player past every daily band gets no daily gift: the button hides itself.
    save()->SetHighestLevel(100000);
    // Home has stayed open since level 3, so it is the press that finds no gift and takes the
    // button away.
    Click(home->MV->daily_button);
    EXPECT_FALSE(WillOpen<MGiftPanel>());
    EXPECT_FALSE(Active(home->MV->daily_button));
}

TEST_F(HomeTest, StartOpensTheCurrentLevelCardAndClosesHome) {
    // Stage 100000 has no level, so the press falls back to the first card, 10001, and also writes
    // stage 1 back to the save.
    struct Case {
        int stage;
        int key;
        int stageAfter;
    } cases[] = {{1, 10001, 1}, {3, 10003, 3}, {100000, 10001, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        save()->SetCurrentStage(c.stage);
        if (c.stage == 3) save()->SetHighestLevel(3);
        // Read from the save and not from the stage: the second case raises the highest level to
        // 3, and it is still in force when the third case starts from stage 100000.
        const bool third = save()->HighestLevel() == 3;
        // Records pile up over the loop, so each case compares the count before and after its own
        // press.
        const int funnels = FunnelRecords("click_start");
        auto home = OpenHome();
        ASSERT_TRUE(home);
        PlayedAudio();
        Click(home->MV->start_button);
        auto args = OpenedWith<MGameStartPanel>();
        ASSERT_EQ(args.size(), 1u);
        ASSERT_TRUE(std::any_cast<GameStartMsg>(&args[0]));
        EXPECT_EQ(std::any_cast<GameStartMsg>(args[0]).GameKey, c.key);
        EXPECT_EQ(save()->CurrentStage(), c.stageAfter);
        EXPECT_EQ(FunnelRecords("click_start") - funnels, third ? 1 : 0) << "sent at highest level 3 only";
        EXPECT_FALSE(WillOpen<MHomePanel>());
        EXPECT_EQ(PlayedAudio(), std::vector<std::string>{kClickClip});
        // The card opens and home closes over several frames; both must be done before the next
        // case opens home again.
        ASSERT_TRUE(RunUntil([&] { return Opened<MGameStartPanel>() && home->isClosed(); }, 600));
        ASSERT_TRUE(CloseNow<MGameStartPanel>());
    }
}

TEST_F(HomeTest, StartAtLevelFortyOneInChapterTwoOpensTheStory) {
    // The story needs both conditions, highest level 41 and chapter 2. The second half keeps the
    // level and moves only the chapter to 3, which brings the ordinary card back.
    save()->SetHighestLevel(41);
    save()->GuideChapter = 2;
    auto home = OpenHome();
    ASSERT_TRUE(home);
    Click(home->MV->start_button);
    EXPECT_TRUE(WillOpen<MStoryPanel>());
    EXPECT_FALSE(WillOpen<MGameStartPanel>());
    EXPECT_FALSE(WillOpen<MHomePanel>());

    ASSERT_TRUE(RunUntil([&] { return Opened<MStoryPanel>(); }, 600));
    ASSERT_TRUE(CloseNow<MStoryPanel>());
    save()->GuideChapter = 3;
    OpenHome();
    Click(home->MV->start_button);
    EXPECT_TRUE(WillOpen<MGameStartPanel>()) << "the story is told once";
}

TEST_F(HomeTest, OtherButtonsOpenTheirScreensByType) {
    // Level 11 is needed for the idle task button to be there when it is pressed further down.
    save()->SetHighestLevel(11);
    auto home = OpenHome();
    ASSERT_TRUE(home);
    Click(home->MV->OpenWeaponPanel_button);
    auto args = OpenedWith<MWeaponPanel>();
    ASSERT_EQ(args.size(), 1u);
    ASSERT_TRUE(std::any_cast<WeaponMsg>(&args[0]));
    EXPECT_FALSE(std::any_cast<WeaponMsg>(args[0]).needMask);
    Click(home->MV->levelChoose_button);
    EXPECT_TRUE(WillOpen<MLevelListPanel>());
    Click(home->MV->sbTask_button);
    EXPECT_TRUE(WillOpen<MStandbyTaskPanel>());
    EXPECT_TRUE(WillOpen<MHomePanel>()) << "home stays below them";
}

TEST_F(HomeTest, ReopeningKeepsOneHandlerPerButton) {
    auto home = OpenHome();
    ASSERT_TRUE(CloseNow<MHomePanel>());
    ASSERT_TRUE(OpenHome());
    auto view = home->MV;
    // Two openings have taken place by now. Handlers added at each opening would count 2 here and
    // run every press twice.
    for (const auto* button : {&view->start_button, &view->setting_button, &view->music_bg_button,
                               &view->onlineGift_button, &view->OpenWeaponPanel_button})
        EXPECT_EQ(W(*button)->onClick().GetRuntimeListenerCount(), 1);
    EXPECT_EQ(home->GetView<MHomePanelView>(), view);
}

TEST_F(HomeTest, HeroWearsTheTemplateSkinUntilChangedAndIdles) {
    auto home = OpenHome();
    ASSERT_TRUE(home && home->zhujue);
    ASSERT_TRUE(home->zhujue->enabled() && home->zhujue->skeleton()) << "the shipped hero skeleton";
    auto* standin = W(home->MV->zhujue_recttransform)->gameObject()->Find("hero_standin");
    ASSERT_TRUE(standin);
    EXPECT_FALSE(standin->activeSelf());
    ASSERT_TRUE(home->zhujue->skeleton()->skin());
    EXPECT_EQ(home->zhujue->skeleton()->skin()->name, "bow_1");
    EXPECT_EQ(home->zhujue->player().currentAnimation(), "idle");
    // Sixty frames are enough for the single idle to end and hand over to the looping one.
    Frames(60);
    EXPECT_EQ(home->zhujue->player().currentAnimation(), "idle_loop") << "after one idle";
    EXPECT_TRUE(home->zhujue->player().currentLoop());

    // A new skin also restarts the animation from the single idle, and the panel keeps the skin
    // when it is closed and opened again.
    home->changeSkin("bow_3");
    EXPECT_EQ(home->zhujue->skeleton()->skin()->name, "bow_3");
    EXPECT_EQ(home->zhujue->player().currentAnimation(), "idle");
    ASSERT_TRUE(CloseNow<MHomePanel>());
    OpenHome();
    EXPECT_EQ(home->zhujue->skeleton()->skin()->name, "bow_3") << "kept across openings";
    EXPECT_FALSE(log().Contains(LogLevel::Error, "MHomePanel"));
}

}  // namespace
}  // namespace screens_test
