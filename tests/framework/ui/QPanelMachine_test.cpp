/*
 * Checks how a panel's state machine moves between closed, opening, opened and closing, and how it
 * ties the animator and the input switches of the canvas group to those states. LoadedPanel puts
 * content under the panel's canvas before Load, so no template is needed and the panel is ready
 * when the call returns. Tests then open and close through the host and advance time with Step,
 * whose fixed length makes the number of frames in an animation exact. The host also delivers the
 * finished transitions during these steps.
 */
#include "framework/ui/QPanelMachine.h"

#include <gtest/gtest.h>

#include "framework/ui/QPanel.h"
#include "platform/anim/Animator.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Selectable.h"
#include "tests/framework/ui/PanelFixture.h"

namespace {

using qelto::QPanel;

// An eighth of a second per frame, so animation times add up exactly.
constexpr double kFrame = 0.125;

// A parse error is reported with its text but does not stop the test, and the caller then gets
// null.
std::shared_ptr<platform::AnimatorController> Controller(const std::string& json) {
    std::string error;
    auto c = platform::AnimatorController::Parse(json, &error);
    EXPECT_TRUE(c) << error;
    return c;
}

// Opening and closing take half a second: four frames of kFrame.
const char* kHalfSecond = R"({"defaultState": "closed", "states": [{"name": "closed"},
    {"name": "opening", "length": 0.5}, {"name": "opened", "length": 1, "loop": true},
    {"name": "closing", "length": 0.5}]})";

class QPanelMachineTest : public paneltest::PanelFixture {
protected:
    // A panel with pre-placed content holding a button, loaded (so bound) but not opened.
    std::shared_ptr<QPanel> LoadedPanel(std::shared_ptr<platform::AnimatorController> controller) {
        // The content has the panel's own name and lies under its canvas; that is how Load
        // recognises it as pre-placed.
        auto panel = MakePanel("machine_panel");
        auto content = platform::GameObject::Create("machine_panel", panel->canvasObject());
        auto buttonObject = platform::GameObject::Create("ok", content.get());
        button_ = buttonObject->AddComponent<platform::Button>();
        button_->onClick().AddListener([this] { ++clicks_; });
        // Without a controller the content gets no Animator at all, which is the first case of the
        // tests on transitions without an animation.
        if (controller) content->AddComponent<platform::Animator>()->SetController(std::move(controller));
        panel->Load(nullptr, {});
        EXPECT_TRUE(panel->sceneobject());
        return panel;
    }
    // Frames of kFrame length, in place of the fixture's own frame time: four of them play a
    // half-second animation to its end.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) engine().Step(kFrame);
    }
    std::string Current(const std::shared_ptr<QPanel>& panel) {
        return panel->animator()->GetCurrentAnimatorStateInfo(0).name;
    }

    // Belongs to the panel loaded last, while clicks_ keeps counting across panels; compare
    // differences, not totals.
    std::shared_ptr<platform::Button> button_;
    int clicks_ = 0;
};

TEST_F(QPanelMachineTest, AnimatedOpenAndCloseFinishOnUnscaledTimeWhileTheGameIsPaused) {
    auto panel = LoadedPanel(Controller(kHalfSecond));
    // Scaled time stands still from here on, so the transitions can finish only if they run on
    // unscaled time.
    platform::Time::SetTimeScale(0);
    host_->Open(panel, false);
    EXPECT_EQ(Current(panel), "opening");
    // Advanced after each update: the update of the fifth frame sees the animation played through.
    Step(4);
    // After 4 x 0.125 s = 0.5 s the animation has just been played through, but no update has seen
    // that yet, so the request is still pending.
    EXPECT_TRUE(panel->requestOpened());
    EXPECT_FALSE(panel->isOpened());
    Step(1);
    EXPECT_TRUE(panel->isOpened());
    EXPECT_FALSE(panel->requestOpened()) << "delivered in the same pass";
    EXPECT_EQ(Current(panel), "opened");

    host_->Close(panel, false);
    EXPECT_EQ(Current(panel), "closing");
    Step(4);
    EXPECT_TRUE(panel->requestClosed());
    EXPECT_FALSE(panel->isClosed());
    Step(1);
    EXPECT_TRUE(panel->isClosed());
    EXPECT_FALSE(panel->requestClosed());
    // The time scale is global and would leave later tests paused.
    platform::Time::SetTimeScale(1);
}

TEST_F(QPanelMachineTest, TouchesAreSwallowedButIgnoredUntilFullyOpened) {
    auto panel = LoadedPanel(Controller(kHalfSecond));
    struct Expect {
        const char* when;
        bool interactable, blocks;
    };
    // Presses the button for real and compares the click count, so the flags and their effect are
    // checked together. While a transition runs, blocksRaycasts stays on so touches do not reach
    // what lies behind, and interactable is off so the button ignores them.
    auto check = [&](const Expect& e) {
        EXPECT_EQ(panel->canvasGroup()->interactable(), e.interactable) << e.when;
        EXPECT_EQ(panel->canvasGroup()->blocksRaycasts(), e.blocks) << e.when;
        int before = clicks_;
        button_->Press();
        EXPECT_EQ(clicks_ - before, e.interactable ? 1 : 0) << e.when;
    };
    host_->Open(panel, false);
    check({"opening", false, true});
    Step(5);
    check({"opened", true, true});
    host_->Close(panel, false);
    check({"closing", false, true});
    Step(5);
    check({"closed", false, false});
    EXPECT_EQ(panel->sceneobject()->SiblingIndex(), 0) << "the closed content is its canvas's first child";
}

TEST_F(QPanelMachineTest, TransitionsWithoutAUsableAnimationFinishAtTheFirstUpdate) {
    struct Case {
        const char* name;
        const char* controller;  // null: no controller at all
    };
    // The last case has lengths of 10 s, which would take 80 frames, so finishing after one step
    // cannot come from the animation running out.
    const Case cases[] = {
        {"no controller", nullptr},
        {"no opening or closing state", R"({"states": [{"name": "closed"}, {"name": "opened"}]})"},
        {"leaves them early", R"({"defaultState": "closed", "states": [{"name": "closed"},
            {"name": "opening", "length": 10, "next": "opened"}, {"name": "opened"},
            {"name": "closing", "length": 10, "next": "closed"}]})"},
    };
    for (const Case& c : cases) {
        auto panel = LoadedPanel(c.controller ? Controller(c.controller) : nullptr);
        if (std::string(c.name) == "leaves them early") {
            // Jumps to the following state before the transitional one has played through.
            host_->Open(panel, false);
            // The animator is now in another state than the one the machine waits for, and the
            // next update must take that as the end of the transition.
            panel->animator()->Play("opened", 0);
        } else {
            host_->Open(panel, false);
        }
        Step(1);
        EXPECT_TRUE(panel->isOpened()) << c.name;
        host_->Close(panel, false);
        if (std::string(c.name) == "leaves them early") panel->animator()->Play("closed", 0);
        Step(1);
        EXPECT_TRUE(panel->isClosed()) << c.name;
        EXPECT_FALSE(panel->requestClosed()) << c.name;
        // The next case uses the same panel name, and canvas objects are found again by name, so
        // this panel has to go first.
        panel->DoDestroy();
    }
}

TEST_F(QPanelMachineTest, DirectOpenSwitchesAtOnceAndReenteringDoesNotRestartTheAnimation) {
    auto panel = LoadedPanel(Controller(kHalfSecond));
    host_->Open(panel, true);
    EXPECT_TRUE(panel->isOpened());
    EXPECT_TRUE(panel->canvasGroup()->interactable());
    EXPECT_EQ(Current(panel), "opened");
    // Moves the looping animation away from its start, so a restart would show as a fall back to
    // 0.
    Step(3);
    float played = panel->animator()->GetCurrentAnimatorStateInfo(0).normalizedTime;
    EXPECT_GT(played, 0.f);
    // Entering the opened state again merges: the playing "opened" animation goes on.
    EXPECT_TRUE(panel->machine()->Enter<qelto::QPanelOpenedState>());
    EXPECT_FLOAT_EQ(panel->animator()->GetCurrentAnimatorStateInfo(0).normalizedTime, played);
}

TEST_F(QPanelMachineTest, AMachineWithoutStateReadsClosedAndEntersClosedOnUpdate) {
    auto panel = LoadedPanel(nullptr);
    ASSERT_TRUE(panel->machine());
    EXPECT_EQ(panel->machine()->trunkState(), nullptr);
    EXPECT_TRUE(panel->isClosed());
    // Calls the machine directly, since the panel was never opened through the host. The first
    // update turns the missing state, which only reads as closed, into a real closed state.
    panel->machine()->DoUpdate();
    ASSERT_TRUE(panel->machine()->trunkState());
    EXPECT_TRUE(panel->machine()->isInState<qelto::QPanelClosedState>());
}

}  // namespace
