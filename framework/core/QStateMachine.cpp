/*
 * Switches states by type and keeps the notices about those switches in step with the update loop.
 * Enter and Leave change the active states at once, but listeners hear of it through two parallel
 * queues that DoUpdate drains first. DoUpdate then leaves states that have ended, runs the idle
 * hook if no trunk state remains, and lets the base module update. The active states are also kept
 * on the base class's drive list, so each change here must touch both.
 */
#include "framework/core/QStateMachine.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace qelto {

namespace {
bool IsOrDerives(platform::Type type, platform::Type target) {
    return type && target && (type == target || type->IsSubclassOf(*target));
}
}  // namespace

QState::Ptr QStateMachine::GetState(platform::Type t) const {
    return std::dynamic_pointer_cast<QState>(GetLogic(t));
}

bool QStateMachine::isInState(platform::Type t) const {
    if (!t) return false;
    platform::Type resolved = nullptr;
    // With an unregistered base whose subclasses X and Y are listed in that order, the question
    // resolves to X, so the answer is false while Y alone is active.
    auto it = _type2LogicListDict.find(t);
    if (it != _type2LogicListDict.end() && !it->second.empty()) {
        resolved = t;
    } else {
        for (platform::Type registered : _logicTypeList) {
            if (registered->IsSubclassOf(*t)) {
                resolved = registered;
                break;
            }
        }
    }
    if (!resolved) return false;
    if (_trunkState && &_trunkState->Type() == resolved) return true;
    return std::any_of(_branchStates.begin(), _branchStates.end(),
                       [&](const QState::Ptr& s) { return s && &s->Type() == resolved; });
}

// Both lists must grow and shrink together, because DoUpdate pairs a type with its flag by
// position.
void QStateMachine::QueueNotice(platform::Type type, bool entered) {
    _changeStateList.push_back(type);
    _stateMarkList.push_back(entered);
}

bool QStateMachine::Enter(platform::Type targetType, const QStateArgsPtr& stateArgs) {
    auto fail = [&] {
        QState::DoComplete(stateArgs, false);
        return false;
    };
    QState::Ptr state = GetState(targetType);
    if (!state) {
        platform::Log::Warning("进入一个未注册的状态!");
        return fail();
    }
    if (state->level() == EStateLevel::Branch) {
        bool active = std::find(_branchStates.begin(), _branchStates.end(), state) != _branchStates.end();
        if (active) {
            // A merge keeps the running state in place: nothing is left or entered, and no notice
            // is queued.
            if (state->DoMerge(stateArgs)) return true;
            // An active state has to be left before it can be entered again, since the base
            // DoEnter refuses a state in phase Doing.
            if (!state->DoLeave(nullptr)) return fail();
            RemoveFromDirveList(state);
            _branchStates.erase(std::remove(_branchStates.begin(), _branchStates.end(), state),
                                _branchStates.end());
        }
        // The base DoEnter reports its own refusal, so calling fail() here would post a second
        // false to the same callback.
        if (!state->DoEnter(nullptr, stateArgs)) return false;
        _branchStates.push_back(state);
        AddToDirveList(state);
    } else {
        if (state == _trunkState && state->DoMerge(stateArgs)) return true;
        // When the active trunk state is entered again without merging, previous and state are the
        // same object, which is left and then entered anew.
        QState::Ptr previous = _trunkState;
        if (previous) {
            if (!previous->DoLeave(state)) return fail();
            // The slot is emptied before the new entry, so a refused DoEnter leaves the machine
            // with no trunk state.
            _trunkState = nullptr;
            RemoveFromDirveList(previous);
            QueueNotice(&previous->Type(), false);
        }
        if (!state->DoEnter(previous, stateArgs)) return false;
        _trunkState = state;
        AddToDirveList(state);
    }
    QueueNotice(&state->Type(), true);
    return true;
}

bool QStateMachine::Leave(platform::Type targetType) {
    if (!targetType) return false;
    if (_trunkState && IsOrDerives(&_trunkState->Type(), targetType)) {
        // The local pointer keeps the state available after the member is reset.
        QState::Ptr state = _trunkState;
        if (!state->DoLeave(nullptr)) return false;
        // The notice names the type asked for, not the state's own.
        QueueNotice(targetType, false);
        RemoveFromDirveList(state);
        _trunkState = nullptr;
        return true;
    }
    for (size_t i = 0; i < _branchStates.size(); ++i) {
        QState::Ptr state = _branchStates[i];
        if (!state || !IsOrDerives(&state->Type(), targetType)) continue;
        if (!state->DoLeave(nullptr)) continue;
        QueueNotice(targetType, false);
        RemoveFromDirveList(state);
        auto it = std::find(_branchStates.begin(), _branchStates.end(), state);
        if (it != _branchStates.end()) _branchStates.erase(it);
        return true;
    }
    return false;
}

void QStateMachine::DoUpdate() {
    // Notices queued by a handler are delivered in this same step.
    while (!_changeStateList.empty()) {
        // The entry is copied and removed before raising, so a handler may call Enter or Leave,
        // which append to these lists.
        platform::Type type = _changeStateList.front();
        bool entered = _stateMarkList.front();
        _changeStateList.erase(_changeStateList.begin());
        _stateMarkList.erase(_stateMarkList.begin());
        if (entered)
            onEnterState.Raise(type);
        else
            onLeaveState.Raise(type);
    }
    // A handler may have destroyed the machine, and the steps below must not run on it then.
    if (isDestroyed()) return;

    if (_trunkState &&
        (_trunkState->phase() == EStatePhase::Complete || _trunkState->phase() == EStatePhase::Break))
        Leave(&_trunkState->Type());

    for (size_t i = 0; i < _branchStates.size();) {
        QState::Ptr state = _branchStates[i];
        // After a successful Leave the next state has moved into this index, so it is not
        // advanced; a refused Leave advances it, which keeps the loop from repeating forever.
        if (state && state->phase() != EStatePhase::Doing && Leave(&state->Type())) continue;
        ++i;
    }

    if (!_trunkState) WhileThunkStateIsNull();

    QModule::DoUpdate();
}

void QStateMachine::DoDestroy() {
    if (!isDestroyed()) {
        if (QState::Ptr trunk = _trunkState) {
            // The members are emptied before DoLeave runs, so code called from there no longer
            // finds these states active.
            _trunkState = nullptr;
            trunk->DoLeave(nullptr);
            if (!trunk->isDestroyed()) trunk->DoDestroy();
        }
        auto branches = std::move(_branchStates);
        _branchStates.clear();
        for (auto& state : branches) {
            if (!state) continue;
            state->DoLeave(nullptr);
            if (!state->isDestroyed()) state->DoDestroy();
        }
        onEnterState.Clear();
        onLeaveState.Clear();
    }
    QModule::DoDestroy();
}

}  // namespace qelto
