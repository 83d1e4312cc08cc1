/*
 * Runs animators frame by frame and reads back their current state and normalized time, which is
 * elapsed time divided by the state's length. Most tests build an object through Make, start a
 * state with Play or CrossFade, advance with Frames and compare the result with a frame count
 * worked out by hand. The time scale, the update mode and disabling the object or component are
 * varied to show what moves, holds or resets that time. The last test builds animators from
 * templates instead.
 */
#include "platform/anim/Animator.h"

#include <gtest/gtest.h>

#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::Animator;
using platform::AnimatorController;
using platform::AnimatorUpdateMode;

// 60 frames a second: a 0.25 s state plays through in 15 frames.
const char* kPanelController = R"({"name": "panel", "defaultState": "closed", "states": [
    {"name": "closed"}, {"name": "opening", "length": 0.25}, {"name": "opened", "length": 1, "loop": true},
    {"name": "closing", "length": 0.25}]})";

class AnimatorTest : public testing_support::EngineFixture {
protected:
    // Parse failures use EXPECT, since a fatal ASSERT cannot be used in a function that returns a
    // value. The controller is attached after the component is added, and its default state is
    // current without running a frame.
    std::shared_ptr<Animator> Make(const char* json = kPanelController) {
        auto go = platform::GameObject::Create("panel");
        auto a = go->AddComponent<Animator>();
        std::string error;
        auto c = AnimatorController::Parse(json, &error);
        EXPECT_TRUE(c) << error;
        a->SetController(c);
        return a;
    }
};

TEST_F(AnimatorTest, StartsInTheDefaultStateAndFindsStatesByHash) {
    auto a = Make();
    auto info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.name, "closed");
    EXPECT_TRUE(info.IsName("closed"));
    // The JSON names no layer, so its states belong to one called "Base Layer", and both the short
    // and the qualified name match.
    EXPECT_TRUE(info.IsName("Base Layer.closed"));
    EXPECT_FALSE(info.IsName("opened"));
    EXPECT_TRUE(a->HasState(0, Animator::StringToHash("opening")));
    EXPECT_TRUE(a->HasState(0, Animator::StringToHash("Base Layer.opening")));
    EXPECT_FALSE(a->HasState(0, Animator::StringToHash("missing")));
    // A layer index past the end is a plain miss, not an error.
    EXPECT_FALSE(a->HasState(1, Animator::StringToHash("opening")));

    platform::GameObject::Create("bare")->AddComponent<Animator>();
    auto bare = platform::GameObject::Create("bare2")->AddComponent<Animator>();
    // Without a controller, queries answer false or an empty info, so callers may ask before one
    // is set.
    EXPECT_FALSE(bare->HasState(0, Animator::StringToHash("opening")));
    EXPECT_EQ(bare->GetCurrentAnimatorStateInfo(0).name, "");
}

TEST_F(AnimatorTest, CrossFadeRunsOnUnscaledTimeWhileTheTimeScaleIsZero) {
    auto a = Make();
    a->SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
    platform::Time::SetTimeScale(0);
    // A fade of 0 seconds switches at once, so the new state is current before any frame has run.
    a->CrossFade("opening", 0);
    auto info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.name, "opening");
    EXPECT_EQ(info.normalizedTime, 0);
    Frames(14);
    // 14 frames are 14/60 s; divided by the length of 0.25 s that gives 14/15. The 15th frame
    // completes the play-through.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 14.f / 15, 1e-4f);
    EXPECT_LT(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1);
    Frames(1);
    EXPECT_GE(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1);
    // It keeps counting past one play-through.
    Frames(15);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 2, 1e-4f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "opening");
}

TEST_F(AnimatorTest, ScaledAnimatorStandsStillWhileTheTimeScaleIsZero) {
    auto a = Make();
    a->CrossFade("opening", 0);
    platform::Time::SetTimeScale(0);
    Frames(30);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0);
    platform::Time::SetTimeScale(2);
    Frames(3);
    // 3 frames at scale 2 advance 6/60 s, which is 6/15 of the 0.25 s state. The 30 frames at
    // scale 0 leave nothing to catch up.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 6.f / 15, 1e-4f);
}

TEST_F(AnimatorTest, CrossFadingToTheCurrentStateDoesNotRestartIt) {
    auto a = Make();
    a->Play("opened");
    Frames(30);
    // 30 frames put the 1 s state about halfway. No frame runs before the next reading, so it can
    // be compared exactly, and the later jump to 0.25 is clearly a different time.
    float before = a->GetCurrentAnimatorStateInfo(0).normalizedTime;
    a->CrossFade("opened", 0);
    a->Play("opened");
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, before);
    // With an explicit time it does jump.
    a->Play("opened", 0, 0.25f);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
}

TEST_F(AnimatorTest, TimedCrossFadeKeepsTheSourceCurrentUntilItEnds) {
    auto a = Make();
    a->Play("opened");
    a->CrossFadeInFixedTime("closing", 0.1f);  // 6 frames
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_EQ(a->GetNextAnimatorStateInfo(0).name, "closing");
    Frames(5);
    // During a timed fade the source stays current and the destination is reported as next. After
    // 5 of the 6 frames the switch has not happened yet.
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "opened");
    Frames(1);
    EXPECT_FALSE(a->IsInTransition(0));
    auto info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.name, "closing");
    EXPECT_NEAR(info.normalizedTime, 6.f / 15, 1e-4f);  // the destination ran during the fade
}

TEST_F(AnimatorTest, MissingStateIsAWarningAndChangesNothing) {
    auto a = Make();
    a->Play("opened");
    a->CrossFade("nowhere", 0);
    a->Play("nowhere");
    // Both calls leave the running state in place instead of falling back to the default "closed".
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "opened");
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "\"nowhere\" could not be found"));
}

TEST_F(AnimatorTest, NextStateFollowsOnePlayThrough) {
    auto a = Make(R"({"states": [{"name": "idle", "loop": true, "length": 1},
                                 {"name": "flash", "length": 0.5, "next": "idle"}]})");
    a->Play("flash");
    // 0.5 s is 30 frames: frame 29 is still inside "flash" and frame 30 hands over to its next
    // state.
    Frames(29);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "flash");
    Frames(1);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "idle");
}

TEST_F(AnimatorTest, ReenablingStartsAgainFromTheDefaultState) {
    auto a = Make();
    a->Play("opened");
    a->gameObject()->SetActive(false);
    a->gameObject()->SetActive(true);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "closed");
    // With this set, disabling keeps the current state. The first half of the test deactivates the
    // whole object, this half disables just the component.
    a->SetKeepAnimatorStateOnDisable(true);
    a->Play("opened");
    a->SetEnabled(false);
    a->SetEnabled(true);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "opened");
}

TEST_F(AnimatorTest, TemplateCarriesAnInlineControllerAndTheUpdateMode) {
    std::string error;
    // The controller is spliced in as a nested object, so the closing text ends the component, the
    // array and the template.
    auto t = platform::ObjectTemplate::Parse(std::string(R"({"name": "p", "components": [
        {"type": "platform::Animator", "updateMode": "UnscaledTime", "controller": )") +
                                                 kPanelController + "}]}",
                                             &error);
    ASSERT_TRUE(t) << error;
    auto go = t->Instantiate();
    auto* a = go->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->updateMode(), AnimatorUpdateMode::UnscaledTime);
    EXPECT_TRUE(a->HasState(0, Animator::StringToHash("closing")));
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "closed");

    // A broken controller is reported and the animator is left without one.
    auto bad = platform::ObjectTemplate::Parse(
        R"({"name": "q", "components": [{"type": "platform::Animator", "controller": {"states": []}}]})",
        &error);
    // The template itself still parses; the bad controller shows up on the object made from it, as
    // a missing controller and a logged error.
    ASSERT_TRUE(bad);
    auto q = bad->Instantiate();
    EXPECT_FALSE(q->GetComponent<Animator>()->hasController());
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "states"));
}

}  // namespace
