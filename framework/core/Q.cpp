#include "framework/core/Q.h"

#include "framework/core/QClientSetting.h"
#include "framework/core/QEntry.h"

namespace qelto {

bool Q::logEnable = false;

std::shared_ptr<QCallBackModule> Q::CallBackModule() {
    return QCallBackModule::Current();
}

std::shared_ptr<QGameMachine> Q::GameMachine() {
    auto* entry = QEntry::instance();
    return entry ? entry->gameMachine() : nullptr;
}

std::shared_ptr<QConfig> Q::GameConfig() {
    auto* entry = QEntry::instance();
    return entry ? entry->config() : nullptr;
}

std::shared_ptr<QModule> Q::Module(platform::Type type) {
    auto* entry = QEntry::instance();
    return entry ? entry->GetModule(type) : nullptr;
}

std::string Q::GetABPath(int projectIndex, const std::string& oppositePath) {
    return QClientSetting::instance().GetBundlePath(projectIndex, oppositePath);
}

std::string Q::GetAtlasABPath(int projectIndex, const std::string& oppositePath) {
    return QClientSetting::instance().GetSpriteAtlasBundlePath(projectIndex, oppositePath);
}

}  // namespace qelto
