/*
 * Opens the pause, clue and level-end dialogs with no level loaded and checks their texts, their
 * sprites and what their buttons do to the pause, the saved attempt record, the statistics queue
 * and the next screen. The fixture shares one level row and one controller that notes its pause,
 * resume and cut calls in order. The button tests first pause and open a dialog, then empty the
 * lists they are going to read, and only then click, so what is counted afterwards comes from the
 * click alone.
 */
#include "game/screens/MPausePanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/QTools.h"
#include "game/gameplay/ShootGameController.h"
#include "game/screens/MCluePanel.h"
#include "game/screens/MOverPanel.h"
#include "platform/core/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "tests/game/screens/EntryScreenFixture.h"
#include "tests/game/screens/NotingController.h"

namespace entry_screens_test {
namespace {

using Names = std::vector<std::string>;

class AroundLevelTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        RealScreens() = {"MCluePanel"};
        Launch();
        controller_ = std::make_shared<screens_test::NotingController>(stage_);
        row_ = levels_->getGameDataByKey(10002);
        // A fatal failure in SetUp keeps the test body from running, so the tests may dereference
        // row_ without a check of their own.
        ASSERT_TRUE(row_);
    }
    void TearDown() override {
        // The time scale is static and outlives the fixture. A test may end with it at 0, as the
        // clue case without a controller does, and the next test would then start with time
        // stopped.
        platform::Time::SetTimeScale(1);
        ScreenFixture::TearDown();
    }
    // The in-level screen is up and the level paused, as the HUD's pause button leaves it.
    void PauseLevel() {
        ASSERT_TRUE(OpenAndWait<MGamePanel>({row_}));
        controller_->PauseGame(true, nullptr);
        // The pause made here is itself noted by the controller. Without the clear, every expected
        // list would have to begin with it.
        controller_->pauseCalls.clear();
        ASSERT_TRUE(OpenAndWait<MPausePanel>({PauseMsg(row_, controller_)}));
    }
    std::size_t Queued(const std::string& part) {
        std::size_t n = 0;
        // Each record adds 0 or 1, so the result counts matching records, not how often the part
        // occurs within them.
        for (const auto& r : save_->logCacheList()) n += r.find(part) != std::string::npos;
        return n;
    }
    // A running attempt's record, as the HUD leaves it in the save.
    void LeavePendingRecord() {
        auto record = LevelEventMsg::FromLevelData(save_->levelDict().GetData(row_->key));
        ASSERT_TRUE(record);
        // The value differs from the 0 that a restart has to report, so finding win_lose=0 in the
        // queue proves the result was rewritten before sending.
        record->winLose = 2;
        save_->SaveLevelMessageFromJsonUtility(record);
    }
    void Reach(int h) { save_->SetHighestLevel(h); }
    std::shared_ptr<MPausePanel> Pause() { return qelto::Q::Panel<MPausePanel>(); }

    // No level is loaded: the dialogs only pause, resume and cut the attempt short.
    screens_test::ScreenStage stage_;
    std::shared_ptr<screens_test::NotingController> controller_;
    LevelRow row_;
};

// Every image of the shipped templates finds its sprite in the atlases the templates name.
TEST_F(AroundLevelTest, TheShippedTemplatesBindEverySprite) {
    Reach(7);
    ASSERT_TRUE(OpenAndWait<MOverPanel>({overMsg{false, row_, 0}}));
    ASSERT_TRUE(OpenAndWait<MCluePanel>({ClueMsg(row_, nullptr)}));
    ASSERT_TRUE(OpenAndWait<MPausePanel>({PauseMsg(row_, controller_)}));
    EXPECT_EQ(qelto::Q::Panel<MOverPanel>()->MV->MissingWidgets(), "");
    for (const std::shared_ptr<qelto::QPanel>& panel :
         {std::static_pointer_cast<qelto::QPanel>(qelto::Q::Panel<MOverPanel>()),
          std::static_pointer_cast<qelto::QPanel>(qelto::Q::Panel<MCluePanel>()),
          std::static_pointer_cast<qelto::QPanel>(Pause())}) {
        SCOPED_TRACE(panel->templateName());
        int images = 0;
        // The true argument takes in inactive children too, so pictures that start hidden are
        // checked as well.
        for (auto* image : panel->sceneobject()->GetComponentsInChildren<platform::Image>(true)) {
            ++images;
            // The level-end screen's dim is a plain colour.
            if (image->gameObject()->Name() == "Dim" && panel->templateName() == "over_panel") continue;
            EXPECT_TRUE(image->sprite()) << image->gameObject()->Name();
        }
        // Guards against an empty pass: a template that built no images would satisfy the loop
        // above without checking a single sprite.
        EXPECT_GT(images, 3);
    }
    EXPECT_FALSE(log().Contains(platform::LogLevel::Warning, "MOverPanel"));
    EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "Panel"));
}

TEST_F(AroundLevelTest, ThePauseDialogShowsTheBasicClue) {
    PauseLevel();
    auto& v = *Pause()->MV;
    EXPECT_EQ(v.clueMsg_richlabel.lock()->text(), qelto::QTools::GetLanguageText(row_->clueMsg));
    EXPECT_EQ(v.cluetitle_text.lock()->text(), qelto::QTools::GetLanguageText(10002));
    EXPECT_EQ(v.continue_richlabel.lock()->text(), qelto::QTools::GetLanguageText(60001));
}

TEST_F(AroundLevelTest, BothResumeButtonsEndThePauseAndNameThemselves) {
    for (const char* name : {"back", "continue"}) {
        SCOPED_TRACE(name);
        // The previous pass closed the dialog and ended the pause, so each button needs a freshly
        // paused level.
        PauseLevel();
        save_->logCacheList().clear();
        auto& v = *Pause()->MV;
        Click(std::string(name) == "back" ? v.back_button : v.continue_button);
        EXPECT_EQ(controller_->pauseCalls, Names{"resume"});
        EXPECT_EQ(platform::Time::timeScale(), 1);
        // The trailing "&" closes the value, so a longer button name that merely starts with the
        // same letters does not match.
        EXPECT_EQ(Queued(std::string("button_name=") + name + "&"), 1u);
        EXPECT_TRUE(RunUntil([&] { return Pause()->isClosed(); }));
        EXPECT_TRUE(ui_->IsPanelWillOpened<MGamePanel>()) << "the level goes on";
    }
}

TEST_F(AroundLevelTest, RestartSendsThePendingRecordOnceAsALossAndOpensThisLevelsCard) {
    PauseLevel();
    LeavePendingRecord();
    save_->logCacheList().clear();
    SpyOpenings().clear();
    Click(Pause()->MV->RestartGame_button);
    // The order matters and is the reverse of the home button's: restart resumes first and then
    // cuts the attempt, home cuts first and then resumes.
    EXPECT_EQ(controller_->pauseCalls, (Names{"resume", "cut"}));
    EXPECT_EQ(Queued("button_name=restart"), 1u);
    EXPECT_EQ(Queued("event_type=level"), 1u);
    EXPECT_EQ(Queued("win_lose=0"), 1u);
    EXPECT_FALSE(save_->GetLevelMessageFromJsonUtility()) << "none left in the save";
    ASSERT_EQ(SpyOpenings().size(), 1u);
    EXPECT_EQ(SpyOpenings()[0].screen, "MGameStartPanel");
    // any_cast throws when the argument has another type, so this line checks the kind of message
    // as well as its level.
    EXPECT_EQ(std::any_cast<GameStartMsg>(SpyOpenings()[0].args[0]).GameKey, row_->key);
    EXPECT_TRUE(RunUntil([&] { return !ui_->IsPanelWillOpened<MGamePanel>() && Pause()->isClosed(); }));
}

TEST_F(AroundLevelTest, HomeLeavesThePendingRecordForTheNextLevel) {
    PauseLevel();
    LeavePendingRecord();
    save_->logCacheList().clear();
    SpyOpenings().clear();
    Click(Pause()->MV->backHome_button);
    EXPECT_EQ(controller_->pauseCalls, (Names{"cut", "resume"}));
    EXPECT_EQ(platform::Time::timeScale(), 1);
    EXPECT_EQ(Queued("button_name=main"), 1u);
    // Home queues only the button record. The attempt's own record has to stay in the save,
    // whereas restart sends it and removes it.
    EXPECT_EQ(Queued("event_type=level"), 0u);
    EXPECT_TRUE(save_->GetLevelMessageFromJsonUtility()) << "sent as abandoned when the next level opens";
    EXPECT_EQ(SpyOpenings().back().screen, "MHomePanel");
    EXPECT_TRUE(RunUntil([&] { return !ui_->IsPanelWillOpened<MGamePanel>(); }));
}

TEST_F(AroundLevelTest, ThePauseDialogKeepsItsMessageAndRefusesAForeignOne) {
    PauseLevel();
    ASSERT_TRUE(CloseAndWait<MPausePanel>());
    // Opened without arguments, the dialog falls back on the message of its previous opening, so
    // the level row is still there.
    ASSERT_TRUE(OpenAndWait<MPausePanel>());
    ASSERT_TRUE(Pause()->msg);
    EXPECT_EQ(Pause()->msg->levelRowData->key, row_->key);
    ASSERT_TRUE(CloseAndWait<MPausePanel>());
    // An int is not a pause message. The dialog must drop the message it kept rather than go on
    // with the old level, so msg ends up null and the continue button has no controller to resume.
    ASSERT_TRUE(OpenAndWait<MPausePanel>({42}));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "MPausePanel: opened without a pause message"));
    EXPECT_FALSE(Pause()->msg);
    Click(Pause()->MV->continue_button);  // only closes
    EXPECT_TRUE(RunUntil([&] { return Pause()->isClosed(); }));
}

TEST_F(AroundLevelTest, TheClueEndsThePauseOnlyWhenItCameWithAController) {
    auto clue = qelto::Q::Panel<MCluePanel>();
    struct Case {
        const char* name;
        bool withController;
        Names calls;
        float timeScale;
    };
    for (const auto& c :
         std::vector<Case>{{"from the HUD", true, {"resume"}, 1}, {"from the level end", false, {}, 0}}) {
        SCOPED_TRACE(c.name);
        // Pausing brings the time scale to 0. With a controller the OK button resumes and it
        // returns to 1; with a null controller nothing is called and it stays at 0, which the
        // second case expects.
        controller_->PauseGame(true, nullptr);
        controller_->pauseCalls.clear();
        ASSERT_TRUE(OpenAndWait<MCluePanel>({ClueMsg(row_, c.withController ? controller_ : nullptr)}));
        // The clue dialog shows the row's clueMsgPlus text, while the pause dialog shows clueMsg
        // of the same row.
        EXPECT_EQ(clue->MV->clueMsg_richlabel.lock()->text(),
                  qelto::QTools::GetLanguageText(row_->clueMsgPlus));
        EXPECT_EQ(clue->MV->cluetitle_text.lock()->text(), qelto::QTools::GetLanguageText(140001));
        EXPECT_EQ(clue->MV->ok_richlabel.lock()->text(), qelto::QTools::GetLanguageText(140002));
        Click(clue->MV->ok_button);
        EXPECT_EQ(controller_->pauseCalls, c.calls);
        EXPECT_EQ(platform::Time::timeScale(), c.timeScale);
        EXPECT_TRUE(RunUntil([&] { return clue->isClosed(); }));
    }
}

}  // namespace
}  // namespace entry_screens_test
