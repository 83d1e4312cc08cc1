#pragma once
// A game state with a progress of its own, mapped into a range of the loading bar: the base of the loading
// state and of the asset caching state.
#include <functional>
#include <memory>

#include "framework/core/QGameMachine.h"
#include "framework/core/QState.h"

namespace qelto {

class QProgressStateArgs : public QStateArgs {
public:
    // start is clamped to 0..1, end to start..1.
    QProgressStateArgs(std::function<void(bool)> onComplete, float progressStart_, float progressEnd_);

    float progressStart = 0;
    float progressEnd = 1;
    float progressTotal = 1;
};

class QProgressState : public QGameState {
    QTYPE(QProgressState, QGameState)
public:
    using QGameState::QGameState;

    // This state's position on the loading bar; 0 in the base.
    virtual float progress() const { return 0; }

    float progressStart() const { return _gameStateArgs ? _gameStateArgs->progressStart : 0.0f; }
    float progressEnd() const { return _gameStateArgs ? _gameStateArgs->progressEnd : 1.0f; }
    float progressTotal() const { return _gameStateArgs ? _gameStateArgs->progressTotal : 1.0f; }

    // Arguments that are present but not progress-state arguments: "参数错误", completion false, refused.
    bool DoEnter(const QState::Ptr& preState, const QStateArgsPtr& stateArgs) override;

protected:
    std::shared_ptr<QProgressStateArgs> _gameStateArgs;
};

}  // namespace qelto
