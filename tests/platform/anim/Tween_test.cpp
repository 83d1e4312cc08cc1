/*
 * Tests the easing curves on their own, and then tweens of numbers, transforms, colours and sizes,
 * delayed calls and sequences as engine frames advance them. A tween is made by a factory call,
 * set up through chained setters, moved on in each frame by the tween system and ended by running
 * out, by Complete or by Kill. Much of the code checks what happens when callbacks kill, complete
 * or create tweens, or destroy their targets, while the system is walking its list. Frame counts
 * are chosen from a step of 1/60 s, and a linear ease is set where an exact value part way is
 * compared.
 */
#include "platform/anim/Tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::Ease;
using platform::GameObject;
using platform::Tween;
using platform::Tweens;
using platform::Vector3;

// 60 frames a second: one second is 60 frames.
class TweenTest : public testing_support::EngineFixture {
protected:
    // A linear 0 -> 1 tween over `seconds`, writing into `value`.
    std::shared_ptr<platform::ValueTween<float>> Ramp(float& value, float seconds = 1) {
        // The tween writes through a reference, so the variable passed in must outlive it. The
        // tests meet this with locals that last until the end of the test body.
        auto t = Tweens::Value(0, 1, seconds, [&value](float v) { value = v; });
        t->SetEase(Ease::Linear);
        return t;
    }
};

// Walks the enum's own name table, so a curve added to that table is tested without a change here.
// The end values are compared exactly, because a finished tween should land on its target without
// rounding.
TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (auto& [ease, name] : platform::EnumNames<Ease>::items) {
        EXPECT_EQ(platform::Evaluate(ease, 0), 0.f) << name;
        EXPECT_EQ(platform::Evaluate(ease, 1), 1.f) << name;
        // Out of range and NaN progress are clamped.
        EXPECT_EQ(platform::Evaluate(ease, -3), 0.f) << name;
        EXPECT_EQ(platform::Evaluate(ease, 7), 1.f) << name;
        EXPECT_EQ(platform::Evaluate(ease, std::nanf("")), 0.f) << name;
        // Continuous: no jump near either end.
        EXPECT_NEAR(platform::Evaluate(ease, 1e-4f), 0.f, 2e-2f) << name;
        EXPECT_NEAR(platform::Evaluate(ease, 1 - 1e-4f), 1.f, 2e-2f) << name;
    }
}

TEST(EaseTest, CurvesHaveTheirShape) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // Values worked out by hand from the usual formulas. InOutQuad at 0.25 is 2 * 0.25^2 = 0.125,
    // OutCirc at 0.5 is sqrt(1 - 0.25) = 0.8660254, and OutBack at 0.5 is 1 minus InBack at 0.5,
    // that is 1 + 0.0876975.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},         {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},       {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},   {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},     {Ease::InOutCubic, 0.5f, 0.5f},
        {Ease::OutCirc, 0.5f, 0.8660254f},  {Ease::InCirc, 0.5f, 0.1339746f},
        {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InOutBounce, 0.5f, 0.5f},
        {Ease::InBack, 0.5f, -0.0876975f},  {Ease::OutBack, 0.5f, 1.0876975f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(platform::Evaluate(c.ease, c.t), c.expected, 1e-5f)
            << platform::EnumName(c.ease) << " at " << c.t;
    // The back curves overshoot on their own side only.
    float lowest = 1, highest = 0;
    // Samples the inside of the range at steps of 0.01, leaving out both ends, where the curves
    // are exactly 0 and 1.
    for (int i = 1; i < 100; ++i) {
        lowest = std::min(lowest, platform::Evaluate(Ease::InBack, i / 100.f));
        highest = std::max(highest, platform::Evaluate(Ease::OutBack, i / 100.f));
    }
    EXPECT_LT(lowest, -0.09f);
    EXPECT_GT(highest, 1.09f);
}

TEST_F(TweenTest, EachKindWritesItsOwnValue) {
    auto parent = GameObject::Create("parent");
    // The offset makes world and local positions differ, so the world move to x = 12 has to come
    // out as a local x of 2.
    parent->transform()->SetLocalPosition({10, 0, 0});
    auto child = GameObject::Create("child", parent.get());
    auto* tr = child->transform();
    auto faded = GameObject::Create("faded");
    auto* image = faded->AddComponent<platform::Image>().get();
    auto* group = faded->AddComponent<platform::CanvasGroup>().get();
    auto tinted = GameObject::Create("tinted");
    auto* tint = tinted->AddComponent<platform::Image>().get();
    // The test adds just an Image; the rect transform that Size needs is expected to be there
    // along with it.
    auto* rect = tinted->GetComponent<platform::RectTransform>();
    ASSERT_TRUE(rect);

    std::vector<std::shared_ptr<Tween>> all{
        Tweens::Move(tr, {12, 3, -1}, 1),  // world: the parent's offset is taken off
        Tweens::Rotate(tr, 45, 1),
        Tweens::Scale(tr, {2, 3, 1}, 1),
        Tweens::Fade(image, 0.25f, 1),
        Tweens::Fade(group, 0.5f, 1),
        Tweens::ToColor(tint, {1, 0, 0, 0.5f}, 1),
        Tweens::Size(rect, {300, 40}, 1),
    };
    Frames(30);
    // Bounds instead of a value, since no ease was set and the exact angle half way depends on the
    // default.
    EXPECT_GT(tr->localRotation(), 0);
    EXPECT_LT(tr->localRotation(), 45);
    for (auto& t : all) t->Complete();
    EXPECT_EQ(tr->localPosition(), (Vector3{2, 3, -1}));
    EXPECT_EQ(tr->position(), (Vector3{12, 3, -1}));
    EXPECT_EQ(tr->localRotation(), 45);
    EXPECT_EQ(tr->localScale(), (Vector3{2, 3, 1}));
    EXPECT_EQ(image->color().a, 0.25f);
    // Fading writes alpha alone, so red keeps its value of 1.
    EXPECT_EQ(image->color().r, 1);
    EXPECT_EQ(group->alpha(), 0.5f);
    EXPECT_EQ(tint->color(), (platform::Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(rect->sizeDelta(), (platform::Vector2{300, 40}));

    // A single-axis move must leave y and z as the completed world move set them.
    auto x = Tweens::MoveLocalX(tr, -4, 1);
    x->Complete();
    EXPECT_EQ(tr->localPosition(), (Vector3{-4, 3, -1}));
}

TEST_F(TweenTest, ScaledClockStandsStillAtTimeScaleZeroWhileUnscaledRuns) {
    // Starting at -1, outside the tweens' range, makes a first write of 0 visible: it tells a
    // tween that has started from one that was never updated.
    float scaled = -1, unscaled = -1, fast = -1;
    // The returned handles are dropped on these lines, and the tweens run on: the tween system
    // keeps them alive.
    Ramp(scaled);
    Ramp(unscaled)->SetUnscaled(true);
    Ramp(fast)->SetTimeScale(2).SetUnscaled(true);
    platform::Time::SetTimeScale(0);
    Frames(30);
    EXPECT_EQ(scaled, 0);  // started, but no time passed on its clock
    EXPECT_NEAR(unscaled, 0.5f, 1e-4f);
    // At its own scale of 2, 30 frames give 1 s of tween time, so this one is already done.
    EXPECT_FLOAT_EQ(fast, 1);
    Frames(30);
    EXPECT_EQ(scaled, 0);
    EXPECT_FLOAT_EQ(unscaled, 1);
    platform::Time::SetTimeScale(0.5f);
    Frames(60);
    // 60 frames at half speed are 0.5 s. The 60 frames before them, at scale 0, added nothing.
    EXPECT_NEAR(scaled, 0.5f, 1e-4f);
}

TEST_F(TweenTest, OwnTimeScaleOfZeroFreezesAndFinishesExactlyOnTime) {
    float value = -1;
    int completions = 0;
    auto t = Ramp(value);
    t->OnComplete([&] { ++completions; });
    // One frame short of the end. The frozen stretch that follows must neither use up nor lose
    // time, so exactly one more frame has to finish the tween.
    Frames(59);
    EXPECT_LT(value, 1);
    EXPECT_TRUE(t->IsActive());
    t->SetTimeScale(0);
    Frames(100);
    EXPECT_TRUE(t->IsActive());
    t->SetTimeScale(1);
    // Sixty float additions of 1/60 need not sum to exactly 1, so the end has to allow for
    // rounding or the tween would finish a frame late.
    Frames(1);  // sixty frames of float time end a one-second tween
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(t->IsComplete());
    Frames(5);
    EXPECT_EQ(completions, 1);
}

// The start value is read when the delay is over and not when the tween is made. The object is
// moved to 4 in the meantime, and the tween then runs from 4 to 10.
TEST_F(TweenTest, DelayWaitsThenTakesTheStartValueWhenItStarts) {
    auto go = GameObject::Create("mover");
    int updates = 0;
    auto t = Tweens::MoveLocalX(go->transform(), 10, 1);
    t->SetDelay(0.5f).SetEase(Ease::Linear).OnUpdate([&] { ++updates; });
    Frames(10);
    go->transform()->SetLocalPosition({4, 0, 0});  // moved while the delay runs
    // 29 frames in all, one short of the 0.5 s delay.
    Frames(19);
    EXPECT_EQ(updates, 0);
    EXPECT_FALSE(t->IsStarted());
    Frames(1);  // 0.5 s: starts from where the object is now
    EXPECT_TRUE(t->IsStarted());
    EXPECT_EQ(updates, 1);
    // The frame that ends the delay writes the start value, with no progress yet.
    EXPECT_FLOAT_EQ(go->transform()->localPosition().x, 4);
    Frames(30);
    // Half way from 4 to 10. Had the start been taken at creation, this would be 5.
    EXPECT_NEAR(go->transform()->localPosition().x, 7, 1e-4f);
    Frames(30);
    EXPECT_FLOAT_EQ(go->transform()->localPosition().x, 10);
    EXPECT_TRUE(t->IsComplete());
}

TEST_F(TweenTest, PausedTweenKeepsItsPlaceAndPlayByIdResumesOnlyTheTargetsOwn) {
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b");
    auto ta = Tweens::MoveLocalX(a->transform(), 6, 1);
    auto tb = Tweens::MoveLocalX(b->transform(), 6, 1);
    // The target is set to the game object here, because a transform tween is otherwise filed
    // under the transform, and PlayById below looks for the object's pointer.
    ta->SetId("slide").SetTarget(a.get()).SetEase(Ease::Linear).Pause();
    tb->SetId("slide").SetTarget(b.get()).SetEase(Ease::Linear).Pause();
    Frames(30);
    EXPECT_EQ(a->transform()->localPosition().x, 0);
    EXPECT_EQ(Tweens::PlayById(a.get(), "slide"), 1);
    EXPECT_EQ(Tweens::PlayById(a.get(), "other"), 0);
    Frames(30);
    EXPECT_NEAR(a->transform()->localPosition().x, 3, 1e-4f);
    EXPECT_EQ(b->transform()->localPosition().x, 0);
    EXPECT_TRUE(Tweens::IsTweening(b.get()));  // paused counts
    // Without a target, both tweens with this id count, including a's, which is already running
    // and carries on from 3 to 6.
    EXPECT_EQ(Tweens::PlayById("slide"), 2);
    Frames(30);
    EXPECT_FLOAT_EQ(a->transform()->localPosition().x, 6);
    EXPECT_NEAR(b->transform()->localPosition().x, 3, 1e-4f);
}

// Targets are matched by the pointer they were given. The three transform tweens are listed under
// the transform and the delayed call under the game object, so killing one group leaves the other
// alone.
TEST_F(TweenTest, KillByTargetIdAndHandleListsWhatIsLeft) {
    auto go = GameObject::Create("hero");
    auto* tr = go->transform();
    auto move = Tweens::MoveLocal(tr, {1, 1, 0}, 1);
    auto spin = Tweens::Rotate(tr, 90, 1);
    auto grow = Tweens::Scale(tr, 2, 1);
    grow->SetId("grow");
    int called = 0;
    auto call = Tweens::Delayed(0.5f, [&] { ++called; });
    call->SetTarget(go.get());

    auto list = Tweens::OfTarget(tr);
    ASSERT_EQ(list.size(), 3u);
    // The list keeps the order of creation.
    EXPECT_EQ(list[0], move);
    EXPECT_EQ(Tweens::KillById("grow"), 1);
    // Killed is not the same as complete: the tween is over, but its end value was not written.
    EXPECT_FALSE(grow->IsActive());
    EXPECT_FALSE(grow->IsComplete());
    spin->Kill();
    EXPECT_EQ(Tweens::OfTarget(tr).size(), 1u);
    // Killing with completion writes the end and calls back.
    EXPECT_EQ(Tweens::KillTarget(tr, true), 1);
    EXPECT_EQ(tr->localPosition(), (Vector3{1, 1, 0}));
    EXPECT_TRUE(move->IsComplete());
    EXPECT_FALSE(Tweens::IsTweening(tr));
    EXPECT_TRUE(Tweens::IsTweening(go.get()));
    EXPECT_EQ(Tweens::KillTarget(go.get()), 1);
    // Runs past the delayed call's 0.5 s and the others' 1 s to show that nothing killed still
    // acts.
    Frames(60);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(tr->localRotation(), 0);
    EXPECT_EQ(platform::TweenSystem::Current()->ActiveCount(), 0u);
}

// Complete jumps to the end value, and its flag decides whether callbacks run. Once a tween has
// ended, another Complete or a Kill with completion does nothing, so the callback count stays at
// 1.
TEST_F(TweenTest, CompleteNowWithAndWithoutCallbacks) {
    float a = 0, b = 0;
    int aDone = 0, aUpdates = 0, bDone = 0;
    auto ta = Ramp(a);
    ta->OnComplete([&] { ++aDone; }).OnUpdate([&] { ++aUpdates; });
    auto tb = Ramp(b);
    tb->SetDelay(5).OnComplete([&] { ++bDone; });
    ta->Complete(false);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(aDone + aUpdates, 0);
    EXPECT_TRUE(ta->IsComplete());
    tb->Complete();  // still in its delay: jumps to the end anyway
    EXPECT_EQ(b, 1);
    EXPECT_EQ(bDone, 1);
    tb->Complete();
    tb->Kill(true);
    EXPECT_EQ(bDone, 1);
}

// Four tweens are updated in the order they were made, and callbacks of the first and the last
// change the list during that walk. The first acts once a reaches 0.25, in frame 8 (8/60 s of its
// 0.5 s). The last kills everything when d passes 0.5, about half a second in.
TEST_F(TweenTest, KillingAndCompletingFromInsideCallbacksIsSafe) {
    float a = 0, b = 0, c = 0, d = 0;
    int bUpdates = 0, cDone = 0, dDone = 0, aDone = 0;
    auto ta = Ramp(a, 0.5f);
    auto tb = Ramp(b);
    auto tc = Ramp(c);
    auto td = Ramp(d);
    tb->OnUpdate([&] { ++bUpdates; });
    tc->OnComplete([&] { ++cDone; });
    td->OnComplete([&] { ++dDone; });
    std::shared_ptr<Tween> late;
    ta->OnUpdate([&] {
        // Holds the actions back for several frames, so that the other tweens are already running
        // when they are hit.
        if (a < 0.25f) return;
        tb->Kill();          // later in the walk: never updated again
        tc->Complete(true);  // later in the walk: ends here, once
        ta->Kill();          // itself, from its own update: no completion
        // Adds a tween to the list while it is being walked, which must not disturb the walk.
        late = Tweens::Value(0, 1, 1, [](float) {});
    });
    ta->OnComplete([&] { ++aDone; });
    td->OnUpdate([&] {
        // Ending every tween, itself included, while the walk is on it.
        if (d > 0.5f) Tweens::KillAll();
    });
    Frames(15);
    // Taken after 15 frames, when b has been killed but d has not yet ended the rest, so a later
    // count would mean that b was updated after its death.
    const int bBefore = bUpdates;
    Frames(60);
    EXPECT_EQ(bUpdates, bBefore);
    EXPECT_EQ(cDone, 1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(aDone, 0);
    EXPECT_FALSE(ta->IsActive());
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->IsActive());  // made in a callback, then killed by d's KillAll
    EXPECT_EQ(dDone, 0);
    EXPECT_LT(d, 0.6f);
    EXPECT_EQ(platform::TweenSystem::Current()->ActiveCount(), 0u);
}

TEST_F(TweenTest, CompletingItselfFromItsOwnCallbacksEndsOnce) {
    float v = 0;
    int updates = 0, done = 0;
    auto t = Ramp(v);
    t->OnUpdate([&] {
        ++updates;
        // The update callback runs while the tween is still in its own step, so the step must
        // notice that the tween has ended and not finish it a second time.
        if (v > 0.21f) t->Complete();
    });
    t->OnComplete([&] { ++done; });
    // A sequence completed by its own first callback still runs the rest in order.
    std::vector<int> order;
    auto seq = Tweens::Sequence();
    seq->AppendCallback([&] {
           order.push_back(1);
           // The interval of 1 s is longer than the 20 frames played, so the second callback can
           // be reached only through this jump to the end.
           seq->Complete();
       })
        .AppendInterval(1)
        .AppendCallback([&] { order.push_back(2); });
    seq->OnComplete([&] { order.push_back(3); });
    Frames(20);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(done, 1);
    // After 12 frames the value is 12/60 = 0.2, and after 13 it is about 0.217.
    EXPECT_EQ(updates, 13);  // 0.21 is passed in frame 13; the jump to the end calls no update again
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(TweenTest, ATweenMadeInACallbackFirstMovesInTheNextFrame) {
    float first = 0, second = -1;
    auto t = Ramp(first, 0.1f);
    std::shared_ptr<platform::ValueTween<float>> next;
    t->OnComplete([&] { next = Ramp(second); });
    Frames(6);
    ASSERT_TRUE(next);
    // The first ramp ends in its sixth frame and makes the second one there. Still at -1, the new
    // tween got no update in that same frame, whose time had passed before it existed.
    EXPECT_EQ(second, -1);
    Frames(1);
    EXPECT_NEAR(second, 1.f / 60, 1e-5f);
}

TEST_F(TweenTest, DestroyedTargetEndsQuietlyAtItsNextUpdate) {
    auto go = GameObject::Create("doomed");
    auto keep = GameObject::Create("kept");
    int updates = 0, completions = 0;
    auto move = Tweens::MoveLocalX(go->transform(), 5, 1);
    move->OnUpdate([&] { ++updates; }).OnComplete([&] { ++completions; });
    auto paused = Tweens::Rotate(go->transform(), 90, 1);
    // A paused tween does not advance, but it must still notice that its target is gone; otherwise
    // it would stay in the system for good.
    paused->Pause();
    // A sequence whose first item dies still plays the rest.
    auto seq = Tweens::Sequence();
    bool after = false;
    // The first item's object is destroyed below, ten frames into its 0.5 s. The later items use
    // another object and a plain callback, so they show whether the sequence goes on.
    seq->Append(Tweens::Scale(go->transform(), 3, 0.5f))
        .Append(Tweens::MoveLocalX(keep->transform(), 2, 0.5f))
        .AppendCallback([&] { after = true; });
    Frames(10);
    const int before = updates;
    GameObject::DestroyImmediate(go);
    Frames(1);
    EXPECT_EQ(updates, before);
    EXPECT_FALSE(move->IsActive());
    EXPECT_FALSE(move->IsComplete());
    EXPECT_FALSE(paused->IsActive());
    move->Complete();  // a dead target takes no end value and calls nothing
    Frames(60);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(after);
    EXPECT_FLOAT_EQ(keep->transform()->localPosition().x, 2);
    EXPECT_TRUE(seq->IsComplete());
}

// The target disappears during the tween's own update. The tween must then end as killed, without
// running its completion, although the 10 frames played are more than its 0.1 s.
TEST_F(TweenTest, CallbackThatDestroysTheTargetStopsTheTween) {
    auto go = GameObject::Create("doomed");
    int completions = 0;
    auto t = Tweens::MoveLocalX(go->transform(), 5, 0.1f);
    t->OnUpdate([&] { GameObject::DestroyImmediate(go); }).OnComplete([&] { ++completions; });
    Frames(10);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(t->state(), Tween::State::Killed);
}

// The throwing call is due after 3 frames and the ramp after 6, so the ramp can reach 1 only if
// the exception does not stop the tween system. The id appears in the log line, which helps to
// find the failing callback.
TEST_F(TweenTest, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
    float other = 0;
    auto t = Tweens::Delayed(0.05f, [] { throw std::runtime_error("boom"); });
    t->SetId("fragile");
    Ramp(other, 0.1f);
    Frames(10);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "Exception in tween completion (fragile): boom"));
    EXPECT_EQ(other, 1);
}

// Records names in the order callbacks run. Mark returns a function that holds a pointer to this
// object and its own copy of the name, so the log must stay in place for as long as a tween may
// still call it.
struct SequenceLog {
    std::vector<std::string> events;
    std::function<void()> Mark(std::string what) {
        return [this, what] { events.push_back(what); };
    }
};

TEST_F(TweenTest, SequencePlacesAppendJoinIntervalAndCallbacksInTimeOrder) {
    float a = 0, b = 0, c = 0;
    // This local hides the fixture's log() function for the rest of the test.
    SequenceLog log;
    auto seq = Tweens::Sequence();
    auto ta = Tweens::Value(0, 1, 0.5f, [&](float v) { a = v; });
    auto tb = Tweens::Value(0, 1, 0.25f, [&](float v) { b = v; });
    auto tc = Tweens::Value(0, 1, 0.5f, [&](float v) { c = v; });
    ta->OnComplete(log.Mark("a"));
    tb->OnComplete(log.Mark("b"));
    tc->OnComplete(log.Mark("c"));
    seq->Append(ta)                            // 0 .. 0.5
        .Join(tb)                              // 0 .. 0.25
        .AppendInterval(0.25f)                 // 0.5 .. 0.75
        .AppendCallback(log.Mark("callback"))  // 0.75
        .Append(tc)                            // 0.75 .. 1.25
        .InsertCallback(0.1f, log.Mark("early"));
    seq->OnComplete(log.Mark("sequence"));
    // 0.5 + 0.25 + 0.5. The joined tween runs beside the first and the inserted callback falls
    // inside it, so neither adds length.
    EXPECT_FLOAT_EQ(seq->duration(), 1.25f);

    // One long frame still calls back in time order.
    seq->Complete();
    // Sorted by end or call time: 0.1, 0.25, 0.5, 0.75 and 1.25, with the sequence's own
    // completion last. The order of the calls that built the sequence is different, so time has to
    // decide.
    const std::vector<std::string> expected{"early", "b", "a", "callback", "c", "sequence"};
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(a + b + c, 3);
    EXPECT_FALSE(ta->IsActive());
}

TEST_F(TweenTest, SequenceStepsFrameByFrame) {
    auto go = GameObject::Create("icon");
    auto* tr = go->transform();
    SequenceLog log;
    auto seq = Tweens::Sequence();
    auto up = Tweens::Scale(tr, 2, 0.5f);
    auto down = Tweens::Scale(tr, 1, 0.5f);
    up->SetEase(Ease::Linear);
    down->SetEase(Ease::Linear);
    seq->Append(up).AppendInterval(0.5f).AppendCallback(log.Mark("middle")).Append(down);
    seq->OnComplete(log.Mark("done"));
    Frames(15);
    EXPECT_NEAR(tr->localScale().x, 1.5f, 1e-4f);
    // Ends at frame 60, exactly where the callback is due and the second scale is about to begin.
    Frames(15 + 30);
    EXPECT_FLOAT_EQ(tr->localScale().x, 2);
    EXPECT_EQ(log.events, std::vector<std::string>{"middle"});
    // The second scale starts from where the first left off.
    Frames(15);
    EXPECT_NEAR(tr->localScale().x, 1.5f, 1e-4f);
    Frames(15);
    EXPECT_FLOAT_EQ(tr->localScale().x, 1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"middle", "done"}));
    EXPECT_TRUE(seq->IsComplete());
}

TEST_F(TweenTest, SequenceRefusesLateOrForeignItemsAndKillsItsOwnOnKill) {
    float v = 0;
    auto seq = Tweens::Sequence();
    // One tween offered to two sequences. The first takes it and the second refuses it with a
    // warning, which leaves the second one empty.
    auto item = Tweens::Value(0, 1, 1, [&](float x) { v = x; });
    seq->Append(item);
    auto other = Tweens::Sequence();
    other->Append(item);  // already in a sequence
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "only a fresh tween"));
    Frames(1);  // the empty sequence is done at once
    auto late = Tweens::Value(0, 1, 1, [](float) {});
    seq->Append(late);  // started: refused
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "once it has started"));
    EXPECT_FLOAT_EQ(seq->duration(), 1);
    // The refused tween is still an ordinary one in the system, so it has to go before the count
    // below can be 1 for the running sequence.
    late->Kill();
    // Items are the sequence's: the system does not list them on their own.
    EXPECT_EQ(platform::TweenSystem::Current()->ActiveCount(), 1u);
    EXPECT_TRUE(other->IsComplete());
    seq->Kill();
    // Killing the sequence takes its items with it, and the value must then stand still.
    EXPECT_FALSE(item->IsActive());
    const float at = v;
    Frames(10);
    EXPECT_EQ(v, at);
}

TEST_F(TweenTest, DelayedCallsOnBothClocksAndCancelling) {
    int scaled = 0, unscaled = 0, cancelled = 0;
    Tweens::Delayed(0.5f, [&] { ++scaled; });
    Tweens::Delayed(
        0.5f, [&] { ++unscaled; }, true);
    auto c = Tweens::Delayed(
        0.2f, [&] { ++cancelled; }, true);
    // Stops the game clock from the start, so the unscaled calls alone can come due in the next 30
    // frames.
    platform::Time::SetTimeScale(0);
    Frames(10);
    // Ten frames are about 0.17 s, just before the 0.2 s at which this call was due.
    c->Kill();
    Frames(19);
    EXPECT_EQ(unscaled, 0);
    Frames(1);
    EXPECT_EQ(unscaled, 1);
    EXPECT_EQ(scaled, 0);
    platform::Time::SetTimeScale(1);
    Frames(30);
    EXPECT_EQ(scaled, 1);
    // Another second, to show that the calls run once and do not repeat.
    Frames(60);
    EXPECT_EQ(scaled + unscaled, 2);
    EXPECT_EQ(cancelled, 0);
}

TEST_F(TweenTest, TimeScaleTweenOnUnscaledClockSlowsTheGame) {
    auto t = Tweens::To<float>([] { return platform::Time::timeScale(); },
                               [](float s) { platform::Time::SetTimeScale(s); }, 0.01f, 1);
    // The tween changes the very scale that the normal clock runs on. On that clock it would slow
    // itself down as the scale fell and would not finish within these 60 frames.
    t->SetUnscaled(true).SetEase(Ease::Linear);
    Frames(60);
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 0.01f);
    EXPECT_TRUE(t->IsComplete());
}

TEST_F(TweenTest, IntegerCounterWritesEachNumberOnce) {
    std::vector<int> seen;
    // Many frames round to the same whole number, and the callback is left out while the number
    // stays the same, so 60 frames give five calls.
    auto t = Tweens::Int(3, 7, 1, [&](int n) { seen.push_back(n); });
    t->SetEase(Ease::Linear);
    Frames(61);
    EXPECT_EQ(seen, (std::vector<int>{3, 4, 5, 6, 7}));
    std::vector<int> down;
    // Completed before its first frame, the tween writes the end value and skips the numbers
    // between.
    Tweens::Int(2, -1, 0.5f, [&](int n) { down.push_back(n); })->Complete();
    EXPECT_EQ(down, std::vector<int>{-1});
}

TEST_F(TweenTest, ShakeRotationSwingsAroundTheStartAndComesBack) {
    auto go = GameObject::Create("icon");
    auto* tr = go->transform();
    tr->SetLocalRotation(30);
    // No randomness: swings alternate, each as wide as the fade allows.
    auto t = Tweens::ShakeRotation(tr, 1, 90, 10, 0, true);
    float widest = 0, lastHalf = 0;
    bool bothSides = false;
    float previous = 30;
    for (int i = 0; i < 59; ++i) {
        Frames(1);
        const float off = tr->localRotation() - 30;
        widest = std::max(widest, std::fabs(off));
        if (i >= 30) lastHalf = std::max(lastHalf, std::fabs(off));
        // The product is negative when two frames in a row lie on opposite sides of the start. The
        // previous angle begins at 30, so the first frame gives 0 and is not counted as a
        // crossing.
        if ((previous - 30) * off < 0) bothSides = true;
        previous = tr->localRotation();
    }
    EXPECT_LE(widest, 90.f);
    EXPECT_GT(widest, 60.f);
    EXPECT_LT(lastHalf, 50.f);  // faded
    EXPECT_TRUE(bothSides);
    // The sixtieth frame ends the shake, and the angle must be back at its start without a
    // remainder.
    Frames(1);
    EXPECT_FLOAT_EQ(tr->localRotation(), 30);
    EXPECT_TRUE(t->IsComplete());
}

TEST_F(TweenTest, TweenWithNoEngineIsReportedAndNeverRuns) {
    // Takes the engine away, so there is no tween system to register with. The tween is still
    // created and stays active, but nothing advances it until Complete is called by hand.
    engine_.reset();
    float v = 0;
    auto t = Tweens::Value(0, 1, 1, [&](float x) { v = x; });
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "no engine running"));
    EXPECT_TRUE(t->IsActive());
    t->Complete();  // still works by hand
    EXPECT_EQ(v, 1);
}

}  // namespace
