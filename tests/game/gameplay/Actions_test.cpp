// Scripted actions: the delay and the level's waiting, counted plays, and wandering along a path.
#include "game/gameplay/Actions.h"

#include <gtest/gtest.h>

#include "platform/anim/BezierPath.h"
#include "platform/core/Messages.h"
#include "platform/io/Fields.h"
#include "tests/game/gameplay/RoleFixture.h"

namespace gameplay_test {
namespace {

using archery::AbsAction;
using archery::DelayAction;
using archery::FreedomAction;
using archery::PlayAction;
using State = FreedomAction::EFreedomState;

// SetUp builds the level but doesn't play it, so each test decides whether its action is enabled
// before or after level->Play(). Actions added through AddAction report to the one completed
// counter.
class ActionsTest : public RoleFixture {
protected:
    void SetUp() override {
        RoleFixture::SetUp();
        MakeLevel();
    }
    // Added disabled and configured, so enabling it is what starts it.
    template <class T>
    T& AddAction(platform::GameObject* go, const platform::Json& fields) {
        // The component is switched off straight after it is added, with no frame in between, so
        // its fields are in place before it can start. The listener is attached before the caller
        // enables the action, so a completion during the enabling call is counted too.
        auto a = go->AddComponent<T>();
        a->SetEnabled(false);
        ReadAsTemplate(*a, fields);
        a->onActionComplete.AddListener([this](AbsAction*) { ++completed; });
        return *a;
    }
    // Shared by all actions of one test; a test that loops over cases has to set it back to 0
    // itself.
    int completed = 0;
};

TEST_F(ActionsTest, DelayEndsOneFramePastItsDelayAndWaitsForPlay) {
    auto& e = AddEntity<archery::LifeEntity>("E");
    auto& a = AddAction<DelayAction>(e.gameObject(), {{"_des", "wait"}, {"_delay", 1.5}});
    a.SetEnabled(true);
    // 120 frames are 2 s at 60 frames a second, longer than the 1.5 s delay, so a delay that
    // ignored the waiting level would have ended by now.
    Frames(120);  // the level is still waiting: nothing counts
    EXPECT_FLOAT_EQ(a.currentDelay(), 0.f);
    level->Play();
    int frames = 0;
    // The cap of 200 frames turns a delay that doesn't end into a failed expectation instead of a
    // hang.
    while (completed == 0 && frames < 200) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(a.enabled());
    // Begin in the frame the 1.5 s are passed, the end in the next one.
    EXPECT_GE(frames, 91);
    // 1.5 s are 90 frames. Passing the delay and ending one frame later gives 91, and the second
    // allowed value leaves room for rounding in the summed frame times.
    EXPECT_LE(frames, 92);
}

// Two refusals are covered: no _des text, and no level above the action. Both log an error and
// switch the action off, and neither reports a completion.
TEST_F(ActionsTest, ActionsThatCannotRunDisableThemselves) {
    auto& e = AddEntity<archery::LifeEntity>("E");
    auto& noDes = AddAction<DelayAction>(e.gameObject(), platform::Json::object());
    noDes.SetEnabled(true);
    // No frame has run since SetEnabled(true), so the missing _des has to be noticed inside that
    // call.
    EXPECT_FALSE(noDes.enabled());
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error,
                               "请描述一下你使用 DelayAction 动作的作用是啥?否在无法生效"));

    // Created without a parent, so a search upwards from this object finds no level.
    auto outside = platform::GameObject::Create("outside");
    auto& stray = AddAction<DelayAction>(outside.get(), {{"_des", "stray"}});
    stray.SetEnabled(true);
    Frames(2);
    EXPECT_FALSE(stray.enabled());
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "DelayAction 不在关卡之下"));
    EXPECT_EQ(completed, 0);
}

// Each play of walk lasts 1 s, so three plays need 3 s of frames after the start.
TEST_F(ActionsTest, PlayActionEndsAfterItsCountOfTrackZeroCompletions) {
    auto& role = MakeRole();
    auto& a = AddAction<PlayAction>(role.gameObject(),
                                    {{"_des", "dance"}, {"_animationName", "walk"}, {"_playCount", 3}});
    level->Play();
    a.SetEnabled(true);
    // Gives the action time to put its animation on track 0; GetCurrent(0) is read right after.
    Frames(2);
    auto* state = roleSkin.anim->state();
    ASSERT_EQ(state->GetCurrent(0)->animationName(), "walk");
    EXPECT_TRUE(state->GetCurrent(0)->loop());
    // A looping hit on track 1 completes twice a second; it must not count.
    state->SetAnimation(1, "hit", true);
    Frames(2 * 60 + 30);  // 2.5 s: two plays of walk
    EXPECT_EQ(a.currentPlayCount(), 2);
    EXPECT_EQ(completed, 0);
    // 2 + 150 + 40 frames are 192, or 3.2 s: past the third completion at 3 s and short of a
    // fourth.
    Frames(40);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(a.currentPlayCount(), 3);
}

// A count of 0 means one play, neither none nor endless. 70 frames are about 1.17 s, enough for
// one 1 s play but not for two.
TEST_F(ActionsTest, PlayActionWithNoCountEndsAfterOnePlay) {
    auto& role = MakeRole();
    auto& a = AddAction<PlayAction>(role.gameObject(),
                                    {{"_des", "dance"}, {"_animationName", "walk"}, {"_playCount", 0}});
    level->Play();
    a.SetEnabled(true);
    Frames(70);
    EXPECT_EQ(completed, 1);
}

// A plain LifeEntity has no skeleton to play on. The action then completes instead of waiting for
// a track that can't report anything.
TEST_F(ActionsTest, PlayActionWithoutSkeletonEndsAtOnce) {
    auto& e = AddEntity<archery::LifeEntity>("E");
    auto& a = AddAction<PlayAction>(e.gameObject(), {{"_des", "dance"}});
    level->Play();
    a.SetEnabled(true);
    Frames(2);
    EXPECT_EQ(completed, 1);
}

class FreedomTest : public ActionsTest {
protected:
    // A role at the start of a straight path 8 units long.
    FreedomAction& MakeWanderer(platform::Json fields, float pathLength = 8) {
        auto& role = MakeRole("Walker");
        // The path has to carry the name that _bezCurve gives below, because the action gets it by
        // name and not by pointer. It also hangs under the level root.
        auto pathGo = platform::GameObject::Create("path", root.get());
        path = pathGo->AddComponent<platform::BezierPath>().get();
        // Control points at thirds make the cubic linear in its parameter: with length 8 they lie
        // at 0, 2.67, 5.33 and 8, so x is 8 times the point on the path. Length 0 puts all four on
        // the origin.
        EXPECT_TRUE(path->SetPoints(
            {{0, 0, 0}, {pathLength / 3, 0, 0}, {2 * pathLength / 3, 0, 0}, {pathLength, 0, 0}}));
        // fields is a copy, so these two entries don't leak into the caller's case table.
        fields["_des"] = "wander";
        fields["_bezCurve"] = "path";
        auto& a = AddAction<FreedomAction>(role.gameObject(), fields);
        level->Play();
        a.SetEnabled(true);
        return a;
    }
    platform::BezierPath* path = nullptr;
};

TEST_F(FreedomTest, WithOneSwitchAndNoWalkChanceItRunsToTheEnd) {
    auto& a = MakeWanderer({{"_walkChance", 0}});
    Frames(2);
    EXPECT_EQ(a.currentState(), State::Run);
    EXPECT_EQ(roleSkin.anim->state()->GetCurrent(0)->animationName(), "run");
    EXPECT_TRUE(log().Contains("Walker:跑到>1"));
    // 8 / 1.6 is 5 s, or 300 frames; 360 leave a second to spare.
    Frames(6 * 60);  // 8 units at 1.6 per second
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(a.currentState(), State::Idle);
    EXPECT_NEAR(a.gameObject()->transform()->position().x, 8.f, 1e-3f);
    EXPECT_EQ(roleSkin.anim->state()->GetCurrent(0)->animationName(), "idle");
}

// A redraw shows only as a change of freedom2targetCount. The large starting count keeps the
// action from using up its switches while the test watches.
TEST_F(FreedomTest, ARedrawNeverKeepsTheCurrentBehaviour) {
    auto& a = MakeWanderer({{"_freedom2targetCount", 10000},
                            {"_aroundChance", 0.5},
                            {"_walkChance", 0.6},
                            {"_runChance", 0.4},
                            {"_idleChance", 0.4}});
    State last = State::None;
    int count = a.freedom2targetCount();
    float point = a.currentPoint();
    int redraws = 0;
    // Stops after 20 compared redraws or 3600 frames, whichever comes first.
    for (int i = 0; i < 60 * 60 && redraws < 20; ++i) {
        Frames(1);
        if (a.freedom2targetCount() != count) {
            // At the path's end with no turning the character heads for the end again instead.
            if (!(std::fabs(point - 1) < 1e-4f) && last != State::None) {
                // last and point still hold the values of the frame before, as they are refreshed
                // only at the bottom of the loop. The first draw has no predecessor and is
                // skipped.
                EXPECT_NE(a.currentState(), last);
                ++redraws;
            }
            count = a.freedom2targetCount();
        }
        last = a.currentState();
        point = a.currentPoint();
    }
    // Without this floor the test would also pass if no redraw had ever been compared.
    EXPECT_GE(redraws, 5);
}

// When no other behaviour has a weight, a rule against repeating could search forever or stop the
// walk. The action must still use up its switches, reach x = 8 and complete once.
TEST_F(FreedomTest, WithNothingElseToDrawItCarriesOnAndStillEnds) {
    struct Case {
        const char* what;
        platform::Json fields;
    } cases[] = {
        {"only walking",
         {{"_freedom2targetCount", 3}, {"_walkChance", 1}, {"_runChance", 0}, {"_idleChance", 0}}},
        {"all weights 0",
         {{"_freedom2targetCount", 3}, {"_walkChance", 0}, {"_runChance", 0}, {"_idleChance", 0}}},
    };
    for (auto& c : cases) {
        completed = 0;
        auto& a = MakeWanderer(c.fields);
        Frames(60 * 60);
        EXPECT_EQ(completed, 1) << c.what;
        EXPECT_NEAR(a.gameObject()->transform()->position().x, 8.f, 1e-3f) << c.what;
        // The walker goes before the next case, so that it can't raise the shared counter again.
        platform::GameObject::DestroyImmediate(a.gameObject());
    }
}

// With length 0, dividing a distance by the length would give 0 / 0. A NaN compares false with
// every bound, so the completion is checked as well as the numbers.
TEST_F(FreedomTest, APathWithoutLengthGivesNoNaN) {
    auto& a = MakeWanderer({{"_freedom2targetCount", 4}}, 0);
    Frames(60 * 60);
    auto p = a.gameObject()->transform()->position();
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y));
    EXPECT_FALSE(std::isnan(a.currentPoint()));
    EXPECT_EQ(completed, 1);
}

TEST_F(FreedomTest, ASpeedPropDoublesTheSpeedsOverItsDuration) {
    auto& a = MakeWanderer({{"_freedom2targetCount", 5}});
    auto prop = std::make_shared<archery::PropRowData>();
    prop->key = 1;
    // A factor reached over duration seconds: walking goes from 0.8 to 1.6 and running from 1.6 to
    // 3.2. After 30 of the 60 frames the walk speed must lie strictly between its two ends.
    prop->effectSpeed = 2;
    prop->duration = 1;
    prop->effectHp = 1;
    prop->headScale = 1;
    // Sent from the level root down, so this also checks that the message reaches an action on a
    // role below it.
    platform::SendDown(root.get(), archery::kMsgUseProp, archery::PropRow(prop));
    Frames(30);
    EXPECT_GT(a.walkSpeed(), 0.8f);
    EXPECT_LT(a.walkSpeed(), 1.6f);
    Frames(40);
    EXPECT_NEAR(a.walkSpeed(), 1.6f, 1e-4f);
    EXPECT_NEAR(a.runSpeed(), 3.2f, 1e-4f);
    // Without an effect sheet the speed effect is a logged miss of row 20001, never a crash.
    EXPECT_TRUE(log().Contains("20001"));
}

}  // namespace
}  // namespace gameplay_test
