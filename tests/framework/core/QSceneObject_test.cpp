/*
 * Checks a scene object wrapper together with its state machine: how the machine is built, how a
 * pass travels through the wrapper's children to the machine's current state, and how states end
 * by completion, time-out or destruction. The test types write what happens to them into one
 * global event list, which the tests compare as a whole. Results of entering a state are not
 * delivered directly but wait in the callback module, so a test has to call callbacks->DoUpdate()
 * before it can see them.
 */
#include "framework/core/QSceneObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/Q.h"
#include "framework/core/QCallBackModule.h"
#include "platform/core/GameObject.h"
#include "tests/support/EngineFixture.h"

namespace {

using qelto::EStatePhase;
using qelto::QSceneObject;
using qelto::QSceneObjectMachine;
using qelto::QSceneObjectState;
using Events = std::vector<std::string>;

// Points to the running test's list and is null outside a test, in which case Note drops the
// event.
std::vector<std::string>* g_events = nullptr;
void Note(const std::string& e) {
    if (g_events) g_events->push_back(e);
}

class WalkState : public QSceneObjectState {
    QTYPE(WalkState, QSceneObjectState)
public:
    using QSceneObjectState::QSceneObjectState;
    void DoUpdate() override {
        Note("walk update");
        // The phase is set before the base update runs, so the machine can see the state as
        // complete within the same update.
        if (finishNow) _phase = EStatePhase::Complete;
        QSceneObjectState::DoUpdate();
    }
    void DoFixedUpdate() override { Note("walk fixed"); }
    void DoLateUpdate() override { Note("walk late"); }
    void DoGui() override { Note("walk gui"); }
    // Writes the layer and the name hash, so layer 2 with hash 7 gives "walk animator 2 7".
    void OnAnimatorNormalizedUpdate(bool, int layer, const qelto::QAnimatorStateInfo& info) override {
        Note("walk animator " + std::to_string(layer) + " " + std::to_string(info.nameHash));
    }
    bool finishNow = false;
};

// A state that gives up after half a second of wall-clock time.
class TimedState : public QSceneObjectState {
    QTYPE(TimedState, QSceneObjectState)
public:
    using QSceneObjectState::QSceneObjectState;
    // The limit is in milliseconds: 500 is the half second that the time-out test steps over.
    int _exitMillSecond() const override { return 500; }
};

class CharacterMachine : public QSceneObjectMachine {
    QTYPE(CharacterMachine, QSceneObjectMachine)
public:
    using QSceneObjectMachine::QSceneObjectMachine;
    // The states need a shared pointer to their machine, and shared_from_this() works only once a
    // shared pointer owns the object. Registering therefore can't be done in the constructor.
    void Initialize() override {
        auto self = std::static_pointer_cast<QSceneObjectMachine>(shared_from_this());
        RegistState(std::make_shared<WalkState>(self));
        RegistState(std::make_shared<TimedState>(self));
    }
};

class Character : public QSceneObject {
    QTYPE(Character, QSceneObject)
public:
    using QSceneObject::QSceneObject;
    // The same limit holds here: the object must already be owned by a shared pointer when its
    // machine is made, so this is called after construction.
    std::shared_ptr<QSceneObjectMachine> CreateMachine() override {
        return std::make_shared<CharacterMachine>(std::static_pointer_cast<QSceneObject>(shared_from_this()));
    }
    void OnEnterState(platform::Type t) override { Note("object enter " + t->Name()); }
    void OnLeaverState(platform::Type t) override { Note("object exit " + t->Name()); }
};

// A drive-list child of the wrapper, to show it is driven before the machine.
class Child : public qelto::QLogic {
    QTYPE(Child, qelto::QLogic)
public:
    void DoUpdate() override { Note("child update"); }
    void DoFixedUpdate() override { Note("child fixed"); }
    void DoLateUpdate() override { Note("child late"); }
    void DoGui() override { Note("child gui"); }
};

class SceneObjectTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        g_events = &events;
        callbacks = std::make_shared<qelto::QCallBackModule>();
        callbacks->Initialize();
    }
    void TearDown() override {
        // The list is cut off before the callback module is destroyed, so that anything reported
        // during the teardown is not written to it.
        g_events = nullptr;
        qelto::Q::logEnable = false;
        // A test may have destroyed the module itself, and a second destroy would be an error.
        if (!callbacks->isDestroyed()) callbacks->DoDestroy();
        EngineFixture::TearDown();
    }
    qelto::QStateArgsPtr Args(const std::string& name) {
        return std::make_shared<qelto::QStateArgs>(
            [name](bool ok) { Note(name + (ok ? " true" : " false")); });
    }

    std::shared_ptr<qelto::QCallBackModule> callbacks;
    Events events;
};

TEST_F(SceneObjectTest, TheMostDerivedMachineExistsOnceCreated) {
    auto c = QSceneObject::Create<Character>();
    ASSERT_NE(c->machine(), nullptr);
    // The machine must come from the override in Character, which the base class can reach only
    // after the object is fully constructed.
    EXPECT_EQ(&c->machine()->Type(), &CharacterMachine::StaticType());
    EXPECT_NE(c->machine()->GetState<WalkState>(), nullptr);  // its Initialize ran
    EXPECT_EQ(c->machine()->GetSceneObject<Character>(), c);
    EXPECT_EQ(c->machine()->sceneobject(), c);
    c->DoDestroy();

    // Made without Create: built before first use.
    auto late = std::make_shared<Character>();
    // Asking for the machine is what builds it here, as Create was not used.
    ASSERT_NE(late->machine(), nullptr);
    late->DoDestroy();

    auto plain = QSceneObject::Create<QSceneObject>();
    // The plain type supplies no machine. The update and destroy that follow show that both cope
    // with its absence.
    EXPECT_EQ(plain->machine(), nullptr);
    plain->DoUpdate();
    plain->DoDestroy();
}

TEST_F(SceneObjectTest, NameIsTheFullTypeNameAndCannotBeSet) {
    auto c = QSceneObject::Create<Character>();
    c->SetName("other");
    EXPECT_EQ(c->Name(), Character::StaticType().FullName());
    EXPECT_NE(c->Name().find("Character"), std::string::npos);
    c->DoDestroy();
}

TEST_F(SceneObjectTest, TransformComesFromALiveSceneObject) {
    auto none = QSceneObject::Create<Character>();
    EXPECT_EQ(none->transform(), nullptr);
    auto go = platform::GameObject::Create("hero");
    auto c = QSceneObject::Create<Character>(go);
    EXPECT_EQ(c->sceneobject(), go);
    EXPECT_EQ(c->transform(), go->transform());
    platform::GameObject::DestroyImmediate(go);
    // The test still holds go, so the transform must depend on whether the game object is alive
    // and not on whether a pointer to it exists.
    EXPECT_EQ(c->transform(), nullptr);
    none->DoDestroy();
    c->DoDestroy();
}

TEST_F(SceneObjectTest, EachPassDrivesTheChildrenThenTheMachine) {
    auto c = QSceneObject::Create<Character>();
    c->AddToDirveList(std::make_shared<Child>());
    // Entering does not tell the object yet. The expected events place "object enter" inside the
    // first update, after the child and before the state's own update.
    c->machine()->Enter<WalkState>();
    c->DoUpdate();
    c->DoFixedUpdate();
    c->DoLateUpdate();
    c->DoGui();
    EXPECT_EQ(events, (Events{"child update", "object enter WalkState", "walk update", "child fixed",
                              "walk fixed", "child late", "walk late", "child gui", "walk gui"}));
    c->DoDestroy();
}

TEST_F(SceneObjectTest, ACompletedStateIsLeftInTheSameUpdate) {
    auto c = QSceneObject::Create<Character>();
    auto walk = c->machine()->GetState<WalkState>();
    c->machine()->Enter<WalkState>(Args("walk"));
    walk->finishNow = true;
    c->DoUpdate();
    EXPECT_EQ(c->machine()->trunkState(), nullptr);
    EXPECT_EQ(walk->phase(), EStatePhase::Empty);
    callbacks->DoUpdate();
    // The second update is needed for the exit report. The first one leaves the state, the
    // callback module then delivers "walk true", and the object hears of the exit when it is next
    // updated.
    c->DoUpdate();
    EXPECT_EQ(events,
              (Events{"object enter WalkState", "walk update", "walk true", "object exit WalkState"}));
    c->DoDestroy();
}

TEST_F(SceneObjectTest, TimeOutCompletesTheStateAfterTheLimit) {
    qelto::Q::logEnable = true;
    auto c = QSceneObject::Create<Character>();
    c->machine()->Enter<TimedState>(Args("timed"));
    auto entered = clock().Now();
    clock().Set(entered.AddSeconds(0.5));  // exactly the limit: not yet
    c->DoUpdate();
    EXPECT_TRUE(c->machine()->isInState<TimedState>());
    // This is 500.5 milliseconds, just past the limit of 500. The time must be compared with its
    // fraction, since cut to whole milliseconds it would equal the limit and not exceed it.
    clock().Set(entered.AddSeconds(0.5005));
    c->DoUpdate();
    EXPECT_EQ(c->machine()->trunkState(), nullptr);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Info, "state time out 500 millsecond"));
    callbacks->DoUpdate();
    // A time-out counts as normal completion, so the caller is told true.
    EXPECT_EQ(events.back(), "timed true");
    c->DoDestroy();
}

TEST_F(SceneObjectTest, SceneObjectStatesNeedASceneObjectMachine) {
    auto plain = std::make_shared<qelto::QStateMachine>();
    // The state is registered without complaint on a machine that has no scene object; the refusal
    // comes when it is entered.
    plain->RegistState(std::make_shared<WalkState>(plain));
    EXPECT_FALSE(plain->Enter<WalkState>(Args("walk")));
    EXPECT_EQ(plain->trunkState(), nullptr);
    EXPECT_TRUE(events.empty());
    callbacks->DoUpdate();
    // A refused entry is still answered, with false, and through the callback module like any
    // other result.
    EXPECT_EQ(events, (Events{"walk false"}));
    plain->DoDestroy();
}

TEST_F(SceneObjectTest, AnimatorReportsReachSceneObjectStates) {
    auto c = QSceneObject::Create<Character>();
    c->machine()->Enter<WalkState>();
    c->machine()->OnAnimatorNormalizedUpdate(false, 2, qelto::QAnimatorStateInfo{7, 0.5f, 1});
    // No update has run, so there is no enter event yet, but the animator report already reaches
    // the entered state.
    EXPECT_EQ(events, (Events{"walk animator 2 7"}));
    c->DoDestroy();
}

TEST_F(SceneObjectTest, DestroyingTheWrapperDestroysItsMachine) {
    auto c = QSceneObject::Create<Character>();
    // Both are held here because the wrapper lets go of its machine when it is destroyed, and
    // their final condition is checked afterwards.
    auto machine = c->machine();
    auto walk = machine->GetState<WalkState>();
    machine->Enter<WalkState>(Args("walk"));
    c->DoDestroy();
    EXPECT_TRUE(machine->isDestroyed());
    EXPECT_TRUE(walk->isDestroyed());
    EXPECT_EQ(c->machine(), nullptr);
    EXPECT_TRUE(machine->onEnterState.Empty());
    callbacks->DoUpdate();
    // A state cut off by the teardown reports false. The object itself gets no exit event.
    EXPECT_EQ(events, (Events{"walk false"}));
    c->DoDestroy();
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "对象已经被释放过了！"));
}

}  // namespace
