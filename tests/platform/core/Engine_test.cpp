/*
 * Drives an engine frame by frame and checks hook order, object lifetimes, time, services, the
 * clock and random numbers. Recorder components and TracingSystem write through Note into one
 * trace, which EngineTest owns and publishes through gTrace, so hooks and system calls can be
 * compared as a single sequence. A test typically builds objects with Make, moves the engine on
 * with Frames or Step, and then reads the trace. Clearing the trace between stages limits the next
 * comparison to what happened since.
 */
#include "platform/core/Engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Points at the trace of the running test, and is null outside one. It is a global because the
// hooks have no access to the fixture.
std::vector<std::string>* gTrace = nullptr;

void Note(const std::string& entry) {
    if (gTrace) gTrace->push_back(entry);
}

// Writes "<tag>.<hook>" for every hook; optional actions run inside some of them.
class Recorder : public Component {
    QTYPE(Recorder, Component)
public:
    std::string tag = "r";
    // Empty by default. Each runs after its hook's entry is written, so the entry is in the trace
    // even when the action throws or destroys something.
    std::function<void()> onFirstFrame, onFrame, onLateFrame;

    void OnCreated() override { Note(tag + ".OnCreated"); }
    void OnEnabled() override { Note(tag + ".OnEnabled"); }
    void OnDisabled() override { Note(tag + ".OnDisabled"); }
    void OnFirstFrame() override {
        Note(tag + ".OnFirstFrame");
        if (onFirstFrame) onFirstFrame();
    }
    void OnFixedStep() override { Note(tag + ".OnFixedStep"); }
    void OnFrame() override {
        Note(tag + ".OnFrame");
        if (onFrame) onFrame();
    }
    void OnLateFrame() override {
        Note(tag + ".OnLateFrame");
        if (onLateFrame) onLateFrame();
    }
    void OnGuiPass() override { Note(tag + ".OnGuiPass"); }
    void OnAppPause(bool paused) override {
        Note(tag + (paused ? ".OnAppPause(true)" : ".OnAppPause(false)"));
    }
    void OnAppQuit() override { Note(tag + ".OnAppQuit"); }
    void OnDestroyed() override { Note(tag + ".OnDestroyed"); }
};

// Marks where systems get their turn between the component hooks. The step length passed to
// FixedStep is not recorded.
class TracingSystem : public EngineSystem {
public:
    void BeginFrame() override { Note("sys.BeginFrame"); }
    void FixedStep(float) override { Note("sys.FixedStep"); }
    void AfterFrame() override { Note("sys.AfterFrame"); }
    void AfterLateFrame() override { Note("sys.AfterLateFrame"); }
    void Render() override { Note("sys.Render"); }
    void EndFrame() override { Note("sys.EndFrame"); }
};

class EngineTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Set before a test creates components, because OnCreated and OnEnabled already write
        // while a component is being attached.
        gTrace = &trace;
        // Traces stay readable without fixed steps; the tests about them bring the 0.02 s step back.
        engine().time().fixedDeltaTime = 1000;
    }
    void TearDown() override {
        EngineFixture::TearDown();  // quits the engine, which still writes to the trace
        // The trace is a member of this fixture, so the pointer must not outlive it.
        gTrace = nullptr;
    }

    // Returns an enabled recorder on a new object named "<tag>_go". Creation order matters to the
    // callers: in the traces here, objects made earlier get their hooks first.
    std::shared_ptr<Recorder> Make(const std::string& tag, GameObject* parent = nullptr) {
        auto go = GameObject::Create(tag + "_go", parent);
        // Holding the object lets tests query it after the engine has destroyed it. A test about
        // releasing memory must drop this reference first.
        objects.push_back(go);
        auto r = std::make_shared<Recorder>();
        // The tag has to be in place before attaching, or the OnCreated and OnEnabled entries
        // would carry the default "r".
        r->tag = tag;
        go->AttachComponent(r);
        return r;
    }
    // Entries of the trace that start with the prefix.
    std::vector<std::string> Only(const std::string& prefix) const {
        std::vector<std::string> out;
        // Only a match at position 0 counts. Callers include the dot in the prefix, so "b." cannot
        // pick up a longer tag that starts with b.
        for (auto& e : trace)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }

    std::vector<std::string> trace;
    std::vector<std::shared_ptr<GameObject>> objects;
};

TEST_F(EngineTest, OneFrameRunsTheHooksAndSystemsInFrameOrder) {
    engine().time().fixedDeltaTime = 0.02f;
    TracingSystem system;
    engine().AddSystem(&system);
    engine().onBeginFrame = [] { Note("onBeginFrame"); };
    Make("a");
    EXPECT_THAT(trace, ElementsAre("a.OnCreated", "a.OnEnabled"));
    trace.clear();

    // 0.05 s holds two steps and leaves 0.01 s over. Adding the 0.001 s of the second frame makes
    // 0.011 s, still short of a third step.
    engine().Step(0.05);  // two fixed steps of 0.02 s are due
    // OnFirstFrame comes ahead of the fixed steps, so a component has started before its first
    // OnFixedStep. A system's FixedStep follows the components' in every single step, not once
    // after both.
    EXPECT_THAT(trace, ElementsAre("onBeginFrame", "sys.BeginFrame", "a.OnFirstFrame", "a.OnFixedStep",
                                   "sys.FixedStep", "a.OnFixedStep", "sys.FixedStep", "a.OnFrame",
                                   "sys.AfterFrame", "a.OnLateFrame", "sys.AfterLateFrame", "sys.Render",
                                   "a.OnGuiPass", "sys.EndFrame"));
    trace.clear();

    engine().Step(0.001);  // no fixed step due, and OnFirstFrame only once
    EXPECT_THAT(trace,
                ElementsAre("onBeginFrame", "sys.BeginFrame", "a.OnFrame", "sys.AfterFrame", "a.OnLateFrame",
                            "sys.AfterLateFrame", "sys.Render", "a.OnGuiPass", "sys.EndFrame"));
    // The system is a local and the engine still runs its quit in TearDown, so the pointer has to
    // be taken out before this scope ends.
    engine().RemoveSystem(&system);
}

TEST_F(EngineTest, ComponentCreatedDuringOnFrameStartsInTheNextFrame) {
    auto a = Make("a");
    bool made = false;
    a->onFrame = [&] {
        // OnFrame runs again in the second frame; the flag keeps it from making another b.
        if (!made) Make("b");
        made = true;
    };
    Frames(1);
    // b is created and enabled on the spot, but gets no OnLateFrame or OnGuiPass in this frame
    // because it has not had its first frame yet.
    EXPECT_THAT(trace, ElementsAre("a.OnCreated", "a.OnEnabled", "a.OnFirstFrame", "a.OnFrame", "b.OnCreated",
                                   "b.OnEnabled", "a.OnLateFrame", "a.OnGuiPass"));
    trace.clear();
    Frames(1);
    // b's first frame comes before every OnFrame of that frame.
    EXPECT_THAT(trace, ElementsAre("b.OnFirstFrame", "a.OnFrame", "b.OnFrame", "a.OnLateFrame",
                                   "b.OnLateFrame", "a.OnGuiPass", "b.OnGuiPass"));
}

TEST_F(EngineTest, ComponentEnabledDuringOnFirstFrameStartsInTheNextFrame) {
    auto a = Make("a");
    // The pass over waiting components is already under way here. b must not join it, even though
    // it is enabled before the pass ends.
    a->onFirstFrame = [&] { Make("b"); };
    Frames(1);
    EXPECT_THAT(Only("b."), ElementsAre("b.OnCreated", "b.OnEnabled"));
    Frames(1);
    EXPECT_THAT(Only("b."), ElementsAre("b.OnCreated", "b.OnEnabled", "b.OnFirstFrame", "b.OnFrame",
                                        "b.OnLateFrame", "b.OnGuiPass"));
}

TEST_F(EngineTest, ComponentDestroyedByAnEarlierFirstFrameNeverStarts) {
    auto a = Make("a");
    std::weak_ptr<GameObject> bObject;
    {
        auto b = Make("b");
        // A weak pointer, because a strong one here or in the lambda below would keep the object
        // alive and make the last check fail.
        bObject = b->gameObject()->Self();
    }
    objects.pop_back();  // only the scene holds b's object now
    // a was made first, so its first frame runs while b is still waiting for its own in the same
    // pass. The engine must drop b from that pass instead of calling a destroyed component.
    a->onFirstFrame = [&] { GameObject::DestroyImmediate(bObject.lock()); };
    Frames(2);
    // OnDisabled and OnDestroyed still come, since b had been enabled, although it never started.
    EXPECT_THAT(Only("b."), ElementsAre("b.OnCreated", "b.OnEnabled", "b.OnDisabled", "b.OnDestroyed"));
    EXPECT_FALSE(Alive(bObject));
}

TEST_F(EngineTest, DestroyIsDeferredToTheEndOfTheFrame) {
    auto a = Make("a");
    auto b = Make("b");
    auto bObject = b->gameObject()->Self();
    a->onFrame = [&] {
        GameObject::Destroy(bObject);
        GameObject::Destroy(bObject);  // twice is harmless
        // Destroy only marks the object, so code later in the same frame can go on using it.
        EXPECT_FALSE(bObject->IsDestroyed());
    };
    Frames(1);
    EXPECT_TRUE(bObject->IsDestroyed());
    // b still gets the rest of the frame, then goes once.
    EXPECT_THAT(Only("b."), ElementsAre("b.OnCreated", "b.OnEnabled", "b.OnFirstFrame", "b.OnFrame",
                                        "b.OnLateFrame", "b.OnGuiPass", "b.OnDisabled", "b.OnDestroyed"));
    trace.clear();
    // Otherwise the next frames would ask again for an object that is already gone.
    a->onFrame = nullptr;
    Frames(2);
    EXPECT_THAT(Only("b."), IsEmpty());
    // A destroyed object stays queryable.
    EXPECT_EQ(bObject->Name(), "b_go");
    EXPECT_TRUE(b->IsDestroyed());
    EXPECT_FALSE(b->IsActiveAndEnabled());
    // Lookups on the destroyed object give null or 0 instead of failing, so holders of an old
    // pointer can still ask.
    EXPECT_EQ(bObject->GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(bObject->scene(), nullptr);
    EXPECT_EQ(bObject->SiblingIndex(), 0);
    EXPECT_THAT(engine().activeScene().roots(), Not(::testing::Contains(bObject)));
}

TEST_F(EngineTest, DestroyImmediateActsNowAndOnce) {
    auto a = Make("a");
    auto go = a->gameObject()->Self();
    Frames(1);
    trace.clear();
    GameObject::DestroyImmediate(go);
    // Both hooks have run by the time the call returns, with no frame in between.
    EXPECT_THAT(trace, ElementsAre("a.OnDisabled", "a.OnDestroyed"));
    // On an object already destroyed neither call has an effect: the trace compared after the next
    // frame is the same.
    GameObject::DestroyImmediate(go);
    GameObject::Destroy(go);
    Frames(1);
    EXPECT_THAT(trace, ElementsAre("a.OnDisabled", "a.OnDestroyed"));
    EXPECT_TRUE(go->IsDestroyed());
    EXPECT_FALSE(go->activeInHierarchy());
}

TEST_F(EngineTest, ChildrenGoWithTheirParent) {
    auto parent = Make("p");
    auto child = Make("c", parent->gameObject());
    auto grandchild = Make("g", child->gameObject());
    auto childObject = child->gameObject()->Self();
    Frames(1);
    trace.clear();
    // Only the top object is named; the two levels below it must follow.
    GameObject::Destroy(parent->gameObject());
    Frames(1);
    EXPECT_TRUE(childObject->IsDestroyed());
    EXPECT_TRUE(grandchild->IsDestroyed());
    for (const char* tag : {"p.", "c.", "g."}) {
        auto mine = Only(tag);
        // Counts the entries instead of comparing a sequence, so the order in which the three
        // objects go is left open. What matters is that a descendant is not torn down twice, once
        // for itself and once through its parent.
        EXPECT_EQ(std::count(mine.begin(), mine.end(), std::string(tag) + "OnDestroyed"), 1) << tag;
        EXPECT_EQ(std::count(mine.begin(), mine.end(), std::string(tag) + "OnDisabled"), 1) << tag;
    }
}

TEST_F(EngineTest, ComponentDestroyLeavesTheObject) {
    auto a = Make("a");
    auto go = a->gameObject()->Self();
    Frames(1);
    Component::Destroy(a);
    // Like objects, components stay attached until the end of the frame.
    EXPECT_EQ(go->GetComponent<Recorder>(), a.get());
    Frames(1);
    EXPECT_TRUE(a->IsDestroyed());
    // A destroyed component loses its link to the object, so code holding one must expect null
    // here.
    EXPECT_EQ(a->gameObject(), nullptr);
    EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
    EXPECT_FALSE(go->IsDestroyed());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.OnDestroyed"), 1);
    // The transform goes only with its object.
    Component::DestroyImmediate(go->GetComponentShared<Transform>());
    EXPECT_NE(go->transform(), nullptr);
    EXPECT_FALSE(go->transform()->IsDestroyed());
}

TEST_F(EngineTest, RemovingAComponentDirectlyDestroysIt) {
    auto a = Make("a");
    auto go = a->gameObject()->Self();
    Frames(1);
    // Takes effect at once, unlike Component::Destroy, and must also take the component off the
    // engine's lists.
    go->RemoveComponentNow(a.get());
    EXPECT_TRUE(a->IsDestroyed());
    trace.clear();
    Frames(1);  // the engine no longer drives it
    EXPECT_THAT(trace, IsEmpty());
}

TEST_F(EngineTest, SetActivePropagatesThroughTheHierarchy) {
    auto parent = Make("p");
    auto child = Make("c", parent->gameObject());
    auto closed = Make("x", parent->gameObject());
    // Make has already enabled x, and this disables it again before a frame has run, so its first
    // frame is still owed.
    closed->gameObject()->SetActive(false);
    Frames(1);
    trace.clear();

    parent->gameObject()->SetActive(false);
    // The parent is told before the child. x is absent because it was disabled already and must
    // not hear it twice.
    EXPECT_THAT(trace, ElementsAre("p.OnDisabled", "c.OnDisabled"));
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    // activeSelf is the object's own switch and stays on; activeInHierarchy also depends on the
    // ancestors.
    EXPECT_TRUE(child->gameObject()->activeSelf());
    EXPECT_FALSE(child->IsActiveAndEnabled());
    trace.clear();
    Frames(1);
    EXPECT_THAT(trace, IsEmpty());  // nothing inactive is driven

    parent->gameObject()->SetActive(true);
    // Only objects whose own switch is on come back, so x stays closed under its active parent.
    EXPECT_THAT(trace, ElementsAre("p.OnEnabled", "c.OnEnabled"));
    EXPECT_FALSE(closed->gameObject()->activeInHierarchy());
    trace.clear();

    // The object that was never active gets its first frame when it is activated.
    closed->gameObject()->SetActive(true);
    EXPECT_THAT(trace, ElementsAre("x.OnEnabled"));
    Frames(1);
    EXPECT_THAT(Only("x."),
                ElementsAre("x.OnEnabled", "x.OnFirstFrame", "x.OnFrame", "x.OnLateFrame", "x.OnGuiPass"));
}

TEST_F(EngineTest, DisabledComponentIsNotDrivenAndStartsOnce) {
    auto a = Make("a");
    Frames(1);
    a->SetEnabled(false);
    a->SetEnabled(false);
    trace.clear();
    Frames(1);
    EXPECT_THAT(trace, IsEmpty());
    a->SetEnabled(true);
    Frames(1);
    // There is no second OnFirstFrame: starting happens once in a component's life, not once per
    // enabling.
    EXPECT_THAT(trace, ElementsAre("a.OnEnabled", "a.OnFrame", "a.OnLateFrame", "a.OnGuiPass"));
}

TEST_F(EngineTest, ComponentOnAnInactiveObjectIsCreatedButNotEnabled) {
    auto go = GameObject::Create("hidden");
    // Must come before attaching, because on an active object OnEnabled would run at once.
    go->SetActive(false);
    auto r = std::make_shared<Recorder>();
    r->tag = "h";
    go->AttachComponent(r);
    Frames(1);
    EXPECT_THAT(trace, ElementsAre("h.OnCreated"));
}

TEST_F(EngineTest, ObjectsKeptAcrossASceneSwitch) {
    auto stays = Make("keep");
    auto stayChild = Make("keepchild", stays->gameObject());
    auto goes = Make("gone");
    GameObject::DontDestroyOnLoad(stayChild->gameObject());  // the whole root goes across
    EXPECT_EQ(stays->gameObject()->scene(), &engine().persistentScene());
    EXPECT_EQ(stayChild->gameObject()->scene(), &engine().persistentScene());

    auto next = std::make_shared<Scene>("Next");
    // The request comes from inside a hook of an object that the switch destroys, so the engine
    // has to cope with it in the middle of a frame.
    goes->onFrame = [&] { engine().SwitchScene(next); };
    Frames(1);
    EXPECT_EQ(&engine().activeScene(), next.get());
    EXPECT_TRUE(goes->IsDestroyed());
    EXPECT_FALSE(stays->IsDestroyed());
    EXPECT_FALSE(stayChild->IsDestroyed());
    trace.clear();
    Frames(1);
    // Objects that went across are still driven, not merely kept in memory.
    EXPECT_THAT(trace, ::testing::Contains("keep.OnFrame"));
    EXPECT_THAT(trace, ::testing::Contains("keepchild.OnFrame"));
    // New objects go to the new scene.
    auto later = GameObject::Create("later");
    EXPECT_EQ(later->scene(), next.get());
}

TEST_F(EngineTest, PauseAndQuitReachEnabledComponents) {
    auto a = Make("a");
    Frames(1);
    trace.clear();
    engine().Pause(true);
    engine().Pause(false);
    EXPECT_THAT(trace, ElementsAre("a.OnAppPause(true)", "a.OnAppPause(false)"));
    trace.clear();
    engine().Quit();
    engine().Quit();
    // The quit hook runs first, while the component is still enabled, and the second Quit adds
    // nothing.
    EXPECT_THAT(trace, ElementsAre("a.OnAppQuit", "a.OnDisabled", "a.OnDestroyed"));
    EXPECT_TRUE(engine().hasQuit());
    int frames = Time::frameCount();
    Frames(1);
    // After quitting, a frame is ignored entirely and is not even counted.
    EXPECT_EQ(Time::frameCount(), frames);
}

TEST_F(EngineTest, RunStopsWhenQuitIsRequested) {
    auto a = Make("a");
    int seen = 0;
    a->onFrame = [&] {
        // The request is made in the third OnFrame, so Run must return without starting a fourth
        // frame.
        if (++seen == 3) engine().RequestQuit();
    };
    engine().Run(10);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(Time::frameCount(), 3);
}

TEST_F(EngineTest, ExceptionFromAHookIsLoggedAndTheFrameGoesOn) {
    auto a = Make("a");
    auto b = Make("b");
    a->onFrame = [] { throw std::runtime_error("boom"); };
    Frames(1);
    // The entry names the component type and the hook, which is what a maintainer needs to find
    // the culprit.
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Recorder.OnFrame: boom"));
    EXPECT_THAT(trace, ::testing::Contains("b.OnFrame"));
    // A throwing hook costs the component only the rest of that hook; it stays enabled and gets
    // its later ones.
    EXPECT_THAT(trace, ::testing::Contains("a.OnLateFrame"));
}

TEST_F(EngineTest, FrameCounterAndScaledTime) {
    EXPECT_EQ(Time::frameCount(), 0);
    Frames(1);
    EXPECT_EQ(Time::frameCount(), 1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 60);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 60);

    ASSERT_TRUE(Time::SetTimeScale(0.5f));
    Frames(2);
    EXPECT_EQ(Time::frameCount(), 3);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f / 60);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 60);
    // One full frame plus two at half speed: 1/60 + 2 * 0.5/60 = 2/60. The unscaled clocks count
    // three whole frames.
    EXPECT_NEAR(Time::time(), 2.0 / 60, 1e-6);
    EXPECT_NEAR(Time::unscaledTime(), 3.0 / 60, 1e-9);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 3.0 / 60, 1e-9);

    // A stopped clock still counts frames.
    ASSERT_TRUE(Time::SetTimeScale(0));
    Frames(1);
    EXPECT_EQ(Time::frameCount(), 4);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0);
}

TEST_F(EngineTest, ExplicitZeroFrameTimeIsAZeroLengthFrame) {
    // Zero is taken as a real length, not as a sign that the engine should measure or choose one.
    engine().Step(0);
    EXPECT_EQ(Time::frameCount(), 1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0);
    EXPECT_DOUBLE_EQ(Time::unscaledTime(), 0);
}

TEST_F(EngineTest, FixedStepsFollowScaledTime) {
    engine().time().fixedDeltaTime = 0.02f;
    auto a = Make("a");
    ASSERT_TRUE(Time::SetTimeScale(2));
    // Without scaling, 0.025 s would give one step; doubled, it gives two and leaves 0.01 s.
    engine().Step(0.025);  // 0.05 s of game time
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.OnFixedStep"), 2);
}

TEST_F(EngineTest, RefusesBadTimeScales) {
    // Zero is the lowest scale accepted, so -0.0001 lies just outside. NaN needs care because it
    // compares false with everything, including a test for less than zero.
    const float refused[] = {-1.0f, -0.0001f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    // A value other than 1, so that a refusal which fell back to normal speed would be noticed.
    ASSERT_TRUE(Time::SetTimeScale(1.5f));
    for (float scale : refused) {
        // Otherwise the warning from the previous value would satisfy the check for this one.
        log().Clear();
        EXPECT_FALSE(Time::SetTimeScale(scale)) << scale;
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.5f) << scale;
        EXPECT_TRUE(log().Contains(LogLevel::Warning, "Time scale")) << scale;
    }
    Frames(1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1.5f / 60);
}

TEST_F(EngineTest, ServicesByInterface) {
    struct Service {
        virtual ~Service() = default;
        virtual int Answer() const { return 1; }
    };
    struct Impl : Service {
        int Answer() const override { return 42; }
    };
    EXPECT_EQ(engine().services().Find<Service>(), nullptr);
    // The type given to Set is the key, so callers depend on the interface alone and the
    // implementation can be exchanged.
    engine().services().Set<Service>(std::make_shared<Impl>());
    ASSERT_NE(engine().services().Find<Service>(), nullptr);
    EXPECT_EQ(engine().services().Find<Service>()->Answer(), 42);
    EXPECT_EQ(engine().services().Find<Impl>(), nullptr);  // found by the interface it was set under
}

TEST_F(EngineTest, FixedClockMovesWithFrameTime) {
    EXPECT_EQ(engine().clock().Now().Format(), "2024-05-01 10:00:00");
    Frames(60);
    EXPECT_EQ(engine().clock().Now(), DateTime::FromParts(2024, 5, 1, 10, 0, 1));
    // 3600 more frames add 60 s to the one second already gone.
    Frames(60 * 60);
    EXPECT_EQ(engine().clock().Now().Format(), "2024-05-01 10:01:01");
}

TEST_F(EngineTest, SeededRandomRepeats) {
    engine().random().Seed(7);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(engine().random().Range(0, 100));
    engine().random().Seed(7);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(engine().random().Range(0, 100), first[i]);
    for (int i = 0; i < 200; ++i) {
        // The integer range leaves out its upper bound, so only 3, 4 and 5 may come; the float
        // range below may reach its upper bound.
        int v = engine().random().Range(3, 6);
        EXPECT_GE(v, 3);
        EXPECT_LT(v, 6);
        float f = engine().random().Range(1.0f, 2.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 2.0f);
    }
    // An empty range gives back its lower bound.
    EXPECT_EQ(engine().random().Range(5, 5), 5);
}

}  // namespace
}  // namespace platform
