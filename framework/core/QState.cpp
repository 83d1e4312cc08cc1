/*
 * Tracks one state's phase from entry to leaving and turns the outcome into a delayed
 * success-or-failure report. DoEnter keeps the arguments and DoLeave reports through them, so the
 * callback of an accepted entry waits until the state is left. DoDestroy clears the phase without
 * reporting.
 */
#include "framework/core/QState.h"

#include "framework/core/Q.h"
#include "framework/core/QCallBackModule.h"
#include "framework/core/QStateMachine.h"
#include "platform/core/Log.h"

namespace qelto {

QState::QState(const std::shared_ptr<QStateMachine>& machine) : _machine(machine) {}

bool QState::DoEnter(const Ptr& /*preState*/, const QStateArgsPtr& stateArgs) {
    if (!machine() || _phase == EStatePhase::Doing) {
        DoComplete(stateArgs, false);
        return false;
    }
    _phase = EStatePhase::Doing;
    _wStateArgs = stateArgs;
    return true;
}

bool QState::DoLeave(const Ptr& /*nextState*/) {
    if (_phase == EStatePhase::Empty) return false;
    EStatePhase ended = _phase;
    // The phase is cleared before reporting, so a second DoLeave returns false and posts no second
    // result.
    _phase = EStatePhase::Empty;
    DoComplete(_wStateArgs, ended == EStatePhase::Complete);
    return true;
}

void QState::DoComplete(const QStateArgsPtr& stateArgs, bool isComplete) {
    if (!stateArgs || !stateArgs->onComplete) return;
    auto callbacks = QCallBackModule::Current();
    if (!callbacks) {
        if (Q::logEnable) platform::Log::Info("回调模块已释放，状态完成通知被丢弃");
        return;
    }
    callbacks->AddCallBack(0, [onComplete = stateArgs->onComplete, isComplete](const platform::Args&) {
        onComplete(isComplete);
    });
}

void QState::DoDestroy() {
    _machine.reset();
    _phase = EStatePhase::Empty;
    QLogic::DoDestroy();
}

}  // namespace qelto
