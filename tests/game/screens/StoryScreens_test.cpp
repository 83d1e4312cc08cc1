// The story, the study tip and the level list over the shipped package: the chapters' pages and funnel
// steps, the chapter written to the save, the captions on real time while the game stands still, and the
// level buttons' grid, colours, locks and scroll.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "framework/core/Q.h"
#include "framework/core/QTools.h"
#include "framework/services/QStatisticsModule.h"
#include "game/gameplay/GameMessages.h"
#include "game/progression/MArchive.h"
#include "game/progression/MLevelModule.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MLevelListPanel.h"
#include "game/screens/MStoryPanel.h"
#include "game/screens/MStudyPanel.h"
#include "platform/core/Time.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"
#include "tests/game/progression/EntryFixture.h"

namespace entry_test {
namespace {

using namespace archery;

// Gives null both for an expired reference and for an object that still has an owner but is no
// longer alive to the platform. The local lock ends on return, so the raw pointer is good only
// while something else owns the object; use it at once and don't keep it across frames that may
// destroy it.
template <class T>
T* W(const std::weak_ptr<T>& w) {
    auto p = w.lock();
    return platform::Alive(p) ? p.get() : nullptr;
}
// Asks for activeInHierarchy, so an active object under a hidden parent counts as not shown. A
// lost reference also gives false, which means that a negative check alone does not prove the
// widget exists.
template <class T>
bool Shown(const std::weak_ptr<T>& w) {
    auto* c = W(w);
    return c && c->gameObject()->activeInHierarchy();
}
// A lost image and an image without a sprite both give an empty name, so a comparison with a real
// sprite name fails with a readable message instead of crashing.
std::string SpriteOf(const std::weak_ptr<platform::Image>& w) {
    auto* image = W(w);
    auto sprite = image ? image->sprite() : nullptr;
    return sprite ? sprite->Name() : "";
}
template <class T>
std::string TextOf(const std::weak_ptr<T>& w) {
    auto* label = W(w);
    return label ? label->text() : "";
}
// Looks the text up the way the game does, so the expectations hold in whichever language the test
// runs.
std::string Key(int key) {
    return qelto::QTools::GetLanguageText(key);
}

// The level card as a spy: it records the level key it is opened with and opens as a plain panel.
class SpyGameStart : public MGameStartPanel {
    QTYPE(SpyGameStart, MGameStartPanel)
public:
    // Goes straight to QPanel and passes over MGameStartPanel's own start, so the spy needs
    // nothing that the real card sets up.
    void DoStart() override { qelto::QPanel::DoStart(); }
    void Open(bool direct, const platform::Args& args) override {
        // The pointer form of any_cast gives null on another type instead of throwing, so an
        // opening without arguments and one with a different message are both recorded as -1.
        const auto* msg = args.empty() ? nullptr : std::any_cast<GameStartMsg>(&args[0]);
        keys.push_back(msg ? msg->GameKey : -1);
        qelto::QPanel::Open(direct, args);
    }
    std::vector<int> keys;
};

// Launch() must run first in a test: save_ and card_ are null until then. After it the first
// chapter's story is on top and the spy stands in for the level card.
class StoryScreensTest : public EntryFixture {
protected:
    // A fresh save: launch completion opens the first chapter.
    void Launch() {
        auto* entry = StartLaunch();
        ASSERT_TRUE(entry);
        ASSERT_TRUE(RunUntil([&] { return entry->launchCompleted(); }, 3000)) << Problems();
        ASSERT_TRUE(RunUntilTop<MStoryPanel>()) << Problems();
        save_ = qelto::Q::ArchiveModule<MArchive>();
        ASSERT_TRUE(save_);
        // Added after the launch and before a test presses anything, because CardKeys() can only
        // report openings that reach the spy.
        card_ = qelto::QPanel::Create<SpyGameStart>();
        UI()->AddLogic(card_, true);
    }
    template <class T>
    std::shared_ptr<T> Open(const platform::Args& args = {}) {
        auto panel = UI()->GetPanel<T>();
        UI()->OpenPanel(panel, false, nullptr, args);
        // The helper returns a value, so it can't use a fatal assertion. A timeout is recorded as
        // a failure and the unopened panel is still returned.
        EXPECT_TRUE(RunUntil([&] { return panel->isOpened(); }, 600)) << Problems();
        return panel;
    }
    // The funnel records queued for the statistics service, as "name/step".
    static std::vector<std::string> Funnels() {
        std::vector<std::string> out;
        auto statistics = qelto::Q::StatisticsModule();
        if (!statistics) return out;
        // Cuts the values out of query-style records: funnelName=story1&funnelNum=2 becomes
        // story1/2. The offsets 11 and 10 are the lengths of "funnelName=" and "funnelNum=", and
        // records without a funnel name are skipped. The list is the whole queue so far, so
        // expectations grow from step to step.
        for (const auto& record : statistics->logCacheList()) {
            auto at = record.find("funnelName=");
            if (at == std::string::npos) continue;
            auto end = record.find('&', at);
            std::string name = record.substr(at + 11, end - at - 11);
            auto num = record.find("funnelNum=");
            out.push_back(name + "/" + record.substr(num + 10, record.find('&', num) - num - 10));
        }
        return out;
    }
    // Keeps the names that begin with "story", so funnel records of other parts of the game don't
    // disturb exact comparisons.
    static std::vector<std::string> StoryFunnels() {
        std::vector<std::string> out;
        for (const auto& f : Funnels())
            if (f.rfind("story", 0) == 0) out.push_back(f);
        return out;
    }
    // The level keys the level card opened with, once an opening asked for runs.
    std::vector<int> CardKeys() {
        // Ends as soon as the spy is open or no opening is pending, so a test in which no card was
        // asked for gets the keys recorded so far without waiting out the limit.
        RunUntil([&] { return !UI()->IsPanelWillOpened<MGameStartPanel>() || card_->isOpened(); }, 600);
        return card_->keys;
    }

    std::shared_ptr<MArchive> save_;
    std::shared_ptr<SpyGameStart> card_;
};

// ---- story ----

TEST_F(StoryScreensTest, TheFirstChapterPagesThroughItsOwnSceneToTheLevelCardAndIsNotShownAgain) {
    Launch();
    auto story = UI()->GetPanel<MStoryPanel>();
    auto& v = *story->MV;
    ASSERT_EQ(save_->GuideChapter, 1);
    EXPECT_EQ(TextOf(v.title_richlabel), Key(150002));
    EXPECT_EQ(TextOf(v.next_richlabel), Key(150001));

    // What one page shows. The text key fixes two more: the captions of the two characters lie 300
    // and 600 above it, so page one uses 1500301, 1500601 and 1500901. The next page adds 100, and
    // the last digit is the chapter. The funnels are everything queued up to that page, not just
    // what the page adds.
    struct Page {
        const char* backdrop;
        const char* main;
        const char* second;
        int text;
        bool arrows, next, complete;
        std::vector<std::string> funnels;
    } pages[] = {
        {"bg_sky_1", "role_baiyishuSheng1_1", "role_cikexintiao1_1", 1500301, false, true, false, {}},
        {"bg_sky_1",
         "role_baiyishuSheng2_1",
         "role_cikexintiao2_1",
         1500401,
         false,
         true,
         false,
         {"story1/2"}},
        {"bg_sky_1",
         "role_baiyishuSheng3_1",
         "role_cikexintiao3_1",
         1500501,
         true,
         false,
         true,
         {"story1/2", "story2/3"}},
    };
    for (int i = 0; i < 3; ++i) {
        const auto& p = pages[i];
        SCOPED_TRACE(i + 1);
        // The first page is already showing when the story opens, so the button is pressed only
        // before the second and third pages.
        if (i > 0) W(v.next_button)->Press();
        EXPECT_EQ(SpriteOf(v.sky_image), p.backdrop);
        EXPECT_EQ(SpriteOf(v.wall_image), "bg_wall_1");
        EXPECT_EQ(SpriteOf(v.house_image), "bg_vision_1");
        EXPECT_EQ(SpriteOf(v.roof_image), "bg_qiao_1");
        EXPECT_EQ(SpriteOf(v.zhujue_image), p.main);
        EXPECT_EQ(SpriteOf(v.guide_image), p.second);
        EXPECT_EQ(TextOf(v.story_richlabel), Key(p.text));
        EXPECT_EQ(TextOf(v.zhujue_richlabel), Key(p.text + 300));
        EXPECT_EQ(TextOf(v.guide_richlabel), Key(p.text + 600));
        EXPECT_EQ(Shown(v.arrows_image), p.arrows);
        EXPECT_EQ(Shown(v.next_button), p.next);
        EXPECT_EQ(Shown(v.complete_button), p.complete);
        EXPECT_EQ(StoryFunnels(), p.funnels);
        // The characters take their pictures' own size (300 x 560 as drawn).
        EXPECT_EQ(W(v.zhujue_image)->rectTransform()->sizeDelta(), (platform::Vector2{300, 560}));
    }
    EXPECT_EQ(story->panelState, 2) << "the third page keeps the second page's state";

    // Moves the save to stage 3 before the story is finished, so the key checked below can only
    // match if the card follows the stage in the save and not a fixed first level.
    save_->SetCurrentStage(3);
    W(v.complete_button)->Press();
    EXPECT_EQ(StoryFunnels(), (std::vector<std::string>{"story1/2", "story2/3", "story3/4"}));
    EXPECT_EQ(save_->GuideChapter, 2);
    EXPECT_TRUE(story->requestClosed());
    EXPECT_EQ(CardKeys(), std::vector<int>{qelto::Q::Module<MLevelModule>()->getGameKey(3)});

    // The next process, from what a pause stores: home, not the story.
    qelto::QEntry::instance()->OnAppPause(true);
    NewProcessLaunch();
    ASSERT_TRUE(RunUntilTop<MHomePanel>()) << Problems();
}

// Also shows that a chapter closed before its end queues no story step, since the first chapter is
// left on its first page here.
TEST_F(StoryScreensTest, TheSecondChapterOpensInTheFirstChaptersSceneAndSendsNoFunnel) {
    Launch();
    auto story = UI()->GetPanel<MStoryPanel>();
    UI()->ClosePanel(story);
    ASSERT_TRUE(RunUntil([&] { return story->isClosed(); }, 600));
    // The chapter is changed between closing and opening, because the story picks its page content
    // when it opens. The panel opened below is the same object as story.
    save_->GuideChapter = 2;
    Open<MStoryPanel>();
    auto& v = *story->MV;
    EXPECT_EQ(story->panelState, 1);
    // The first page mixes both chapters: the backdrop still ends in 1 while the character and the
    // text already belong to chapter 2. The backdrop changes with the next page.
    EXPECT_EQ(SpriteOf(v.sky_image), "bg_sky_1");
    EXPECT_EQ(SpriteOf(v.zhujue_image), "role_baiyishuSheng1_2");
    EXPECT_EQ(TextOf(v.story_richlabel), Key(1500302));
    W(v.next_button)->Press();
    EXPECT_EQ(SpriteOf(v.sky_image), "bg_sky_2");
    EXPECT_EQ(SpriteOf(v.wall_image), "bg_wall_2");
    EXPECT_EQ(SpriteOf(v.guide_image), "role_cikexintiao2_2");
    W(v.next_button)->Press();
    EXPECT_FALSE(Shown(v.arrows_image)) << "the arrows belong to the first chapter";
    EXPECT_TRUE(Shown(v.complete_button));
    W(v.complete_button)->Press();
    EXPECT_EQ(save_->GuideChapter, 3);
    EXPECT_EQ(StoryFunnels(), std::vector<std::string>{});
    EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "MStoryPanel")) << Problems();
}

// ---- study tip ----

TEST_F(StoryScreensTest, TheStudyCaptionsFollowRealTimeWhileTheGameStandsStill) {
    Launch();
    // Stopped before the tip opens, so the opening itself also has to finish without game time.
    ASSERT_TRUE(platform::Time::SetTimeScale(0));
    auto study = Open<MStudyPanel>();
    auto& v = *study->MV;
    EXPECT_EQ(TextOf(v.title_richlabel), Key(160002));
    EXPECT_EQ(TextOf(v.OK_richlabel), Key(160001));
    // The times sit close around the changes: 30003 still shows at 2.6 and 30004 by 2.8, 30004
    // still shows at 3.9 and OK by 4.1. That pins these two changes to windows of 0.2 seconds.
    struct Step {
        float after;  // real seconds since the tip finished opening
        int caption;  // 0: the caption is hidden and OK shows
    } steps[] = {{0.5f, 30002}, {1.3f, 30003}, {2.6f, 30003}, {2.8f, 30004}, {3.9f, 30004}, {4.1f, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.after);
        // Stops on the first frame at or past the wanted time, so the check runs up to a frame
        // late. Keep the times further than a frame ahead of the next change.
        ASSERT_TRUE(RunUntil([&] { return study->startPlayTime >= s.after; }, 600));
        EXPECT_EQ(platform::Time::timeScale(), 0.0f);
        if (s.caption) {
            EXPECT_TRUE(Shown(v.des_richlabel));
            EXPECT_EQ(TextOf(v.des_richlabel), Key(s.caption));
            EXPECT_FALSE(Shown(v.OK_button));
        } else {
            EXPECT_FALSE(Shown(v.des_richlabel));
            EXPECT_TRUE(Shown(v.OK_button));
        }
    }
    W(v.OK_button)->Press();
    // The time scale must be back as soon as OK is pressed, before the tip has finished closing.
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    // Looks for one entry instead of comparing the list, because other funnel records may be
    // queued as well.
    EXPECT_THAT(Funnels(), ::testing::Contains("guide/6"));
    EXPECT_TRUE(study->requestClosed());
}

// ---- level list ----

TEST_F(StoryScreensTest, TheLevelListLaysTwelveLevelsInRowsOfFiveAndScrollsTheLatestToTheTop) {
    Launch();
    auto levels = qelto::Q::Module<MLevelModule>();
    auto rows = levels->levelRowDatas();
    ASSERT_GE(rows.size(), 12u);
    // Twelve fixed levels keep the sizes below independent of how many levels the package ships.
    // The rows variable is a copy, so the range isn't read from the list that is being replaced.
    levels->SetLevelRowDatas({rows.begin(), rows.begin() + 12});

    // The cases are the first and last level of each row. The position is (highest - 1) / 5 * 202
    // with whole division: level 5 gives row 0 and 0, level 6 row 1 and 202, level 11 row 2 and
    // 404. Three rows make the content 606 high.
    struct Case {
        int highest;
        float top;  // the content's position: the highest level's row at the top
    } cases[] = {{1, 0}, {5, 0}, {6, 202}, {10, 202}, {11, 404}, {12, 404}};
    auto list = UI()->GetPanel<MLevelListPanel>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.highest);
        // Set before opening, because the list reads the highest level while it builds its
        // buttons.
        save_->SetHighestLevel(c.highest);
        Open<MLevelListPanel>();
        auto* content = W(list->MV->levelList_scrollrect)->content();
        EXPECT_EQ(content->sizeDelta(), (platform::Vector2{0, 606}));
        ASSERT_EQ(list->_levelComps.size(), 12u);
        // The list moved (a scroll view shorter than its viewport then clamps it back in its late pass).
        content->SetAnchoredPosition({0, 0});
        W(list->MV->gotoLatest_button)->Press();
        // Read straight after the press with no frame in between; the scroll view's late pass
        // could otherwise clamp the value first.
        EXPECT_EQ(content->anchoredPosition(), (platform::Vector2{0, c.top}));
        UI()->ClosePanel(list);
        ASSERT_TRUE(RunUntil([&] { return list->isClosed(); }, 600));
        EXPECT_TRUE(list->_levelComps.empty());
    }
}

TEST_F(StoryScreensTest, TheWholeListOpensWithTheLatestLevelsRowInView) {
    Launch();
    const int count = static_cast<int>(qelto::Q::Module<MLevelModule>()->levelRowDatas().size());
    // More than 20 levels make at least five rows, enough for the later cases to need scrolling.
    ASSERT_GT(count, 20);
    auto list = UI()->GetPanel<MLevelListPanel>();
    for (int highest : {1, 23, count}) {
        SCOPED_TRACE(highest);
        save_->SetHighestLevel(highest);
        Open<MLevelListPanel>();
        // Gives the scroll view time for its late pass, so the position read is the one the player
        // ends up with.
        Frames(2);
        auto* scroll = W(list->MV->levelList_scrollrect);
        const float top = scroll->content()->anchoredPosition().y;
        const float view = scroll->viewport()->rect().height;
        // Counted from zero: level 23 gives 22 / 5 = 4.
        const int row = (highest - 1) / 5;
        // Bounds are used because clamping may keep the last rows from reaching the top. For level
        // 23 the content may be scrolled by at most 808, and the viewport must reach at least 1010
        // - 42 = 968.
        EXPECT_LE(top, row * 202.0f);
        EXPECT_GE(top + view, (row + 1) * 202.0f - 42) << "the row's buttons are inside the viewport";
        UI()->ClosePanel(list);
        ASSERT_TRUE(RunUntil([&] { return list->isClosed(); }, 600));
    }
}

TEST_F(StoryScreensTest, LevelButtonsArePassedGreenCurrentYellowAndLaterLocked) {
    Launch();
    save_->SetHighestLevel(7);
    auto list = Open<MLevelListPanel>();
    const auto& comps = list->_levelComps;
    ASSERT_EQ(comps.size(), qelto::Q::Module<MLevelModule>()->levelRowDatas().size());
    for (const auto& comp : comps) {
        // sortIndex counts from 1 while the component list counts from 0, so with 7 as the highest
        // level the indices 0 to 5 are passed and index 6 is the current one.
        const int index = comp->levelData()->sortIndex;
        SCOPED_TRACE(index);
        auto& v = *comp->MV;
        auto* button = W(v.choose_item_button);
        ASSERT_TRUE(button);
        auto* image = button->gameObject()->GetComponent<platform::Image>();
        const char* sprite = index < 7 ? "btn_greenS" : index == 7 ? "btn_yellowS" : "icon_brown";
        EXPECT_EQ(image->sprite() ? image->sprite()->Name() : "", sprite);
        EXPECT_EQ(Shown(v.lock_image), index > 7);
        EXPECT_EQ(Shown(v.levelIndex_richlabel), index <= 7);
        // The number is set on locked buttons too, where its label is merely hidden.
        EXPECT_EQ(TextOf(v.levelIndex_richlabel), std::to_string(index));
        EXPECT_EQ(comp->listening(), index <= 7);
    }
    // A locked level does nothing.
    W(comps[8]->MV->choose_item_button)->Press();
    // Index 8 is the ninth button, past the highest level 7, so its press must neither close the
    // list nor ask for a card.
    EXPECT_FALSE(list->requestClosed());
    EXPECT_FALSE(UI()->IsPanelWillOpened<MGameStartPanel>());

    // An open one leads to its level card, closing the list at once.
    const auto buttons = comps;
    // Home is opened as well, to show that choosing a level closes it together with the list.
    UI()->OpenPanel<MHomePanel>();
    ASSERT_TRUE(RunUntil([&] { return UI()->GetPanel<MHomePanel>()->isOpened(); }, 600));
    W(buttons[3]->MV->choose_item_button)->Press();
    EXPECT_TRUE(list->requestClosed());
    EXPECT_TRUE(UI()->GetPanel<MHomePanel>()->requestClosed());
    EXPECT_EQ(CardKeys(), std::vector<int>{buttons[3]->levelData()->key});
    // The list lets go of its components when it closes; the copy taken above keeps them reachable
    // for this check.
    for (const auto& comp : buttons) EXPECT_TRUE(comp->isDestroyed());
}

TEST_F(StoryScreensTest, BackClosesTheListAndAReopenedListBuildsItsButtonsAgain) {
    Launch();
    auto list = Open<MLevelListPanel>();
    // This copy holds on to the old component, so it can still be asked whether it was destroyed
    // and compared with its successor.
    auto first = list->_levelComps.front();
    W(list->MV->back_button)->Press();
    ASSERT_TRUE(RunUntil([&] { return list->isClosed(); }, 600));
    EXPECT_TRUE(first->isDestroyed());
    Open<MLevelListPanel>();
    // Has to stop the test when the list is empty, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(list->_levelComps.empty());
    EXPECT_NE(list->_levelComps.front(), first);
    EXPECT_FALSE(list->_levelComps.front()->isDestroyed());
    EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "MLevel")) << Problems();
}

}  // namespace
}  // namespace entry_test
