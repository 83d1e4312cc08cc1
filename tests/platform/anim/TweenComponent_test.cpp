/*
 * Loads objects with tween components from template JSON and checks when their tweens are made,
 * played, finished or refused. The path goes from template text through instantiation to a tween
 * in the engine's tween system, found again through its object and id. Autoplay tweens start by
 * themselves, while the others wait for a call to play. The two tables near the end cover fields
 * that cannot be read and fields that read well but do not suit the kind or the object. Time
 * passes in engine frames of 1/60 s, so 30 frames are 0.5 s.
 */
#include "platform/anim/TweenComponent.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/anim/BezierPath.h"
#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::GameObject;
using platform::ObjectTemplate;
using platform::TweenComponent;
using platform::Tweens;

class TweenComponentTest : public testing_support::EngineFixture {
protected:
    // Parses and instantiates in one go. A parse failure is recorded with its message and gives a
    // null pointer, so a caller that goes on to use the object checks it first.
    std::shared_ptr<GameObject> Load(const std::string& json) {
        std::string error;
        auto tpl = ObjectTemplate::Parse(json, &error);
        EXPECT_TRUE(tpl) << error;
        return tpl ? tpl->Instantiate() : nullptr;
    }
};

// A level piece: the hero has two tweens under one id, waiting to be played; a second object has its own
// tween of the same id; the hero's completion switches a flag object off.
const char* kLevel = R"({"name": "level", "children": [
    {"name": "hero", "pos": [0, 0, -2], "components": [
        {"type": "platform::TweenComponent", "id": "jump", "kind": "LocalMove", "endValue": [0, 3],
         "duration": 0.5, "ease": "Linear", "autoplay": false,
         "onComplete": [{"target": "flag", "call": "GameObject.SetActive", "arg": false}]},
        {"type": "platform::TweenComponent", "id": "jump", "kind": "Rotate", "endValue": 90,
         "duration": 1, "ease": "OutBack", "autoplay": false}]},
    {"name": "crate", "components": [
        {"type": "platform::TweenComponent", "id": "jump", "kind": "Scale", "endValue": 2,
         "duration": 0.5, "autoplay": false}]},
    {"name": "sign", "components": [
        {"type": "platform::CanvasGroup"},
        {"type": "platform::TweenComponent", "target": "crate", "kind": "Fade", "endValue": 0, "duration": 0.5}]},
    {"name": "banner", "components": [
        {"type": "platform::CanvasGroup"},
        {"type": "platform::TweenComponent", "kind": "Fade", "endValue": 0.25, "duration": 0.5,
         "ease": "Linear", "unscaled": true}]},
    {"name": "flag"},
    {"name": "hidden", "active": false, "components": [
        {"type": "platform::TweenComponent", "id": "jump", "kind": "LocalMoveX", "endValue": 2, "duration": 0.5,
         "ease": "Linear"}]}]})";

TEST_F(TweenComponentTest, TemplateTweensWaitUntilPlayedByIdOnTheirObject) {
    auto level = Load(kLevel);
    ASSERT_TRUE(level);
    auto* hero = level->Find("hero");
    auto* crate = level->Find("crate");
    Frames(30);
    EXPECT_EQ(hero->transform()->localPosition(), (platform::Vector3{0, 0, -2}));
    EXPECT_EQ(hero->transform()->localRotation(), 0);
    // Waiting tweens already exist and are listed under their object; they just do not advance.
    ASSERT_EQ(Tweens::OfTarget(hero).size(), 2u);

    // The result is the number of tweens found under this id on this object. The crate's tween has
    // the same id and must not be counted or started.
    EXPECT_EQ(Tweens::PlayById(hero, "jump"), 2);
    Frames(15);
    // 15 frames are 0.25 s, half of the 0.5 s move, and with a linear ease that is half of 3.
    EXPECT_NEAR(hero->transform()->localPosition().y, 1.5f, 1e-4f);
    EXPECT_EQ(hero->transform()->localPosition().z, -2);  // two numbers: z stays
    EXPECT_EQ(crate->transform()->localScale().x, 1);     // same id, other object: still waiting
    EXPECT_TRUE(level->Find("flag")->activeSelf());
    // The move ends here, and its completion switches the flag off. The rotation takes 1 s and
    // needs the further 30 frames below.
    Frames(15);
    EXPECT_FLOAT_EQ(hero->transform()->localPosition().y, 3);
    EXPECT_FALSE(level->Find("flag")->activeSelf());
    Frames(30);
    EXPECT_FLOAT_EQ(hero->transform()->localRotation(), 90);

    // Playing a component whose tween has ended makes it again.
    auto* move = hero->GetComponent<TweenComponent>();
    EXPECT_TRUE(move->tween()->IsComplete());
    // Puts the hero back first, because a tween made again starts from where the object is. Left
    // at y = 3, it would have nowhere to go and the check below would prove nothing.
    hero->transform()->SetLocalPosition({0, 0, -2});
    EXPECT_TRUE(move->Play());
    Frames(30);
    EXPECT_FLOAT_EQ(hero->transform()->localPosition().y, 3);
}

// Covers the two autoplay tweens on visible objects. The sign's one acts on another object, named
// by "target", and fails there: the sign has a canvas group but the crate has none, and the error
// gives the crate's path.
TEST_F(TweenComponentTest, AutoplayTweensRunOnTheirTargetAndClock) {
    auto level = Load(kLevel);
    ASSERT_TRUE(level);
    auto* crateGroup = level->Find("crate")->GetComponent<platform::CanvasGroup>();
    EXPECT_EQ(crateGroup, nullptr);  // the sign's fade targets the crate, which has no group
    EXPECT_TRUE(
        log().Contains(platform::LogLevel::Error, "Fade needs a canvas group or a graphic on level/crate"));

    auto* banner = level->Find("banner")->GetComponent<platform::CanvasGroup>();
    // With the game clock stopped, the banner can reach 0.25 only if its "unscaled" field is
    // honoured.
    platform::Time::SetTimeScale(0);
    Frames(30);
    EXPECT_FLOAT_EQ(banner->alpha(), 0.25f);
}

// An inactive object has no tween yet, so there is nothing to play by id and the 60 frames that
// pass do not count. Its tween is made when the object is first shown and starts from the
// beginning then.
TEST_F(TweenComponentTest, HiddenObjectStartsItsTweenWhenShown) {
    auto level = Load(kLevel);
    auto* hidden = level->Find("hidden");
    EXPECT_EQ(hidden->GetComponent<TweenComponent>()->tween(), nullptr);
    EXPECT_EQ(Tweens::PlayById(hidden, "jump"), 0);
    Frames(60);
    hidden->SetActive(true);
    Frames(15);
    // A quarter second of a linear 0.5 s move to 2 gives 1, which shows that no hidden time was
    // used up.
    EXPECT_NEAR(hidden->transform()->localPosition().x, 1, 1e-4f);
    hidden->SetActive(false);
    hidden->SetActive(true);  // made once: the running tween goes on
    EXPECT_EQ(Tweens::OfTarget(hidden).size(), 1u);
}

TEST_F(TweenComponentTest, DestroyingTheObjectOrTheComponentEndsItsTween) {
    auto level = Load(kLevel);
    auto* hero = level->Find("hero");
    // The handles are taken before anything is destroyed, since the components cannot be asked
    // afterwards.
    auto tween = hero->GetComponent<TweenComponent>()->tween();
    ASSERT_TRUE(tween);
    auto crate = level->Find("crate");
    auto crateTween = crate->GetComponent<TweenComponent>()->tween();
    // Removes the component and leaves the crate alive. The tween must end with the component even
    // though the object it acts on still exists.
    platform::Component::DestroyImmediate(crate->GetComponentShared<TweenComponent>());
    EXPECT_FALSE(crateTween->IsActive());
    Tweens::PlayById(hero, "jump");
    // Five of the thirty frames, so the hero dies in the middle of its move, before the completion
    // that would switch the flag off.
    Frames(5);
    GameObject::DestroyImmediate(hero);
    Frames(1);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_TRUE(level->Find("flag")->activeSelf());  // no completion ran
}

// A field that cannot be read does not stop the object from loading: it is created with its
// component, but without a tween. Two errors are expected for each case, one naming the field and
// one saying that no tween was made.
TEST_F(TweenComponentTest, BadFieldsAreLoadErrorsAndMakeNoTween) {
    struct Case {
        const char* name;
        // A std::string and not a plain literal, because the last case builds an id of 300
        // characters, over the limit of 256, when the table is set up.
        std::string fields;
        const char* reason;
    };
    const Case cases[] = {
        {"unknown kind", R"("kind": "Jump", "endValue": 1)", "kind: unknown value \"Jump\""},
        {"unknown ease", R"("kind": "Rotate", "ease": "Wobbly", "endValue": 1)",
         "ease: unknown value \"Wobbly\""},
        {"negative duration", R"("kind": "Rotate", "duration": -1, "endValue": 1)", "duration: seconds"},
        {"duration as text", R"("kind": "Rotate", "duration": "long", "endValue": 1)",
         "duration: expected a number"},
        {"infinite delay", R"("kind": "Rotate", "delay": 1e300, "endValue": 1)",
         "delay: not a finite number"},
        {"end value as text", R"("kind": "Rotate", "endValue": "up")", "endValue: an end value"},
        {"end value too long", R"("kind": "Move", "endValue": [1, 2, 3, 4, 5])", "endValue: an end value"},
        {"huge vibrato", R"("kind": "ShakeRotation", "vibrato": 1e12)", "vibrato"},
        {"vibrato out of range", R"("kind": "ShakeRotation", "vibrato": 1000)", "vibrato runs from 0 to 100"},
        {"autoplay as number", R"("kind": "Rotate", "endValue": 1, "autoplay": 0)", "autoplay"},
        {"long id", R"("kind": "Rotate", "endValue": 1, "id": ")" + std::string(300, 'x') + "\"",
         "at most 256"},
    };
    for (const auto& c : cases) {
        // The checks search the whole log, so lines from the case before have to go or they could
        // satisfy this one.
        log().Clear();
        auto go =
            Load(std::string(R"({"name": "thing", "components": [{"type": "platform::TweenComponent", )") +
                 c.fields + "}]}");
        ASSERT_TRUE(go) << c.name;
        EXPECT_TRUE(log().Contains(platform::LogLevel::Error, c.reason)) << c.name;
        EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "no tween, its fields could not be read"))
            << c.name;
        EXPECT_EQ(go->GetComponent<TweenComponent>()->tween(), nullptr) << c.name;
        EXPECT_FALSE(Tweens::IsTweening(go.get())) << c.name;
    }
}

// Here the fields themselves can be read and the trouble lies in the combination: either the count
// of numbers is wrong for the kind, with a missing end value counting as 0 numbers, or the object
// lacks the component that the kind writes to.
TEST_F(TweenComponentTest, EndValueThatDoesNotSuitTheKindIsReported) {
    struct Case {
        const char* fields;
        const char* reason;
    };
    const Case cases[] = {
        {R"("kind": "Size", "endValue": [1, 2, 3])", "endValue of 3 numbers does not suit Size"},
        {R"("kind": "Move")", "endValue of 0 numbers does not suit Move"},
        {R"("kind": "Rotate", "endValue": [1, 2])", "does not suit Rotate"},
        {R"("kind": "Size", "endValue": [1, 2])", "Size needs a rect transform on thing"},
        {R"("kind": "Color", "endValue": [1, 0, 0])", "Color needs a graphic on thing"},
    };
    for (const auto& c : cases) {
        log().Clear();
        auto go =
            Load(std::string(R"({"name": "thing", "components": [{"type": "platform::TweenComponent", )") +
                 c.fields + "}]}");
        EXPECT_TRUE(log().Contains(platform::LogLevel::Error, c.reason)) << c.fields;
        EXPECT_EQ(go->GetComponent<TweenComponent>()->tween(), nullptr) << c.fields;
    }
}

// The seven points form two cubic pieces that share the point (3, 0), so the waypoints are points
// 0, 3 and 6, reported as 0, 1 and 2. The route object stands at x = 1, which puts them at (1, 0),
// (4, 0) and (4, 3) in the world.
TEST_F(TweenComponentTest, PathTweenComponentStartsOnRequestAndRaisesWaypoints) {
    auto level = Load(R"({"name": "level", "children": [
        {"name": "route", "pos": [1, 0, 0], "components": [
            {"type": "platform::BezierPath", "points": [[0, 0], [1, 0], [2, 0], [3, 0], [3, 1], [3, 2], [3, 3]]}]},
        {"name": "walker", "components": [
            {"type": "platform::PathTweenComponent", "id": "walk", "path": "route", "duration": 1,
             "autoplay": false}]}]})");
    ASSERT_TRUE(level);
    auto* walker = level->Find("walker");
    auto* pt = walker->GetComponent<platform::PathTweenComponent>();
    ASSERT_TRUE(pt->path());
    std::vector<int> waypoints;
    pt->onWaypoint().AddListener([&](int i) { waypoints.push_back(i); });
    Frames(10);
    EXPECT_TRUE(waypoints.empty());
    EXPECT_TRUE(pt->Play());
    Frames(30);
    // Both pieces are straight and 3 units long, so half the duration brings the walker to the
    // corner they share.
    EXPECT_NEAR(walker->transform()->position().x, 4, 1e-3f);
    EXPECT_NEAR(walker->transform()->position().y, 0, 1e-3f);
    EXPECT_EQ(waypoints, (std::vector<int>{0, 1}));
    Frames(30);
    EXPECT_NEAR(walker->transform()->position().y, 3, 1e-3f);
    EXPECT_EQ(waypoints, (std::vector<int>{0, 1, 2}));
    // Killed through its object like any tween of it.
    EXPECT_TRUE(pt->Play());
    EXPECT_EQ(Tweens::KillTarget(walker), 1);

    // The path names an object that does not exist. The component still loads, the error is
    // logged, and asking it to play returns false.
    auto lost = Load(
        R"({"name": "walker", "components": [{"type": "platform::PathTweenComponent", "path": "nowhere"}]})");
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "no Bezier path to follow"));
    EXPECT_FALSE(lost->GetComponent<platform::PathTweenComponent>()->Play());
}

}  // namespace
