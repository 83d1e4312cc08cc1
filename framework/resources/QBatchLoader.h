#pragma once
// One step of a loading job: a share of the job's progress, a request routine that asks the load module for
// assets, and a wait for the bundles the routine made. The step is started by its job; while its routine runs
// every bundle the load module creates or reuses for a request is offered to it (AddBundle).
//
// Per pass: once the routine has run, the step follows its bundles until all are complete (loadProgress 1),
// then calls InitAsset in that same pass, and LoadComplete once initProgress is 1 (at the earliest in the
// next pass).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/QLogic.h"

namespace platform {
class AssetOperation;
}

namespace qelto {

class QBundle;

class QBatchLoader : public QLogic {
    QTYPE(QBatchLoader, QLogic)
public:
    using Action = std::function<void()>;

    QBatchLoader(float totalProgress, Action assetParseDelegate);

    // loadProgress x initProgress x totalProgress.
    virtual float progress() const { return loadProgress() * initProgress() * _totalProgress; }
    // Runs the request routine once (a step without one counts as started at once).
    virtual void StartLoad();
    // Accepted only while the request routine runs, once per bundle.
    virtual void AddBundle(const std::shared_ptr<QBundle>& bundle);
    // Mean progress of the bundles still loading; 1 when none is left.
    virtual float loadProgress() const { return _loadProgress; }
    // Called in the pass in which the last bundle finished.
    virtual void InitAsset() {}
    virtual float initProgress() const { return 1.0f; }
    virtual void LoadComplete() {}

    void DoUpdate() override;

    float totalProgress() const { return _totalProgress; }
    const Action& loadAction() const { return _loadAction; }
    bool complete() const { return _doneComplete; }
    bool doneInitAsset() const { return _doneInitAsset; }
    bool started() const { return _started; }
    const std::vector<std::shared_ptr<QBundle>>& bundleList() const { return _bundleList; }

protected:
    float _totalProgress = 0;
    Action _loadAction;
    float _loadProgress = 0;
    std::shared_ptr<QBundle> _updateBundle;
    bool _beginAdd = false;
    std::vector<std::shared_ptr<QBundle>> _bundleList;
    bool _doneInitAsset = false;
    bool _doneComplete = false;
    // The routine has run (or there was none) and the step was started.
    bool _started = false;
};

// The step that moves the engine to the empty transit scene "Qelto/Scenes/Empty" in its InitAsset.
class QEmptySceneBatchLoader : public QBatchLoader {
    QTYPE(QEmptySceneBatchLoader, QBatchLoader)
public:
    explicit QEmptySceneBatchLoader(float totalProgress);

    void InitAsset() override;
    // 1 without an operation; the operation's progress while it runs; once done, 1 when the active scene is
    // the transit scene, else 0.99.
    float initProgress() const override;
    void LoadComplete() override;

    const std::string& sceneName() const { return _sceneName; }

protected:
    std::shared_ptr<platform::AssetOperation> _asyncOperation;
    std::string _sceneName;
};

}  // namespace qelto
