/*
 * Drives one loading job from a game state. DoEnter stores the arguments, the first DoUpdate
 * submits the job, and later passes poll its progress. The phase carries the outcome: Complete
 * when the job ended, Break when it was refused or its scene failed to load, and DoLeave reads it
 * to decide whether the state may be replaced.
 */
#include "framework/resources/QLoadingState.h"

#include "framework/core/Q.h"
#include "framework/resources/QSceneLoadModule.h"
#include "framework/resources/QSceneLoader.h"
#include "framework/resources/QSceneModule.h"
#include "platform/assets/AssetLoad.h"
#include "platform/core/Log.h"

namespace qelto {

namespace {
// Initialising this constant performs the registration during static initialisation; its value is
// never read.
[[maybe_unused]] const bool kRegistered = QGameMachine::RegisterStartupState(
    &QLoadingState::StaticType(), 200,
    [](const std::shared_ptr<QGameMachine>& machine) { return std::make_shared<QLoadingState>(machine); });
}  // namespace

float QLoadingState::progress() const {
    if (!_loadingStateArgs || !_loadingStateArgs->loader) return 0.0f;
    // Maps the job's 0 to 1 onto the state's range: with 0.2 to 0.6 and a job at 0.5, the result
    // is 0.2 + 0.5 x 0.4 = 0.4.
    return progressStart() + _loadingStateArgs->loader->progress() * (progressEnd() - progressStart());
}

bool QLoadingState::DoEnter(const QState::Ptr& preState, const QStateArgsPtr& stateArgs) {
    auto args = std::dynamic_pointer_cast<LoadingStateArgs>(stateArgs);
    if (!args || !args->loader) {
        platform::Log::Error("Loading状态参数异常，无法进入Loading!");
        // Completes with the passed arguments, since _loadingStateArgs has not been replaced yet.
        DoComplete(stateArgs, false);
        return false;
    }
    if (!QProgressState::DoEnter(preState, stateArgs)) return false;
    _loadingStateArgs = args;
    platform::UnloadUnusedAssets();
    _startloader = false;
    return true;
}

void QLoadingState::DoUpdate() {
    QProgressState::DoUpdate();
    if (_phase != EStatePhase::Doing || !_loadingStateArgs) return;
    const auto& job = _loadingStateArgs->loader;
    if (!_startloader) {
        _startloader = true;
        auto sceneLoading = Q::Module<QSceneLoadModule>();
        if (!sceneLoading || !sceneLoading->EnterLoading(job)) {
            platform::Log::Error("进入 " + job->Type().FullName() + " 失败……");
            // A refused job never runs: end without success (and let DoLeave take it), or the machine would
            // retry leaving forever and block every later trunk state.
            _phase = EStatePhase::Break;
        }
        return;
    }
    // The exact comparison works because the job holds 0.99 until its finishing pass, which
    // assigns 1.0f itself.
    if (job->progress() != 1.0f) return;
    _phase = EStatePhase::Complete;
    if (!_loadingStateArgs->scene) return;
    // This type check is what makes the static_cast below valid.
    if (job->Type().Is(QSceneLoader::StaticType())) {
        // A scene whose bundle did not load is not entered, and the change reports no success.
        if (auto* sceneJob = static_cast<QSceneLoader*>(job.get()); sceneJob->sceneLoadFailed()) {
            platform::Log::Error("场景资源 " + sceneJob->sceneBundlePath() + " 加载失败,不进入 " +
                                 _loadingStateArgs->scene->Type().FullName());
            _phase = EStatePhase::Break;
            return;
        }
        if (auto scenes = Q::Module<QSceneModule>()) scenes->EnterScene(_loadingStateArgs->scene);
    } else {
        platform::Log::Error("只有使用WSceneLoader加载的资源才可以进入QScene……");
    }
}

bool QLoadingState::DoLeave(const QState::Ptr& nextState) {
    if (_phase != EStatePhase::Break && _loadingStateArgs && _loadingStateArgs->loader &&
        _loadingStateArgs->loader->progress() < 1.0f)
        return false;
    // The base may still refuse, so the flag is reset only after it agrees; clearing it earlier
    // would submit the running job again.
    if (!QProgressState::DoLeave(nextState)) return false;
    _startloader = false;
    return true;
}

}  // namespace qelto
