#pragma once
// The game state a player waits in while a loading job runs: it hands the job to the scene-load module on its
// first pass, completes when the job reaches 1 (entering the job's scene when the arguments carry one) and
// cannot be replaced by another trunk state while the job is running.
#include <functional>
#include <memory>

#include "framework/resources/QMultBatchLoader.h"
#include "framework/resources/QProgressState.h"
#include "framework/resources/QScene.h"

namespace qelto {

class LoadingStateArgs : public QProgressStateArgs {
public:
    LoadingStateArgs(std::shared_ptr<QMultBatchLoader> loader_, std::shared_ptr<QScene> scene_,
                     std::function<void(bool)> callback, float progressStart_, float progressEnd_)
        : QProgressStateArgs(std::move(callback), progressStart_, progressEnd_),
          loader(std::move(loader_)),
          scene(std::move(scene_)) {}
    // No callback, range 0 to 1.
    LoadingStateArgs(std::shared_ptr<QMultBatchLoader> loader_, std::shared_ptr<QScene> scene_)
        : LoadingStateArgs(std::move(loader_), std::move(scene_), nullptr, 0.0f, 1.0f) {}
    // No scene.
    LoadingStateArgs(std::shared_ptr<QMultBatchLoader> loader_, std::function<void(bool)> callback,
                     float progressStart_, float progressEnd_)
        : LoadingStateArgs(std::move(loader_), nullptr, std::move(callback), progressStart_, progressEnd_) {}

    std::shared_ptr<QMultBatchLoader> loader;
    std::shared_ptr<QScene> scene;
};

class QLoadingState : public QProgressState {
    QTYPE(QLoadingState, QProgressState)
public:
    using QProgressState::QProgressState;

    // progressStart + job progress x (progressEnd - progressStart); 0 without arguments or job.
    float progress() const override;
    bool DoEnter(const QState::Ptr& preState, const QStateArgsPtr& stateArgs) override;
    void DoUpdate() override;
    // Refused while the job runs below 1, unless the scene-load module refused the job.
    bool DoLeave(const QState::Ptr& nextState) override;

    const std::shared_ptr<LoadingStateArgs>& loadingStateArgs() const { return _loadingStateArgs; }
    bool startloader() const { return _startloader; }

protected:
    std::shared_ptr<LoadingStateArgs> _loadingStateArgs;
    bool _startloader = false;
};

}  // namespace qelto
