// The step record: flags into shown, done and retired with their events, the target search, and the saved
// form.
#include "game/progression/MGuideDynamicData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/game/progression/GuideFixture.h"

namespace guide_test {

using testing::ElementsAre;
using TC = EGuideTriggerCondition;
using CC = EGuideCompleteCondition;
using AC = EGuideArchiveCondition;

class StepTest : public GuideFixture {
protected:
    // A step on the home screen's start button (a 100 x 40 button at (50, -200)) that waits for a level
    // and for the home screen on top, and completes on a click of the button.
    void SetUp() override {
        GuideFixture::SetUp();
        // The first target path names the highlight and the second the click target; in this row
        // both are the same button. Its flag lists therefore have two trigger entries, one
        // completion entry and one archive entry.
        RegisterGuide({
            Spec(1001)
                .Trigger(kPassLevel, {"-1"})
                .Trigger(kOnTop, {"1"})
                .Complete(kTargetClick)
                .Archive(kGuideDone, {"1001"})
                .Targets({"bottom/start_button", "bottom/start_button"}),
        });
        StartGuide();
        home_ = ui_->GetPanel<MHomePanel>();
        // The button has to exist at the path named in the row, because the step looks for it when
        // it is shown and stays hidden if the search fails.
        button_ = Widget(home_, "bottom/start_button", {100, 40}, {50, -200}, true);
        Open<MHomePanel>();
    }
    // A record of a row made for the test (not the save's).
    std::shared_ptr<MGuideDynamicData> Make(const RowSpec& spec) {
        // The spec goes through JSON and a one-row sheet, so the row is read the way sheet rows
        // are and not filled in by hand.
        auto sheet =
            progression_test::MakeSheet<GuideSheetData>("made", platform::Json::array({RowJson(spec)}));
        auto step = std::make_shared<MGuideDynamicData>(sheet->GetRowData(spec.key, true));
        // Attached before the record is handed out, so no event of the test is missed.
        Watch(step);
        return step;
    }
    // Events become short notes in seen_: T for shown, C for done and A for retired, then the key,
    // then + or - for set or revoked. "T1001+" means step 1001 was shown. A has no sign, as its
    // event carries no flag. The handlers capture the fixture, so a watched step must not raise
    // events after the fixture is gone.
    void Watch(const std::shared_ptr<MGuideDynamicData>& step) {
        step->onTrigger += [this](const MGuideDynamicData::Ptr& s, bool shown) {
            Note("T" + std::to_string(s->key()) + (shown ? "+" : "-"));
        };
        step->onComplete += [this](const MGuideDynamicData::Ptr& s, bool done) {
            Note("C" + std::to_string(s->key()) + (done ? "+" : "-"));
        };
        step->onArchive += [this](const MGuideDynamicData::Ptr& s) { Note("A" + std::to_string(s->key())); };
    }

    std::shared_ptr<MHomePanel> home_;
    platform::GameObject* button_ = nullptr;
};

// Row 1001 lists two trigger conditions, one completion and one archive condition, which gives
// lists of 2, 1 and 1 flags in the order of the row.
TEST_F(StepTest, ANewRecordHasOneFalseFlagPerConditionAndRaisesNothing) {
    auto step = std::make_shared<MGuideDynamicData>(Row(1001));
    EXPECT_EQ(step->key(), 1001);
    EXPECT_EQ(step->row(), Row(1001));
    EXPECT_THAT(step->triggerValues(), ElementsAre(false, false));
    EXPECT_THAT(step->completeValues(), ElementsAre(false));
    EXPECT_THAT(step->archiveValues(), ElementsAre(false));
    EXPECT_THAT(step->triggerConditions(), ElementsAre(TC::PassLevel, TC::PanelOnTop));
    EXPECT_FALSE(step->triggered() || step->completed() || step->archive());
}

TEST_F(StepTest, TheLastTriggerFlagShowsTheStepOnItsTargetAndOneFlagBackHidesIt) {
    auto step = std::make_shared<MGuideDynamicData>(Row(1001));
    Watch(step);
    step->UpdateTriggerConditionValue(TC::PassLevel, true);
    EXPECT_TRUE(seen_.empty()) << "one of two flags";
    step->UpdateTriggerConditionValue(TC::PanelOnTop, true);
    EXPECT_THAT(seen_, ElementsAre("T1001+"));
    EXPECT_TRUE(step->triggered());
    // The step stores the frame in which it was shown; no frame runs between the update and this
    // check.
    EXPECT_EQ(step->triggeredFrameIndex(), platform::Time::frameCount());
    ASSERT_TRUE(step->hightLightTarget());
    EXPECT_EQ(step->hightLightTarget()->gameObject(), button_);
    ASSERT_TRUE(step->clickTarget());
    EXPECT_EQ(step->clickTarget()->gameObject(), button_);
    // The button's viewport point through the home screen's camera.
    auto expected = home_->camera()->WorldToViewportPoint(step->hightLightTarget()->position());
    EXPECT_FLOAT_EQ(step->hightLightViewportpoint().x, expected.x);
    EXPECT_FLOAT_EQ(step->hightLightViewportpoint().y, expected.y);
    // Viewport points run from 0 to 1 starting at the bottom left, with the centre at 0.5. The
    // button's x of 50 therefore lands above 0.5 and its y of -200 below it.
    EXPECT_GT(step->hightLightViewportpoint().x, 0.5f) << "right of the centre";
    EXPECT_LT(step->hightLightViewportpoint().y, 0.5f) << "below the centre";
    EXPECT_FLOAT_EQ(step->clickTargetViewportpoint().x, expected.x);

    step->UpdateTriggerConditionValue(TC::PanelOnTop, true);
    EXPECT_THAT(seen_, ElementsAre("T1001+")) << "an unchanged flag raises nothing";
    // Showing takes both flags, hiding takes the loss of one; PanelOnTop is still true here.
    step->UpdateTriggerConditionValue(TC::PassLevel, false);
    EXPECT_THAT(seen_, ElementsAre("T1001+", "T1001-"));
    EXPECT_FALSE(step->triggered());
    // A stored target does not mean that the step is on screen; triggered() has to be asked for
    // that.
    EXPECT_TRUE(step->hightLightTarget()) << "the targets stay stored";
}

TEST_F(StepTest, AKindListedTwiceHasOnlyItsFirstFlagSet) {
    auto step = Make(Spec(7)
                         .Trigger(kOnTop, {"1"})
                         .Complete(kAnyClick)
                         .Complete(kAnyClick)
                         .Targets({"bottom/start_button"}));
    // An update names a kind, not a position, and stops at the first entry of that kind. The
    // second AnyClick flag stays false, and as completion needs all flags, a row like this cannot
    // complete through updates.
    step->UpdateCompleteConditionValue(CC::AnyClick, true);
    EXPECT_THAT(step->completeValues(), ElementsAre(true, false));
    EXPECT_FALSE(step->CompleteAble());
    EXPECT_TRUE(seen_.empty());
}

// Whether a step finds its targets, and what is logged when it does not.
struct SearchCase {
    const char* name;
    RowSpec row;
    bool shown;
    const char* log;  // expected fragment, or null
};

// Paths are searched below the screen named by the PanelOnTop parameter, so a row without a usable
// one fails even when its paths are right. TargetClick and WeaponStar need a second path;
// TargetClick also needs a button there.
TEST_F(StepTest, TheTargetSearchShowsOnlyStepsWhoseTargetsAreFound) {
    const std::string notFound = "找不到引导目标，无法触发引导,key=5";
    const std::string button = "bottom/start_button";
    // Builds a new spec for each case, so that a change made for one row does not carry over to
    // the next.
    auto onHome = [] { return Spec(5).Trigger(kOnTop, {"1"}); };
    const std::vector<SearchCase> cases = {
        {"found", onHome().Targets({button}), true, nullptr},
        {"missing path", onHome().Targets({"bottom/nothing"}), false, nullptr},
        {"target type 0", onHome().Targets({button}).Type(0), false, "成功进入"},
        {"target type 7", onHome().Targets({button}).Type(7), false,
         "不支持的引导目标类型,key=5,targetType=7"},
        {"TargetClick without a click target", onHome().Complete(kTargetClick).Targets({button, "bottom"}),
         false, nullptr},
        {"TargetClick with one path", onHome().Complete(kTargetClick).Targets({button}), false, nullptr},
        {"WeaponStar with one path", onHome().Complete(kStar, {"2"}).Targets({button}), false, nullptr},
        {"no target paths", onHome(), false, nullptr},
        {"empty PanelOnTop parameters", Spec(5).Trigger(kOnTop).Targets({button}), false, nullptr},
        {"no PanelOnTop parameter list", Spec(5).Trigger(kOnTop).DropTriggerParams().Targets({button}), false,
         nullptr},
        {"panel index not a number", Spec(5).Trigger(kOnTop, {"home"}).Targets({button}), false, nullptr},
        {"panel index of no screen", Spec(5).Trigger(kOnTop, {"10"}).Targets({button}), false, nullptr},
        {"no PanelOnTop at all", Spec(5).Trigger(kPassLevel, {"1"}).Targets({button}), false, nullptr},
    };
    for (const auto& c : cases) {
        // All cases share key 5 and the same message, so an entry left by the case before would
        // satisfy the check of this one.
        log().Clear();
        seen_.clear();
        auto step = Make(c.row);
        // Called directly, past the flags, so the target search alone decides whether the step is
        // shown.
        step->Trigger(true);
        EXPECT_EQ(step->triggered(), c.shown) << c.name;
        if (c.shown) {
            EXPECT_THAT(seen_, ElementsAre("T5+")) << c.name;
        } else {
            EXPECT_TRUE(seen_.empty()) << c.name;
            EXPECT_TRUE(log().Contains(platform::LogLevel::Error, notFound)) << c.name;
            // A failed search stores nothing, not even a highlight that was found before the click
            // target failed.
            EXPECT_FALSE(step->hightLightTarget()) << c.name;
            EXPECT_FLOAT_EQ(step->hightLightViewportpoint().x, 0) << c.name << ": the points stay unset";
        }
        if (c.log) {
            EXPECT_TRUE(log().Contains(c.log)) << c.name;
        }
    }
}

// WeaponStar completes through the star count and not through a click, so a second target without
// a button is enough to show the step. The TargetClick row in the table above is refused for the
// same lack.
TEST_F(StepTest, AClickTargetWithoutAButtonLeavesAWeaponStarStepShownWithoutOne) {
    Widget(home_, "bottom/label", {80, 20}, {0, 0}, false);
    auto step = Make(Spec(6)
                         .Trigger(kOnTop, {"1"})
                         .Complete(kStar, {"2"})
                         .Targets({"bottom/start_button", "bottom/label"}));
    step->Trigger(true);
    EXPECT_TRUE(step->triggered());
    EXPECT_FALSE(step->clickTarget());
    // The point is still worked out from the label, which sits at (0, 0) and so lands on the
    // centre, although no click target is stored.
    EXPECT_FLOAT_EQ(step->clickTargetViewportpoint().x, 0.5f);
}

TEST_F(StepTest, ARevokedCompletionOfAShownStepShowsItAgain) {
    auto step = Make(Spec(8).Trigger(kOnTop, {"1"}).Complete(kAnyClick).Targets({"bottom/start_button"}));
    step->UpdateTriggerConditionValue(TC::PanelOnTop, true);
    step->UpdateCompleteConditionValue(CC::AnyClick, true);
    EXPECT_TRUE(step->completed());
    step->UpdateCompleteConditionValue(CC::AnyClick, false);
    // The trigger flags still hold when the completion is revoked, so C8- is followed by a second
    // T8+ with no T8- between them. Listeners have to accept being told twice that a step is
    // shown.
    EXPECT_THAT(seen_, ElementsAre("T8+", "C8+", "C8-", "T8+"));
    EXPECT_FALSE(step->completed());

    // Not shown: the revoked completion shows nothing.
    step->UpdateTriggerConditionValue(TC::PanelOnTop, false);
    step->UpdateCompleteConditionValue(CC::AnyClick, true);
    step->UpdateCompleteConditionValue(CC::AnyClick, false);
    // Completion does not depend on being shown: after T8- the flag still raises C8+ and C8-, but
    // no T8+ follows, because the trigger flag is false.
    EXPECT_THAT(seen_, ElementsAre("T8+", "C8+", "C8-", "T8+", "T8-", "C8+", "C8-"));
}

// Traced by store: true raises A9, true again is no change, false raises nothing and leaves the
// step retired, and the next true raises A9 a second time. Listeners must cope with the repeat.
TEST_F(StepTest, RetiringIsRaisedOnEveryStoreWhileAllHoldAndNeverUndone) {
    auto step = Make(Spec(9).Archive(kGuideDone, {"1"}));
    step->UpdateArchiveConditionValue(AC::GuideComplete, true);
    step->UpdateArchiveConditionValue(AC::GuideComplete, true);
    EXPECT_THAT(seen_, ElementsAre("A9")) << "the same value again raises nothing";
    step->UpdateArchiveConditionValue(AC::GuideComplete, false);
    EXPECT_TRUE(step->archive());
    step->UpdateArchiveConditionValue(AC::GuideComplete, true);
    EXPECT_THAT(seen_, ElementsAre("A9", "A9"));
    EXPECT_TRUE(step->archive());
}

TEST_F(StepTest, ForceArchiveMarksDoneAndRetiredSilently) {
    auto step = Make(Spec(10).Complete(kAnyClick).Complete(kStar, {"1"}).Archive(kGuideDone, {"1"}));
    // Sets all completion and archive flags at once, whatever their kind, and leaves the trigger
    // side alone. No event goes out, so nothing that waits on this step hears of it.
    step->ForceArchive();
    EXPECT_TRUE(step->completed() && step->archive());
    EXPECT_THAT(step->completeValues(), ElementsAre(true, true));
    EXPECT_THAT(step->archiveValues(), ElementsAre(true));
    EXPECT_FALSE(step->triggered());
    EXPECT_TRUE(seen_.empty());

    // With no conditions there are no flags to fill, and the two states are set all the same.
    auto bare = Make(Spec(11));
    bare->ForceArchive();
    EXPECT_TRUE(bare->completed() && bare->archive());
    EXPECT_TRUE(seen_.empty());
}

TEST_F(StepTest, TheSavedFormKeepsTheFlagsAndReadsBackNeitherShownNorDone) {
    auto step = std::make_shared<MGuideDynamicData>(Row(1001));
    step->UpdateTriggerConditionValue(TC::PassLevel, true);
    step->UpdateTriggerConditionValue(TC::PanelOnTop, true);
    step->UpdateCompleteConditionValue(CC::TargetClick, true);
    ASSERT_TRUE(step->triggered() && step->completed());
    // Compared as text, so field names and their order are part of the check. Shown and done are
    // not among the fields, though both are true at this point.
    platform::Json json = platform::WriteFields(*step);
    EXPECT_EQ(
        json.dump(),
        R"({"_key":1001,"_triggerValues":[true,true],"_completeValues":[true],"_archiveValues":[false],)"
        R"("_archive":false})");

    auto read = std::make_shared<MGuideDynamicData>();
    std::string why;
    platform::ReadFields(*read, json, &why);
    EXPECT_EQ(why, "");
    EXPECT_EQ(read->key(), 1001);
    EXPECT_THAT(read->triggerValues(), ElementsAre(true, true));
    // Both trigger flags come back true, yet the step is not shown: reading restores flags and
    // runs no search. Something has to evaluate them again after loading.
    EXPECT_FALSE(read->triggered() || read->completed() || read->archive());
    EXPECT_FALSE(read->hightLightTarget() || read->clickTarget());
    EXPECT_FLOAT_EQ(read->hightLightViewportpoint().x, 0);
    EXPECT_FLOAT_EQ(read->clickTargetViewportpoint().y, 0);
    EXPECT_EQ(read->row(), Row(1001)) << "the row comes from the default guide sheet";
}

// Row 1001 needs 2, 1 and 1 flags, while the text holds 1, 0 and 3. This is what a save looks like
// after the conditions of a row have changed.
TEST_F(StepTest, FlagsSavedUnderAShorterRowAreFittedInsteadOfOverrun) {
    auto read = std::make_shared<MGuideDynamicData>();
    std::string why;
    platform::ReadFields(*read,
                         platform::Json::parse(R"({"_key":1001,"_triggerValues":[true],"_completeValues":[],)"
                                               R"("_archiveValues":[false,true,true],"_archive":false})"),
                         &why);
    EXPECT_FALSE(read->TriggerAble()) << "a missing flag does not hold";
    // The completion list was read with no entries; the update makes the missing one, so the list
    // grows from none to one true flag and the step is done.
    read->UpdateCompleteConditionValue(CC::TargetClick, true);
    EXPECT_THAT(read->completeValues(), ElementsAre(true));
    EXPECT_TRUE(read->completed());
    // Short lists are filled up with false and long ones cut at the end: [true] becomes
    // [true,false], and [false,true,true] becomes [false].
    read->FitFlagsToRow();
    EXPECT_THAT(read->triggerValues(), ElementsAre(true, false));
    EXPECT_THAT(read->archiveValues(), ElementsAre(false));
}

}  // namespace guide_test
