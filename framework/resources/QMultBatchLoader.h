#pragma once
// A loading job: an ordered list of steps (QBatchLoader), each owning a share of the job's progress, run one
// after another. Waiting -> Enter() -> Loading -> Complete (one pass at 0.99) -> LoadComplete -> Waiting with
// no steps left. The scene-load module runs one job at a time; the loading state watches its progress.
#include <memory>
#include <vector>

#include "framework/core/QLogic.h"
#include "framework/resources/QBatchLoader.h"

namespace qelto {

class QBundle;

enum class EWMultBatchLoaderState {
    Waiting = 0,
    Loading = 1,
    Complete = 2,
};
const char* EWMultBatchLoaderStateName(EWMultBatchLoaderState state);

class QMultBatchLoader : public QLogic {
    QTYPE(QMultBatchLoader, QLogic)
public:
    using Ptr = std::shared_ptr<QMultBatchLoader>;

    // Waiting -> Loading. Refused in any other state, and for a job with no step (a finished job has none
    // left, and one without steps would never report 1).
    virtual bool Enter();
    virtual void LoadComplete() {}

    void DoUpdate() override;
    // Destroys the steps too.
    void DoDestroy() override;

    // Only while Waiting, and only while the shares stay within 1 (summed in order, single precision). The
    // shares must add up to exactly 1, or the job never completes.
    bool AddBatchLoader(const std::shared_ptr<QBatchLoader>& loader);
    // Hands a bundle to the current step (nothing while no step has started).
    void AddBundle(const std::shared_ptr<QBundle>& bundle);

    float progress() const { return _progress; }
    EWMultBatchLoaderState currentState() const { return _currentState; }
    const std::vector<std::shared_ptr<QBatchLoader>>& allBatchLoader() const { return _allBatchLoader; }
    const std::shared_ptr<QBatchLoader>& currentBatch() const { return _currentBatch; }

protected:
    std::vector<std::shared_ptr<QBatchLoader>> _allBatchLoader;
    EWMultBatchLoaderState _currentState = EWMultBatchLoaderState::Waiting;
    std::shared_ptr<QBatchLoader> _currentBatch;
    float _progress = 0;

private:
    void ClearSteps();
};

}  // namespace qelto
