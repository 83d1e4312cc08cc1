/*
 * Times each loading from Opened to the first update whose target has reached 1, and logs the
 * result with the current scene's type name. Opened re-arms the flag, so a panel that is opened
 * again reports again.
 */
#include "framework/ui/QOtherLoadingPanel.h"

#include <cmath>
#include <string>

#include "framework/core/Q.h"
#include "framework/resources/QSceneModule.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace qelto {

QOtherLoadingPanel::QOtherLoadingPanel() : QBaseLoadingPanel(kTemplateName) {}

QOtherLoadingPanel::QOtherLoadingPanel(std::string templateName)
    : QBaseLoadingPanel(std::move(templateName)) {}

void QOtherLoadingPanel::Opened() {
    QBaseLoadingPanel::Opened();
    _openedTime = platform::Time::realtimeSinceStartup();
    _doStatisitics = false;
}

void QOtherLoadingPanel::DoUpdate() {
    QBaseLoadingPanel::DoUpdate();
    if (_doStatisitics || !TargetReached()) return;
    // Set before the logging check, so the flag marks the end of loading even when nothing is
    // logged.
    _doStatisitics = true;
    if (!Q::logEnable) return;
    auto scenes = Q::Module<QSceneModule>();
    auto scene = scenes ? scenes->currentScene() : nullptr;
    const long cost = std::lround(platform::Time::realtimeSinceStartup() - _openedTime);
    platform::Log::Info("<color=#00ff00>Loading to " + (scene ? scene->Type().FullName() : std::string()) +
                        ",cost " + std::to_string(cost) + " s</color>");
}

}  // namespace qelto
