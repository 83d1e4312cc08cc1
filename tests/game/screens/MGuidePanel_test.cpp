// The tutorial overlay over the shipped template: what it draws for a step (hole, frame, arrow, bubble,
// click catcher) and how it moves from one step to the next.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "game/screens/MHole.h"
#include "platform/assets/Template.h"
#include "platform/core/Time.h"
#include "tests/game/progression/GuideFixture.h"

namespace guide_test {
namespace {

using platform::Vector2;

// Viewport round trips leave float noise on the positions.
::testing::AssertionResult Near(Vector2 a, Vector2 b) {
    // Each axis is compared on its own. A coordinate that is not a number fails the comparison, so
    // it is reported as a mismatch.
    if (std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
}

// The columns of a guide row that the tests vary. The defaults give a step with a mask, no tips
// and completion by a click on the target. Tests fill it with designated initialisers, which must
// follow the declaration order, so moving a field breaks them.
struct Look {
    // 0 draws no tip, 1 the arrow, 2 the bubble and 3 both.
    int tipType = 0;
    // 1 is above the target, 2 below, 3 left and 4 right.
    int side = 0;
    bool mask = true;
    bool clickMask = false;
    int complete = kTargetClick;
    Vector2 offset{0, 0};
};

// Start writes the guide rows, launches the game and opens the overlay. Opening the home screen
// then triggers step 1001, and Draw brings up any other step. Start must come first, since view_
// is empty until then.
class GuidePanelTest : public GuideFixture {
protected:
    // Home screen widget "ui/go" of size 100 x 40 at (100, 200); one step on it per look, keys from 1001.
    void Start(const std::vector<Look>& looks) {
        platform::Json json = platform::Json::array();
        int key = 1001;
        // The key is compared before it is raised. Step 1001 gets the on-top trigger alone, while
        // 1002 and later also wait for level 50 to be passed, which no test here does, so they
        // stay quiet until a test triggers them.
        for (const auto& l : looks) {
            auto spec =
                Spec(key).Trigger(kOnTop, {"1"}).Complete(l.complete).KeepOpen().Targets({"ui/go", "ui/go"});
            // Only the first step shows by itself; the test shows the others.
            if (key++ > 1001) spec.Trigger(kPassLevel, {"50"});
            auto row = RowJson(spec);
            row["clickMask"] = l.clickMask;
            row["mask"] = l.mask;
            row["tipType"] = l.tipType;
            row["side"] = l.side;
            row["offset"] = {l.offset.x, l.offset.y};
            // This is the text key registered below, so the bubble has words to show.
            row["content"] = 10002;
            json.push_back(row);
        }
        sheet_ = progression_test::RegisterSheet<GuideSheetData>("guide", json);
        progression_test::RegisterSheet<TextSheetData>(
            "text", platform::Json::array({{{"key", 10002}, {"chinese", "线索"}, {"english", "Clue"}}}));
        Launch();
        // The order counts: the swap needs the overlay's canvas, and has to be done before the
        // overlay is opened and its view is taken.
        UseShippedTemplate();
        Widget(ui_->GetPanel<MHomePanel>(), "ui/go", {100, 40}, {100, 200}, true);
        Open<TestGuidePanel>();
        view_ = overlay_->MV;
        ASSERT_TRUE(view_);
    }
    // The overlay's content from the shipped object template, in place of the fixture's empty one.
    void UseShippedTemplate() {
        std::ifstream in(std::string(ARCHERY_SOURCE_DIR) +
                         "/content/uiproject/Assets/QBundles/QPanels/guide_panel.prefab");
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto tmpl = platform::ObjectTemplate::Parse(text.str(), &error);
        ASSERT_TRUE(tmpl) << error;
        // The empty content is destroyed at once and the new content takes over its name. If both
        // were there under one name, a search by that name could still find the empty one.
        auto* canvas = overlay_->canvasObject();
        if (auto* empty = canvas->Find(overlay_->templateName()))
            platform::GameObject::DestroyImmediate(empty);
        auto content = tmpl->Instantiate(canvas);
        content->SetName(overlay_->templateName());
    }
    // Sixty frames are enough for one step to fade out and the next to fade in.
    void Settle() { Frames(60); }
    // One step per case's look, each drawn in turn and checked.
    template <class Case, std::size_t N, class Check>
    void DrawEach(const Case (&cases)[N], Check check) {
        // The rows follow the order of the cases, so case 0 is step 1001, case 1 is step 1002 and
        // so on. The key goes up only once the drawn step has been checked.
        std::vector<Look> looks;
        for (const auto& c : cases) looks.push_back(c.look);
        Start(looks);
        Open<MHomePanel>();
        Settle();
        int key = 1001;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            Draw(key);
            ASSERT_EQ(overlay_->currentDyData(), Step(key++));
            check(c);
        }
    }
    // Lets the drawn step leave, then shows the step through its record (targets searched, module relays).
    void Draw(int key) {
        // The current step has to be gone first, or the new one would merely wait behind it. In
        // the first case of DrawEach the current step is the one asked for, so it leaves and is
        // drawn afresh.
        if (auto current = overlay_->currentDyData()) current->Trigger(false);
        Settle();
        Step(key)->Trigger(true);
        Settle();
    }
    template <class T>
    static T* Of(const std::weak_ptr<T>& w) {
        // A dead reference is recorded as a failure and gives null. The returned pointer does not
        // keep the object alive, so use it at once.
        auto p = w.lock();
        EXPECT_TRUE(p);
        return p.get();
    }
    template <class T>
    static bool Active(const std::weak_ptr<T>& w) {
        // A dead reference counts as not active, and so does an object whose parent is switched
        // off.
        auto p = w.lock();
        return p && p->gameObject()->activeInHierarchy();
    }

    std::shared_ptr<MGuideView> view_;
};

TEST_F(GuidePanelTest, HoleFrameAndTipsFitA100By40Target) {
    Start({{.tipType = 2, .side = 3}});
    Open<MHomePanel>();
    Settle();
    ASSERT_EQ(overlay_->currentDyData(), Step(1001));
    // The hole is 30 larger than the target on both axes, 15 on each side: 100 x 40 becomes 130 x
    // 70. The frame takes the same size.
    EXPECT_EQ(Of(view_->mask_recttransform)->sizeDelta(), (Vector2{130, 70}));
    EXPECT_TRUE(Near(Of(view_->mask_recttransform)->anchoredPosition(), (Vector2{100, 200})));
    EXPECT_EQ(Of(view_->fade_in_recttransform)->sizeDelta(), (Vector2{130, 70}));
    EXPECT_FLOAT_EQ(Of(view_->fade_in_image)->color().a, 1);
    EXPECT_FLOAT_EQ(Of(view_->mask_canvasgroup)->alpha(), 1);
    EXPECT_FLOAT_EQ(Of(view_->tips_canvasgroup)->alpha(), 1);
    // Bubble on the left: the tips root half the hole height left of the click point.
    EXPECT_TRUE(Near(Of(view_->tips_recttransform)->anchoredPosition(), (Vector2{65, 200})));
    EXPECT_TRUE(Active(view_->left_bubble_recttransform));
    EXPECT_FALSE(Active(view_->top_bubble_recttransform));
    EXPECT_FALSE(Active(view_->arrow_double_recttransform));
    EXPECT_FALSE(Of(view_->left_richlabel)->text().empty());
    EXPECT_FALSE(Active(view_->global_image)) << "the blocker leaves with the enter animation";
}

// The bubble moves the tips root by half the hole's height, 35, on the side it stands on, even
// sideways. Below, 200 - 35 gives 165. On the right with offset (10, 20), 100 + 35 + 10 gives 145
// and 200 + 20 gives 220. Without a bubble the root stays on the target.
TEST_F(GuidePanelTest, TipTypesPlaceArrowAndBubbles) {
    struct Case {
        const char* name;
        Look look;
        bool bubbles, arrow;
        Vector2 tips;
    } cases[] = {
        {"none", {.tipType = 0, .side = 1}, false, false, {100, 200}},
        {"arrow", {.tipType = 1, .side = 1}, false, true, {100, 200}},
        {"bubble below", {.tipType = 2, .side = 2}, true, false, {100, 165}},
        {"all right, with offset", {.tipType = 3, .side = 4, .offset = {10, 20}}, true, true, {145, 220}},
    };
    DrawEach(cases, [&](const auto& c) {
        EXPECT_EQ(Active(view_->bubble_recttransform), c.bubbles);
        EXPECT_EQ(Active(view_->arrow_double_recttransform), c.arrow);
        if (c.arrow) {
            EXPECT_FLOAT_EQ(Of(view_->arrow_double_image)->rectTransform()->sizeDelta().x, 330);
        }
        EXPECT_TRUE(Near(Of(view_->tips_recttransform)->anchoredPosition(), c.tips));
    });
}

TEST_F(GuidePanelTest, AllOnTopPutsTheTopBubbleAboveTheArrow) {
    // With arrow and bubble both on top, the bubble alone is lifted, 70 above the arrow, and the
    // shared root stays on the target.
    Start({{.tipType = 3, .side = 1}});
    Open<MHomePanel>();
    Settle();
    auto arrow = Of(view_->arrow_double_recttransform)->anchoredPosition();
    EXPECT_TRUE(Near(Of(view_->top_bubble_recttransform)->anchoredPosition(), (arrow + Vector2{0, 70})));
    EXPECT_TRUE(Near(Of(view_->tips_recttransform)->anchoredPosition(), (Vector2{100, 200})))
        << "root not moved";
}

// A click mask wins over the way the step completes and spreads the catcher over the whole 1080 x
// 1920 screen from its centre. Any-click uses the same size but centres it on the target.
// Target-click keeps it to the hole, and a step that needs no click switches it off.
TEST_F(GuidePanelTest, CatcherFollowsClickMaskAndCompletion) {
    struct Case {
        const char* name;
        Look look;
        bool shown;
        Vector2 size, pos;
    } cases[] = {
        {"click mask, target click",
         {.clickMask = true, .complete = kTargetClick},
         true,
         {1080, 1920},
         {0, 0}},
        {"any click", {.complete = kAnyClick}, true, {1080, 1920}, {100, 200}},
        {"target click", {.complete = kTargetClick}, true, {130, 70}, {100, 200}},
        {"no click", {.complete = kOpened}, false, {130, 70}, {100, 200}},
    };
    DrawEach(cases, [&](const auto& c) {
        auto* catcher = Of(view_->guide_input_image);
        // This reads the catcher's own switch, since the size and position are checked for a
        // hidden catcher too.
        EXPECT_EQ(catcher->gameObject()->activeSelf(), c.shown);
        EXPECT_EQ(catcher->rectTransform()->sizeDelta(), c.size);
        EXPECT_TRUE(Near(catcher->rectTransform()->anchoredPosition(), c.pos));
        EXPECT_TRUE(catcher->gameObject()->GetComponent<MGuideInput>());
    });
}

// The hole object must stay active at alpha 0 here, because an inactive one would take no clicks.
// Only when both masks are off does it go away.
TEST_F(GuidePanelTest, ClickMaskWithoutMaskKeepsAnInvisibleHole) {
    Start({{.mask = false, .clickMask = true}, {.mask = false, .clickMask = false}});
    Open<MHomePanel>();
    Settle();
    EXPECT_TRUE(Active(view_->mask_recttransform));
    EXPECT_FLOAT_EQ(Of(view_->mask_canvasgroup)->alpha(), 0);
    EXPECT_TRUE(Of(view_->mask_mholeimage)->raycastTarget()) << "still takes clicks outside the hole";
    EXPECT_EQ(Of(view_->mask_recttransform)->sizeDelta(), (Vector2{130, 70}));

    Draw(1002);
    EXPECT_FALSE(Active(view_->mask_recttransform)) << "neither mask: no hole, no frame";
    EXPECT_FLOAT_EQ(Of(view_->tips_canvasgroup)->alpha(), 1);
    // With no hole there is no mask fade to end the enter animation. The tips fade has to do it,
    // or the blocker would stay up over the screen.
    EXPECT_FALSE(Active(view_->global_image)) << "completion rides on the tips fade";
}

// The overlay has one place for a waiting step, so a later request replaces an earlier one. The
// current step changes only after the drawn one has faded out.
TEST_F(GuidePanelTest, AStepShownWhileAnotherIsDrawnWaitsForItsExit) {
    Start({{}, {}, {}});
    Open<MHomePanel>();
    Settle();
    auto a = Step(1001), b = Step(1002), c = Step(1003);
    ASSERT_EQ(overlay_->currentDyData(), a);

    b->Trigger(true);
    EXPECT_EQ(overlay_->currentDyData(), a) << "A fades out first";
    EXPECT_EQ(overlay_->nextDyData(), b);
    EXPECT_TRUE(Active(view_->global_image));
    // Three frames are few enough to land in the middle of A's fade.
    Frames(3);
    c->Trigger(true);  // during the fade: replaces B
    EXPECT_EQ(overlay_->nextDyData(), c);
    overlay_->OnGuideComplete(a, true);  // an exit request during the exit is ignored
    std::vector<std::shared_ptr<MGuideDynamicData>> drawn;
    // The current step is noted each time it differs from the last one noted. B, or a frame with
    // no step between A and C, would add an entry and fail the comparison.
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        if (drawn.empty() || drawn.back() != overlay_->currentDyData())
            drawn.push_back(overlay_->currentDyData());
    }
    EXPECT_EQ(drawn, (std::vector<std::shared_ptr<MGuideDynamicData>>{a, c})) << "B is never drawn";
    EXPECT_EQ(overlay_->nextDyData(), nullptr);

    // The waiting step dropped when it is hidden before it enters.
    c->Trigger(false);
    // C is on its way out now, so B can only wait. Hiding B must empty the waiting place, and once
    // C is gone nothing is current.
    b->Trigger(true);
    b->Trigger(false);
    EXPECT_EQ(overlay_->nextDyData(), nullptr);
    Settle();
    EXPECT_EQ(overlay_->currentDyData(), nullptr);
}

// The how-to-shoot tip stops the game clock: the overlay still fades a step in and out.
TEST_F(GuidePanelTest, WithTheGameClockStoppedAStepStillEntersAndLeaves) {
    // The time scale is shared by the whole process. The destructor puts it back even when an
    // ASSERT leaves the test early, so later tests do not run on a stopped clock.
    struct ClockBack {
        ~ClockBack() { platform::Time::SetTimeScale(1); }
    } clockBack;
    Start({{}, {}});
    // The clock stops before the home screen opens, so the whole enter animation has to run
    // without it.
    ASSERT_TRUE(platform::Time::SetTimeScale(0));
    Open<MHomePanel>();
    Settle();
    ASSERT_EQ(overlay_->currentDyData(), Step(1001));
    EXPECT_FLOAT_EQ(Of(view_->tips_canvasgroup)->alpha(), 1) << "entered";
    EXPECT_FALSE(Active(view_->global_image));

    Step(1002)->Trigger(true);
    Settle();
    EXPECT_EQ(overlay_->currentDyData(), Step(1002)) << "the first left, the second entered";
    EXPECT_FLOAT_EQ(Of(view_->tips_canvasgroup)->alpha(), 1);
    Step(1002)->Trigger(false);
    Settle();
    EXPECT_EQ(overlay_->currentDyData(), nullptr);
    EXPECT_FALSE(Active(view_->tips_canvasgroup)) << "nothing of the step is left on screen";
}

TEST_F(GuidePanelTest, EnteringFinishesTheRunningEnterEvenWhenATweenWasKilled) {
    Start({{}, {}});
    Open<MHomePanel>();
    Frames(2);  // the enter animation runs
    ASSERT_EQ(overlay_->currentDyData(), Step(1001));
    // Killed tweens no longer reach their end by themselves. EnterGuide must close the running
    // enter without waiting for them, otherwise step 1002 would not become current and the blocker
    // would stay.
    platform::Tweens::KillTarget(Of(view_->mask_recttransform));
    platform::Tweens::KillTarget(Of(view_->tips_canvasgroup));
    overlay_->EnterGuide(Step(1002));
    EXPECT_EQ(overlay_->currentDyData(), Step(1002));
    Settle();
    EXPECT_FALSE(Active(view_->global_image));
}

TEST_F(GuidePanelTest, HiddenTargetMakesTheStepCurrentWithoutDrawing) {
    Start({{}});
    Open<MHomePanel>();
    Settle();
    // The step is taken off first, so that the later EnterGuide starts with none drawn.
    overlay_->ExitGuide(true);
    Settle();
    auto* target =
        ui_->GetPanel<MHomePanel>()->canvasObject()->Find(ui_->GetPanel<MHomePanel>()->templateName());
    // The parent is switched off, not the target. The target's own switch is still on, so the
    // overlay has to look at the whole chain above it.
    target->Find("ui")->SetActive(false);
    overlay_->EnterGuide(Step(1001));
    EXPECT_EQ(overlay_->currentDyData(), Step(1001));
    EXPECT_FALSE(Active(view_->mask_recttransform));
}

}  // namespace
}  // namespace guide_test
