/*
 * Drives a state machine frame by frame and compares the full list of recorded events, so timing,
 * order and duplicates are tested together. Each event reads "frame/module:text": frame 1 starts
 * with the first Frame call, and the module is the one running when the event was recorded.
 * Entering or leaving changes the machine at once, but listeners get their notice at the start of
 * its next update, and completion callbacks wait for the callback module's next pass. That module
 * runs after the fixture's machine within a frame, which explains why one change can surface in
 * different frames.
 */
#include "framework/core/QStateMachine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/QGameMachine.h"
#include "tests/framework/core/MachineDriver.h"

namespace {

using qelto::EStatePhase;
using qelto_testing::MachineFixture;
using qelto_testing::ProbeState;
using Events = std::vector<std::string>;

// StateA, StateB and StateC are unrelated siblings with empty bodies, because the machine finds
// states by type. Each carries its own QTYPE so that lookups and notices can tell them apart, and
// behaviour is set per object through ProbeState's hooks and flags.
class StateA : public ProbeState {
    QTYPE(StateA, ProbeState)
public:
    using ProbeState::ProbeState;
};
class StateB : public ProbeState {
    QTYPE(StateB, ProbeState)
public:
    using ProbeState::ProbeState;
};
class StateC : public ProbeState {
    QTYPE(StateC, ProbeState)
public:
    using ProbeState::ProbeState;
};
// Two subclasses of a base that is never registered itself.
class Base : public ProbeState {
    QTYPE(Base, ProbeState)
public:
    using ProbeState::ProbeState;
};
// Sub1 and Sub2 share Base so that lookups by a base type have two candidates, and registration
// order has to decide between them.
class Sub1 : public Base {
    QTYPE(Sub1, Base)
public:
    using Base::Base;
};
class Sub2 : public Base {
    QTYPE(Sub2, Base)
public:
    using Base::Base;
};

class StateMachineTest : public MachineFixture {};

// StateA is entered before frame 1, so its notice opens frame 1. Its second update, in frame 2,
// enters StateB, and the exit and entry notices for that change open frame 3.
TEST_F(StateMachineTest, NoticesReachListenersAtTheStartOfTheNextUpdate) {
    auto a = Register<StateA>(machine);
    Listen(*machine);
    // Entered during frame 2 by a state of the machine itself: still delivered at the start of frame 3.
    Register<StateB>(machine);
    // The counter already includes the running update, so the value 2 means frame 2 here. The
    // condition also keeps the hook from entering StateB on the first update.
    a->onUpdate = [this](ProbeState& s) {
        if (s.updates == 2) {
            Record("A enters B");
            machine->Enter<StateB>();
        }
    };
    ASSERT_TRUE(machine->Enter<StateA>());
    EXPECT_TRUE(events.empty());
    // The entry has already taken effect although no listener has heard of it. Code that reacts to
    // notices therefore runs later than code that asks for trunkState().
    EXPECT_EQ(machine->trunkState(), a);
    Frame(3);
    EXPECT_EQ(events, (Events{"1/machine:enter StateA", "2/machine:A enters B", "3/machine:exit StateA",
                              "3/machine:enter StateB"}));
}

TEST_F(StateMachineTest, TrunkStateThatCompletesIsLeftNextUpdateAndReportsLaterThatFrame) {
    auto a = Register<StateA>(machine);
    Listen(*machine);
    a->onUpdate = [this](ProbeState& s) {
        Record("A update");
        s.End(EStatePhase::Complete);
    };
    machine->Enter<StateA>(Args("A"));
    Frame(3);
    // Frame 2: left right after that update's (empty) notices, so not driven again; the report runs in the
    // callback module's pass of the same frame; the exit notice arrives at the start of frame 3.
    EXPECT_EQ(events, (Events{"1/machine:enter StateA", "1/machine:A update", "2/callbacks:A true",
                              "3/machine:exit StateA"}));
    // Still 1 after three frames: the completed state was left in frame 2 before it could be
    // driven again, and leaving set its phase back to Empty.
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(a->phase(), EStatePhase::Empty);
    EXPECT_EQ(machine->trunkState(), nullptr);
}

// Ending with Break takes the same path as completing, left and reported in frame 2, and differs
// in the value passed to the callback. Listen is not called, so the report is the sole event.
TEST_F(StateMachineTest, BreakReportsFalse) {
    auto a = Register<StateA>(machine);
    a->onUpdate = [](ProbeState& s) { s.End(EStatePhase::Break); };
    machine->Enter<StateA>(Args("A"));
    Frame(2);
    EXPECT_EQ(events, (Events{"2/callbacks:A false"}));
}

// Where the completion is reported decides whether it arrives in the same frame or the next.
struct TimingCase {
    // Selects the branch in the test body by exact text and also supplies the readable part of the
    // generated test name, so a renamed case needs both places changed.
    const char* name;
    // The frame in which the state is left or completes, which can be earlier than the frame in
    // which its report is delivered.
    int reportFrame;
    std::string expected;
};

// MachineFixture does not bring a parameter with it, so WithParamInterface is mixed in to make
// GetParam available.
class CompletionTimingTest : public MachineFixture, public ::testing::WithParamInterface<TimingCase> {};

// The same action in frame 2 is reported in three different frames. A leave during the game
// machine's update comes before the callback pass and arrives in frame 2. A leave from the later
// module comes after that pass and waits for frame 3. The panel machine needs one more update to
// leave its completed state, which gives frame 4.
TEST_P(CompletionTimingTest, ArrivesOnTheCallbackModulesNextPass) {
    const std::string where = GetParam().name;
    auto panelMachine = std::make_shared<qelto::QGameMachine>();
    modules.push_back(panelMachine);  // driven after the callback module, like a panel's machine
    auto target = where == "panel machine" ? panelMachine : machine;
    auto a = Register<StateA>(target);
    target->Enter<StateA>(Args("A"));
    // Frame 1 runs without hooks so that the state is active before anything ends it. The hooks
    // installed below see frame 2 as their first frame.
    Frame(1);
    const int reportFrame = GetParam().reportFrame;
    if (where == "game machine update") {
        // The hooks capture locals of this test by reference, so they may run only while the test
        // body is still on the stack.
        a->onUpdate = [&](ProbeState&) {
            // Leave ends a state that is still running, so the callback gets false. The panel case
            // ends with Complete instead and expects true.
            if (frame == reportFrame) machine->Leave<StateA>();
        };
    } else if (where == "later module") {
        later->onUpdate = [&] {
            if (frame == reportFrame) machine->Leave<StateA>();
        };
    } else {
        a->onUpdate = [&](ProbeState& s) {
            if (frame == reportFrame) s.End(EStatePhase::Complete);
        };
    }
    // Runs frames 2 to 5, one past the latest expected delivery, so a second report in that time
    // would also show up in the comparison.
    Frame(4);
    EXPECT_EQ(events, (Events{GetParam().expected}));
}

INSTANTIATE_TEST_SUITE_P(ByReporter, CompletionTimingTest,
                         ::testing::Values(TimingCase{"game machine update", 2, "2/callbacks:A false"},
                                           TimingCase{"later module", 2, "3/callbacks:A false"},
                                           // Completed in frame 2, left by the panel machine's update in
                                           // frame 3 (after the callback pass), reported in frame 4.
                                           TimingCase{"panel machine", 2, "4/callbacks:A true"}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so "later module" becomes "later_module".
                             std::string n = info.param.name;
                             for (auto& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

// StateB is entered between frames 1 and 2. StateA is left inside that call, its exit notice is
// queued ahead of StateB's entry notice, and its callback gets false because it had not completed.
TEST_F(StateMachineTest, EnteringAnotherTrunkStateEndsThePreviousOne) {
    auto a = Register<StateA>(machine);
    auto b = Register<StateB>(machine);
    Listen(*machine);
    machine->Enter<StateA>(Args("A"));
    Frame(1);
    // Installed after frame 1, so an "A update" event could come only from frame 2. Its absence
    // from the list shows that the replaced state is no longer driven.
    a->onUpdate = [this](ProbeState&) { Record("A update"); };
    b->onUpdate = [this](ProbeState&) { Record("B update"); };
    ASSERT_TRUE(machine->Enter<StateB>(Args("B")));
    EXPECT_EQ(machine->trunkState(), b);
    EXPECT_EQ(a->phase(), EStatePhase::Empty);
    Frame(1);
    EXPECT_EQ(events, (Events{"1/machine:enter StateA", "2/machine:exit StateA", "2/machine:enter StateB",
                              "2/machine:B update", "2/callbacks:A false"}));
}

// Frame 2 follows the accepted merge and adds no events. The restart before frame 3 reports
// "first" as false, and the completion before frame 4 reports "second" as true. "merged" is never
// reported, since its entry was absorbed and its arguments were not kept.
TEST_F(StateMachineTest, ReenteringTheTrunkStateRestartsItUnlessItMerges) {
    auto a = Register<StateA>(machine);
    Listen(*machine);
    auto first = Args("first");
    machine->Enter<StateA>(first);
    Frame(1);

    // Merge accepted: nothing changes, nothing is reported or noticed.
    a->merge = true;
    auto merged = Args("merged");
    ASSERT_TRUE(machine->Enter<StateA>(merged));
    EXPECT_EQ(a->args(), first);
    Frame(1);
    EXPECT_EQ(events, (Events{"1/machine:enter StateA"}));

    // Merge refused: the old entry reports false, exit and entry notices, new arguments.
    a->merge = false;
    auto second = Args("second");
    ASSERT_TRUE(machine->Enter<StateA>(second));
    EXPECT_EQ(a->args(), second);
    EXPECT_EQ(a->phase(), EStatePhase::Doing);
    EXPECT_EQ(machine->trunkState(), a);
    // The restarted state must appear once in the drive list. A second entry would update it twice
    // a frame.
    EXPECT_EQ(machine->dirveList().size(), 1u);
    Frame(1);
    // Ended between frames, so the update of frame 4 leaves it and the callback pass of that same
    // frame delivers the report.
    a->End(EStatePhase::Complete);
    Frame(1);
    EXPECT_EQ(events, (Events{"1/machine:enter StateA", "3/machine:exit StateA", "3/machine:enter StateA",
                              "3/callbacks:first false", "4/callbacks:second true"}));
}

TEST_F(StateMachineTest, BranchStatesRunBesideTheTrunk) {
    auto a = Register<StateA>(machine);
    auto b = Register<StateB>(machine);
    auto c = Register<StateC>(machine);
    // Set before the entries below, because the flag decides whether an entry joins the branches
    // or replaces the trunk state.
    b->branch = c->branch = true;
    Listen(*machine);
    machine->Enter<StateA>(Args("A"));
    machine->Enter<StateB>(Args("B"));
    machine->Enter<StateC>(Args("C"));
    EXPECT_EQ(machine->trunkState(), a);
    // Branches are listed in the order they were entered, and neither entry has displaced StateA
    // from the trunk.
    EXPECT_EQ(machine->branchStates(), (std::vector<qelto::QState::Ptr>{b, c}));
    EXPECT_TRUE(machine->isInState<StateB>());
    Frame(1);
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(b->updates, 1);
    EXPECT_EQ(c->updates, 1);

    // A branch that ended is left on the next update; the one after it is still looked at.
    b->End(EStatePhase::Break);
    // Both branches end before the same update, so leaving StateB removes an element while StateC
    // still has to be visited. Skipping it would delay "C true" beyond frame 2.
    c->End(EStatePhase::Complete);
    Frame(1);
    EXPECT_TRUE(machine->branchStates().empty());
    EXPECT_EQ(a->updates, 2);
    // StateB was left rather than driven in frame 2, while the trunk state carried on to its
    // second update.
    EXPECT_EQ(b->updates, 1);
    Frame(1);

    // Entering an active branch again without merge restarts it without an exit notice.
    machine->Enter<StateB>(Args("B1"));
    auto b2 = Args("B2");
    // Both entries fall between frames 3 and 4. The second ends the first, which gives "B1 false"
    // and two entry notices in frame 4 but no exit notice, unlike a trunk restart.
    machine->Enter<StateB>(b2);
    EXPECT_EQ(machine->branchStates().size(), 1u);
    EXPECT_EQ(b->args(), b2);
    Frame(1);
    EXPECT_EQ(events, (Events{"1/machine:enter StateA", "1/machine:enter StateB", "1/machine:enter StateC",
                              "2/callbacks:B false", "2/callbacks:C true", "3/machine:exit StateB",
                              "3/machine:exit StateC", "4/machine:enter StateB", "4/machine:enter StateB",
                              "4/callbacks:B1 false"}));
    EXPECT_TRUE(machine->isInState<StateB>());
    EXPECT_TRUE(machine->Leave<StateB>());
    EXPECT_FALSE(machine->isInState<StateB>());
}

// Leave accepts a base of the active state's type. The notice then carries the type that was asked
// for, so listeners see "exit Base" after "enter Sub1" and cannot pair the two by type alone.
TEST_F(StateMachineTest, LeavingByBaseTypeNoticesTheBaseType) {
    auto sub = Register<Sub1>(machine);
    Listen(*machine);
    machine->Enter<Sub1>(Args("sub"));
    Frame(1);
    EXPECT_FALSE(machine->Leave<StateA>());  // not active: no notice
    ASSERT_TRUE(machine->Leave<Base>());
    EXPECT_EQ(machine->trunkState(), nullptr);
    // The first Leave emptied the trunk, so the repeat finds nothing active. It returns false and
    // adds no second exit notice or report.
    EXPECT_FALSE(machine->Leave<Base>());
    Frame(2);
    EXPECT_EQ(events, (Events{"1/machine:enter Sub1", "2/machine:exit Base", "2/callbacks:sub false"}));
    // Left before frame 2, so the single update dates from frame 1.
    EXPECT_EQ(sub->updates, 1);
}

// A base type stands for one registered state, the first subclass found, and not for whichever
// subclass is active.
TEST_F(StateMachineTest, IsInStateResolvesABaseToItsFirstRegisteredSubclass) {
    Register<Sub1>(machine);
    Register<Sub2>(machine);
    EXPECT_FALSE(machine->isInState<Base>());
    machine->Enter<Sub1>();
    EXPECT_TRUE(machine->isInState<Base>());
    EXPECT_TRUE(machine->isInState<Sub1>());
    machine->Enter<Sub2>();
    // Base still resolves to Sub1, which has just been replaced, so the answer is false even
    // though the active Sub2 also derives from Base.
    EXPECT_FALSE(machine->isInState<Base>());
    EXPECT_TRUE(machine->isInState<Sub2>());
    EXPECT_FALSE(machine->isInState<StateA>());
    EXPECT_EQ(machine->GetState<Base>(), machine->GetState<Sub1>());
    // Entering by the base type enters that first subclass.
    ASSERT_TRUE(machine->Enter<Base>());
    EXPECT_EQ(machine->trunkState(), machine->GetState<Sub1>());
}

// The registered parent is destroyed and its type then resolves to the subclass. A pointer kept
// from the first registration refers to a dead state.
TEST_F(StateMachineTest, RegisteringASubclassReplacesItsParentState) {
    auto base = Register<Base>(machine);
    auto sub = Register<Sub1>(machine);
    EXPECT_TRUE(base->isDestroyed());
    EXPECT_EQ(machine->GetState<Base>(), sub);
}

TEST_F(StateMachineTest, FailedEntriesReportFalseLaterAndChangeNothing) {
    auto a = Register<StateA>(machine);
    auto b = Register<StateB>(machine);
    Listen(*machine);

    // StateC has no registered state to enter, yet its arguments still produce a report, so a
    // caller waiting on the callback is not left hanging.
    EXPECT_FALSE(machine->Enter<StateC>(Args("unregistered")));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "进入一个未注册的状态!"));

    machine->Enter<StateA>(Args("A"));
    a->refuseLeave = true;
    // Entering StateB requires StateA to leave first. The refusal stops the entry before StateB is
    // touched, so its phase stays Empty and no notice is queued for either state.
    EXPECT_FALSE(machine->Enter<StateB>(Args("B refused")));
    EXPECT_EQ(machine->trunkState(), a);
    EXPECT_EQ(b->phase(), EStatePhase::Empty);

    // Never synchronous.
    EXPECT_TRUE(events.empty());
    // Both failures arrive in the order they happened. There is no report for "A", because StateA
    // is still running.
    Frame(1);
    EXPECT_EQ(events, (Events{"1/machine:enter StateA", "1/callbacks:unregistered false",
                              "1/callbacks:B refused false"}));
}

TEST_F(StateMachineTest, StateWithoutMachineRefusesToEnter) {
    auto orphan = std::make_shared<StateA>(nullptr);
    // Registering does not give the state a machine. It can be found by type, but the entry is
    // refused and reported as false one callback pass later.
    machine->RegistState(orphan);
    EXPECT_FALSE(machine->Enter<StateA>(Args("orphan")));
    EXPECT_EQ(machine->trunkState(), nullptr);
    EXPECT_EQ(orphan->phase(), EStatePhase::Empty);
    Frame(1);
    EXPECT_EQ(events, (Events{"1/callbacks:orphan false"}));
}

// Covers arguments that are missing and arguments built from nullptr, across a first entry, a
// re-entry, a failed entry and a leave. None of them may schedule a callback.
TEST_F(StateMachineTest, NullArgumentsReportNothing) {
    Register<StateA>(machine);
    EXPECT_TRUE(machine->Enter<StateA>(nullptr));
    EXPECT_TRUE(machine->Enter<StateA>(std::make_shared<qelto::QStateArgs>(nullptr)));
    EXPECT_FALSE(machine->Enter<StateC>(nullptr));
    machine->Leave<StateA>();
    EXPECT_EQ(callbacks->scheduledCount(), 0u);
}

// Counts calls to the idle hook, which the machine makes from its own update while it has no trunk
// state.
class CountingMachine : public qelto::QGameMachine {
    QTYPE(CountingMachine, qelto::QGameMachine)
public:
    void WhileThunkStateIsNull() override { ++idle; }
    int idle = 0;
};

TEST_F(StateMachineTest, MachineWithoutTrunkStateCallsWhileThunkStateIsNullEachUpdate) {
    // This machine is not added to the fixture's modules, so the test calls DoUpdate and, at the
    // end, DoDestroy itself.
    auto m = std::make_shared<CountingMachine>();
    Register<StateA>(m);
    m->DoUpdate();
    m->DoUpdate();
    EXPECT_EQ(m->idle, 2);
    m->Enter<StateA>();
    m->DoUpdate();
    // Unchanged from 2: the update with StateA active skipped the hook. Leaving StateA brings it
    // back, and the next update makes it 3.
    EXPECT_EQ(m->idle, 2);
    m->Leave<StateA>();
    m->DoUpdate();
    EXPECT_EQ(m->idle, 3);
    m->DoDestroy();
}

// The handler runs while notices are being delivered. Entering StateB there queues two more, and
// the delivery continues until those are out too, so all three events carry frame 1.
TEST_F(StateMachineTest, NoticesQueuedByAHandlerAreDeliveredInTheSameStep) {
    Register<StateA>(machine);
    Register<StateB>(machine);
    Listen(*machine);
    machine->onEnterState += [this](platform::Type t) {
        // The type check stops the chain. Without it StateB's own entry notice would enter StateB
        // again and queue further notices.
        if (t == &StateA::StaticType()) machine->Enter<StateB>();
    };
    machine->Enter<StateA>();
    Frame(1);
    EXPECT_EQ(events, (Events{"1/machine:enter StateA", "1/machine:exit StateA", "1/machine:enter StateB"}));
    EXPECT_EQ(machine->trunkState(), machine->GetState<StateB>());
}

// No frame runs before the destroy, so the entry notices are still pending and are dropped along
// with the listeners. The callback module lives on and delivers the reports in frame 1: StateA had
// completed and gives true, StateB was running and gives false, and StateC was never entered and
// gives nothing.
TEST_F(StateMachineTest, DestroyingTheMachineEndsItsStatesAndTheyReport) {
    auto a = Register<StateA>(machine);
    auto b = Register<StateB>(machine);
    auto c = Register<StateC>(machine);
    b->branch = true;
    Listen(*machine);
    machine->Enter<StateA>(Args("A"));
    machine->Enter<StateB>(Args("B"));
    a->End(EStatePhase::Complete);  // completed but not left yet
    machine->DoDestroy();
    EXPECT_TRUE(a->isDestroyed());
    EXPECT_TRUE(b->isDestroyed());
    EXPECT_TRUE(c->isDestroyed());
    EXPECT_EQ(a->machine(), nullptr);
    EXPECT_EQ(machine->trunkState(), nullptr);
    EXPECT_TRUE(machine->branchStates().empty());
    EXPECT_TRUE(machine->onEnterState.Empty());
    EXPECT_TRUE(machine->onLeaveState.Empty());
    Frame(1);
    EXPECT_EQ(events, (Events{"1/callbacks:A true", "1/callbacks:B false"}));
    // A destroyed machine rejects entries instead of reviving its states.
    EXPECT_FALSE(machine->Enter<StateA>(Args("late")));
}

// Teardown destroys the callback module before the machines; their states' reports are dropped.
TEST_F(StateMachineTest, TeardownAfterTheCallbackModuleDropsReports) {
    auto a = Register<StateA>(machine);
    machine->Enter<StateA>(Args("A"));
    callbacks->DoDestroy();
    EXPECT_EQ(qelto::QCallBackModule::Current(), nullptr);
    // Even with no current callback module a failed entry simply returns false, and its report is
    // discarded.
    EXPECT_FALSE(machine->Enter<StateC>(Args("unregistered")));
    machine->DoDestroy();
    EXPECT_TRUE(a->isDestroyed());

    // A callback module of the next start-up does not receive them either.
    callbacks = std::make_shared<qelto::QCallBackModule>();
    callbacks->Initialize();
    machine = std::make_shared<qelto::QGameMachine>();
    // Gives the new module two passes in which a leftover report from the old machine could
    // appear.
    Frame(2);
    EXPECT_TRUE(events.empty());
}

// Start-up states registered from other files; cleaned up so other tests see the real list only.
class FirstStartup : public qelto::QGameState {
    QTYPE(FirstStartup, qelto::QGameState)
public:
    using QGameState::QGameState;
};
class SecondStartup : public qelto::QGameState {
    QTYPE(SecondStartup, qelto::QGameState)
public:
    using QGameState::QGameState;
};

// Startup registrations are static and outlive a single machine, so this fixture removes its two
// types after each test.
class StartupRegistrationTest : public MachineFixture {
protected:
    // Runs even when an ASSERT has left the test body early. It also has to cope with FirstStartup
    // having been unregistered already by the test.
    void TearDown() override {
        qelto::QGameMachine::UnregisterStartupState(&FirstStartup::StaticType());
        qelto::QGameMachine::UnregisterStartupState(&SecondStartup::StaticType());
        MachineFixture::TearDown();
    }
    // Gives the position of a type in the module's list, or -1 if it is missing. Callers check the
    // first index against 0 before comparing, since -1 would otherwise pass as an early position.
    static int IndexOf(const qelto::QModule& m, platform::Type t) {
        auto& list = m.logicTypeList();
        auto it = std::find(list.begin(), list.end(), t);
        return it == list.end() ? -1 : static_cast<int>(it - list.begin());
    }
};

TEST_F(StartupRegistrationTest, InitializeMakesEachRegisteredStartupStateInOrder) {
    int made = 0;
    using Machine = std::shared_ptr<qelto::QGameMachine>;
    // The number sets the order. SecondStartup is registered first but with the higher number, so
    // registration order alone would give the wrong result.
    qelto::QGameMachine::RegisterStartupState(&SecondStartup::StaticType(), 1'000'001, [&](const Machine& m) {
        ++made;
        return std::make_shared<SecondStartup>(m);
    });
    qelto::QGameMachine::RegisterStartupState(&FirstStartup::StaticType(), 1'000'000, [](const Machine& m) {
        return std::make_shared<FirstStartup>(m);
    });
    // A second registration of a type replaces the first.
    qelto::QGameMachine::RegisterStartupState(&SecondStartup::StaticType(), 1'000'002, [&](const Machine& m) {
        made += 10;
        return std::make_shared<SecondStartup>(m);
    });
    machine->Initialize();
    // 10 means that only the replacement factory ran, and ran once. The replaced one would have
    // added 1, and both together would give 11.
    EXPECT_EQ(made, 10);
    int first = IndexOf(*machine, &FirstStartup::StaticType());
    int second = IndexOf(*machine, &SecondStartup::StaticType());
    ASSERT_GE(first, 0);
    EXPECT_GT(second, first);
    auto state = machine->GetState<FirstStartup>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->gameMachine(), machine);
    EXPECT_TRUE(machine->Enter<FirstStartup>());

    // Affects machines initialized from now on. The next machine lacks FirstStartup but still gets
    // SecondStartup, whose factory writes to the local counter and so must not outlive this test.
    qelto::QGameMachine::UnregisterStartupState(&FirstStartup::StaticType());
    auto other = std::make_shared<qelto::QGameMachine>();
    other->Initialize();
    EXPECT_EQ(other->GetState<FirstStartup>(), nullptr);
    EXPECT_NE(other->GetState<SecondStartup>(), nullptr);
    other->DoDestroy();
}

}  // namespace
