/*
 * Resolves modules, panels, the game machine and configuration from the live entry, and starts the
 * scene changes and asset batch requests that run as machine states. The module getters share weak
 * caches with the typed forms in the header, while the machine and configuration are looked up on
 * every call. Requests that cannot start, or have nothing to do, answer through the callback
 * module; the others hand their callback to the state they enter.
 */
#include "framework/core/Q.h"

#include "framework/core/QClientSetting.h"
#include "framework/core/QEntry.h"
#include "framework/resources/QAssetBatchRecord.h"
#include "framework/resources/QAssetsCacheState.h"
#include "framework/resources/QLoadingState.h"
#include "framework/resources/QSceneLoader.h"
#include "framework/services/QArchiveModule.h"
#include "framework/services/QAudioModule.h"
#include "framework/services/QStatisticsModule.h"
#include "framework/ui/QOtherLoadingPanel.h"
#include "framework/ui/QUIModule.h"
#include "platform/core/Log.h"

namespace qelto {

bool Q::logEnable = false;

// Not cached here: the module class itself keeps track of the current one.
std::shared_ptr<QCallBackModule> Q::CallBackModule() {
    return QCallBackModule::Current();
}

// Weak, so the cache never keeps a module alive after a restart has dropped it.
std::weak_ptr<QArchiveModule> Q::_dataModule;

std::shared_ptr<QArchiveModule> Q::ArchiveModule() {
    return Refresh(_dataModule);
}

std::weak_ptr<QAudioModule> Q::_audioModule;

std::shared_ptr<QAudioModule> Q::AudioModule() {
    return Refresh(_audioModule);
}

std::weak_ptr<QStatisticsModule> Q::_statisticsModule;

std::shared_ptr<QStatisticsModule> Q::StatisticsModule() {
    return Refresh(_statisticsModule);
}

std::weak_ptr<QUIModule> Q::_uiModule;

std::shared_ptr<QUIModule> Q::UIModule() {
    return Refresh(_uiModule);
}

std::shared_ptr<QPanel> Q::Panel(platform::Type t) {
    auto ui = UIModule();
    return ui ? ui->GetPanel(t) : nullptr;
}

// The entry is tested first because these getters may be called when there is none; callers have
// to handle null.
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

namespace {

// A result handed to the callback on the callback module's next pass, never from inside the call.
void Report(const std::function<void(bool)>& callback, bool value) {
    // An empty callback is allowed and means that the caller does not want the result.
    if (!callback) return;
    auto callbacks = Q::CallBackModule();
    // Without a callback module the result is only logged and the callback never runs; calling it
    // directly would break the promise that it is not run inside the request.
    if (!callbacks) {
        platform::Log::Error(std::string("没有回调模块,无法回报结果 ") + (value ? "true" : "false"));
        return;
    }
    // Callback and value are captured by copy, as the caller's variables are gone by the time this
    // runs.
    callbacks->AddCallBack(0, [callback, value](const platform::Args&) { callback(value); });
}

}  // namespace

void Q::Launch2Scene(const std::shared_ptr<QSceneLoader>& loader, const std::shared_ptr<QScene>& scene,
                     std::function<void(bool)> cb) {
    auto* entry = QEntry::instance();
    auto machine = GameMachine();
    if (!entry || !machine) {
        platform::Log::Error("Launch2Scene: 没有游戏状态机,无法切换场景");
        Report(cb, false);
        return;
    }
    // The bar goes on from where the launch stages left it: shares of 0.3, 0.4 and 0.1 would make
    // loading run from 0.8 to 1.
    const float start =
        entry->packAssetProgressTotal() + entry->cdnAssetProgressTotal() + entry->launchLoaderProgressTotal();
    machine->Enter<QLoadingState>(
        std::make_shared<LoadingStateArgs>(loader, scene, std::move(cb), start, 1.0f));
}

void Q::Loading2Scene(const std::shared_ptr<QSceneLoader>& loader, const std::shared_ptr<QScene>& scene,
                      std::function<void(bool)> cb) {
    auto ui = UIModule();
    // Checked before opening, since the state is entered only from the panel's opened callback;
    // without a panel the caller would get no answer.
    if (!ui || !ui->GetPanel<QOtherLoadingPanel>()) {
        platform::Log::Error("Loading2Scene: 没有可用的加载界面,无法切换场景");
        Report(cb, false);
        return;
    }
    ui->OpenPanel<QOtherLoadingPanel>(
        false,
        [loader, scene, cb](const std::shared_ptr<QPanel>&) {
            // Looked up again rather than captured, because the machine may have gone or been
            // replaced while the panel was opening.
            auto machine = GameMachine();
            if (!machine) {
                platform::Log::Error("Loading2Scene: 没有游戏状态机,无法切换场景");
                Report(cb, false);
                return;
            }
            machine->Enter<QLoadingState>(std::make_shared<LoadingStateArgs>(loader, scene, cb, 0.0f, 1.0f));
        },
        {});
}

void Q::RequestAssetBatch(int index, std::function<void(bool)> callback, float progressStart_,
                          float progressEnd_) {
    auto archive = ArchiveModule();
    // Without an archive module the index comes from the asset batch record instead.
    const int valid =
        archive ? archive->valid_asset_batch_index() : QAssetBatchRecord::ValidAssetBatchIndex();
    // A higher valid batch covers the lower ones: with 3 valid, a request for 2 succeeds at once
    // and one for 4 goes on to caching.
    if (valid >= index) {
        Report(callback, true);
        return;
    }
    auto config = GameConfig();
    auto machine = GameMachine();
    if (config && machine && config->hotFixEnable()) {
        // The server root is used only if the configuration allows hot fixes; otherwise the same
        // caching state runs against the packaged assets.
        std::string root =
            config->canHotFixs() ? config->server_asset_root_path() : config->pack_asset_root_path();
        // From here the state owns the callback, so returning without a Report avoids a second
        // answer.
        machine->Enter<QAssetsCacheState>(std::make_shared<QAssetsCacheStateArgs>(
            std::move(root), index, std::move(callback), progressStart_, progressEnd_));
        return;
    }
    Report(callback, false);
}

}  // namespace qelto
