/*
 * Holds the address statistics are sent to and keeps one component reachable through a shared
 * pointer. Creation claims that pointer and then lets non-empty deployment values replace the
 * fields; destruction gives it up. Both clean-up paths compare the pointer with themselves first,
 * so a rejected duplicate can't clear the holder's claim.
 */
#include "framework/services/QStatisticsSetting.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/io/Settings.h"

namespace qelto {

QREGISTER(QStatisticsSetting);

namespace {
QStatisticsSetting* g_instance = nullptr;
}  // namespace

QStatisticsSetting::~QStatisticsSetting() {
    if (g_instance == this) g_instance = nullptr;
}

QStatisticsSetting* QStatisticsSetting::instance() {
    return g_instance && !g_instance->IsDestroyed() ? g_instance : nullptr;
}

void QStatisticsSetting::Set(std::string projectName, std::string logStore, std::string serverAddress) {
    _projectName = std::move(projectName);
    _logStore = std::move(logStore);
    _serverAddress = std::move(serverAddress);
}

void QStatisticsSetting::OnCreated() {
    // With a live holder present, the newcomer removes itself before it claims the pointer or
    // reads any setting.
    if (instance()) {
        platform::Component::DestroyImmediate(
            std::static_pointer_cast<platform::Component>(shared_from_this()));
        return;
    }
    g_instance = this;
    if (auto* go = gameObject()) platform::GameObject::DontDestroyOnLoad(go);
    auto* engine = platform::Engine::Current();
    auto* settings = engine ? engine->services().Find<platform::DeploymentSettings>() : nullptr;
    if (!settings) return;
    // An empty value leaves the field as the scene or the defaults set it.
    auto take = [settings](const char* key, std::string& field) {
        std::string value = settings->Get(key);
        if (!value.empty()) field = std::move(value);
    };
    take("statistics.project", _projectName);
    take("statistics.logstore", _logStore);
    take("statistics.endpoint", _serverAddress);
}

void QStatisticsSetting::OnDestroyed() {
    if (g_instance == this) g_instance = nullptr;
}

}  // namespace qelto
