/*
 * Wraps a scene object as a logic node and runs an optional state machine beside its drive list.
 * Each pass makes sure the machine is built, then drives the children, then the machine. The
 * machine's enter and leave events come back through weakly held listeners, which DoDestroy
 * removes before taking the machine down. The states note when they were entered and leave on
 * completion or time-out.
 */
#include "framework/core/QSceneObject.h"

#include <string>

#include "framework/core/Q.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace qelto {

namespace {
platform::DateTime LocalNow() {
    if (auto* engine = platform::Engine::Current()) return engine->clock().Now();
    return platform::SystemClock().Now();
}
}  // namespace

void QSceneObject::BuildMachine() {
    if (_machineBuilt || isDestroyed()) return;
    // Needs the owning shared_ptr: the machine and the listeners hold this object weakly.
    std::weak_ptr<QSceneObject> self = std::static_pointer_cast<QSceneObject>(weak_from_this().lock());
    // Without an owner yet, as inside a constructor, this returns before the flag is set, so a
    // later call can still build.
    if (self.expired()) return;
    // Set before CreateMachine, so a call to machine() from inside the construction does not build
    // a second one. A null result is not asked for again either.
    _machineBuilt = true;
    _machine = CreateMachine();
    if (!_machine) return;
    _machine->Initialize();
    // Added after Initialize, so states entered during it are not reported to this object.
    _enterToken = _machine->onEnterState.Add([self](platform::Type t) {
        if (auto s = self.lock()) s->OnEnterState(t);
    });
    _leaveToken = _machine->onLeaveState.Add([self](platform::Type t) {
        if (auto s = self.lock()) s->OnLeaverState(t);
    });
}

const std::shared_ptr<QSceneObjectMachine>& QSceneObject::machine() {
    BuildMachine();
    return _machine;
}

platform::Transform* QSceneObject::transform() const {
    return platform::Alive(_sceneobject) ? _sceneobject->transform() : nullptr;
}

void QSceneObject::DoUpdate() {
    BuildMachine();
    QLogic::DoUpdate();
    // Checked after the children ran, since one of them may have destroyed this object and its
    // machine.
    if (_machine && !_machine->isDestroyed()) _machine->DoUpdate();
}

void QSceneObject::DoFixedUpdate() {
    BuildMachine();
    QLogic::DoFixedUpdate();
    if (_machine && !_machine->isDestroyed()) _machine->DoFixedUpdate();
}

void QSceneObject::DoLateUpdate() {
    BuildMachine();
    QLogic::DoLateUpdate();
    if (_machine && !_machine->isDestroyed()) _machine->DoLateUpdate();
}

void QSceneObject::DoGui() {
    BuildMachine();
    QLogic::DoGui();
    if (_machine && !_machine->isDestroyed()) _machine->DoGui();
}

void QSceneObject::DoDestroy() {
    if (!isDestroyed() && _machine) {
        // Moved out first, so code called during the teardown sees no machine; with the listeners
        // gone, it cannot call back into OnLeaverState.
        auto machine = std::move(_machine);
        _machine = nullptr;
        machine->onEnterState.Remove(_enterToken);
        machine->onLeaveState.Remove(_leaveToken);
        if (!machine->isDestroyed()) machine->DoDestroy();
    }
    QLogic::DoDestroy();
}

void QSceneObjectMachine::OnAnimatorNormalizedUpdate(bool isInTransition, int layer,
                                                     const QAnimatorStateInfo& info) {
    if (auto trunk = std::dynamic_pointer_cast<QSceneObjectState>(_trunkState))
        trunk->OnAnimatorNormalizedUpdate(isInTransition, layer, info);
    // A copy: a state's handler may change the branch list.
    auto branches = _branchStates;
    for (auto& state : branches)
        if (auto s = std::dynamic_pointer_cast<QSceneObjectState>(state))
            s->OnAnimatorNormalizedUpdate(isInTransition, layer, info);
}

bool QSceneObjectState::DoEnter(const Ptr& preState, const QStateArgsPtr& stateArgs) {
    if (!sceneObjectMachine()) {
        DoComplete(stateArgs, false);
        return false;
    }
    if (!QState::DoEnter(preState, stateArgs)) return false;
    // Stamped only after the base accepted the entry; the time-out in DoUpdate counts from here.
    _enterDT = LocalNow();
    return true;
}

void QSceneObjectState::DoUpdate() {
    QLogic::DoUpdate();
    int limit = _exitMillSecond();
    if (limit != -1) {
        double elapsedMs = static_cast<double>(LocalNow().ticks - _enterDT.ticks) /
                           (platform::DateTime::TicksPerSecond / 1000.0);
        // Strictly greater: with a limit of 500, exactly 500 ms stays and 501 ms completes. Only
        // -1 switches the check off; a limit of 0 ends the state as soon as the clock has moved.
        if (elapsedMs > limit) {
            if (Q::logEnable) platform::Log::Info("state time out " + std::to_string(limit) + " millsecond");
            _phase = EStatePhase::Complete;
        }
    }
    // Left at once rather than on the machine's next update.
    if (_phase == EStatePhase::Complete) {
        if (auto m = machine()) m->Leave(&Type());
    }
}

}  // namespace qelto
