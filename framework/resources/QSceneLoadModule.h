#pragma once
// Runs one loading job at a time (the launch job first), driving it in its own passes, and owns the launch
// job. Every bundle the load module obtains while a job runs is handed to the job's current step.
#include <memory>

#include "framework/core/QModule.h"
#include "framework/resources/QLaunchLoader.h"
#include "framework/resources/QMultBatchLoader.h"

namespace qelto {

class QSceneLoadModule : public QModule {
    QTYPE(QSceneLoadModule, QModule)
public:
    QSceneLoadModule();
    // Uses the given launch job; a new one is made when it is null.
    explicit QSceneLoadModule(std::shared_ptr<QLaunchLoader> launchLoader);
    ~QSceneLoadModule() override;

    // Makes the job current and runs it. False for null and for a job that will not start (not waiting, or
    // no steps left); the running scene is left only once the job has started. The job already current and
    // unfinished: true, nothing else happens.
    bool EnterLoading(const std::shared_ptr<QMultBatchLoader>& loader, const platform::Args& args_ = {});

    // Drops the launch job once it has completed.
    void DoLateUpdate() override;
    // Gives back the launch job's assets, then the module teardown (which destroys a job still current).
    void DoDestroy() override;

    const std::shared_ptr<QLaunchLoader>& launchLoader() const { return _launchLoader; }
    const std::shared_ptr<QMultBatchLoader>& currentLoader() const { return _currentLoader; }

protected:
    std::shared_ptr<QLaunchLoader> _launchLoader;
    std::shared_ptr<QMultBatchLoader> _currentLoader;
};

}  // namespace qelto
