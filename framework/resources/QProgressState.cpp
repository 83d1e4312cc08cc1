/*
 * Clamps a progress range into 0..1 and checks the type of the entry arguments before the base
 * state is entered.
 */
#include "framework/resources/QProgressState.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace qelto {

QProgressStateArgs::QProgressStateArgs(std::function<void(bool)> onComplete, float progressStart_,
                                       float progressEnd_)
    : QStateArgs(std::move(onComplete)) {
    // NaN is taken as the range's lower end, so a broken caller cannot poison the bar.
    progressStart = progressStart_ >= 0.0f ? std::min(progressStart_, 1.0f) : 0.0f;
    // Measured against the clamped start, so the total is never negative: 0.8 and 0.5 give start
    // 0.8, end 0.8, total 0.
    progressEnd = progressEnd_ >= progressStart ? std::min(progressEnd_, 1.0f) : progressStart;
    progressTotal = progressEnd - progressStart;
}

bool QProgressState::DoEnter(const QState::Ptr& preState, const QStateArgsPtr& stateArgs) {
    auto args = std::dynamic_pointer_cast<QProgressStateArgs>(stateArgs);
    // Null arguments pass and leave _gameStateArgs null; the accessors then answer 0, 1 and 1.
    if (stateArgs && !args) {
        platform::Log::Error("参数错误");
        DoComplete(stateArgs, false);
        return false;
    }
    if (!QGameState::DoEnter(preState, stateArgs)) return false;
    _gameStateArgs = args;
    return true;
}

}  // namespace qelto
