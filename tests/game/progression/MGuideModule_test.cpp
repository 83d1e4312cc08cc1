// The tutorial module: which events set which flags, the order of the passes, the cascade of a completed
// step, the launch reconciliation of saved steps with the sheet, and the click filter.
#include "game/progression/MGuideModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/game/progression/GuideFixture.h"

namespace guide_test {

using testing::ElementsAre;
using TC = EGuideTriggerCondition;
using CC = EGuideCompleteCondition;
using AC = EGuideArchiveCondition;

// Paths below a screen. Screens() builds the widgets under them and the rows name them as targets,
// so both sides have to use the same text.
const std::string kStart = "bottom/start_button";
const std::string kForge = "forge/forge_button";

class GuideModuleTest : public GuideFixture {
protected:
    // Home's start button and the weapon screen's forge button, before any screen opens.
    void Screens() {
        start_ = Widget(ui_->GetPanel<MHomePanel>(), kStart, {100, 40}, {50, -200}, true);
        forge_ = Widget(ui_->GetPanel<MWeaponPanel>(), kForge, {100, 40}, {0, 0}, true);
    }
    void LaunchWith(const std::vector<RowSpec>& rows) {
        // The order matters: the sheet has to be registered before InitAfterLaunch makes a record
        // for each of its rows, and the widgets have to exist before a screen opens and a step
        // searches for its target.
        RegisterGuide(rows);
        StartGuide();
        Screens();
        guide_->InitAfterLaunch();
    }

    // The first step, on the start button, retires with its completion; the second waits for it.
    static std::vector<RowSpec> FirstSteps(int firstCompletes) {
        // The first row names its own key as archive condition, so completing it also retires it.
        // The second has no archive condition and is marked KeepOpen, because the launch retires
        // such a row at once.
        return {Spec(1001)
                    .Trigger(kOnTop, {"1"})
                    .Complete(firstCompletes)
                    .Archive(kGuideDone, {"1001"})
                    .Targets({kStart, kStart}),
                Spec(1002)
                    .Trigger(kPre, {"1001"})
                    .Trigger(kOnTop, {"1"})
                    .Complete(kAnyClick)
                    .Targets({kStart})
                    .KeepOpen()};
    }

    platform::GameObject* start_ = nullptr;
    platform::GameObject* forge_ = nullptr;
};

TEST_F(GuideModuleTest, EachScreenNumberNamesItsScreen) {
    // No rows are needed, but the launch is, since it provides the screens that the numbers are
    // compared with.
    LaunchWith({});
    const std::vector<std::pair<int, std::shared_ptr<qelto::QPanel>>> cases = {
        {0, nullptr},
        {1, ui_->GetPanel<MHomePanel>()},
        {2, ui_->GetPanel<MStoryPanel>()},
        {3, ui_->GetPanel<MGamePanel>()},
        {4, ui_->GetPanel<MStudyPanel>()},
        {5, ui_->GetPanel<MOverPanel>()},
        {6, ui_->GetPanel<MStandbyTaskPanel>()},
        {7, ui_->GetPanel<MVideoPopPanel>()},
        {8, ui_->GetPanel<MWeaponPanel>()},
        {9, ui_->GetPanel<MGameStartPanel>()},
        {10, nullptr},
        {-1, nullptr},
    };
    // The numbers 1 to 9 are the ones written as parameters in the rows below, such as "1" for
    // home and "8" for the weapon screen. Numbers outside that range give null.
    for (const auto& [index, screen] : cases) EXPECT_EQ(MGuideModule::GetPanel(index), screen) << index;
}

TEST_F(GuideModuleTest, EachConditionKindTestsItsParameter) {
    LaunchWith({
        Spec(2001).Trigger(kOnTop, {"-1"}).KeepOpen(),
        Spec(2002).Trigger(kOnTop).KeepOpen(),
        Spec(2003).Trigger(kStars, {"5"}).KeepOpen(),
        Spec(2004).Complete(kStar, {"5"}).KeepOpen(),
        Spec(2005).Trigger(kPassLevel, {"3"}).KeepOpen(),
        Spec(2006).Trigger(kPre, {"01001"}).KeepOpen(),
        Spec(2007).Trigger(kPre, {"1001"}).KeepOpen(),
        Spec(2008).Trigger(kOnTop, {"abc"}).KeepOpen(),
        Spec(2009).Trigger(kOnTop, {"8"}).KeepOpen(),
        Spec(2010).Complete(kTasks, {"2"}).KeepOpen(),
        Spec(2011).Trigger(kClosed, {"1"}).KeepOpen(),
        Spec(2012).Complete(kOpened, {"1"}).KeepOpen(),
        Spec(2013).Trigger(kPassLevel).KeepOpen(),
        Spec(1001).Complete(kAnyClick).Archive(kGuideDone, {"1001"}),
    });
    // Reads the first flag, which is enough because the rows asked about have one condition of
    // that sort. at() throws if a row has none.
    auto flag = [&](int key) { return Step(key)->triggerValues().at(0); };
    auto done = [&](int key) { return Step(key)->completeValues().at(0); };
    // Set by hand: an unparsable screen number changes nothing, a screen not on top clears the flag.
    Step(2008)->UpdateTriggerConditionValue(TC::PanelOnTop, true);
    // Raised first because the flags start as false: an untouched flag could not be told from a
    // cleared one. After home opens, 2008 is still true and 2009 has been cleared.
    Step(2009)->UpdateTriggerConditionValue(TC::PanelOnTop, true);

    Open<MHomePanel>();
    EXPECT_TRUE(flag(2001)) << "\"-1\": any screen";
    EXPECT_TRUE(flag(2002)) << "an empty list: any screen";
    EXPECT_TRUE(flag(2008));
    EXPECT_FALSE(flag(2009));
    EXPECT_FALSE(flag(2011)) << "opened, not closing";
    EXPECT_TRUE(done(2012));
    // Step 2011 waits for home to close and 2012 for it to be open, so this one event sets the
    // first flag and clears the second. Opening home again clears 2011.
    Close<MHomePanel>();
    EXPECT_TRUE(flag(2001)) << "set true by the false pass too";
    EXPECT_TRUE(flag(2011));
    EXPECT_FALSE(done(2012));
    Open<MHomePanel>();
    EXPECT_FALSE(flag(2011));

    // The value sits exactly on the limit to separate the two comparisons: 5 > 5 is false for the
    // trigger, 5 >= 5 is true for the completion.
    save_->SetAllWeaponStars(5);
    EXPECT_FALSE(flag(2003)) << "the trigger needs more than 5";
    EXPECT_TRUE(done(2004)) << "the completion 5 or more";
    save_->SetAllWeaponStars(6);
    EXPECT_TRUE(flag(2003));

    // The level trigger is strict as well: with parameter 3, reaching level 3 is not enough and
    // level 4 is.
    save_->SetHighestLevel(3);
    EXPECT_FALSE(flag(2005));
    EXPECT_TRUE(flag(2013)) << "no parameter: any rise";
    EXPECT_TRUE(log().Contains(platform::LogLevel::Info, "更新关卡3"));
    save_->SetHighestLevel(4);
    EXPECT_TRUE(flag(2005));

    // Task counts include the limit, as completions by stars do: 1 is below 2, and 2 is enough.
    save_->SetGetTaskTimes(1);
    EXPECT_FALSE(done(2010));
    save_->SetGetTaskTimes(2);
    EXPECT_TRUE(done(2010));

    // Completing 1001 passes its key to the waiting steps as the text "1001". The row holding
    // "01001" does not match, so keys in the sheet must not have leading zeros.
    Step(1001)->UpdateCompleteConditionValue(CC::AnyClick, true);
    EXPECT_TRUE(flag(2007));
    EXPECT_FALSE(flag(2006)) << "the key is compared as text";
}

TEST_F(GuideModuleTest, AnOpenedScreenRunsTheTopPassesThenClosedPanelThenOpenedPanel) {
    LaunchWith({
        Spec(3001).Trigger(kOnTop, {"1"}).Targets({kStart}).KeepOpen(),
        Spec(3002).Trigger(kOnTop, {"1"}).Trigger(kClosed, {"1"}).Targets({kStart}).KeepOpen(),
        Spec(3003).Trigger(kOnTop, {"8"}).Targets({kForge}).KeepOpen(),
        Spec(3004).Complete(kOpened, {"1"}).KeepOpen(),
    });
    // Set by hand so that step 3002 lacks just its PanelOnTop flag and will show as soon as home
    // is on top.
    Step(3002)->UpdateTriggerConditionValue(TC::ClosedPanel, true);
    Open<MWeaponPanel>();
    EXPECT_THAT(seen_, ElementsAre("T3003+"));
    seen_.clear();

    Open<MHomePanel>();
    // The true pass for home shows 3001 and 3002, the false pass hides 3003. Then the ClosedPanel
    // pass clears its flag on 3002, since home is opening, and hides it again; OpenedPanel
    // completes 3004 last. In another order 3002 would not appear at all.
    EXPECT_THAT(seen_, ElementsAre("T3001+", "T3002+", "T3003-", "T3002-", "C3004+"));
}

TEST_F(GuideModuleTest, AClosingScreenRunsTheTopPassesThenClosedPanelThenOpenedPanel) {
    LaunchWith({
        Spec(3101).Trigger(kOnTop, {"1"}).Targets({kStart}).KeepOpen(),
        Spec(3102).Trigger(kOnTop, {"8"}).Targets({kForge}).KeepOpen(),
        Spec(3103).Trigger(kClosed, {"8"}).Trigger(kOnTop, {"1"}).Targets({kStart}).KeepOpen(),
        Spec(3104).Complete(kOpened, {"8"}).KeepOpen(),
    });
    Open<MHomePanel>();
    Open<MWeaponPanel>();
    // Home gives T3101+. The weapon screen then shows 3102 before 3101 is hidden, so for a moment
    // two steps count as shown and a listener must not assume there is one at most.
    EXPECT_THAT(seen_, ElementsAre("T3101+", "T3102+", "T3101-", "C3104+"))
        << "the true pass before the false one";
    seen_.clear();

    Close<MWeaponPanel>();
    // Home is on top again, which sets the second flag of 3103 while ClosedPanel is still false.
    // The ClosedPanel pass then supplies the last flag, so 3103 appears after T3102- and not
    // beside T3101+.
    EXPECT_THAT(seen_, ElementsAre("T3101+", "T3102-", "T3103+", "C3104-"))
        << "the ClosedPanel step shows only because the top pass ran first; Closed adds nothing";
    seen_.clear();
    // The handler is called directly with the two in-between states, Opening and Closed, and
    // neither adds an event.
    guide_->Msg_OnPanelStateChange(ui_->GetPanel<MHomePanel>(), qelto::EPanelState::Opening);
    guide_->Msg_OnPanelStateChange(ui_->GetPanel<MWeaponPanel>(), qelto::EPanelState::Closed);
    EXPECT_TRUE(seen_.empty());
}

TEST_F(GuideModuleTest, ARetiredStepLeavesEveryListOnceAndReleasesItsDependants) {
    // Step 1003 gets the same archive condition twice. It is indexed once per condition and so
    // appears twice in the GuideComplete list.
    auto rows = FirstSteps(kAnyClick);
    rows.push_back(
        Spec(1003).Trigger(kPre, {"1001"}).Archive(kGuideDone, {"1001"}).Archive(kGuideDone, {"1001"}));
    LaunchWith(rows);
    EXPECT_TRUE(guide_->inGuide());
    EXPECT_EQ(guide_->StepsOf(TC::PreGuideComplete), (MGuideModule::StepList{Step(1002), Step(1003)}));
    EXPECT_EQ(guide_->StepsOf(AC::GuideComplete),
              (MGuideModule::StepList{Step(1001), Step(1003), Step(1003)}));
    // Opened before the completion, so that 1002 already holds its PanelOnTop flag and lacks just
    // the prerequisite.
    Open<MHomePanel>();
    seen_.clear();

    // The completion first walks the steps waiting on 1001 as prerequisite and then those that
    // retire with it. 1003 gets its prerequisite flag too, but it names no screen or target and so
    // cannot be shown.
    Step(1001)->UpdateCompleteConditionValue(CC::AnyClick, true);
    // Done first, then the dependant shown, then the step itself retired.
    EXPECT_THAT(seen_, ElementsAre("C1001+", "T1002+", "A1001"));
    EXPECT_TRUE(Step(1001)->archive());
    // Both of its entries are visited, but an update finds the first flag of the kind both times.
    // One of two flags is not enough to retire.
    EXPECT_FALSE(Step(1003)->archive()) << "its second GuideComplete flag is never set";
    EXPECT_EQ(guide_->StepsOf(TC::PanelOnTop), (MGuideModule::StepList{Step(1002)}));
    EXPECT_EQ(guide_->StepsOf(AC::GuideComplete), (MGuideModule::StepList{Step(1003), Step(1003)}));
    EXPECT_TRUE(guide_->StepsOf(CC::AnyClick) == (MGuideModule::StepList{Step(1002)}));

    // Retired: no longer listened to.
    seen_.clear();
    // Step 1001 had been shown, so clearing this flag would have produced T1001- if the module
    // were still listening to it.
    Step(1001)->UpdateTriggerConditionValue(TC::PanelOnTop, false);
    EXPECT_TRUE(seen_.empty());
    // 1002 and 1003 are still open, and one open step is enough.
    EXPECT_TRUE(guide_->inGuide());
}

// A step retired while a pass walks its list leaves that list; the pass still reaches the steps after it.
TEST_F(GuideModuleTest, AStepRetiredInsideAPassDoesNotCostTheNextStepItsTurn) {
    LaunchWith({
        Spec(1001).Complete(kAnyClick).Archive(kGuideDone, {"1001"}),
        Spec(1002)
            .Trigger(kPre, {"1001"})
            .Trigger(kOnTop, {"1"})
            .Complete(kAnyClick)
            .Archive(kGuideDone, {"1002"})
            .Targets({kStart}),
        Spec(1003).Trigger(kPre, {"1001"}).Trigger(kOnTop, {"1"}).Targets({kStart}).KeepOpen(),
    });
    // Taken at once as soon as it shows.
    guide_->onGuideTrigger += [](const MGuideModule::Step& step, bool shown) {
        // Completes 1002 from inside its own shown event, while the module is still walking the
        // list of steps that wait on 1001. The check on the key keeps 1003 open.
        if (shown && step->key() == 1002) step->UpdateCompleteConditionValue(CC::AnyClick, true);
    };
    Open<MHomePanel>();
    seen_.clear();
    Step(1001)->UpdateCompleteConditionValue(CC::AnyClick, true);
    // The list being walked is 1002, 1003. Showing 1002 completes and retires it, which takes it
    // out of that list; a plain walk by index would then step over 1003. T1003+ shows that it
    // still gets its turn, and A1001 comes last because retiring follows the prerequisite pass.
    EXPECT_THAT(seen_, ElementsAre("C1001+", "T1002+", "C1002+", "A1002", "T1003+", "A1001"));
}

// ---- launch reconciliation ----

class ReconcileTest : public GuideModuleTest {
protected:
    // A saved record as the save document holds it.
    void Saved(const std::string& json) {
        auto step = std::make_shared<MGuideDynamicData>();
        std::string why;
        // A gtest assertion of this kind needs a function returning void. On failure it leaves
        // this helper, so a record that was not read never reaches the save.
        ASSERT_TRUE(platform::ReadFields(*step, platform::Json::parse(json), &why)) << why;
        // Must happen after StartGuide, which provides the save, and before InitAfterLaunch, which
        // compares the saved records with the sheet.
        save_->guideDict().AddData(step);
    }
};

TEST_F(ReconcileTest, SavedStepsAreResetDeletedOrKeptAndNewRowsSettled) {
    RegisterGuide({
        // Every kind once; all flags saved true.
        Spec(4001)
            .Trigger(kOnTop, {"1"})
            .Trigger(kClosed, {"1"})
            .Trigger(kPre, {"4003"})
            .Trigger(kPassLevel, {"2"})
            .Trigger(kStars, {"1"})
            .Complete(kAnyClick)
            .Complete(kTargetClick)
            .Complete(kOpened, {"1"})
            .Complete(kStar, {"1"})
            .Complete(kTasks, {"1"})
            .Archive(kGuideDone, {"4003"}),
        // Done by its kept flags alone.
        Spec(4002).Complete(kStar, {"1"}).Complete(kTasks, {"1"}).Archive(kGuideDone, {"4002"}),
        Spec(4003).Complete(kAnyClick).Archive(kGuideDone, {"4003"}),
        Spec(4004).Trigger(kPre, {"4002"}).Archive(kGuideDone, {"4002"}),
        Spec(4005).Trigger(kPre, {"x"}).Archive(kGuideDone, {"4005"}),
        Spec(4006).Trigger(9).Complete(7).Archive(kGuideDone, {"4006"}),
        Spec(4007).Trigger(kPassLevel, {"1"}).Trigger(kOnTop, {"1"}).Archive(kGuideDone, {"4007"}),
        // New rows.
        Spec(4008).Trigger(kOnTop, {"1"}),
        Spec(4009).Archive(kGuideDone, {"4010"}),
        Spec(4010).Archive(kGuideDone, {"4010"}),
        Spec(4011).Archive(kBalance),
        Spec(4012).Archive(kGuideDone, {"4003"}),
        Spec(4013).Archive(kGuideDone, {"4002"}),
    });
    // From here the records stand in for an earlier run. Flags about screens and clicks describe a
    // moment that has passed and are reset; flags about level, stars and tasks describe lasting
    // progress and are kept.
    StartGuide();
    // Of the five trigger flags the two about screens are reset and the prerequisite is judged
    // again, which leaves level and stars. Of the five completion flags the two clicks and the
    // opened screen are reset, which leaves stars and tasks.
    Saved(R"({"_key":4001,"_triggerValues":[true,true,true,true,true],)"
          R"("_completeValues":[true,true,true,true,true],"_archiveValues":[true],"_archive":false})");
    // Whether a step is done is not saved, so it is worked out again: both kept flags are true,
    // the step counts as done, and its archive flag follows although it was saved as false.
    Saved(R"({"_key":4002,"_triggerValues":[],"_completeValues":[true,true],"_archiveValues":[false]})");
    // Its single completion flag is a click and is reset, so 4003 is open again. That is why 4001
    // loses its prerequisite and archive flags, and why the new row 4012 has to wait.
    Saved(R"({"_key":4003,"_triggerValues":[],"_completeValues":[true],"_archiveValues":[false]})");
    Saved(R"({"_key":4004,"_triggerValues":[true],"_completeValues":[],"_archiveValues":[false]})");
    Saved(R"({"_key":4005,"_triggerValues":[true],"_completeValues":[],"_archiveValues":[false]})");
    Saved(R"({"_key":4006,"_triggerValues":[true],"_completeValues":[false],"_archiveValues":[false]})");
    // One trigger flag was saved for a row that has two, and no archive flag for a row that has
    // one; the lists are fitted before they are used.
    Saved(R"({"_key":4007,"_triggerValues":[true],"_completeValues":[],"_archiveValues":[]})");
    // The sheet has no row 999, so this record has nothing to describe it and is removed.
    Saved(R"({"_key":999,"_triggerValues":[true],"_completeValues":[],"_archiveValues":[]})");
    guide_->InitAfterLaunch();

    // Listeners such as the overlay must not see these corrections, or steps would appear and
    // vanish during the launch.
    EXPECT_TRUE(seen_.empty()) << "nothing reaches the listeners during the reconciliation";
    EXPECT_FALSE(save_->guideDict().HasData(999)) << "a row removed from the sheet";
    auto s = [&](int key) { return Step(key); };
    EXPECT_THAT(s(4001)->triggerValues(), ElementsAre(false, false, false, true, true));
    EXPECT_THAT(s(4001)->completeValues(), ElementsAre(false, false, false, true, true));
    EXPECT_THAT(s(4001)->archiveValues(), ElementsAre(false)) << "4003 is not done any more";
    EXPECT_TRUE(s(4002)->completed()) << "done from its kept flags";
    EXPECT_TRUE(s(4002)->archive()) << "and so retired by its own GuideComplete";
    EXPECT_FALSE(s(4003)->completed());
    EXPECT_THAT(s(4004)->triggerValues(), ElementsAre(true)) << "its prerequisite is done";
    EXPECT_TRUE(s(4004)->archive());
    EXPECT_THAT(s(4005)->triggerValues(), ElementsAre(true)) << "an unreadable prerequisite leaves it";
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "error……"));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "9,需要处理……"));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "7,需要处理……"));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "不支持的触发条件,9"));
    EXPECT_THAT(s(4007)->triggerValues(), ElementsAre(true, false)) << "fitted to the row";
    EXPECT_THAT(s(4007)->archiveValues(), ElementsAre(false));

    EXPECT_TRUE(s(4008)->archive()) << "no archive conditions: retired at once";
    // New rows are settled in sheet order. When 4009 is reached, 4010 has no record yet, so the
    // condition counts as met and 4009 retires with a warning. A row should therefore wait on
    // itself or on a row above it.
    EXPECT_TRUE(s(4009)->archive()) << "waits on a row not made yet: passed";
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "step 4009 waits on the later row 4010"));
    // One warning in all: 4010 names itself, and 4012 and 4013 name earlier rows, so none of them
    // counts as waiting on a later row.
    EXPECT_EQ(log().Count("waits on the later row"), 1);
    EXPECT_FALSE(s(4010)->archive()) << "waits on itself";
    EXPECT_FALSE(s(4011)->archive());
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "待完善的条件,LevelBalance"));
    EXPECT_FALSE(s(4012)->archive()) << "waits on an open step";
    EXPECT_TRUE(s(4013)->archive()) << "waits on a done step";

    // Only open steps are indexed, in sheet order; the unknown kinds nowhere.
    EXPECT_EQ(guide_->StepsOf(AC::GuideComplete),
              (MGuideModule::StepList{s(4001), s(4003), s(4005), s(4006), s(4007), s(4010), s(4012)}));
    // 4008 also has a PanelOnTop trigger but is missing here, because it was retired before the
    // lists were built.
    EXPECT_EQ(guide_->StepsOf(TC::PanelOnTop), (MGuideModule::StepList{s(4001), s(4007)}));
    EXPECT_EQ(guide_->StepsOf(AC::LevelBalance), (MGuideModule::StepList{s(4011)}));
    // Asking for a kind that was never indexed gives an empty list and does not fail.
    EXPECT_EQ(guide_->StepsOf(static_cast<TC>(9)).size(), 0u);
    EXPECT_TRUE(guide_->inGuide());
}

TEST_F(ReconcileTest, EveryShippedStepStartsOpenAtTheFirstLaunch) {
    UseContentSheets();
    StartGuide();
    guide_->InitAfterLaunch();
    auto sheet = qelto::Q::SheetData<GuideSheetData>();
    // Without this check an empty sheet would skip the loop and pass the test having looked at
    // nothing.
    ASSERT_TRUE(sheet && !sheet->rows().empty());
    for (const auto& row : sheet->rows()) {
        ASSERT_TRUE(Step(row->key)) << row->key;
        // A step retired during the launch is never shown, so a player would miss that part of the
        // tutorial without any error.
        EXPECT_FALSE(Step(row->key)->archive()) << row->key << " would be retired unseen";
    }
    EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "需要处理"));
    EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "待完善的条件"));
    // Holds as long as a row in the shipped sheet that waits on another stands below it.
    EXPECT_FALSE(log().Contains("waits on the later row"));
}

TEST_F(ReconcileTest, WithoutTheGuideSheetTheSavedStepsAreKept) {
    // No sheet is registered here. An absent sheet must not be read as a sheet whose rows have all
    // been removed, or the player's progress would be deleted as it is for key 999.
    StartGuide();
    Saved(R"({"_key":4001,"_triggerValues":[true],"_completeValues":[],"_archiveValues":[]})");
    guide_->InitAfterLaunch();
    EXPECT_TRUE(save_->guideDict().HasData(4001));
    // The saved step is kept but not taken up, so the tutorial does not count as running.
    EXPECT_FALSE(guide_->inGuide());
}

TEST_F(ReconcileTest, AFinishedStepIsNotShownAgainInTheNextRun) {
    LaunchWith(FirstSteps(kAnyClick));
    Open<MHomePanel>();
    Step(1001)->UpdateCompleteConditionValue(CC::AnyClick, true);
    EXPECT_TRUE(Step(1002)->triggered());
    // Saved before the entry stops, because the second run knows the retired step from the save
    // alone.
    save_->SaveAll();
    StopEntry();
    seen_.clear();

    StartGuide();
    // The widgets belonged to the screens of the entry that was stopped, so they have to be built
    // again before a step can find its target.
    Screens();
    guide_->InitAfterLaunch();
    EXPECT_TRUE(Step(1001)->archive());
    Open<MHomePanel>();
    // The prerequisite flag of 1002 is judged again at launch and holds, since 1001 is done;
    // opening home supplies the other flag.
    EXPECT_THAT(seen_, ElementsAre("T1002+")) << "the unfinished dependant comes back, the retired step not";
}

// ---- the click filter ----

class ClickTest : public GuideModuleTest {
protected:
    // The overlay open with a full-screen catcher, the home screen open below it, and the overlay's current
    // step following the first step shown (as the overlay would draw it).
    void Start(const std::vector<RowSpec>& rows) {
        LaunchWith(rows);
        // Lies away from the start button, at (-150, 100) against (50, -200) with both 100 x 40,
        // so a tap on one cannot hit the other.
        other_ = Widget(ui_->GetPanel<MHomePanel>(), "left/weapon_button", {100, 40}, {-150, 100}, true);
        auto catcher = Widget(overlay_, "catcher", {1080, 1920}, {0, 0}, false);
        // The catcher covers the whole screen above home. A tap therefore reaches MGuideInput
        // first, and the screen below gets it only if it is passed on.
        catcher->AddComponent<MGuideInput>();
        guide_->onGuideTrigger += [this](const MGuideModule::Step& step, bool shown) {
            // Takes the first step shown and keeps it, even after it completes and another one
            // shows. Attached before the screens open, because opening home is what shows that
            // step.
            if (shown && !overlay_->currentDyData()) overlay_->SetCurrent(step);
        };
        Open<TestGuidePanel>();
        Open<MHomePanel>();
        // Drops the events of opening the screens, so the tests see what their taps cause and
        // nothing else.
        seen_.clear();
    }
    void Tap(platform::GameObject* go) {
        auto* events = platform::EventSystem::Current();
        // Goes through the event system at a point on the screen, not to the widget itself;
        // otherwise the click filter would be bypassed.
        events->Tap(ScreenPointOf(ui_->GetPanel<MHomePanel>(), go));
        Frames(1);
    }
    platform::GameObject* other_ = nullptr;
};

TEST_F(ClickTest, TheStepCompletesAndCascadesBeforeTheClickReachesTheScreen) {
    Start(FirstSteps(kTargetClick));
    ASSERT_EQ(overlay_->currentDyData(), Step(1001));
    Tap(other_);
    EXPECT_THAT(seen_, ElementsAre("click weapon_button")) << "another button: passed on, nothing set";
    seen_.clear();
    Tap(start_);
    // The filter sets the flag before it hands the click on. When the button's own handler runs,
    // 1001 is already retired and 1002 shown, so whatever the handler opens meets the next step
    // and not the old one.
    EXPECT_THAT(seen_, ElementsAre("C1001+", "T1002+", "A1001", "click start_button"));
}

TEST_F(ClickTest, AnOpenPauseScreenTakesTheClickAndCloses) {
    Start({Spec(1001).Trigger(kOnTop, {"-1"}).Complete(kAnyClick).KeepOpen()});
    // Set by hand: the row names no target, so the step is never shown and the listener in Start()
    // does not pick it up.
    overlay_->SetCurrent(Step(1001));
    Open<MPausePanel>();
    seen_.clear();
    Tap(start_);
    // Closing is not finished within the tap, so the test runs on until the screen reports itself
    // closed.
    EXPECT_TRUE(RunUntil([&] { return ui_->GetPanel<MPausePanel>()->isClosed(); }));
    EXPECT_TRUE(seen_.empty()) << "no click condition, no click below";
}

TEST_F(ClickTest, ALabelInsideTheTargetIsSkippedForTheButtonBelowIt) {
    Start({Spec(1001).Trigger(kOnTop, {"1"}).Complete(kTargetClick).Targets({kStart, kStart}).KeepOpen()});
    // The label is a child of the button and sits on it, so a tap at its centre hits both, with
    // the label in front. Judged by the front hit alone, the click would miss the target.
    auto label = platform::GameObject::Create("label", start_);
    label->SetLayer(platform::Layers::UI);
    label->UseTransform<platform::RectTransform>()->SetSizeDelta({60, 20});
    label->AddComponent<platform::Text>()->SetText("start");
    Tap(label.get());
    EXPECT_THAT(seen_, ElementsAre("C1001+", "click start_button"));
}

// clickMask, with and without a click target: only clicks on the target pass, and only they set a flag.
TEST_F(ClickTest, WithClickMaskOnlyClicksOnTheTargetPass) {
    struct Case {
        const char* name;
        RowSpec row;
    };
    const std::vector<Case> cases = {
        {"TargetClick",
         Spec(1001).Trigger(kOnTop, {"1"}).Complete(kTargetClick).Targets({kStart, kStart}).KeepOpen()},
        // No click target: the highlight is the target.
        {"AnyClick", Spec(1001).Trigger(kOnTop, {"1"}).Complete(kAnyClick).Targets({kStart}).KeepOpen()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const and ClickMask() changes the spec, so it is applied to a copy.
        auto row = c.row;
        Start({row.ClickMask()});
        ASSERT_EQ(overlay_->currentDyData(), Step(1001));
        Tap(other_);
        // This holds for the AnyClick row too: with the mask on, a click beside the target does
        // not count as any click.
        EXPECT_TRUE(seen_.empty()) << "outside the target: swallowed";
        EXPECT_FALSE(Step(1001)->completed());
        Tap(start_);
        EXPECT_THAT(seen_, ElementsAre("C1001+", "click start_button"));
        // Each round launches its own entry with a row of the same key. The entry is stopped and
        // the sheets are cleared, so the second round does not meet those of the first.
        StopEntry();
        qelto::QSheetRegistry::Clear();
    }
}

TEST_F(ClickTest, AnyClickWithoutClickMaskPassesEveryClickOn) {
    Start({Spec(1001).Trigger(kOnTop, {"1"}).Complete(kAnyClick).Targets({kStart}).KeepOpen()});
    // The same tap was swallowed with the mask on; here it both completes the step and reaches the
    // button, although the button is not the target.
    Tap(other_);
    EXPECT_THAT(seen_, ElementsAre("C1001+", "click weapon_button"));
}

TEST_F(ClickTest, WithoutACurrentStepTheCatcherPassesNothing) {
    Start({Spec(1001).Trigger(kOnTop, {"-1"}).Complete(kAnyClick).KeepOpen()});
    // "-1" sets the trigger flag for any screen but names none to search for a target, so the step
    // is not shown and the overlay has no current step.
    ASSERT_FALSE(overlay_->currentDyData());
    Tap(start_);
    // With no step to judge by, the catcher holds the tap back: no flag is set and the button
    // below hears nothing.
    EXPECT_TRUE(seen_.empty());
}

}  // namespace guide_test
