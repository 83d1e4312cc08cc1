/*
 * Adds launch bookkeeping to the loading bar. Opened starts the clock and re-arms a flag; the
 * first update that finds the target reached then sets the flag, logs the launch kind and
 * duration, and raises the archive's launch count. The launch kind depends on a static flag shared
 * by all instances, which the first record clears.
 */
#include "framework/ui/QFirstLoadingPanel.h"

#include <cmath>
#include <string>

#include "framework/core/Q.h"
#include "framework/core/QLaunchManager.h"
#include "framework/resources/QSceneModule.h"
#include "framework/services/QArchiveModule.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace qelto {

bool QFirstLoadingPanel::_isGameStart = true;

namespace {

// The scene module's current scene by its type name; empty without one.
std::string CurrentSceneName() {
    auto scenes = Q::Module<QSceneModule>();
    auto scene = scenes ? scenes->currentScene() : nullptr;
    return scene ? scene->Type().FullName() : std::string();
}

}  // namespace

QFirstLoadingPanel::QFirstLoadingPanel() : QBaseLoadingPanel(kTemplateName) {}

void QFirstLoadingPanel::Opened() {
    QBaseLoadingPanel::Opened();
    // A harness may run the panel without a bootstrap.
    if (auto* launcher = QLaunchManager::instance()) launcher->CloseStartUI();
    _openedTime = platform::Time::realtimeSinceStartup();
    _doStstistics = false;
}

void QFirstLoadingPanel::DoUpdate() {
    QBaseLoadingPanel::DoUpdate();
    // Tests the target rather than the shown bar, so the time measured leaves out the bar's
    // catching up.
    if (_doStstistics || !TargetReached()) return;
    _doStstistics = true;
    auto archive = Q::ArchiveModule();
    const char* prefix = "<color=#00ff00>Restart to ";
    if (_isGameStart) {
        _isGameStart = false;
        // Read before the count is raised below, so 0 means no launch of this version has
        // completed yet. Without an archive it also counts as 0.
        const int launches = archive ? archive->currentVersionCompleteLaunchTimes() : 0;
        prefix = launches == 0 ? "<color=#00ff00>First launch to " : "<color=#00ff00>Other launch to ";
    }
    if (Q::logEnable) {
        const long cost = std::lround(platform::Time::realtimeSinceStartup() - _openedTime);
        platform::Log::Info(prefix + CurrentSceneName() + ",cost " + std::to_string(cost) + " s</color>");
    }
    // Restarts are counted too, and the count goes up even when logging is off.
    if (archive)
        archive->set_currentVersionCompleteLaunchTimes(archive->currentVersionCompleteLaunchTimes() + 1);
    else
        platform::Log::Warning("没有存档模块,无法记录完成启动的次数");
}

}  // namespace qelto
