/*
 * Checks the screen at the end of a level: what it pays, which widgets it lays out, where its
 * buttons lead, and which ads and statistics follow. Most tests prepare the save, open the panel
 * through End with a hand-built message, and then read the view, the save, the bridge calls and
 * the recorded openings of other screens. One panel object serves all openings of a test, so it
 * has to be closed before the next End. Records and openings pile up in shared lists, which is why
 * several loops clear them between steps.
 */
#include "game/screens/MOverPanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/core/QTools.h"
#include "framework/resources/QSceneModule.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/ShootGameController.h"
#include "game/screens/ScreenMessages.h"
#include "platform/core/GameObject.h"
#include "platform/device/AdsSdk.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "tests/game/screens/EntryScreenFixture.h"

namespace entry_screens_test {

QREGISTER(ScreenEntry);

namespace {

// Sheet keys, not level numbers: Row and Record take these, while Reach and the highest level in
// the save count 1, 2, 3.
constexpr int kLevel1 = 10001, kLevel2 = 10002, kLevel3 = 10003;

// Asks about the widget together with all its parents, so a widget inside a closed block or drawer
// counts as hidden even if its own switch is on. A widget that no longer exists is hidden too.
template <class T>
bool Visible(const std::weak_ptr<T>& w) {
    auto c = w.lock();
    return c && c->gameObject() && c->gameObject()->activeInHierarchy();
}
// The widget's own switch (its block may hide it as a whole).
template <class T>
bool On(const std::weak_ptr<T>& w) {
    auto c = w.lock();
    return c && c->gameObject() && c->gameObject()->activeSelf();
}
// The placeholder for a missing widget differs from an empty text, so a failed comparison tells
// the two apart.
template <class T>
std::string TextOf(const std::weak_ptr<T>& w) {
    auto c = w.lock();
    return c ? c->text() : "<none>";
}
// Holds the steps for bringing the save to a chosen state, ending a level, and reading back what
// the panel did through the save, the bridge and the spied screens.
class MOverPanelTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        Launch();
        // Both ad features closed unless a test opens them: the layouts alone decide what opens.
        SetFeature(EFunction::FullScreenVideo_GameOver, false, 0);
        SetFeature(EFunction::OverVideoReward, false, 0);
    }

    // Goes through the panel's view unchecked, so it may be used only once the panel has been
    // opened.
    MOverView& V() { return *over_->MV; }
    LevelRow Row(int key) {
        auto row = levels_->getGameDataByKey(key);
        EXPECT_TRUE(row) << key;
        return row;
    }
    // A copy of the level's row with another recommended damage.
    LevelRow RowWithDamage(int key, int recommendDamage) {
        // The sheet's own row is shared, so the change is made on a copy. The key stays the same,
        // and the panel still finds the real level's record.
        auto row = std::make_shared<LevelRowData>(*Row(key));
        row->recommendDamage = recommendDamage;
        return row;
    }
    // The player's record of a level. Its isReward is true while the first-clear reward is still
    // due, and unlockClue tells whether the clue has been opened.
    std::shared_ptr<MLevelData> Record(int key) { return save_->levelDict().GetData(key); }
    int Damage() { return weapons_->WeaponData()->weaponDamage(); }
    std::int64_t Coins() { return items_->GetItemCount(static_cast<int>(EItem::COIN)); }
    // Writes the feature's state straight into the save record. A failed ASSERT leaves only this
    // helper and not the calling test.
    void SetFeature(EFunction f, bool opened, int showCD) {
        auto data = save_->openDict().GetData(static_cast<int>(f));
        ASSERT_TRUE(data);
        data->_opened = opened;
        data->SetShowCD(showCD);
    }
    // Raises the highest level to `h` (the save takes only higher values).
    // The ad features keep the state the test gave them (a new level may unlock them).
    void Reach(int h) {
        std::vector<std::pair<bool, int>> features;
        // The order of these two keys matters: the first state read goes back to
        // FullScreenVideo_GameOver below, the second to OverVideoReward.
        for (int key : {10003, 10005}) {
            auto data = save_->openDict().GetData(key);
            features.emplace_back(data->opened(), data->ShowCD());
        }
        if (save_->HighestLevel() < h) save_->SetHighestLevel(h);
        // Asking for a level below the present one fails here, so tables of cases that call this
        // must be sorted by rising level.
        ASSERT_EQ(save_->HighestLevel(), h);
        SetFeature(EFunction::FullScreenVideo_GameOver, features[0].first, features[0].second);
        SetFeature(EFunction::OverVideoReward, features[1].first, features[1].second);
    }
    // Settling after the opening lets a gift screen started by the panel itself reach the list of
    // openings before the caller looks at it.
    void End(LevelRow row, bool win, int failKey = 0) {
        ASSERT_TRUE(OpenAndWait<MOverPanel>({overMsg{win, std::move(row), failKey}}));
        Settle();  // what the opening itself opens
    }

    // Queued statistics records holding `part`.
    std::vector<std::string> Records(const std::string& part) {
        // This is a plain substring match, so callers close a value with "&" where another could
        // continue it: "resource_event=end&" does not count a record of end_ad.
        std::vector<std::string> out;
        for (const auto& r : save_->logCacheList())
            if (r.find(part) != std::string::npos) out.push_back(r);
        return out;
    }
    // Bridge calls of that method, as "a,b,c".
    std::vector<std::string> BridgeCalls(const std::string& method) {
        std::vector<std::string> out;
        for (const auto& call : bridge_->Calls()) {
            if (call.member != method) continue;
            std::string args;
            for (std::size_t i = 0; i < call.args.size(); ++i) {
                // Strings are taken as they are, because dump would put quotes around them; other
                // values are dumped. A call thus reads like COIN,GameWin,50.
                auto value = platform::JavaValueToJson(call.args[i])["value"];
                args += (i ? "," : "") + (value.is_string() ? value.get<std::string>() : value.dump());
            }
            out.push_back(args);
        }
        return out;
    }
    // Gives the screens in the order they opened, repeats included, since the list was last
    // cleared.
    std::vector<std::string> Spied() {
        std::vector<std::string> out;
        for (const auto& o : SpyOpenings()) out.push_back(o.screen);
        return out;
    }
    // The open message a spied screen got at its last opening.
    template <class M>
    const M* SpiedMsg(const std::string& screen) {
        // Searches from the newest opening back. The result is null if the screen never opened,
        // got no argument or got one of another type. It points into the list of openings, so it
        // must not be used after that list is cleared.
        for (auto it = SpyOpenings().rbegin(); it != SpyOpenings().rend(); ++it)
            if (it->screen == screen) return it->args.empty() ? nullptr : std::any_cast<M>(&it->args[0]);
        return nullptr;
    }
    // The names of the layout's widgets that show.
    std::vector<std::string> ShownWidgets() {
        // The result follows the order of this table, so expected lists must be written in the
        // same order. Each widget's own switch is asked.
        const std::vector<std::pair<const char*, std::function<bool()>>> widgets = {
            {"back", [&] { return On(V().back_button); }},
            {"continue", [&] { return On(V().continue_button); }},
            {"restart", [&] { return On(V().restart_button); }},
            {"clue", [&] { return On(V().watchClue_button); }},
            {"weapon", [&] { return On(V().OpenWeaponPanel_button); }},
            {"restart_guide", [&] { return On(V().restart_guide_image); }},
            {"update_guide", [&] { return On(V().update_guide_image); }},
            {"weapon_guide", [&] { return On(V().weapon_guide_image); }},
            {"clue_tip", [&] { return On(V().watchClue_tip_image); }},
        };
        std::vector<std::string> out;
        for (const auto& [name, shown] : widgets)
            if (shown()) out.push_back(name);
        return out;
    }
};

using Names = std::vector<std::string>;

TEST_F(MOverPanelTest, AFirstClearPaysOnceAndARepeatedWinOrALossPaysNothing) {
    const int reward = Row(kLevel1)->Reward;
    // A reward of zero would make a paid and an unpaid win look alike in every check below.
    ASSERT_GT(reward, 0);
    const auto coins = Coins();
    ASSERT_EQ(save_->HighestLevel(), 1);
    ASSERT_TRUE(Record(kLevel1)->isReward);

    // A loss first: the reward stays due.
    End(Row(kLevel1), false);
    EXPECT_EQ(Coins(), coins);
    EXPECT_TRUE(Record(kLevel1)->isReward);
    EXPECT_TRUE(Visible(V().fail_recttransform));
    EXPECT_FALSE(Visible(V().victory_recttransform));
    ASSERT_TRUE(CloseAndWait<MOverPanel>());

    // The first win pays, turns the reward flag off and moves both the highest level and the
    // current stage to 2. The view shows the amount, where a repeated win shows its own label
    // instead.
    End(Row(kLevel1), true);
    EXPECT_EQ(Coins(), coins + reward);
    EXPECT_FALSE(Record(kLevel1)->isReward);
    EXPECT_EQ(save_->HighestLevel(), 2);
    EXPECT_EQ(save_->CurrentStage(), 2);
    EXPECT_TRUE(Visible(V().victory_recttransform));
    EXPECT_FALSE(Visible(V().fail_recttransform));
    EXPECT_TRUE(Visible(V().rewardCount_text));
    EXPECT_FALSE(Visible(V().reVectory_richlabel));
    EXPECT_EQ(TextOf(V().rewardCount_text), "+" + MOverPanel::changeNumFormat(reward));
    EXPECT_EQ(TextOf(V().coin_richlabel), MOverPanel::changeNumFormat(coins + reward));
    EXPECT_EQ(BridgeCalls("OnGetCoins"), Names{"COIN,GameWin," + std::to_string(reward)});
    EXPECT_EQ(Records("resource_event=end&").size(), 1u);
    EXPECT_EQ(Records("funnelName=level1_win&funnelNum=8").size(), 1u);
    ASSERT_TRUE(CloseAndWait<MOverPanel>());

    // The same win again: nothing more.
    End(Row(kLevel1), true);
    EXPECT_EQ(Coins(), coins + reward);
    EXPECT_EQ(save_->HighestLevel(), 2);
    EXPECT_FALSE(Visible(V().rewardCount_text));
    EXPECT_TRUE(Visible(V().reVectory_richlabel));
    // The count is still one from the first win, so the repeated win told the bridge of no further
    // coins.
    EXPECT_EQ(BridgeCalls("OnGetCoins").size(), 1u);
    EXPECT_EQ(Records("resource_event=end&").size(), 1u);

    // Reopened without a message: the last one is laid out again and nothing is paid.
    ASSERT_TRUE(CloseAndWait<MOverPanel>());
    // With no message the panel still has the previous win, but laying it out again must not go
    // through the payment again.
    ASSERT_TRUE(OpenAndWait<MOverPanel>());
    EXPECT_EQ(Coins(), coins + reward);
    EXPECT_TRUE(Visible(V().victory_recttransform));
}

// The whole road: the game scene's controller ends a loaded level and its stage opens this screen a second
// later with the controller's message.
TEST_F(MOverPanelTest, ALevelWonThroughTheControllerOpensThisScreenWithItsReward) {
    auto scene =
        std::dynamic_pointer_cast<GameScene>(qelto::Q::Module<qelto::QSceneModule>()->currentScene());
    ASSERT_TRUE(scene);
    auto controller = scene->GameControllerAs<ShootGameController>();
    ASSERT_TRUE(controller);
    const auto coins = Coins();
    controller->LoadGame(kLevel1);
    // Loading takes several frames, and the level may be started only when its entity exists.
    ASSERT_TRUE(RunUntil([&] { return controller->LevelEntity != nullptr; }, 300)) << Problems();
    controller->StartGame();
    controller->OverGame(true, 0);
    // Being open is not enough: the wait also needs the request to be finished before the panel's
    // message and layout are read.
    ASSERT_TRUE(RunUntil([&] { return over_->isOpened() && !over_->requestOpened(); }, 200)) << Problems();
    ASSERT_TRUE(over_->message());
    EXPECT_TRUE(over_->message()->IsVictory);
    EXPECT_EQ(over_->levelKey, kLevel1);
    EXPECT_EQ(Coins(), coins + Row(kLevel1)->Reward);
    EXPECT_EQ(save_->HighestLevel(), 2);
    EXPECT_EQ(save_->AllPlayTimes(), 1);
    // Same result as the first clear of level 1 in the layout table below, reached here through
    // the real controller.
    EXPECT_EQ(ShownWidgets(), Names{"continue"});
}

TEST_F(MOverPanelTest, AFirstClearCountsTheGiftCoolDownDownAndAReplayDoesNot) {
    SetFeature(EFunction::OverVideoReward, true, 3);
    End(Row(kLevel1), true);
    // The first clear takes one off the cool-down, 3 to 2. The second win finds the reward flag
    // off and leaves the 2 alone.
    EXPECT_EQ(save_->openDict().GetData(10005)->ShowCD(), 2);
    ASSERT_TRUE(CloseAndWait<MOverPanel>());
    End(Row(kLevel1), true);
    EXPECT_EQ(save_->openDict().GetData(10005)->ShowCD(), 2);
    EXPECT_EQ(Spied(), Names{}) << "the cool-down has not run out";
}

TEST_F(MOverPanelTest, TheLayoutFollowsTheHighestLevel) {
    struct Case {
        const char* name;
        // A first clear raises the highest level before the layout is chosen: winning level 2 at 2
        // is laid out as level 3, and winning level 3 at 3 is laid out as level 4, the first full
        // layout after a win. Cases stay sorted by this value because Reach can only go up.
        int highestBefore;  // before the level end
        int level;
        bool win;
        bool replay;  // the level was cleared before
        Names shown;
    };
    const std::vector<Case> cases = {
        {"loss at 1", 1, kLevel1, false, false, {"restart", "restart_guide"}},
        {"first clear of level 1", 1, kLevel1, true, false, {"continue"}},
        {"loss at 2", 2, kLevel2, false, false, {"restart", "restart_guide"}},
        {"first clear of level 2", 2, kLevel2, true, false, {"back", "update_guide"}},
        {"replayed win at 3", 3, kLevel1, true, true, {"back", "update_guide"}},
        {"first clear of level 3",
         3,
         kLevel3,
         true,
         false,
         {"back", "continue", "restart", "clue", "weapon"}},
        {"replayed win at 6",
         6,
         kLevel2,
         true,
         true,
         {"back", "continue", "restart", "clue", "weapon", "update_guide"}},
        {"replayed win at 7", 7, kLevel2, true, true, {"back", "continue", "restart", "clue", "weapon"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reach(c.highestBefore);
        // This flag is what makes a win a first clear or a replay for the panel, so it is set
        // before every end, whatever earlier cases left in the record.
        Record(c.level)->isReward = !c.replay;
        End(Row(c.level), c.win);
        EXPECT_EQ(ShownWidgets(), c.shown);
        ASSERT_TRUE(CloseAndWait<MOverPanel>());
    }
}

TEST_F(MOverPanelTest, ALossInTheFullLayoutAdvisesTheWeaponOnlyAboveOneAndAHalfTimesTheDamage) {
    // At highest level 3 a loss already gets the full layout, whereas at 1 and 2 it offers only
    // the restart.
    Reach(3);
    const int damage = Damage();
    ASSERT_GT(damage, 0);
    // An even damage makes one and a half times it a whole number, so integer division loses
    // nothing. With damage 20 the limit is 30: a recommended 31 advises the weapon, while 30
    // itself still gets the clue tip.
    ASSERT_EQ(damage % 2, 0);
    const Names full = {"back", "continue", "restart", "clue", "weapon"};
    struct Case {
        int recommended;
        const char* advice;
    };
    for (const auto& c : std::vector<Case>{
             {damage * 3 / 2 + 1, "weapon_guide"}, {damage * 3 / 2, "clue_tip"}, {damage, "clue_tip"}}) {
        SCOPED_TRACE(c.recommended);
        End(RowWithDamage(kLevel1, c.recommended), false);
        Names expected = full;
        expected.push_back(c.advice);
        EXPECT_EQ(ShownWidgets(), expected);
        ASSERT_TRUE(CloseAndWait<MOverPanel>());
    }
}

TEST_F(MOverPanelTest, TheDamageAndFailureTexts) {
    const int damage = Damage();
    struct Case {
        int recommended;
        int failKey;
        const char* colour;
        int reasonKey;
    };
    // Damage equal to the recommended value is already green, and one point short turns it red.
    // Failure key 70003 brings its own text, while 0 and 69999 both end at the general 70008. The
    // third colour is worked out because the player's damage is taken from the weapon data and not
    // fixed here.
    for (const auto& c : std::vector<Case>{{damage, 0, "90DD23", 70008},
                                           {damage + 1, 70003, "FF0900", 70003},
                                           {12500, 69999, damage < 12500 ? "FF0900" : "90DD23", 70008}}) {
        SCOPED_TRACE(c.failKey);
        End(RowWithDamage(kLevel1, c.recommended), false, c.failKey);
        EXPECT_EQ(TextOf(V().tip_2_richlabel), MOverPanel::changeNumFormat(c.recommended));
        EXPECT_EQ(TextOf(V().nowdamage__richlabel), std::string("<color=#") + c.colour + ">" +
                                                        MOverPanel::changeNumFormat(damage) + "</color>");
        EXPECT_EQ(TextOf(V().faild_reason_richlabel), qelto::QTools::GetLanguageText(c.reasonKey));
        EXPECT_EQ(TextOf(V().fail_levelStage_richlabel),
                  qelto::QTools::GetLanguageText(41006, {Row(kLevel1)->sortIndex}));
        ASSERT_TRUE(CloseAndWait<MOverPanel>());
    }
    // The view keeps its last text after closing. This pins the literal form of 12500, which the
    // loop compares only with the panel's own formatter.
    EXPECT_EQ(TextOf(V().tip_2_richlabel), "12.5K");
}

TEST_F(MOverPanelTest, ContinueOpensTheNextLevelsCardAndPastTheLastLevelTheFirst) {
    // Winning level 1 moves the current stage to 2, and that is the card the continue button must
    // ask for.
    End(Row(kLevel1), true);
    Click(V().continue_button);
    ASSERT_EQ(Spied(), Names{"MGameStartPanel"});
    EXPECT_EQ(SpiedMsg<GameStartMsg>("MGameStartPanel")->GameKey, levels_->getGameKey(2));
    EXPECT_EQ(Records("funnelName=level1_next&funnelNum=9").size(), 1u);
    // The navigation press closes the panel over some frames; opening it again earlier would meet
    // a panel still on its way out.
    ASSERT_TRUE(RunUntil([&] { return over_->isClosed(); }));
    CloseSpies();

    // The last level of the list, replayed at a high level.
    const int count = static_cast<int>(levels_->levelRowDatas().size());
    auto last = levels_->levelRowDatas().back();
    // One above the number of levels means that the whole list has been cleared, so there is no
    // next card and the choice wraps to the first row and stage 1.
    Reach(count + 1);
    Record(last->key)->isReward = false;
    End(last, true);
    Click(V().continue_button);
    EXPECT_EQ(SpiedMsg<GameStartMsg>("MGameStartPanel")->GameKey, levels_->levelRowDatas().front()->key);
    EXPECT_EQ(save_->CurrentStage(), 1);
}

TEST_F(MOverPanelTest, ContinueAtLevel41InChapter2OpensTheStory) {
    Reach(41);
    save_->GuideChapter = 2;
    // Marks the level as cleared before, so the win is a replay and the first-clear steps stay out
    // of this test.
    Record(kLevel1)->isReward = false;
    End(Row(kLevel1), true);
    Click(V().continue_button);
    EXPECT_EQ(Spied(), Names{"MStoryPanel"});
}

TEST_F(MOverPanelTest, RestartOpensThisLevelsCardAndBackGoesHome) {
    // Level 3 gives a loss the full layout, which has both the restart and the back button.
    Reach(3);
    End(Row(kLevel2), false);
    Click(V().restart_button);
    ASSERT_EQ(Spied(), Names{"MGameStartPanel"});
    // Restart must carry the level that was just played, not the current stage or the next level.
    EXPECT_EQ(SpiedMsg<GameStartMsg>("MGameStartPanel")->GameKey, kLevel2);
    ASSERT_TRUE(RunUntil([&] { return over_->isClosed(); }));
    CloseSpies();

    End(Row(kLevel2), false);
    Click(V().back_button);
    EXPECT_EQ(Spied().back(), "MHomePanel");
    EXPECT_EQ(Records("level2_main").size(), 0u) << "only after a win";
    EXPECT_TRUE(RunUntil([&] { return over_->isClosed(); }));
}

TEST_F(MOverPanelTest, BackAfterTheFirstClearOfLevel2SendsItsFunnelStep) {
    Reach(2);
    // The win itself sends step 11 and raises the highest level to 3; only the press on back sends
    // step 12.
    End(Row(kLevel2), true);
    ASSERT_EQ(save_->HighestLevel(), 3);
    EXPECT_EQ(Records("funnelName=level2_win&funnelNum=11").size(), 1u);
    Click(V().back_button);
    EXPECT_EQ(Records("funnelName=level2_main&funnelNum=12").size(), 1u);
    EXPECT_EQ(Spied(), Names{"MHomePanel"});
}

// The full-screen video after the navigation buttons: only once its feature is open and its cool-down has run
// out, and never after the end-of-level gift video was watched.
TEST_F(MOverPanelTest, TheNavigationShowsAFullScreenVideoOnlyWhenItsCoolDownHasRunOut) {
    struct Case {
        const char* name;
        bool opened;
        // The opening takes one off before the button is pressed: 1 becomes 0 and the video may
        // show, 2 becomes 1 and it may not.
        int showCD;  // before the opening counts it down by one
        bool watchedGift;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"ready", true, 1, false, true},
        {"cooling down", true, 2, false, false},
        {"not unlocked", false, 0, false, false},
        {"after the gift video", true, 1, true, false},
    };
    Reach(7);
    auto ads = qelto::Q::Module<MTTsdkModule>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that shows its video uses it up, so each case first waits for a loaded one;
        // otherwise a missing ad could pass for a refusal.
        ASSERT_TRUE(RunUntil([&] { return ads->sdkUtil->fullScreenVideoAd != nullptr; }, 120))
            << "a full-screen video is loaded";
        // Held from before the press, so that this very video can be asked afterwards whether it
        // was shown.
        auto video = ads->sdkUtil->fullScreenVideoAd;
        SetFeature(EFunction::FullScreenVideo_GameOver, c.opened, c.showCD);
        Record(kLevel1)->isReward = false;
        End(Row(kLevel1), true);
        // Calls the reward step directly in place of playing the gift video; that is enough to
        // rule out the full-screen video for this opening.
        if (c.watchedGift) over_->GetVideoReward();
        // Cleared after the opening and the gift, so that only what the button press causes is
        // counted.
        save_->logCacheList().clear();
        log().Clear();
        Click(V().continue_button);
        EXPECT_EQ(Records("ad_type=FullScreen&ad_name=end_next").size(), c.shown ? 1u : 0u);
        EXPECT_EQ(video->shown(), c.shown);
        // The line is logged when the feature is locked or still cooling down, but not when the
        // watched gift video is what held the ad back.
        EXPECT_EQ(log().Contains("时辰未到 没有插屏"), !c.shown && !c.watchedGift);
        EXPECT_EQ(Spied().back(), "MGameStartPanel") << "the card opens in every case";
        ASSERT_TRUE(RunUntil([&] { return over_->isClosed(); }));
        CloseSpies();
        Frames(200);  // the video plays out
    }
}

TEST_F(MOverPanelTest, EachNavigationButtonNamesItsPositionAndFiresOnce) {
    Reach(7);
    // Pairs each ad position with the view member of its button. Member pointers let the loop
    // fetch the button from the live view at the moment of the press.
    const std::map<std::string, std::weak_ptr<platform::Button> MOverView::*> buttons = {
        {"end_next", &MOverView::continue_button},
        {"end_replay", &MOverView::restart_button},
        {"end_main", &MOverView::back_button}};
    for (const auto& [pos, button] : buttons) {
        SCOPED_TRACE(pos);
        SetFeature(EFunction::FullScreenVideo_GameOver, true, 0);
        Record(kLevel1)->isReward = false;
        // Opened twice: the handlers are bound once all the same.
        End(Row(kLevel1), true);
        ASSERT_TRUE(CloseAndWait<MOverPanel>());
        // The first opening has already run its count-down, so the feature is put back to ready
        // for the opening that is pressed.
        SetFeature(EFunction::FullScreenVideo_GameOver, true, 0);
        End(Row(kLevel1), true);
        save_->logCacheList().clear();
        SpyOpenings().clear();
        Click(V().*button);
        EXPECT_EQ(Records("ad_type=FullScreen&ad_name=" + pos + "&").size(), 1u);
        // Together with the line above, this shows that the one ad record belongs to this button's
        // position and that no other position was reported.
        EXPECT_EQ(Records("ad_type=FullScreen").size(), 1u);
        EXPECT_EQ(SpyOpenings().size(), 1u);
        ASSERT_TRUE(RunUntil([&] { return over_->isClosed(); }));
        CloseSpies();
    }
}

TEST_F(MOverPanelTest, TheEndOfLevelGiftOpensOnceItsCoolDownHasRunOutAfterAWinOrALoss) {
    struct Case {
        const char* name;
        bool opened;
        int showCD;
        bool win;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"ready, loss", true, 0, false, true},
        {"ready, replayed win", true, 0, true, true},
        {"cooling down", true, 1, false, false},
        {"locked", false, 0, false, false},
    };
    Reach(5);
    const int reward = Row(kLevel1)->Reward;
    auto row = open_->openSheet()->GetRowData(10005);
    ASSERT_TRUE(row);
    // An offered gift starts its cool-down again from this value of the sheet, while an end
    // without an offer leaves the count as it was.
    const int resetCount = row->showCDcount;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpyOpenings().clear();
        SetFeature(EFunction::OverVideoReward, c.opened, c.showCD);
        // Replays only: a first clear would take one off the cool-down and turn the "cooling down"
        // case into a ready one.
        Record(kLevel1)->isReward = false;
        End(Row(kLevel1), c.win);
        if (c.offered) {
            ASSERT_EQ(Spied(), Names{"MGiftPanel"});
            const auto* gift = SpiedMsg<GiftMsg>("MGiftPanel");
            ASSERT_TRUE(gift);
            EXPECT_EQ(gift->giftType, GiftType::OverGift);
            // The gift message carries the level's single reward as coins and no diamonds.
            EXPECT_EQ(gift->coin, reward);
            EXPECT_EQ(gift->diamond, 0);
            EXPECT_EQ(save_->openDict().GetData(10005)->ShowCD(), resetCount);
            ASSERT_TRUE(CloseAndWait<MGiftPanel>());
        } else {
            EXPECT_EQ(Spied(), Names{});
            EXPECT_EQ(save_->openDict().GetData(10005)->ShowCD(), c.showCD);
        }
        ASSERT_TRUE(CloseAndWait<MOverPanel>());
    }
}

TEST_F(MOverPanelTest, TheGiftVideoRewardIsTakenOncePerOpening) {
    Reach(5);
    // The flag is set so that this win pays, although the highest level is already 5; the text
    // checked below adds the gift to that payment.
    Record(kLevel1)->isReward = true;
    End(Row(kLevel1), true);
    const int reward = Row(kLevel1)->Reward;
    save_->logCacheList().clear();
    over_->GetVideoReward();
    // The second call in the same opening must add nothing and only log a warning.
    over_->GetVideoReward();
    EXPECT_EQ(Records("resource_event=end_ad&parameter=unknow&amount=" + std::to_string(2 * reward)).size(),
              1u);
    EXPECT_EQ(Records("resource_event=end_ad").size(), 1u);
    // The video adds twice the reward to the one already paid: with a reward of 50 the record says
    // 100 and the text shows +150.
    EXPECT_EQ(TextOf(V().rewardCount_text), "+" + MOverPanel::changeNumFormat(3 * reward));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "rewarded already"));
}

TEST_F(MOverPanelTest, TheClueVideoUnlocksTheClueOnceAndTheNextPressOpensItDirectly) {
    Reach(3);
    End(Row(kLevel1), false);
    auto ads = qelto::Q::Module<MTTsdkModule>();
    // The video is loaded over some frames after the opening, and pressing earlier would find
    // nothing to play.
    ASSERT_TRUE(RunUntil([&] { return ads->sdkUtil->rewardAdDic[MOverPanel::kClueVideo] != nullptr; }, 120))
        << "the clue video is requested at the opening";
    // The icon tells what the next press will do: the video icon while the clue is locked, the
    // idea icon once it is unlocked.
    EXPECT_EQ(over_->MV->watchClue_image.lock()->sprite(), over_->GetSprite("icon_video"));
    bridge_->ClearCalls();
    Click(V().watchClue_button);
    EXPECT_EQ(BridgeCalls("OnAdButtonClick"), Names{"RewardVideo,UnLockClue,UnLockClue"});
    ASSERT_TRUE(RunUntil([&] { return Record(kLevel1)->unlockClue; }, 600)) << "the video plays and closes";
    Settle();
    EXPECT_EQ(Spied(), Names{"MCluePanel"});
    const auto* clue = SpiedMsg<ClueMsg>("MCluePanel");
    ASSERT_TRUE(clue);
    EXPECT_EQ(clue->levelRowData->key, kLevel1);
    // The clue is opened from the end screen and not from a running level, so no controller goes
    // with it.
    EXPECT_EQ(clue->_controller, nullptr);
    EXPECT_EQ(over_->MV->watchClue_image.lock()->sprite(), over_->GetSprite("icon_idea2"));
    EXPECT_EQ(Records("ad_type=RewardVideo&ad_name=end_clue").size(), 1u);
    ASSERT_TRUE(CloseAndWait<MCluePanel>());

    // Unlocked: the clue opens without a video.
    bridge_->ClearCalls();
    Click(V().watchClue_button);
    EXPECT_EQ(BridgeCalls("OnAdButtonClick"), Names{});
    EXPECT_EQ(Spied(), (Names{"MCluePanel", "MCluePanel"}));
    // Leaves time for a late second reward to arrive before the records are counted.
    Frames(200);
    EXPECT_EQ(Records("ad_name=end_clue").size(), 1u) << "the reward ran once";
}

TEST_F(MOverPanelTest, TheClueVideoIsRequestedAgainAtEveryOpening) {
    Reach(3);
    auto ads = qelto::Q::Module<MTTsdkModule>();
    End(Row(kLevel1), false);
    ASSERT_TRUE(RunUntil([&] { return ads->sdkUtil->rewardAdDic[MOverPanel::kClueVideo] != nullptr; }, 120));
    Click(V().watchClue_button);
    ASSERT_TRUE(RunUntil([&] { return Record(kLevel1)->unlockClue; }, 600));
    ASSERT_TRUE(CloseAndWait<MCluePanel>());
    ASSERT_TRUE(CloseAndWait<MOverPanel>());
    // The clue is unlocked per level, so level 2 starts locked although the clue of level 1 has
    // just been opened.
    End(Row(kLevel2), false);
    EXPECT_TRUE(RunUntil([&] { return ads->sdkUtil->rewardAdDic[MOverPanel::kClueVideo] != nullptr; }, 120))
        << "a second clue video for the next level end";
}

TEST_F(MOverPanelTest, TheEndStatisticsAndThePendingRecord) {
    auto time = qelto::Q::Module<MTimeModule>();
    auto pending = LevelEventMsg::FromLevelData(Record(kLevel1));
    ASSERT_TRUE(pending);
    // Starts from a value other than the loss result, so win_lose=0 further down must have been
    // written by the panel.
    pending->winLose = 2;
    save_->SaveLevelMessageFromJsonUtility(pending);
    // The time reaches the bridge in whole seconds with the fraction cut off: 12.9 is sent as 12,
    // not 13.
    time->startGameTime = 12.9f;
    End(Row(kLevel1), false);
    EXPECT_EQ(BridgeCalls("OnGameEnd"), Names{"1,fail,12"});
    EXPECT_EQ(Records("event_type=level").size(), 1u);
    EXPECT_EQ(Records("win_lose=0").size(), 1u);
    EXPECT_FALSE(save_->GetLevelMessageFromJsonUtility()) << "sent once, then cleared";
    ASSERT_TRUE(CloseAndWait<MOverPanel>());
    // Without a pending record the bridge still hears of the end, but no further level record is
    // queued.
    End(Row(kLevel1), true);
    EXPECT_EQ(BridgeCalls("OnGameEnd").back(), "1,success,12");
    EXPECT_EQ(Records("event_type=level").size(), 1u) << "no record pending any more";
}

TEST_F(MOverPanelTest, AForeignArgumentLaysNothingOutAndPaysNothing) {
    const auto coins = Coins();
    // Two ways a message can be unusable: an argument of another type here, and below a proper
    // message that names no level row. Both are logged as errors and leave the coins untouched,
    // even though the second claims a win.
    ASSERT_TRUE(OpenAndWait<MOverPanel>({std::string("not a message")}));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "not a level-end message"));
    EXPECT_EQ(Coins(), coins);
    EXPECT_FALSE(over_->message());
    EXPECT_EQ(BridgeCalls("OnGameEnd"), Names{});
    ASSERT_TRUE(CloseAndWait<MOverPanel>());
    ASSERT_TRUE(OpenAndWait<MOverPanel>({overMsg{true, nullptr, 0}}));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "names no level"));
    EXPECT_EQ(Coins(), coins);
}

TEST_F(MOverPanelTest, TheSettingsDrawerTogglesTheVolumes) {
    auto audio = qelto::Q::AudioModule();
    audio->SetEffect_volume(0.4f);
    audio->SetMusic_volume(0);
    End(Row(kLevel1), false);
    EXPECT_FALSE(Visible(V().sound_effect_close_image));
    EXPECT_FALSE(Visible(V().sound_effect_button)) << "the drawer starts closed";
    Click(V().setting_button);
    // The buttons sit in the drawer, so they can be checked and pressed only after the settings
    // button has opened it.
    ASSERT_TRUE(Visible(V().sound_effect_button));
    EXPECT_TRUE(Visible(V().music_bg_close_image));
    Click(V().sound_effect_button);
    EXPECT_EQ(audio->effect_volume(), 0);
    EXPECT_TRUE(Visible(V().sound_effect_close_image));
    Click(V().sound_effect_button);
    EXPECT_EQ(audio->effect_volume(), 1) << "back to full, whatever it was";
    EXPECT_FALSE(Visible(V().sound_effect_close_image));
    Click(V().music_bg_button);
    EXPECT_EQ(audio->music_volume(), 1);
    EXPECT_FALSE(Visible(V().music_bg_close_image));
    Click(V().setting_button);
    EXPECT_FALSE(Visible(V().sound_effect_button));
}

TEST_F(MOverPanelTest, TheGiftButtonsOfferTheirModulesGiftOrHideWithoutOne) {
    Reach(7);
    save_->SetGetVideoDailyReward(1);
    // No waiting time left means that the online gift is ready at once.
    save_->SetOnlineGiftTime(TimeSpan{});
    End(Row(kLevel1), false);
    ASSERT_TRUE(Visible(V().daily_button));
    ASSERT_TRUE(Visible(V().onlineGift_button));
    // The expected amounts come from the module's own record, so the test holds whichever daily
    // row fits the player's level.
    auto daily = qelto::Q::Module<MDailyLoginModule>()->GetDailyGiftData();
    ASSERT_TRUE(daily && daily->row());
    Click(V().daily_button);
    const auto* gift = SpiedMsg<GiftMsg>("MGiftPanel");
    ASSERT_TRUE(gift);
    EXPECT_EQ(gift->giftType, GiftType::DailyLogin);
    EXPECT_EQ(gift->coin, daily->row()->coinReward);
    EXPECT_EQ(gift->diamond, daily->row()->diamondReward);
    CloseSpies();

    // No daily record left for the player's band: the button goes.
    for (const auto& data : save_->dailyDict().GetDatas()) save_->dailyDict().DelData(data);
    // Forgets the first gift, so an empty list after the next press proves that this press opened
    // nothing.
    SpyOpenings().clear();
    Click(V().daily_button);
    EXPECT_EQ(Spied(), Names{});
    EXPECT_FALSE(Visible(V().daily_button));

    auto online = qelto::Q::Module<MOnlineGiftModule>()->GetNowGiftMsg();
    ASSERT_TRUE(online && online->row());
    Click(V().onlineGift_button);
    // The message is looked up afresh, because the earlier pointer led into the list that has been
    // cleared.
    gift = SpiedMsg<GiftMsg>("MGiftPanel");
    ASSERT_TRUE(gift);
    EXPECT_EQ(gift->giftType, GiftType::OnlineGift);
    EXPECT_EQ(gift->coin, online->row()->coinReward);
    EXPECT_EQ(gift->diamond, online->row()->diamondReward);
}

TEST_F(MOverPanelTest, TheCoinTextFollowsTheItemModuleWhileOpenOnly) {
    End(Row(kLevel1), false);
    items_->ModifyItemCount(EItem::COIN, 1500000);
    EXPECT_EQ(TextOf(V().coin_richlabel), MOverPanel::changeNumFormat(Coins()));
    ASSERT_TRUE(CloseAndWait<MOverPanel>());
    // The closed panel's view is still readable, so its last text can be kept for comparison.
    const std::string before = TextOf(V().coin_richlabel);
    // The amount is large enough to change even the shortened text. A few coins more could round
    // to the same text and hide a handler that still listens.
    items_->ModifyItemCount(EItem::COIN, 100000000);
    EXPECT_EQ(TextOf(V().coin_richlabel), before) << "unsubscribed when closed";
}

}  // namespace
}  // namespace entry_screens_test
