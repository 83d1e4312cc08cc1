#pragma once
// Drives one frame the way the entry does: the game machine first, then the callback module, then the later
// modules; records every event with the frame and the pass it happened in.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/QCallBackModule.h"
#include "framework/core/QGameMachine.h"
#include "tests/support/EngineFixture.h"

namespace qelto_testing {

// A probe state: counts its updates, can end itself, refuse to merge or leave, and run a hook per update.
class ProbeState : public qelto::QGameState {
    QTYPE(ProbeState, qelto::QGameState)
public:
    using QGameState::QGameState;

    void DoUpdate() override {
        ++updates;
        if (onUpdate) onUpdate(*this);
        QGameState::DoUpdate();
    }
    bool DoMerge(const qelto::QStateArgsPtr&) override { return merge; }
    bool DoLeave(const Ptr& next) override { return refuseLeave ? false : QGameState::DoLeave(next); }
    qelto::EStateLevel level() const override {
        return branch ? qelto::EStateLevel::Branch : qelto::EStateLevel::Trunk;
    }

    void End(qelto::EStatePhase p) { _phase = p; }
    const qelto::QStateArgsPtr& args() const { return _wStateArgs; }

    int updates = 0;
    bool merge = false;
    bool refuseLeave = false;
    bool branch = false;
    std::function<void(ProbeState&)> onUpdate;
};

// A later module: runs a hook in its frame pass (after the callback module's pass).
class LaterModule : public qelto::QModule {
    QTYPE(LaterModule, qelto::QModule)
public:
    void DoUpdate() override {
        if (onUpdate) onUpdate();
        QModule::DoUpdate();
    }
    std::function<void()> onUpdate;
};

class MachineFixture : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        callbacks = std::make_shared<qelto::QCallBackModule>();
        callbacks->Initialize();
        machine = std::make_shared<qelto::QGameMachine>();
        later = std::make_shared<LaterModule>();
        modules.push_back(later);
    }
    void TearDown() override {
        // The entry's order: the callback module goes before the game machine.
        if (!callbacks->isDestroyed()) callbacks->DoDestroy();
        for (auto& m : modules)
            if (!m->isDestroyed()) m->DoDestroy();
        if (!machine->isDestroyed()) machine->DoDestroy();
        EngineFixture::TearDown();
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            Frames(1);
            ++frame;
            pass = "machine";
            if (!machine->isDestroyed()) machine->DoUpdate();
            pass = "callbacks";
            if (!callbacks->isDestroyed()) callbacks->DoUpdate();
            pass = "later";
            for (auto& m : modules)
                if (!m->isDestroyed()) m->DoUpdate();
            pass = "outside";
        }
    }

    void Record(const std::string& what) {
        events.push_back(std::to_string(frame) + "/" + pass + ":" + what);
    }

    // Arguments whose completion is recorded as "<name> true|false".
    qelto::QStateArgsPtr Args(const std::string& name) {
        return std::make_shared<qelto::QStateArgs>(
            [this, name](bool ok) { Record(name + (ok ? " true" : " false")); });
    }

    template <class T>
    std::shared_ptr<T> Register(const std::shared_ptr<qelto::QStateMachine>& m) {
        auto state = std::make_shared<T>(std::dynamic_pointer_cast<qelto::QGameMachine>(m));
        m->RegistState(state);
        return state;
    }

    // Records the notices of a machine as "enter <Type>" / "exit <Type>".
    void Listen(qelto::QStateMachine& m) {
        m.onEnterState += [this](platform::Type t) { Record("enter " + t->Name()); };
        m.onLeaveState += [this](platform::Type t) { Record("exit " + t->Name()); };
    }

    std::shared_ptr<qelto::QCallBackModule> callbacks;
    std::shared_ptr<qelto::QGameMachine> machine;
    std::shared_ptr<LaterModule> later;
    std::vector<std::shared_ptr<qelto::QModule>> modules;
    std::vector<std::string> events;
    int frame = 0;
    std::string pass = "outside";
};

}  // namespace qelto_testing
