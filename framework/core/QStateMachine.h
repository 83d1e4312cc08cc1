#pragma once
// A module whose registered logic objects are its states: one exclusive trunk state and any number of
// parallel branch states, entered and left by type. Finished states are left on the next update; entry and
// exit notices reach the listeners at the start of the machine's next update.
#include <memory>
#include <vector>

#include "framework/core/QModule.h"
#include "framework/core/QState.h"
#include "platform/core/Event.h"

namespace qelto {

class QStateMachine : public QModule {
    QTYPE(QStateMachine, QModule)
public:
    void DoUpdate() override;
    void DoDestroy() override;

    virtual bool Enter(platform::Type targetType, const QStateArgsPtr& stateArgs = nullptr);
    template <class T>
    bool Enter(const QStateArgsPtr& stateArgs = nullptr) {
        return Enter(&T::StaticType(), stateArgs);
    }
    // Leaves the active state whose type is targetType or a strict subclass of it.
    virtual bool Leave(platform::Type targetType);
    template <class T>
    bool Leave() {
        return Leave(&T::StaticType());
    }
    // Runs on each update while there is no trunk state.
    virtual void WhileThunkStateIsNull() {}

    // Registers a state, replacing a registered state of a parent type.
    bool RegistState(const QState::Ptr& targetState) { return AddLogic(targetState, true); }
    QState::Ptr GetState(platform::Type t) const;
    template <class T>
    std::shared_ptr<T> GetState() const {
        return std::dynamic_pointer_cast<T>(GetState(&T::StaticType()));
    }
    // T resolves to itself when registered, else to its first registered subclass; the active states'
    // exact types are compared with that.
    bool isInState(platform::Type t) const;
    template <class T>
    bool isInState() const {
        return isInState(&T::StaticType());
    }

    const QState::Ptr& trunkState() const { return _trunkState; }
    const std::vector<QState::Ptr>& branchStates() const { return _branchStates; }

    platform::Event<platform::Type> onEnterState;
    platform::Event<platform::Type> onLeaveState;

protected:
    void QueueNotice(platform::Type type, bool entered);

    std::vector<platform::Type> _changeStateList;
    std::vector<bool> _stateMarkList;  // true: entry notice, false: exit notice
    QState::Ptr _trunkState;
    std::vector<QState::Ptr> _branchStates;
};

}  // namespace qelto
