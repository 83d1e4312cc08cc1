#include "framework/core/QEntry.h"

#include <cstdint>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QCallBackModule.h"
#include "framework/core/QLaunchVideo.h"
#include "framework/core/QPlatform.h"
#include "framework/core/QTools.h"
#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/Hooks.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/device/AnalyticsSession.h"

namespace qelto {

QREGISTER(QEntry);

namespace {

QEntry* g_instance = nullptr;

// The framework's own modules in teardown order: callback, scene, scene loader, UI, audio, load. Each
// module joins this list (at its place) in the layer that builds it.
const std::vector<platform::Type>& FrameworkModulesInTeardownOrder() {
    static const std::vector<platform::Type> order = {
        &QCallBackModule::StaticType(),
    };
    return order;
}

bool IsFrameworkModule(platform::Type type) {
    for (auto t : FrameworkModulesInTeardownOrder())
        if (type->Is(*t)) return true;
    return false;
}

bool IsMobilePlatform(const std::string& platformName) {
    return platformName == "Android" || platformName == "IPhonePlayer" || platformName == "iOS";
}

// A text as its file holds it, without a UTF-8 byte-order mark.
std::string_view WithoutBom(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

// A session's start as a date: its elapsed milliseconds counted from year 1.
std::string SessionTime(std::int64_t elapsedMs) {
    constexpr std::int64_t kMaxMs = 315537897599999;  // 9999-12-31 23:59:59.999
    std::int64_t ms = elapsedMs < 0 ? 0 : (elapsedMs > kMaxMs ? kMaxMs : elapsedMs);
    return platform::DateTime{ms * 10000}.Format();
}

std::string SessionLine(const char* prefix, platform::AnalyticsSessionState state, std::int64_t sessionId,
                        std::int64_t elapsedMs) {
    return std::string(prefix) + platform::AnalyticsSession::Current().userId() +
           "，会话状态= " + platform::AnalyticsSessionStateName(state) +
           ",会话ID=" + std::to_string(sessionId) + ",会话开始时间=" + SessionTime(elapsedMs);
}

void OnSessionStateChanged(platform::AnalyticsSessionState state, std::int64_t sessionId,
                           std::int64_t elapsedMs, bool changed) {
    if (!Q::logEnable) return;
    platform::Log::Info(SessionLine("<color=#00ff00>用户会话信息 userID=", state, sessionId, elapsedMs) +
                        "，会话是否改变=" + (changed ? "True" : "False") + "</color>");
}

// The engine's bundle cache arrives with the asset-bundle layer; until then there is nothing to empty.
void ClearEngineBundleCache() {}

}  // namespace

QEntry::~QEntry() {
    if (g_instance == this) g_instance = nullptr;
}

QEntry* QEntry::instance() {
    return g_instance;
}

const std::shared_ptr<QConfig>& QEntry::config() {
    if (!_config) {
        _config = CreateConfig();
        if (!_config) _config = std::make_shared<QConfig>();
    }
    return _config;
}

std::shared_ptr<QConfig> QEntry::CreateConfig() {
    return std::make_shared<QConfig>();
}

std::shared_ptr<QGameMachine> QEntry::CreateGameMachine() {
    return std::make_shared<QGameMachine>();
}

void QEntry::OnCreated() {
    auto* go = gameObject();
    if (!g_instance) {
        g_instance = this;
        _registered = true;
        platform::GameObject::DontDestroyOnLoad(go);
    } else {
        const std::string& name = Type().FullName();
        if (g_instance->gameObject() == go) {
            platform::Log::Warning("只允许挂载一个 " + name);
            platform::Component::DestroyImmediate(
                std::static_pointer_cast<platform::Component>(shared_from_this()));
        } else {
            platform::Log::Warning("只允许存在一个 " + name);
            platform::GameObject::DestroyImmediate(go);
        }
        return;
    }
    if (_playLaunchVideo) {
        if (auto* video = go->GetComponentInChildren<QLaunchVideo>())
            _launchVideoPlayer = std::static_pointer_cast<QLaunchVideo>(video->shared_from_this());
    }
    _playLaunchVideo = !_launchVideoPlayer.expired();
}

void QEntry::OnFirstFrame() {
    if (!_registered) return;
    auto& session = platform::AnalyticsSession::Current();
    if (Q::logEnable)
        platform::Log::Info(SessionLine("<color=#00ff00>当前会话信息 userID=", session.sessionState(),
                                        session.sessionId(), session.sessionElapsedTime()) +
                            "</color>");
    if (!_sessionToken) _sessionToken = session.sessionStateChanged.Add(&OnSessionStateChanged);

    const auto& device = QPlatform::Device();
    if (IsMobilePlatform(device.platformName)) platform::Time::SetTargetFrameRate(60);

    auto& prefs = QPlatform::Prefs();
    const std::string marker = AppVersionMarkerKey();
    if (!prefs.HasKey(marker)) {
        prefs.SetString(marker, kAppVersionMarkerText);
        ForgetCachedAssets(false);
    }

    if (_playLaunchVideo) return;  // the frame pass starts the configuration once the video has played
    _qelto_start_up = true;
    StartLocalConfig();
}

void QEntry::ForgetCachedAssets(bool withVersionMarker) {
    auto& prefs = QPlatform::Prefs();
    for (auto key : {EPrefsKey::Valid_full_manifest_version_code, EPrefsKey::Valid_asset_batch_from_server,
                     EPrefsKey::Valid_asset_batch_index}) {
        const std::string name = PrefsKey(key);
        if (prefs.HasKey(name)) prefs.DeleteKey(name);
    }
    if (withVersionMarker) prefs.DeleteKey(AppVersionMarkerKey());
    prefs.Save();
    ClearEngineBundleCache();
}

void QEntry::StartLocalConfig() {
    auto& cfg = *config();
    const std::string path = cfg.local_config_file_path();
    std::string text, error;
    if (QPlatform::ReadWholeFile(path, text, error))
        cfg.AttachConfigs(WithoutBom(text), false);
    else
        platform::Log::Error("本地配置文件 " + path + " 加载失败,error " + error);
    if (cfg.canHotFixs())
        StartServerConfig();
    else
        Initialize();
}

void QEntry::StartServerConfig() {
    auto& cfg = *config();
    const std::string url = cfg.server_config_file_path();
    auto* http = QPlatform::Http();
    if (!http) {
        platform::Log::Error("服务器配置文件 " + url + " 加载失败,error no HTTP client");
        Initialize();
        return;
    }
    // Outside mode Request a slow server must not hold up the start.
    int timeoutSeconds = cfg.assets_update_mode == EUpdateMode::Request ? 0 : 2;
    _serverConfigRequest = http->Get(url, timeoutSeconds);
    if (!_serverConfigRequest) {
        platform::Log::Error("服务器配置文件 " + url + " 加载失败,error the request could not be made");
        Initialize();
    }
}

void QEntry::PollServerConfig() {
    if (!_serverConfigRequest || !_serverConfigRequest->IsDone()) return;
    auto request = std::move(_serverConfigRequest);
    _serverConfigRequest = nullptr;
    auto& cfg = *config();
    if (!request->IsError())
        cfg.AttachConfigs(WithoutBom(request->Body()), true);
    else
        platform::Log::Error("服务器配置文件 " + cfg.server_config_file_path() + " 加载失败,error " +
                             request->ErrorText());
    Initialize();
}

void QEntry::Initialize() {
    if (_initialized || !_registered) return;
    _initialized = true;
    auto& cfg = *config();

    Q::logEnable = cfg.show_log;
    if (!cfg.show_log) platform::Log::SetFilter(platform::LogLevel::Warning);

    if (cfg.clean_cache) ForgetCachedAssets(true);

    AddAllModules();
    // Without a registered save module, one read from the preferences store joins here (archive layer).

    InitializeModules();

    _gameMachine = CreateGameMachine();
    if (!_gameMachine) _gameMachine = std::make_shared<QGameMachine>();
    platform::SafeHook(_gameMachine.get(), "Initialize", [&] { _gameMachine->Initialize(); });

    _archiveModule = FindArchiveModule();
    // Then: the statistics session (statistics layer) and the first loading panel, whose opening carries the
    // asset update chain on (UI layer).
}

void QEntry::InitializeModules() {
    const auto order = _initializeOrder;
    for (auto type : order) {
        auto it = _type2ModuleDict.find(type);
        if (it == _type2ModuleDict.end() || !platform::Alive(it->second)) continue;
        auto module = it->second;
        platform::SafeHook(module.get(), "Initialize", [&] { module->Initialize(); });
    }
}

void QEntry::AddAllModules() {
    // Framework modules in their fixed order: load, callback, audio, UI, scene loader, scene. Each joins
    // here, at its place, in the layer that builds it.
    AddModule(std::make_shared<QCallBackModule>());
}

bool QEntry::AddModule(const std::shared_ptr<QModule>& targetModule) {
    if (!targetModule) {
        platform::Log::Error("AddModule: no module given");
        return false;
    }
    const platform::TypeInfo& newType = targetModule->Type();
    platform::Type replaced = nullptr;
    for (size_t i = 0; i < _typesList.size(); ++i) {
        platform::Type registered = _typesList[i];
        if (newType.IsSubclassOf(*registered)) {
            auto old = _moduleList[i];
            _type2ModuleDict.erase(registered);
            _typesList.erase(_typesList.begin() + static_cast<std::ptrdiff_t>(i));
            _moduleList.erase(_moduleList.begin() + static_cast<std::ptrdiff_t>(i));
            if (old && !old->isDestroyed())
                platform::SafeHook(old.get(), "DoDestroy", [&] { old->DoDestroy(); });
            if (Q::logEnable)
                platform::Log::Info("使用 " + newType.FullName() + " 替换 " + registered->FullName());
            replaced = registered;
            break;
        }
        if (registered->IsSubclassOf(newType)) {
            if (Q::logEnable) platform::Log::Warning("模块父类需要替换子类模块，Are you sure？");
            return false;
        }
    }
    if (_type2ModuleDict.count(&newType)) {
        platform::Log::Error("重复添加" + newType.FullName() + "!");
        return false;
    }
    _type2ModuleDict[&newType] = targetModule;
    _typesList.push_back(&newType);
    _moduleList.push_back(targetModule);
    bool placed = false;
    if (replaced) {
        for (auto& t : _initializeOrder) {
            if (t == replaced) {
                t = &newType;
                placed = true;
                break;
            }
        }
    }
    if (!placed) _initializeOrder.push_back(&newType);
    return true;
}

std::shared_ptr<QModule> QEntry::GetModule(platform::Type type) const {
    if (!type) return nullptr;
    for (size_t i = 0; i < _typesList.size(); ++i)
        if (_typesList[i]->Is(*type)) return _moduleList[i];
    return nullptr;
}

template <class F>
void QEntry::ForEachModule(const char* pass, F&& f) {
    const size_t n = _moduleList.size();
    for (size_t i = 0; i < n && i < _moduleList.size(); ++i) {
        QModule* module = _moduleList[i].get();
        if (!module || module->isDestroyed()) continue;
        platform::SafeHook(module, pass, [&] { f(*module); });
    }
}

void QEntry::OnFrame() {
    if (!_registered) return;
    if (_playLaunchVideo && !_qelto_start_up) {
        auto video = _launchVideoPlayer.lock();
        if (!platform::Alive(video) || video->isVedioComplete()) {
            _qelto_start_up = true;
            StartLocalConfig();
        }
    }
    PollServerConfig();
    if (!_gameMachine) return;
    platform::SafeHook(_gameMachine.get(), "DoUpdate", [&] { _gameMachine->DoUpdate(); });
    ForEachModule("DoUpdate", [](QModule& m) { m.DoUpdate(); });
}

void QEntry::OnFixedStep() {
    if (!_gameMachine) return;
    platform::SafeHook(_gameMachine.get(), "DoFixedUpdate", [&] { _gameMachine->DoFixedUpdate(); });
    ForEachModule("DoFixedUpdate", [](QModule& m) { m.DoFixedUpdate(); });
}

void QEntry::OnLateFrame() {
    if (!_gameMachine) return;
    platform::SafeHook(_gameMachine.get(), "DoLateUpdate", [&] { _gameMachine->DoLateUpdate(); });
    ForEachModule("DoLateUpdate", [](QModule& m) { m.DoLateUpdate(); });
}

void QEntry::OnGuiPass() {
    if (!_gameMachine || !_config || !_config->show_gui) return;
    platform::SafeHook(_gameMachine.get(), "DoGui", [&] { _gameMachine->DoGui(); });
    ForEachModule("DoGui", [](QModule& m) { m.DoGui(); });
}

void QEntry::OnAppPause(bool pause) {
    if (!_registered) return;
    _inPaused = pause;
    if (_gameMachine) {
        platform::SafeHook(_gameMachine.get(), "DoApplicationPause",
                           [&] { _gameMachine->DoApplicationPause(pause); });
        ForEachModule("DoApplicationPause", [pause](QModule& m) { m.DoApplicationPause(pause); });
    }
    if (pause && _archiveModule) {
        ArchiveSaveAll(*_archiveModule);
        ArchiveUploadToCloud(*_archiveModule);
    }
}

void QEntry::OnAppQuit() {
    if (!_registered) return;
    if (_gameMachine) {
        platform::SafeHook(_gameMachine.get(), "DoApplicationQuit",
                           [&] { _gameMachine->DoApplicationQuit(); });
        ForEachModule("DoApplicationQuit", [](QModule& m) { m.DoApplicationQuit(); });
    }
    // A pause has saved already.
    if (!_inPaused && _archiveModule) ArchiveSaveAll(*_archiveModule);
    // The teardown runs now; keep this component and its object alive until the hook returns.
    auto self = shared_from_this();
    auto* go = gameObject();
    if (!go) return;
    auto object = go->Self();
    platform::GameObject::DestroyImmediate(object);
}

void QEntry::SaveArchive() {
    if (_archiveModule) ArchiveSaveAll(*_archiveModule);
}

void QEntry::OnLaunchLoaderComplete(bool success) {
    auto& cfg = *config();
    const auto& device = QPlatform::Device();
    if (Q::logEnable)
        platform::Log::Info(std::string("<color=#00ff00>系统语言 ") +
                            platform::SystemLanguageName(device.systemLanguage) + "</color>");
    if (auto row = QTools::TextRowByIndex(0); row && !QTools::HasLanguageColumn(*row, cfg.currentLanguage)) {
        platform::Log::Info(std::string("<color=#00ff00>当前语言配置表不包含,") +
                            platform::SystemLanguageName(cfg.currentLanguage) + "游戏使用" +
                            platform::SystemLanguageName(platform::SystemLanguage::English) + "运行</color>");
        cfg.currentLanguage = platform::SystemLanguage::English;
    }
    if (Q::logEnable)
        platform::Log::Info(std::string("<color=#00ff00>游戏语言 ") +
                            platform::SystemLanguageName(cfg.currentLanguage) + "</color>");
    // Background caching of further batches is switched on here once the load module has it.
    if (success) LaunchComplete();
}

void QEntry::OnDestroyed() {
    if (!_registered) return;
    if (_sessionToken) {
        platform::AnalyticsSession::Current().sessionStateChanged.Remove(_sessionToken);
        _sessionToken = 0;
    }
    if (_serverConfigRequest) {
        _serverConfigRequest->Abort();
        _serverConfigRequest = nullptr;
    }
    // Game modules (and every other module that is not one of the framework's) first, in registration order.
    for (size_t i = 0; i < _moduleList.size(); ++i) {
        auto module = _moduleList[i];
        if (!module || module->isDestroyed() || IsFrameworkModule(_typesList[i])) continue;
        platform::SafeHook(module.get(), "DoDestroy", [&] { module->DoDestroy(); });
    }
    for (auto type : FrameworkModulesInTeardownOrder()) {
        auto module = GetModule(type);
        if (!module || module->isDestroyed()) continue;
        platform::SafeHook(module.get(), "DoDestroy", [&] { module->DoDestroy(); });
    }
    _type2ModuleDict.clear();
    _typesList.clear();
    _moduleList.clear();
    _initializeOrder.clear();
    if (_gameMachine) {
        auto machine = std::move(_gameMachine);
        _gameMachine = nullptr;
        if (!machine->isDestroyed())
            platform::SafeHook(machine.get(), "DoDestroy", [&] { machine->DoDestroy(); });
    }
    _archiveModule = nullptr;
    if (g_instance == this) g_instance = nullptr;
    _registered = false;
    // Unloading unused assets joins here with the asset-bundle layer.
}

}  // namespace qelto
