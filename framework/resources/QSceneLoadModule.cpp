/*
 * Switches from a running scene to a loading job. EnterLoading starts the job, leaves the scene
 * and puts the job on the drive list; while the job is loading, bundles reported through a static
 * hook are added to it. DoLateUpdate removes a finished launch job, whereas a finished job of
 * another kind stays current until it is replaced or the module is destroyed.
 */
#include "framework/resources/QSceneLoadModule.h"

#include "framework/core/Q.h"
#include "framework/resources/QAssetBatchRecord.h"
#include "framework/resources/QLoadModule.h"
#include "framework/resources/QSceneModule.h"
#include "framework/services/QStatisticsModule.h"

namespace qelto {

namespace {
// The module whose current job takes the bundles the load module obtains.
std::weak_ptr<QSceneLoadModule>& Running() {
    // Weak, so the static neither keeps a module alive nor dangles once it is gone.
    static std::weak_ptr<QSceneLoadModule> running;
    return running;
}

void OfferBundle(const std::shared_ptr<QBundle>& bundle) {
    auto module = Running().lock();
    if (!module || module->isDestroyed()) return;
    const auto& job = module->currentLoader();
    // A bundle obtained while the job is in another state is not added to it.
    if (job && job->currentState() == EWMultBatchLoaderState::Loading) job->AddBundle(bundle);
}
}  // namespace

QSceneLoadModule::QSceneLoadModule() : QSceneLoadModule(nullptr) {}

QSceneLoadModule::QSceneLoadModule(std::shared_ptr<QLaunchLoader> launchLoader)
    : _launchLoader(launchLoader ? std::move(launchLoader) : std::make_shared<QLaunchLoader>()) {
    QAssetBatchRecord::InstallLoadModuleHooks();
    QLoadModule::bundleObtainedHook = &OfferBundle;
}

QSceneLoadModule::~QSceneLoadModule() = default;

bool QSceneLoadModule::EnterLoading(const std::shared_ptr<QMultBatchLoader>& loader, const platform::Args&) {
    if (!loader || isDestroyed()) return false;
    if (loader == _currentLoader && loader->progress() != 1.0f && !loader->isDestroyed()) return true;
    // Started before the running scene is left, so a refused job costs nothing.
    if (!loader->Enter()) return false;
    Running() = SharedAs<QSceneLoadModule>();
    if (auto scenes = Q::Module<QSceneModule>()) scenes->LeaveCurrent();
    // The replaced job is destroyed here, since nothing would drive it any longer.
    if (_currentLoader && _currentLoader != loader) RemoveFromDirveList(_currentLoader, true);
    _currentLoader = loader;
    AddToDirveList(loader);
    return true;
}

void QSceneLoadModule::DoLateUpdate() {
    QModule::DoLateUpdate();
    auto launch = std::dynamic_pointer_cast<QLaunchLoader>(_currentLoader);
    if (!launch || launch->progress() != 1.0f) return;
    RemoveFromDirveList(_currentLoader, true);
    _currentLoader = nullptr;
    // The statistics uploader holds its records back until the launch job is done.
    QStatisticsModule::ReleaseHeldRecords();
}

void QSceneLoadModule::DoDestroy() {
    if (!isDestroyed()) {
        if (_launchLoader) _launchLoader->RetrieveLaunchLoadedAsset();
        _launchLoader = nullptr;
        // Another module may have taken the slot since, and its entry must stay.
        if (Running().lock().get() == this) Running().reset();
    }
    QModule::DoDestroy();
    _currentLoader = nullptr;
}

}  // namespace qelto
