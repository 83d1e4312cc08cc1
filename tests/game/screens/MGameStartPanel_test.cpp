// The level card and the prop choice over the shipped content, with the game scene entered and a controller
// that notes the screens' calls.
#include "game/screens/MGameStartPanel.h"

#include "framework/core/QTools.h"
#include "framework/resources/QLoadModule.h"
#include "game/screens/MChoosePanel.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "tests/game/screens/ScreenFixture.h"

namespace screens_test {
namespace {

using platform::LogLevel;

constexpr int kPlainLevel = 10001;   // recommends 100, the first weapon's damage
constexpr int kHarderLevel = 10002;  // recommends 105
constexpr int kChoiceLevel = 10003;  // a choose-event level offering props 10005 and 10006
constexpr int kUnshippedLevel = 10005;

// Every test starts with the game launched and the game scene entered. OpenCard puts up the card
// for a level key, and StartAndLoad presses its start button and runs frames until the card's
// start flag drops. Tests chain the two and then read the controller's call list, the panels and
// the log.
class LevelStartTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        Launch();
        EnterGameScene();
    }
    std::shared_ptr<MGameStartPanel> OpenCard(int key) {
        auto card = OpenNow<MGameStartPanel>({GameStartMsg(key)});
        // An ASSERT cannot be used in a function that returns a value, so a card that did not open
        // is only recorded here. Callers must test the result themselves before they use it.
        EXPECT_TRUE(card && card->MV);
        return card;
    }
    // Starts the card's level and runs until the card hands over (or the load gives up).
    bool StartAndLoad(const std::shared_ptr<MGameStartPanel>& card) {
        Click(card->MV->startgame_button);
        // The flag drops on success and on a failed load alike, so a true result only says that
        // the card has finished. Check controller_->LevelEntity to tell which of the two happened.
        return RunUntil([&] { return !card->start; }, 600);
    }
};

// The damage shown is 100 in both cases. Against an advice of 100 it gets the first colour, so
// reaching the advice exactly counts as enough; against 105 it falls short and gets the second.
TEST_F(LevelStartTest, CardShowsTheLevelAndTheDamageAgainstTheAdvice) {
    struct Case {
        int key;
        const char* title;
        const char* recommend;
        const char* color;
    } cases[] = {{kPlainLevel, "Level 1", "100", "90DD23"}, {kHarderLevel, "Level 2", "105", "FF0900"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto card = OpenCard(c.key);
        ASSERT_TRUE(card);
        auto level = Mod<MLevelModule>()->getGameDataByKey(c.key);
        ASSERT_TRUE(level);
        EXPECT_EQ(TextOf(card->MV->title_text), c.title);
        EXPECT_EQ(TextOf(card->MV->aimtitle_text), qelto::QTools::GetLanguageText(level->title));
        EXPECT_EQ(TextOf(card->MV->clueMsg_richlabel), qelto::QTools::GetLanguageText(level->clueMsg));
        // This 10002 is a text key. It only happens to equal the key of the harder level, and the
        // same text is expected on both cards.
        EXPECT_EQ(TextOf(card->MV->cluetitle_text), qelto::QTools::GetLanguageText(10002));
        EXPECT_EQ(TextOf(card->MV->tip_2_text), c.recommend);
        EXPECT_EQ(TextOf(card->MV->nowdamage_2_text), std::string("<color=#") + c.color + ">100</color>");
        auto* map = W(card->MV->map_image);
        ASSERT_TRUE(map && map->sprite());
        EXPECT_EQ(map->sprite()->Name(), "map_gate") << "scene map 10001";
        EXPECT_TRUE(Shown(card->MV->startgame_button));
        EXPECT_FALSE(Shown(card->MV->levelLoad_bg_image));
        // The card is closed before the next case, so that each level gets an opening of its own
        // with its own message.
        ASSERT_TRUE(CloseNow<MGameStartPanel>());
    }
}

TEST_F(LevelStartTest, AMissingLevelShowsTheFirstAndResetsTheStage) {
    // The stage starts at 7 so that the reset to 1 shows; with a stage already at 1 the check
    // below would prove nothing.
    save()->SetCurrentStage(7);
    auto card = OpenCard(999999);
    ASSERT_TRUE(card && card->levelData);
    EXPECT_EQ(card->levelData->key, kPlainLevel);
    EXPECT_EQ(save()->CurrentStage(), 1);
    EXPECT_EQ(TextOf(card->MV->title_text), "Level 1");
}

// The record needs both conditions for level 2. The first case meets them: it is the highest level
// and has no plays. The second fails on one earlier play, and the third because the highest level,
// 4, is already past it.
TEST_F(LevelStartTest, EntryFunnelOnlyForTheHighestLevelNeverPlayed) {
    struct Case {
        int highest;
        int playTimes;
        bool sent;
    } cases[] = {{2, 0, true}, {2, 1, false}, {4, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.highest << " played " << c.playTimes);
        save()->SetHighestLevel(c.highest);
        // GetLevelData takes the level's number, 2, while getGameDataByKey takes the row key,
        // 10002. The entry is changed in place and outlives the pass, so each case has to set its
        // own count.
        Mod<MLevelModule>()->GetLevelData(2)->playTimes = c.playTimes;
        // Records pile up over the passes, so the level 2 count is compared as a difference. The
        // sum for levels 1 and 3 can be absolute, because no pass may send either.
        const int before = FunnelRecords("level2_entry");
        auto card = OpenCard(kHarderLevel);
        ASSERT_TRUE(card);
        ASSERT_TRUE(StartAndLoad(card));
        EXPECT_EQ(FunnelRecords("level2_entry") - before, c.sent ? 1 : 0);
        EXPECT_EQ(FunnelRecords("level1_entry") + FunnelRecords("level3_entry"), 0);
        // A successful start leaves the HUD open and a game with the controller. Both are ended
        // here, before the next case opens the card again.
        ASSERT_TRUE(CloseNow<MGamePanel>());
        controller_->CutDownGame();
    }
}

TEST_F(LevelStartTest, StartLoadsWithTheBarThenOpensTheHudAndPlays) {
    auto card = OpenCard(kPlainLevel);
    ASSERT_TRUE(card);
    // Called to drop the clips noted so far, so that the later read holds just the click on the
    // start button.
    PlayedAudio();
    Click(card->MV->startgame_button);
    EXPECT_FALSE(Shown(card->MV->startgame_button));
    EXPECT_TRUE(Shown(card->MV->levelLoad_bg_image));
    // Loading is asked for inside the click itself, before a frame has run. StartGame must not be
    // in the list yet.
    EXPECT_EQ(controller_->calls, std::vector<std::string>{"LoadGame 10001"});
    auto* fill = W(card->MV->levelLoad_image);
    ASSERT_TRUE(fill);
    Frames(1);
    EXPECT_LT(fill->fillAmount(), 1) << "the level is still loading";
    EXPECT_TRUE(card->start);

    ASSERT_TRUE(RunUntil([&] { return !card->start; }, 600));
    EXPECT_FLOAT_EQ(fill->fillAmount(), 1);
    // The level entity has to exist by the time the card lets go, and StartGame comes after
    // LoadGame, never in place of it.
    ASSERT_TRUE(controller_->LevelEntity);
    EXPECT_EQ(controller_->calls, (std::vector<std::string>{"LoadGame 10001", "StartGame"}));
    EXPECT_TRUE(WillOpen<MGamePanel>());
    auto args = OpenedWith<MGamePanel>();
    ASSERT_EQ(args.size(), 1u);
    // The pointer form of any_cast gives null on a wrong type, so a changed argument type fails
    // here instead of throwing on the next line.
    ASSERT_TRUE(std::any_cast<LevelRow>(&args[0]));
    EXPECT_EQ(std::any_cast<LevelRow>(args[0])->key, kPlainLevel) << "the HUD takes the level row";
    EXPECT_FALSE(WillOpen<MGameStartPanel>());
    EXPECT_EQ(PlayedAudio(), std::vector<std::string>{kClickClip});
    // Thirty further frames give a repeated handover time to show up as a third call.
    Frames(30);
    EXPECT_EQ(controller_->calls.size(), 2u) << "handed over once";
}

// The card itself opens for this key, and only the load fails. The card must then go back to its
// first look, with the button shown and the bar hidden, and stay open so that the player can press
// start again.
TEST_F(LevelStartTest, ALevelThatFailsToLoadOffersTheStartAgain) {
    auto card = OpenCard(kUnshippedLevel);
    ASSERT_TRUE(card);
    ASSERT_TRUE(StartAndLoad(card));
    EXPECT_FALSE(controller_->LevelEntity);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "MGameStartPanel: level 10005 did not load"));
    EXPECT_TRUE(Shown(card->MV->startgame_button));
    EXPECT_FALSE(Shown(card->MV->levelLoad_bg_image));
    EXPECT_FALSE(WillOpen<MGamePanel>());
    EXPECT_TRUE(WillOpen<MGameStartPanel>());
    EXPECT_EQ(controller_->calls, std::vector<std::string>{"LoadGame 10005"}) << "no play on no level";
}

// This kind of level takes another path after loading: SpecialStartGame replaces StartGame, the
// HUD opens at once, and the choice follows later. Play stays off until a prop has been chosen.
TEST_F(LevelStartTest, AChooseEventLevelWaitsThenOffersTheChoice) {
    auto card = OpenCard(kChoiceLevel);
    ASSERT_TRUE(card);
    ASSERT_TRUE(StartAndLoad(card));
    EXPECT_EQ(controller_->calls, (std::vector<std::string>{"LoadGame 10003", "SpecialStartGame"}));
    EXPECT_TRUE(WillOpen<MGamePanel>());
    EXPECT_FALSE(WillOpen<MGameStartPanel>());
    EXPECT_FALSE(WillOpen<MChoosePanel>());
    // Two seconds of unscaled time later, with the level's time scale held low.
    platform::Time::SetTimeScale(0.01f);
    // These 110 frames stop just short of the two seconds, and the next 120 must cover the rest.
    // At a scale of 0.01 a timer on scaled time would need 200 real seconds and miss that window.
    Frames(110);
    EXPECT_FALSE(WillOpen<MChoosePanel>());
    ASSERT_TRUE(RunUntil([&] { return Opened<MChoosePanel>(); }, 120));
    auto choose = Panel<MChoosePanel>();
    ASSERT_TRUE(choose->chooseMsg);
    EXPECT_EQ(choose->chooseMsg->levelRowData->key, kChoiceLevel);
    EXPECT_EQ(choose->chooseMsg->shootGameController, controller_);
    EXPECT_FALSE(controller_->isStart());
}

// SetUp walks the real route from the card through loading to the choice screen, so the tests
// begin with the screen as the card opens it. It then listens on the controller, and applied_
// collects the prop keys in the order they arrive.
class ChooseTest : public LevelStartTest {
protected:
    void SetUp() override {
        LevelStartTest::SetUp();
        auto card = OpenCard(kChoiceLevel);
        ASSERT_TRUE(card);
        ASSERT_TRUE(StartAndLoad(card));
        level_ = Mod<MLevelModule>()->getGameDataByKey(kChoiceLevel);
        // The tests read entries 0 and 1 as options A and B, so a shorter list has to stop the
        // setup here.
        ASSERT_TRUE(level_ && level_->difficultContro.size() >= 2);
        // The card opens the choice itself, two seconds after the HUD.
        ASSERT_TRUE(RunUntil([&] { return Opened<MChoosePanel>(); }, 300));
        choose_ = Panel<MChoosePanel>();
        ASSERT_TRUE(choose_ && choose_->MV);
        // A message without a prop row is noted as 0, so it shows up as a wrong key and does not
        // go unseen.
        controller_->ChooseEventOnTriggle.Add(
            [this](const ChooseEventMsg& m) { applied_.push_back(m.PropRowData ? m.PropRowData->key : 0); });
    }
    LevelRow level_;
    std::shared_ptr<MChoosePanel> choose_;
    std::vector<int> applied_;
};

TEST_F(ChooseTest, OpensWithBothPropsAndNoSelection) {
    auto& v = *choose_->MV;
    auto propA = qelto::Q::RowData<PropRowData>(level_->difficultContro[0]);
    auto propB = qelto::Q::RowData<PropRowData>(level_->difficultContro[1]);
    EXPECT_EQ(TextOf(v.title_richlabel), qelto::QTools::GetLanguageText(level_->EventTitle));
    EXPECT_EQ(TextOf(v.eventDescribe_richlabel), qelto::QTools::GetLanguageText(level_->EventDescribe));
    EXPECT_EQ(TextOf(v.chooseA_richlabel), qelto::QTools::GetLanguageText(propA->name));
    EXPECT_EQ(TextOf(v.chooseB_richlabel), qelto::QTools::GetLanguageText(propB->name));
    ASSERT_TRUE(W(v.chooseA_image)->sprite());
    EXPECT_EQ(W(v.chooseA_image)->sprite()->Name(), propA->icon);
    EXPECT_EQ(W(v.chooseB_image)->sprite()->Name(), propB->icon);
    EXPECT_EQ(TextOf(v.select_richlabel), qelto::QTools::GetLanguageText(90001));
    EXPECT_EQ(TextOf(v.tip_richlabel), qelto::QTools::GetLanguageText(90002));
    EXPECT_TRUE(Shown(v.choose_bg_recttransform));
    // With nothing chosen, the marker and the confirm button stay hidden and the tip is shown. The
    // first choice swaps them.
    EXPECT_FALSE(Shown(v.select_image));
    EXPECT_FALSE(Shown(v.select_button));
    EXPECT_TRUE(Shown(v.tip_richlabel));
}

TEST_F(ChooseTest, ChoosingAThenBThenConfirmingAppliesBOnlyAfterOneEffect) {
    auto& v = *choose_->MV;
    PlayedAudio();
    Click(v.chooseA_button);
    // There is a single marker, moved under whichever button was clicked last. Its local position
    // must return to zero after the move, or it would sit off the new button.
    EXPECT_EQ(W(v.select_image)->transform()->parent(), W(v.chooseA_button)->transform());
    Click(v.chooseB_button);
    EXPECT_EQ(W(v.select_image)->transform()->parent(), W(v.chooseB_button)->transform());
    EXPECT_EQ(W(v.select_image)->transform()->localPosition(), (platform::Vector3{0, 0, 0}));
    EXPECT_TRUE(Shown(v.select_image));
    EXPECT_TRUE(Shown(v.select_button));
    EXPECT_FALSE(Shown(v.tip_richlabel));
    // Each choice binds the confirm button anew. If the listener for A were still there, one press
    // would confirm twice.
    EXPECT_EQ(W(v.select_button)->onClick().GetRuntimeListenerCount(), 1) << "rebound, not stacked";

    // The clock is slowed first so that the next check can show the confirm click setting the
    // scale back to 1.
    platform::Time::SetTimeScale(0.01f);
    Click(v.select_button);
    EXPECT_EQ(platform::Time::timeScale(), 1) << "the effect plays at full speed";
    ASSERT_EQ(choose_->comps.size(), 1u);
    EXPECT_FALSE(Shown(v.choose_bg_recttransform));
    auto comp = choose_->comps[0];
    ASSERT_TRUE(comp->propData);
    EXPECT_EQ(comp->propData->key, level_->difficultContro[1]);
    EXPECT_EQ(TextOf(comp->MV->des_richlabel), qelto::QTools::GetLanguageText(comp->propData->shortDes));
    for (auto* image : comp->sceneobject()->GetComponentsInChildren<platform::Image>(true))
        EXPECT_TRUE(image->sprite()) << image->gameObject()->Path() << " has no sprite";
    // One click each for A, B and confirm.
    EXPECT_EQ(PlayedAudio(), std::vector<std::string>(3, kClickClip));

    // About 3.3 s: grow and rise, the bubble, the shake, the burst.
    Frames(60);
    EXPECT_TRUE(Shown(comp->MV->des_image));
    EXPECT_TRUE(applied_.empty());
    // That makes 185 frames since the confirm click: the burst is showing and the prop's picture
    // is gone. The prop was not yet applied at frame 60, and has to be by frame 245.
    Frames(125);
    EXPECT_TRUE(Shown(comp->MV->explore_recttransform));
    EXPECT_FALSE(Shown(comp->MV->choose_item_image));
    ASSERT_TRUE(RunUntil([&] { return !applied_.empty(); }, 60));
    EXPECT_EQ(applied_, std::vector<int>{level_->difficultContro[1]});
    ASSERT_TRUE(RunUntil([&] { return choose_->isClosed(); }, 120));
    EXPECT_TRUE(comp->isDestroyed()) << "back to the pool when the screen closed";
    EXPECT_TRUE(choose_->comps.empty());
    // 130 frames are a little more than two seconds at 60 frames a second.
    Frames(130);
    EXPECT_TRUE(controller_->isStart()) << "play starts two seconds after the choice";
}

TEST_F(ChooseTest, ARowWithOnePropOrAMissingPropSkipsThatOption) {
    // The screen that SetUp opened has to go first, so that the next opening takes the altered
    // row.
    ASSERT_TRUE(CloseNow<MChoosePanel>());
    // A copy is altered, so the module's own row stays whole and level_ can still supply valid
    // prop keys.
    auto broken = std::make_shared<LevelRowData>(*level_);
    broken->difficultContro = {level_->difficultContro[0]};
    auto choose = OpenNow<MChoosePanel>({ChooseMsg(broken, controller_)});
    ASSERT_TRUE(choose);
    EXPECT_TRUE(Shown(choose->MV->chooseA_button));
    EXPECT_FALSE(Shown(choose->MV->chooseB_button));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "lists 1 props; option 2 is skipped"));
    // Clicking the skipped option must select nothing, so the confirm button stays hidden.
    Click(choose->MV->chooseB_button);
    EXPECT_FALSE(Shown(choose->MV->select_button));

    ASSERT_TRUE(CloseNow<MChoosePanel>());
    // Now the list has its full length but its first key has no row. Only option A drops out,
    // which shows that the options are checked one by one.
    broken->difficultContro = {987654, level_->difficultContro[1]};
    choose = OpenNow<MChoosePanel>({ChooseMsg(broken, controller_)});
    ASSERT_TRUE(choose);
    EXPECT_FALSE(Shown(choose->MV->chooseA_button));
    EXPECT_TRUE(Shown(choose->MV->chooseB_button));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "names prop 987654, which has no row"));
}

}  // namespace
}  // namespace screens_test
