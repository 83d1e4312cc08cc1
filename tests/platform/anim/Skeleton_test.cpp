/*
 * Drives skeletal animation from JSON text to posed bones, mesh vertices and engine components,
 * and checks the result after fixed time steps. Most tests start from one small skeleton bound to
 * a one-sprite atlas, and play its animations on numbered tracks. Time goes into the animation
 * state first, the state then writes bones and slots, and world transforms are worked out last.
 * The later tests leave the hand-stepped rig and let engine frames drive a renderer and a bone
 * follower. Expected numbers follow from the keys in the JSON, so a change to a key there moves
 * the figures in several tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/anim/AnimationState.h"
#include "platform/anim/SkeletonComponents.h"
#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::AnimationState;
using platform::Skeleton;
using platform::SkeletonData;
using platform::TrackEntry;

// body 1 unit above the root, arm 0.5 to the right of the body. "swing" turns the arm 90 degrees in 1 s,
// "move" slides the body 2 units right in 0.5 s with a "step" event at 0.25 s, "rest" keys the arm at 0.
const char* kSkeleton = R"({
  "name": "tester",
  "bones": [{"name": "root"}, {"name": "body", "parent": "root", "y": 1},
            {"name": "arm", "parent": "body", "x": 0.5}],
  "slots": [{"name": "body", "bone": "body", "attachment": "box"},
            {"name": "arm", "bone": "arm", "attachment": "hand"}],
  "skins": {"default": {"body": {"box": {"image": "red"}}, "arm": {"hand": {"image": "red"}}},
            "alt": {"arm": {"hand": {"image": "red", "x": 1}}}},
  "events": {"step": {"int": 3}},
  "animations": {
    "swing": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
              "events": [{"time": 0, "name": "step"}]},
    "move": {"bones": {"body": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 0.5, "x": 2, "y": 0}]}},
             "events": [{"time": 0.25, "name": "step"}]},
    "rest": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 0}]}}},
    "hide": {"slots": {"arm": {"attachment": [{"time": 0, "name": null}]}}}
  }})";

// Builds fresh data for a caller: reads the JSON, then binds an atlas whose one sprite, "red", is
// the image that the skins name. The sprite is 64 by 32 pixels at 100 pixels a unit, so a quad is
// 0.64 by 0.32 units. EXPECT is used because gtest's ASSERT macros cannot return from a function
// that has a value to return.
std::shared_ptr<SkeletonData> Data() {
    std::string error;
    auto data = SkeletonData::Read(kSkeleton, "tester.json", &error);
    EXPECT_TRUE(data) << error;
    // The atlas is bound through this pointer further down, so a failed read has to leave here,
    // after the failure has been recorded.
    if (!data) return nullptr;
    std::vector<platform::SpriteAtlas::Page> pages{{64, 32, uitest::RedPng64x32()}};
    platform::Sprite::Info red;
    red.name = "red";
    red.rect = {0, 0, 64, 32};
    auto atlas = platform::SpriteAtlas::Create("tester", std::move(pages), {red}, 100, &error);
    EXPECT_TRUE(atlas) << error;
    EXPECT_TRUE(data->BindAtlas(atlas, &error)) << error;
    return data;
}

// A skeleton and its state, stepped in fixed steps.
struct Rig {
    // Members are initialised in the order they are declared, so the data must stay above the
    // skeleton and the state that are built from it.
    std::shared_ptr<SkeletonData> data = Data();
    Skeleton skeleton{data};
    AnimationState state{data};
    // Runs whole frames in the order the parts depend on: the state's time moves, the pose at that
    // time is written to the bones, then world transforms are derived from those bones. With the
    // first two swapped, the pose would lag one step behind the clock. A step of 0 seconds still
    // applies the pose, which several tests rely on.
    void Step(float seconds, int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            state.Update(seconds);
            state.Apply(skeleton);
            skeleton.UpdateWorldTransform();
        }
    }
    // The arm's own rotation in degrees, relative to its parent bone. "swing" is linear over 1 s,
    // so the value is 90 times the time played: 9 at 0.1 s, 45 at 0.5 s.
    float Arm() { return skeleton.FindBone("arm")->rotation; }
};

class SkeletonTest : public testing_support::EngineFixture {};

// Each case holds one defect, and the full message is compared, so the wording and the element's
// path are part of what is fixed here. The path uses the element's name in some messages
// ("bones/b") and its index in others ("bones[0]"), and a change of style in the reader shows up
// as a failure.
TEST_F(SkeletonTest, ReaderErrorsNameTheFileAndTheElement) {
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {"{", "bad.json: skeleton: not valid JSON"},
        {R"({"name": "x"})", "bad.json: skeleton: \"bones\" must be an array"},
        {R"({"name": "x", "bones": [{"name": "a"}, {"name": "b", "parent": "c"}]})",
         "bad.json: bones/b: the parent \"c\" is not a bone listed before it"},
        {R"({"name": "x", "bones": [{"name": "a", "size": 1}]})",
         "bad.json: bones[0]: unknown member \"size\""},
        {R"({"name": "x", "bones": [{"name": "a"}, {"name": "a", "parent": "a"}]})",
         "bad.json: bones/a: the name appears twice"},
        {R"({"name": "x", "bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "b"}]})",
         "bad.json: slots/s: no bone \"b\""},
        {R"({"name": "x", "bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "attachment": "z"}]})",
         "bad.json: slots/s: the setup attachment \"z\" is not in the default skin"},
        {R"({"name": "x", "bones": [{"name": "a", "x": 1e300}]})",
         "bad.json: bones/a: \"x\" is out of range"},
        {R"({"name": "x", "bones": [{"name": "a"}], "animations": {"w": {"bones": {"a": {"rotate":
            [{"time": 1, "angle": 0}, {"time": 0.5, "angle": 1}]}}}}})",
         "bad.json: animations/w/bones/a/rotate[1]: keys must be in time order"},
        {R"({"name": "x", "bones": [{"name": "a"}], "animations": {"w": {"events": [{"time": 0, "name": "e"}]}}})",
         "bad.json: animations/w/events[0]: no event \"e\""},
        {R"({"name": "x", "bones": [{"name": "a"}], "animations": {"w": {"bones": {"a": {"rotate":
            [{"time": 0, "curve": "bezier"}]}}}}})",
         "bad.json: animations/w/bones/a/rotate[0]: \"curve\" is \"linear\" or \"stepped\""},
    };
    for (const auto& c : cases) {
        // A new string for each case, so a message left by the case before cannot satisfy the
        // comparison.
        std::string error;
        EXPECT_FALSE(SkeletonData::Read(c.json, "bad.json", &error)) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }
    // Nesting is refused before the parser recurses into it.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string error;
    // The text is 100000 brackets deep, far past the limit of 32, and would cost a recursive
    // parser that many stack frames.
    EXPECT_FALSE(SkeletonData::Read(deep, "deep.json", &error));
    EXPECT_EQ(error, "deep.json: skeleton: nested deeper than 32 levels");
}

// Writes the data out, reads that text in again and compares the two texts. Equal text alone would
// not show that something was dropped on the first read, so the number of animations and one
// duration are checked against the source JSON too.
TEST_F(SkeletonTest, CanonicalTextReadsBackTheSame) {
    auto data = Data();
    std::string error;
    auto again = SkeletonData::Read(data->ToJson(), "again.json", &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->ToJson(), data->ToJson());
    EXPECT_EQ(again->animations().size(), 4u);
    // The duration comes from the last key, the one at 0.5 s; its event at 0.25 s lies inside.
    EXPECT_FLOAT_EQ(again->FindAnimation("move")->duration, 0.5f);
}

TEST_F(SkeletonTest, CompletionsPerEntryAndForTheWholeState) {
    Rig rig;
    int swingDone = 0, moveDone = 0;
    std::vector<std::string> stateDone;
    // A listener on the state hears entries from both tracks, whereas the ones added to an entry
    // below hear that entry alone. The names it gathers give the order of completions across
    // tracks.
    rig.state.onComplete += [&](TrackEntry& e) { stateDone.push_back(e.animationName()); };
    auto swing = rig.state.SetAnimation(0, "swing", true);
    swing->onComplete += [&](TrackEntry&) { ++swingDone; };
    auto move = rig.state.SetAnimation(1, "move", false);
    move->onComplete += [&](TrackEntry&) { ++moveDone; };
    EXPECT_EQ(swing->animationName(), "swing");
    EXPECT_TRUE(swing->loop());
    EXPECT_EQ(move->trackIndex(), 1);

    rig.Step(0.25f, 9);  // 2.25 s: "swing" looped twice, "move" (0.5 s, no loop) done once
    EXPECT_EQ(swingDone, 2);
    EXPECT_EQ(moveDone, 1);
    // "move" ends in the second step at 0.5 s, "swing" wraps in the fourth and eighth at 1 s and 2
    // s. Steps of 0.25 add up exactly in floating point, so no completion slips into a
    // neighbouring step.
    EXPECT_EQ(stateDone, (std::vector<std::string>{"move", "swing", "swing"}));
    EXPECT_FLOAT_EQ(swing->trackTime(), 2.25f);
    // Track time runs on through the loops while animation time wraps: 2.25 s on the track is 0.25
    // s into the third pass.
    EXPECT_NEAR(swing->animationTime(), 0.25f, 1e-5f);
    // A finished entry holds its last pose and stays current.
    EXPECT_EQ(rig.state.GetCurrent(1), move);
    EXPECT_NEAR(rig.skeleton.FindBone("body")->x, 2.f, 1e-5f);
}

TEST_F(SkeletonTest, EventsArriveAtTheirTimeOncePerPlay) {
    Rig rig;
    std::vector<int> values;
    // The value recorded is the "int" of the event's definition, 3, since the key in the animation
    // gives none of its own.
    rig.state.onEvent += [&](TrackEntry&, const platform::EventData& e) { values.push_back(e.intValue); };
    rig.state.SetAnimation(0, "move", true);
    // Plays to 0.2 s, short of the key at 0.25 s; the next step crosses it at 0.3 s. An event
    // belongs to the step whose span contains its time, not to a step that lands on it.
    rig.Step(0.2f);
    EXPECT_TRUE(values.empty());
    rig.Step(0.1f);
    EXPECT_EQ(values, std::vector<int>{3});
    // The track reaches 0.8 s, which is 0.3 s into the second pass of 0.5 s, so the key is crossed
    // once more.
    rig.Step(0.5f);  // into the second loop, past 0.25 s of it again
    EXPECT_EQ(values.size(), 2u);

    // A key at 0 fires once as the entry starts, even over frames of no time, and again as each loop begins.
    values.clear();
    rig.state.SetAnimation(0, "swing", true);
    rig.Step(0.f, 3);
    EXPECT_EQ(values.size(), 1u);
    // Time stops exactly on the end of the first pass. The key at 0 of the next pass is not due
    // yet; it comes with the following 0.1 s.
    rig.Step(1.f);
    EXPECT_EQ(values.size(), 1u);
    rig.Step(0.1f);
    EXPECT_EQ(values.size(), 2u);
}

// A queued entry takes over when the current one ends, and the time left in that step is handed on
// to it instead of being lost. The pose after the step is already the new entry's.
TEST_F(SkeletonTest, QueuedEntryFollowsTheCurrentOne) {
    Rig rig;
    rig.state.SetAnimation(0, "move", false);
    auto next = rig.state.AddAnimation(0, "swing", true);
    rig.Step(0.3f);
    EXPECT_EQ(rig.state.GetCurrent(0)->animationName(), "move");
    rig.Step(0.3f);  // "move" ends at 0.5 s; "swing" starts with the 0.1 s over
    EXPECT_EQ(rig.state.GetCurrent(0), next);
    EXPECT_NEAR(next->trackTime(), 0.1f, 1e-5f);
    // 0.1 s of "swing" turns the arm by 90 * 0.1 = 9 degrees.
    EXPECT_NEAR(rig.Arm(), 9.f, 1e-3f);
    // Setting an animation drops what was queued.
    rig.state.AddAnimation(0, "rest", false);
    rig.state.SetAnimation(0, "move", false);
    // Two seconds is well past the 0.5 s of "move", so a "rest" still in the queue would have
    // taken the track by now.
    rig.Step(1.f, 2);
    EXPECT_EQ(rig.state.GetCurrent(0)->animationName(), "move");
}

// An unknown name still yields an entry, with the name asked for and a null animation, so a caller
// can attach a completion listener as usual. That listener runs once even though the entry was set
// to loop, and code waiting for the end is not left hanging.
TEST_F(SkeletonTest, MissingAnimationWarnsAndCompletesAtItsFirstUpdate) {
    Rig rig;
    int done = 0;
    auto e = rig.state.SetAnimation(0, "fly", true);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "no animation \"fly\""));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->animationName(), "fly");
    EXPECT_EQ(e->animation(), nullptr);
    // Attached after SetAnimation has returned, which works because the completion is held back
    // until the first update.
    e->onComplete += [&](TrackEntry&) { ++done; };
    rig.Step(0.f);  // even a frame of no time
    EXPECT_EQ(done, 1);
    rig.Step(0.5f, 4);
    EXPECT_EQ(done, 1);
    // Queued after it, the next one starts at once.
    rig.state.SetAnimation(0, "ghost", false);
    rig.state.AddAnimation(0, "swing", false);
    rig.Step(0.5f);
    EXPECT_EQ(rig.state.GetCurrent(0)->animationName(), "swing");
}

// Changes the tracks from inside a completion, while the state is still working through them. The
// clears remove the very entry whose listener is running, so the state has to keep that entry
// usable until the call returns.
TEST_F(SkeletonTest, ListenersMayChangeTheTracksTheyHearFrom) {
    Rig rig;
    int dies = 0;
    // As a hit reaction does: clear its own track when done; as a death does: replace everything.
    auto hit = rig.state.SetAnimation(1, "move", false);
    hit->onComplete += [&](TrackEntry&) {
        rig.state.ClearTrack(1);
        rig.state.ClearTracks();
        auto death = rig.state.SetAnimation(0, "swing", false);
        death->onComplete += [&](TrackEntry&) { ++dies; };
    };
    // "move" ends at 0.5 s within this step, so the listener runs here and the tracks are already
    // replaced when the pose is applied.
    rig.Step(0.6f);
    EXPECT_EQ(rig.state.GetCurrent(1), nullptr);
    EXPECT_EQ(rig.state.GetCurrent(0)->animationName(), "swing");
    // The cleared track's keys went back to the setup pose.
    EXPECT_NEAR(rig.skeleton.FindBone("body")->x, 0.f, 1e-6f);
    rig.Step(1.f);
    EXPECT_EQ(dies, 1);
}

// A mix is set for a pair of names in one direction. It applies from "swing" to "rest" here, and
// the switch back from "rest" to "swing" at the end, for which none was set, takes effect at once.
TEST_F(SkeletonTest, CrossFadeBlendsFromTheOldPoseToTheNew) {
    Rig rig;
    rig.state.SetAnimation(0, "swing", false);
    rig.Step(1.f);
    EXPECT_NEAR(rig.Arm(), 90.f, 1e-3f);
    rig.state.SetMix("swing", "rest", 1.f);
    auto rest = rig.state.SetAnimation(0, "rest", true);
    EXPECT_FLOAT_EQ(rest->mixDuration(), 1.f);
    rig.Step(0.5f);
    // Half way through the fade the arm must lie between 90 and 0. The wide bounds leave the shape
    // of the blend open.
    EXPECT_GT(rig.Arm(), 5.f);
    EXPECT_LT(rig.Arm(), 85.f);
    rig.Step(0.5f);
    EXPECT_NEAR(rig.Arm(), 0.f, 1e-3f);
    // Without a mix the switch is immediate.
    rig.state.SetAnimation(0, "swing", false);
    rig.Step(0.5f);
    EXPECT_NEAR(rig.Arm(), 45.f, 1e-3f);
}

// An entry's time moves by the step times the state's scale times its own, so a zero in either
// place stops it. First 0.5 s at scale 2 finishes the 1 s "swing", then the entry is frozen by its
// own scale and afterwards by the state's.
TEST_F(SkeletonTest, TimeScalesOfTheStateAndTheEntry) {
    Rig rig;
    int done = 0;
    auto e = rig.state.SetAnimation(0, "swing", false);
    e->onComplete += [&](TrackEntry&) { ++done; };
    rig.state.SetTimeScale(2);
    rig.Step(0.5f);
    EXPECT_EQ(done, 1);
    auto frozen = rig.state.SetAnimation(0, "swing", false);
    frozen->SetTimeScale(0);
    rig.Step(0.5f, 4);
    EXPECT_FLOAT_EQ(frozen->trackTime(), 0.f);
    rig.state.SetTimeScale(0);
    frozen->SetTimeScale(1);
    rig.Step(0.5f);
    EXPECT_FLOAT_EQ(frozen->trackTime(), 0.f);
    // An entry can start where another one was (a new skin carrying on).
    frozen->SetTrackTime(0.5f);
    rig.state.SetTimeScale(1);
    // A step of no time still poses the skeleton, which makes the time set by hand visible: 0.5 s
    // of "swing" is 45 degrees.
    rig.Step(0.f);
    EXPECT_NEAR(rig.Arm(), 45.f, 1e-3f);
}

TEST_F(SkeletonTest, SkinChangeReinitialisesAttachmentsAndPose) {
    Rig rig;
    rig.state.SetAnimation(0, "move", false);
    rig.Step(0.5f);
    platform::SkeletonMesh mesh;
    rig.skeleton.BuildMesh(mesh);
    // Two slots with a quad of four vertices each, in slot order: 0 to 3 are the body's and 4 to 7
    // the arm's. Index 4 below is therefore the hand's first corner.
    ASSERT_EQ(mesh.vertices.size(), 8u);
    float armX = mesh.vertices[4].x;
    // The mesh is rebuilt straight after this, with no step or world update by the test in
    // between, so the new pose has to be in effect without them. The hand loses the body's 2 units
    // and gains the 1 unit of the alt attachment.
    ASSERT_TRUE(rig.skeleton.SetSkin("alt"));
    EXPECT_EQ(rig.skeleton.skin()->name, "alt");
    // Back to the setup pose (the body at 0), the alt hand 1 unit further along the arm.
    EXPECT_FLOAT_EQ(rig.skeleton.FindBone("body")->x, 0.f);
    rig.skeleton.BuildMesh(mesh);
    EXPECT_NEAR(mesh.vertices[4].x, armX - 2.f + 1.f, 1e-4f);
    // The body keeps the default skin's box.
    EXPECT_EQ(rig.skeleton.FindSlot("body")->attachment->name, "box");
    // An unknown skin is refused with a warning, and the one in use stays.
    EXPECT_FALSE(rig.skeleton.SetSkin("nope"));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "no skin \"nope\""));
    EXPECT_EQ(rig.skeleton.skin()->name, "alt");
}

TEST_F(SkeletonTest, FacingMirrorsAndBoneScaleReachesChildren) {
    Rig rig;
    rig.skeleton.UpdateWorldTransform();
    EXPECT_NEAR(rig.skeleton.FindBone("arm")->worldPosition().x, 0.5f, 1e-6f);
    // Mirroring is set on the whole skeleton, so x changes sign and y does not: the arm goes from
    // (0.5, 1) to (-0.5, 1).
    rig.skeleton.scaleX = -1;
    rig.skeleton.UpdateWorldTransform();
    EXPECT_NEAR(rig.skeleton.FindBone("arm")->worldPosition().x, -0.5f, 1e-6f);
    EXPECT_NEAR(rig.skeleton.FindBone("arm")->worldPosition().y, 1.f, 1e-6f);
    platform::SkeletonMesh mesh;
    rig.skeleton.BuildMesh(mesh);
    for (int i = 4; i < 8; ++i) EXPECT_LT(mesh.vertices[i].x, 0.f);  // the hand (0.64 wide at -0.5) is left
    rig.skeleton.scaleX = 1;
    platform::Bone* body = rig.skeleton.FindBone("body");
    ASSERT_TRUE(body);
    // The arm's offset of 0.5 is measured in the body's space, so doubling the body's scale puts
    // the arm 1 unit out, although the arm itself was not touched.
    body->scaleX = 2;
    body->scaleY = 2;
    rig.skeleton.UpdateWorldTransform();
    EXPECT_NEAR(rig.skeleton.FindBone("arm")->worldPosition().x, 1.f, 1e-6f);
    EXPECT_EQ(rig.skeleton.FindBone("leg"), nullptr);
}

// A key with a null name empties the slot, and the mesh then holds the body's four vertices alone.
// Clearing the tracks must put the setup attachment back, since no animation is left that would
// write to the slot.
TEST_F(SkeletonTest, SlotAttachmentKeysAndClearingGoBackToSetup) {
    Rig rig;
    rig.state.SetAnimation(0, "hide", false);
    rig.Step(0.1f);
    EXPECT_EQ(rig.skeleton.FindSlot("arm")->attachment, nullptr);
    platform::SkeletonMesh mesh;
    rig.skeleton.BuildMesh(mesh);
    EXPECT_EQ(mesh.vertices.size(), 4u);
    rig.state.ClearTracks();
    rig.Step(0.1f);
    ASSERT_TRUE(rig.skeleton.FindSlot("arm")->attachment);
    EXPECT_EQ(rig.skeleton.FindSlot("arm")->attachment->name, "hand");
}

// Takes the component route: a template names a skeleton by path, the renderer fetches it through
// the resolver and plays it on engine frames, and the follower copies the listed bones' positions
// to child objects of the same name.
TEST_F(SkeletonTest, RendererFromATemplatePlaysAndTheBoneFollowerPlacesChildren) {
    auto data = Data();
    SkeletonData::SetResolver([data](const std::string& path) {
        return path == "Assets/Skeletons/Tester.skeleton" ? data : nullptr;
    });
    std::string error;
    auto tpl = platform::ObjectTemplate::Parse(R"({"name": "role", "components": [
        {"type": "platform::SkeletonRenderer", "skeleton": "Assets/Skeletons/Tester.skeleton", "skin": "alt",
         "animation": "move", "loop": false, "timeScale": 2},
        {"type": "platform::BoneFollower", "bones": ["arm"]}],
      "children": [{"name": "arm", "pos": [0, 0, -1]}, {"name": "body"}]})",
                                               &error);
    ASSERT_TRUE(tpl) << error;
    auto role = tpl->Instantiate();
    // The resolver is static and its function holds the data, so it is removed as soon as the
    // object has been built. It is not needed after that, and it would otherwise stay for the
    // tests that follow.
    SkeletonData::SetResolver(nullptr);
    ASSERT_TRUE(role);
    auto* renderer = role->GetComponent<platform::SkeletonRenderer>();
    ASSERT_TRUE(renderer && renderer->skeleton());
    EXPECT_EQ(renderer->player().skin(), "alt");
    EXPECT_EQ(renderer->player().currentAnimation(), "move");
    EXPECT_FALSE(renderer->player().currentLoop());
    role->transform()->SetPosition({10, 0, 0});
    Frames(15);  // 0.25 s at time scale 2: "move" is done, the body 2 units right
    platform::Transform* arm = role->Find("arm")->transform();
    // The body's 2 units plus the arm's offset of 0.5. The alt skin's extra unit moves the
    // attachment and not the bone, so it does not appear here; the object's own x of 10 shows up
    // in the world position below.
    EXPECT_NEAR(arm->localPosition().x, 2.5f, 1e-4f);
    EXPECT_NEAR(arm->localPosition().y, 1.f, 1e-4f);
    EXPECT_FLOAT_EQ(arm->localPosition().z, -1.f);  // depth is the child's own
    EXPECT_NEAR(arm->position().x, 12.5f, 1e-4f);
    // Only the listed bones: "body" stays where it was.
    EXPECT_FLOAT_EQ(role->Find("body")->transform()->localPosition().x, 0.f);
    // Facing the other way mirrors the followers at the next frame.
    renderer->skeleton()->scaleX = -1;
    Frames(1);
    EXPECT_NEAR(arm->localPosition().x, -2.5f, 1e-4f);
}

TEST_F(SkeletonTest, ACompletionListenerMayReinitialiseItsOwnComponent) {
    auto go = platform::GameObject::Create("aim");
    auto r = go->AddComponent<platform::SkeletonRenderer>();
    r->SetSkeletonData(Data());
    int reinitialised = 0;
    // The listener sits on an entry of the first state. Initialize replaces that state, so the
    // listener is not carried over and counts once.
    r->state()->SetAnimation(0, "move", false)->onComplete += [&](TrackEntry&) {
        ++reinitialised;
        r->player().SetInitialSkin("alt");
        r->player().Initialize();  // a new state while the old one is still delivering
    };
    // 40 frames are about 0.67 s, enough to take "move" past its end at 0.5 s and run some frames
    // on the new state, which starts with an empty track.
    Frames(40);
    EXPECT_EQ(reinitialised, 1);
    EXPECT_EQ(r->player().skin(), "alt");
    EXPECT_EQ(r->state()->GetCurrent(0), nullptr);
}

TEST_F(SkeletonTest, UnresolvedSkeletonIsAnErrorNamingTheObjectAndPath) {
    auto go = platform::GameObject::Create("villager");
    // Built apart from the object so that the path is set before the component is attached, which
    // is when the skeleton is looked up and the error is logged.
    auto r = std::make_shared<platform::SkeletonRenderer>();
    r->player().SetAssetPath("Assets/None.skeleton");
    go->AttachComponent(r);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error,
                               "SkeletonRenderer on villager: no skeleton \"Assets/None.skeleton\""));
    EXPECT_EQ(r->skeleton(), nullptr);
    Frames(2);  // nothing to play, nothing breaks
}

}  // namespace
