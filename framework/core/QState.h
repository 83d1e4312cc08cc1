#pragma once
// A state of a state machine: entered and left by its machine, it reports how each entry ended through the
// completion callback of the arguments it was entered with, always later, through the callback module.
#include <functional>
#include <memory>

#include "framework/core/QLogic.h"
#include "platform/core/Event.h"

namespace qelto {

class QStateMachine;

enum class EStateLevel {
    Trunk = 0,   // exclusive: entering one leaves the previous trunk state
    Branch = 1,  // parallel: any number beside the trunk state
};

enum class EStatePhase {
    Empty = 0,     // not active
    Doing = 1,     // active
    Break = 2,     // ended without success; left on the machine's next update
    Complete = 3,  // ended with success; left on the machine's next update
};

class QStateArgs {
public:
    explicit QStateArgs(std::function<void(bool)> onComplete = nullptr, platform::Args args = {})
        : onComplete(std::move(onComplete)), args(std::move(args)) {}
    virtual ~QStateArgs() = default;

    std::function<void(bool)> onComplete;
    platform::Args args;
};

using QStateArgsPtr = std::shared_ptr<QStateArgs>;

class QState : public QLogic {
    QTYPE(QState, QLogic)
public:
    using Ptr = std::shared_ptr<QState>;

    explicit QState(const std::shared_ptr<QStateMachine>& machine);

    void DoDestroy() override;

    virtual EStateLevel level() const { return EStateLevel::Trunk; }
    virtual EStatePhase phase() const { return _phase; }
    virtual bool DoEnter(const Ptr& preState, const QStateArgsPtr& stateArgs);
    virtual bool DoMerge(const QStateArgsPtr& /*stateArgs*/) { return false; }
    virtual bool DoLeave(const Ptr& nextState);

    // Posts onComplete(isComplete) with delay 0 to the callback module. Null arguments or a null callback
    // report nothing; with no live callback module (teardown) the report is dropped.
    static void DoComplete(const QStateArgsPtr& stateArgs, bool isComplete);

    std::shared_ptr<QStateMachine> machine() const { return _machine.lock(); }

protected:
    std::weak_ptr<QStateMachine> _machine;
    EStatePhase _phase = EStatePhase::Empty;
    QStateArgsPtr _wStateArgs;
};

}  // namespace qelto
