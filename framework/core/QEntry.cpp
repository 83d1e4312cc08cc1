/*
 * Runs the framework from one engine component, from the first frame to teardown. The local
 * configuration is read first, then the server's when updates are allowed, and only then does
 * Initialize build the modules and the game machine. The first loading panel then starts a chain
 * of game-machine states, each calling the next step through a completion that checks the entry is
 * still live. The registered flag keeps a rejected duplicate inert, and the module passes wait for
 * the game machine to exist.
 */
#include "framework/core/QEntry.h"

#include <cstdint>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QCallBackModule.h"
#include "framework/core/QLaunchVideo.h"
#include "framework/core/QPlatform.h"
#include "framework/core/QTools.h"
#include "framework/resources/QAssetBatchRecord.h"
#include "framework/resources/QAssetsCacheState.h"
#include "framework/resources/QLoadModule.h"
#include "framework/resources/QLoadingState.h"
#include "framework/resources/QSceneLoadModule.h"
#include "framework/resources/QSceneModule.h"
#include "framework/services/QArchiveModule.h"
#include "framework/services/QAudioModule.h"
#include "framework/services/QStatisticsModule.h"
#include "framework/ui/QFirstLoadingPanel.h"
#include "framework/ui/QUIModule.h"
#include "platform/assets/AssetLoad.h"
#include "platform/assets/BundleCache.h"
#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/Hooks.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/device/AnalyticsSession.h"

namespace qelto {

QREGISTER(QEntry);

namespace {

// Does not own the entry. OnCreated sets it; OnDestroyed and the destructor clear it.
QEntry* g_instance = nullptr;

// The framework's own modules in teardown order: callback, scene, scene loader, UI, audio, load. Each
// module joins this list (at its place) in the layer that builds it.
const std::vector<platform::Type>& FrameworkModulesInTeardownOrder() {
    // This is the registration order reversed, except that the callback module, registered second,
    // goes first.
    static const std::vector<platform::Type> order = {
        &QCallBackModule::StaticType(), &QSceneModule::StaticType(), &QSceneLoadModule::StaticType(),
        &QUIModule::StaticType(),       &QAudioModule::StaticType(), &QLoadModule::StaticType(),
    };
    return order;
}

bool IsFrameworkModule(platform::Type type) {
    // Is also accepts subclasses, so a game module that replaced a framework one is torn down in
    // the framework's slot, not with the game modules.
    for (auto t : FrameworkModulesInTeardownOrder())
        if (type->Is(*t)) return true;
    return false;
}

bool IsMobilePlatform(const std::string& platformName) {
    return platformName == "Android" || platformName == "IPhonePlayer" || platformName == "iOS";
}

// A text as its file holds it, without a UTF-8 byte-order mark.
std::string_view WithoutBom(std::string_view text) {
    // Only the view moves, by the mark's three bytes; the caller's string must outlive the result.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

// A session's start as a date: its elapsed milliseconds counted from year 1.
std::string SessionTime(std::int64_t elapsedMs) {
    // The clamp keeps the date within years 1 to 9999, and the largest value times 10000 still
    // fits in 64 bits. A negative time becomes 0. Each millisecond is 10000 ticks, so 86400000 ms
    // gives the second day of year 1.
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
    // The flag is read at each event, so a subscription made before Initialize still follows the
    // configured value.
    if (!Q::logEnable) return;
    platform::Log::Info(SessionLine("<color=#00ff00>用户会话信息 userID=", state, sessionId, elapsedMs) +
                        "，会话是否改变=" + (changed ? "True" : "False") + "</color>");
}

void ClearEngineBundleCache() {
    if (auto cache = platform::BundleCache::Current()) cache->ClearAll();
}

}  // namespace

QEntry::~QEntry() {
    // A rejected duplicate also ends here and must not clear the live entry's pointer.
    if (g_instance == this) g_instance = nullptr;
}

QEntry* QEntry::instance() {
    return g_instance;
}

const std::shared_ptr<QConfig>& QEntry::config() {
    // Callers dereference the result unchecked, so a null from an overridden CreateConfig is
    // replaced by a plain QConfig.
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
        // On the same object only this component may go, because destroying the object would take
        // the live entry with it. A duplicate on another object is removed together with that
        // object.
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
    // From here on the flag means that a video was really found. Without one, OnFirstFrame starts
    // the configuration itself instead of waiting.
    _playLaunchVideo = !_launchVideoPlayer.expired();
}

void QEntry::OnFirstFrame() {
    if (!_registered) return;
    auto& session = platform::AnalyticsSession::Current();
    if (Q::logEnable)
        platform::Log::Info(SessionLine("<color=#00ff00>当前会话信息 userID=", session.sessionState(),
                                        session.sessionId(), session.sessionElapsedTime()) +
                            "</color>");
    // A token of 0 means not subscribed, which prevents a second subscription and tells
    // OnDestroyed whether there is one to remove.
    if (!_sessionToken) _sessionToken = session.sessionStateChanged.Add(&OnSessionStateChanged);

    const auto& device = QPlatform::Device();
    if (IsMobilePlatform(device.platformName)) platform::Time::SetTargetFrameRate(60);

    auto& prefs = QPlatform::Prefs();
    const std::string marker = AppVersionMarkerKey();
    // A missing marker means the cached assets have to be dropped once. The marker is set first so
    // that the save inside ForgetCachedAssets stores it too, and false keeps that call from
    // deleting it again.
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
    // With the marker gone, the next start finds no key in OnFirstFrame and empties the cache once
    // more.
    if (withVersionMarker) prefs.DeleteKey(AppVersionMarkerKey());
    prefs.Save();
    ClearEngineBundleCache();
}

void QEntry::StartLocalConfig() {
    auto& cfg = *config();
    const std::string path = cfg.local_config_file_path();
    std::string text, error;
    // A failed read is logged and the start goes on with the values the configuration already
    // holds.
    if (QPlatform::ReadWholeFile(path, text, error))
        cfg.AttachConfigs(WithoutBom(text), false);
    else
        platform::Log::Error("本地配置文件 " + path + " 加载失败,error " + error);
    // This has to follow the attach above, since the local file can decide whether the server is
    // asked at all.
    if (cfg.canHotFixs())
        StartServerConfig();
    else
        Initialize();
}

// Each failure to make the request falls through to Initialize, so the game still starts on the
// local configuration.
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
    // This only begins the request. OnFrame polls for the answer, and initialisation waits until
    // then.
    _serverConfigRequest = http->Get(url, timeoutSeconds);
    if (!_serverConfigRequest) {
        platform::Log::Error("服务器配置文件 " + url + " 加载失败,error the request could not be made");
        Initialize();
    }
}

void QEntry::PollServerConfig() {
    if (!_serverConfigRequest || !_serverConfigRequest->IsDone()) return;
    // Taking the request out of the member first means the answer is handled once, even if
    // Initialize leads back here or to teardown.
    auto request = std::move(_serverConfigRequest);
    _serverConfigRequest = nullptr;
    auto& cfg = *config();
    // The server text is attached after the local one, and with true instead of false. An error
    // leaves the local configuration in use, and Initialize runs either way.
    if (!request->IsError())
        cfg.AttachConfigs(WithoutBom(request->Body()), true);
    else
        platform::Log::Error("服务器配置文件 " + cfg.server_config_file_path() + " 加载失败,error " +
                             request->ErrorText());
    Initialize();
}

void QEntry::Initialize() {
    // The flag is set before any work, so a nested or repeated call returns at once.
    if (_initialized || !_registered) return;
    _initialized = true;
    auto& cfg = *config();

    Q::logEnable = cfg.show_log;
    if (!cfg.show_log) platform::Log::SetFilter(platform::LogLevel::Warning);

    // This comes before any module is created, so none of them can start from the forgotten
    // records. Passing true drops the version marker as well.
    if (cfg.clean_cache) ForgetCachedAssets(true);

    // Virtual: a subclass adds its own modules here, possibly a save module, so the fallback check
    // has to come after it.
    AddAllModules();
    // The framework's fallback: without a registered save module, one read from the preferences store.
    if (!GetModule<QArchiveModule>()) AddModule(QArchiveModule::ReadFromPrefs<QArchiveModule>());

    // The game machine does not exist yet, so gameMachine() is null while the modules initialise.
    InitializeModules();

    _gameMachine = CreateGameMachine();
    if (!_gameMachine) _gameMachine = std::make_shared<QGameMachine>();
    platform::SafeHook(_gameMachine.get(), "Initialize", [&] { _gameMachine->Initialize(); });

    // Looked up once and kept for pause, quit and SaveArchive, so the save module has to be
    // registered before this point.
    _archiveModule = FindArchiveModule();
    // The user record on the first completed launches of this version, then the session event.
    if (auto statistics = GetModule<QStatisticsModule>()) {
        // The launch count comes from the save module if there is one, otherwise from the
        // preferences with 0 as default. Counts 0 and 1 send the user record; 2 does not.
        auto archive = GetModule<QArchiveModule>();
        int launches = archive ? archive->currentVersionCompleteLaunchTimes()
                               : QPlatform::Prefs().GetInt(LaunchCounterKey(), 0);
        if (launches <= 1)
            platform::SafeHook(statistics.get(), "SendUserDataImmediately",
                               [&] { statistics->SendUserDataImmediately(); });
        platform::SafeHook(statistics.get(), "SendSessionStartEvent",
                           [&] { statistics->SendSessionStartEvent(); });
    }
    // Last, because the asset update may start at once and StartAssetUpdate returns without doing
    // anything when there is no game machine.
    OpenFirstLoadingPanel();
}

void QEntry::InitializeModules() {
    // A copy, because a module's Initialize may add or replace modules and change the member list.
    // Types added meanwhile are not visited by this loop.
    const auto order = _initializeOrder;
    for (auto type : order) {
        auto it = _type2ModuleDict.find(type);
        // A type replaced during the loop has left the dictionary and is skipped.
        if (it == _type2ModuleDict.end() || !platform::Alive(it->second)) continue;
        auto module = it->second;
        platform::SafeHook(module.get(), "Initialize", [&] { module->Initialize(); });
    }
}

// This order becomes both the initialisation and the drive order, so modules a subclass adds after
// calling this one come later in both.
void QEntry::AddAllModules() {
    // Framework modules in their fixed order: load, callback, audio, UI, scene loader, scene. Each joins
    // here, at its place, in the layer that builds it.
    AddModule(std::make_shared<QLoadModule>());
    AddModule(std::make_shared<QCallBackModule>());
    AddModule(std::make_shared<QAudioModule>());
    AddModule(std::make_shared<QUIModule>());
    AddModule(std::make_shared<QSceneLoadModule>());
    AddModule(std::make_shared<QSceneModule>());
}

// Registers without initialising; InitializeModules does that in one later sweep. The dictionary
// and the two parallel lists have to change together, or an index would pair a type with the wrong
// module.
bool QEntry::AddModule(const std::shared_ptr<QModule>& targetModule) {
    if (!targetModule) {
        platform::Log::Error("AddModule: no module given");
        return false;
    }
    const platform::TypeInfo& newType = targetModule->Type();
    platform::Type replaced = nullptr;
    for (size_t i = 0; i < _typesList.size(); ++i) {
        platform::Type registered = _typesList[i];
        // Example: with load, audio and UI registered, adding a subclass of audio gives the drive
        // order load, UI, new audio, but the initialisation order load, new audio, UI.
        if (newType.IsSubclassOf(*registered)) {
            // This copy keeps the old module alive after it leaves the lists. It is destroyed
            // after removal, so a lookup made from its DoDestroy no longer finds it, nor yet its
            // successor.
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
        // The more derived module stays: it already answers lookups for the base type, so the base
        // is refused.
        if (registered->IsSubclassOf(newType)) {
            if (Q::logEnable) platform::Log::Warning("模块父类需要替换子类模块，Are you sure？");
            return false;
        }
    }
    // The subclass tests above are strict, so a second module of exactly the same type gets this
    // far and is refused here.
    if (_type2ModuleDict.count(&newType)) {
        platform::Log::Error("重复添加" + newType.FullName() + "!");
        return false;
    }
    _type2ModuleDict[&newType] = targetModule;
    _typesList.push_back(&newType);
    _moduleList.push_back(targetModule);
    bool placed = false;
    // Overwriting the old slot lets modules that initialise after the replaced one still find its
    // successor ready.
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
    // A scan rather than a dictionary lookup, because the dictionary is keyed by exact type and a
    // caller may ask for a base type.
    for (size_t i = 0; i < _typesList.size(); ++i)
        if (_typesList[i]->Is(*type)) return _moduleList[i];
    return nullptr;
}

template <class F>
void QEntry::ForEachModule(const char* pass, F&& f) {
    // The count is taken up front, so modules added during a pass wait for the next one. The
    // second bound in the loop covers a list that became shorter, for example through teardown.
    const size_t n = _moduleList.size();
    for (size_t i = 0; i < n && i < _moduleList.size(); ++i) {
        QModule* module = _moduleList[i].get();
        if (!module || module->isDestroyed()) continue;
        platform::SafeHook(module, pass, [&] { f(*module); });
    }
}

void QEntry::OnFrame() {
    if (!_registered) return;
    // A video that was destroyed or has expired counts as finished, so losing it cannot block the
    // start. The start-up flag makes this happen once.
    if (_playLaunchVideo && !_qelto_start_up) {
        auto video = _launchVideoPlayer.lock();
        if (!platform::Alive(video) || video->isVedioComplete()) {
            _qelto_start_up = true;
            StartLocalConfig();
        }
    }
    // Must run before the game machine check, since the server's answer is what leads to the
    // machine being created. That machine then gets its first update in the same frame.
    PollServerConfig();
    if (!_gameMachine) return;
    platform::SafeHook(_gameMachine.get(), "DoUpdate", [&] { _gameMachine->DoUpdate(); });
    ForEachModule("DoUpdate", [](QModule& m) { m.DoUpdate(); });
}

void QEntry::OnFixedStep() {
    // No registered check is needed: only a registered entry ever gets a game machine, and
    // teardown clears it.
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
    // Reads the member instead of config(), so this pass never creates a configuration. The switch
    // is read on each pass.
    if (!_gameMachine || !_config || !_config->show_gui) return;
    platform::SafeHook(_gameMachine.get(), "DoGui", [&] { _gameMachine->DoGui(); });
    ForEachModule("DoGui", [](QModule& m) { m.DoGui(); });
}

void QEntry::OnAppPause(bool pause) {
    if (!_registered) return;
    // Stored even before the game machine exists, because OnAppQuit uses it to decide whether to
    // save.
    _inPaused = pause;
    if (_gameMachine) {
        platform::SafeHook(_gameMachine.get(), "DoApplicationPause",
                           [&] { _gameMachine->DoApplicationPause(pause); });
        ForEachModule("DoApplicationPause", [pause](QModule& m) { m.DoApplicationPause(pause); });
    }
    // Saving follows the pause handlers, so what they change is included, and the upload follows
    // the save. Resuming does neither.
    if (pause && _archiveModule) {
        ArchiveSaveAll(*_archiveModule);
        ArchiveUploadToCloud(*_archiveModule);
    }
}

void QEntry::OnAppQuit() {
    if (!_registered) return;
    // The quit handlers run first so that their last changes reach the save, and both come before
    // the teardown, which releases the save module.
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

// A subclass that returns another kind of module here must override the two methods below as well,
// since they ignore anything that is not a QArchiveModule.
std::shared_ptr<QModule> QEntry::FindArchiveModule() {
    return GetModule<QArchiveModule>();
}

void QEntry::ArchiveSaveAll(QModule& archive) {
    if (auto* module = dynamic_cast<QArchiveModule*>(&archive)) module->SaveAll();
}

void QEntry::ArchiveUploadToCloud(QModule& archive) {
    if (auto* module = dynamic_cast<QArchiveModule*>(&archive)) module->UploadArchive2Cloud(nullptr);
}

void QEntry::SaveArchive() {
    // Does nothing before Initialize has found the save module and after teardown.
    if (_archiveModule) ArchiveSaveAll(*_archiveModule);
}

void QEntry::OnLaunchLoaderComplete(bool success) {
    auto& cfg = *config();
    const auto& device = QPlatform::Device();
    if (Q::logEnable)
        platform::Log::Info(std::string("<color=#00ff00>系统语言 ") +
                            platform::SystemLanguageName(device.systemLanguage) + "</color>");
    // Row 0 stands for the whole sheet when checking columns. Without any row the language stays
    // as it is.
    if (auto row = QTools::TextRowByIndex(0); row && !QTools::HasLanguageColumn(*row, cfg.currentLanguage)) {
        platform::Log::Info(std::string("<color=#00ff00>当前语言配置表不包含,") +
                            platform::SystemLanguageName(cfg.currentLanguage) + "游戏使用" +
                            platform::SystemLanguageName(platform::SystemLanguage::English) + "运行</color>");
        cfg.currentLanguage = platform::SystemLanguage::English;
    }
    if (Q::logEnable)
        platform::Log::Info(std::string("<color=#00ff00>游戏语言 ") +
                            platform::SystemLanguageName(cfg.currentLanguage) + "</color>");
    // Switched on after a failed launch load too, as the success check comes later.
    if (auto load = QLoadModule::Current()) load->SetEnableSlientCache(true);
    if (!success) {
        // Start-up stays behind the first loading screen: say so rather than wait silently.
        platform::Log::Error("启动加载没有成功完成,LaunchComplete 不会执行,游戏停留在加载界面");
        return;
    }
    // Set before the call, so an override of LaunchComplete already sees launchCompleted() as
    // true.
    _launchCompleted = true;
    LaunchComplete();
}

std::function<void(bool)> QEntry::Continue(void (QEntry::*step)(bool)) {
    // The weak pointer keeps a waiting state from holding the entry alive. A completion that
    // arrives after teardown is dropped, because the registered flag is false by then.
    std::weak_ptr<platform::Object> weak = weak_from_this();
    return [weak, step](bool success) {
        auto self = std::dynamic_pointer_cast<QEntry>(weak.lock());
        if (self && self->_registered && !self->IsDestroyed()) (self.get()->*step)(success);
    };
}

void QEntry::OpenFirstLoadingPanel() {
    // The asset update chain goes on once the first loading panel is open (delivered by the UI module's
    // update pass). Without a UI module or that panel nothing would ever open it: go on at once.
    auto ui = GetModule<QUIModule>();
    // The panel is looked up first, because only its opening callback continues the chain. That
    // callback makes the same liveness checks as Continue, but takes a panel instead of a success
    // flag.
    if (ui && ui->GetPanel<QFirstLoadingPanel>()) {
        std::weak_ptr<platform::Object> weak = weak_from_this();
        ui->OpenPanel<QFirstLoadingPanel>(true,
                                          [weak](const std::shared_ptr<QPanel>&) {
                                              auto self = std::dynamic_pointer_cast<QEntry>(weak.lock());
                                              if (self && self->_registered && !self->IsDestroyed())
                                                  self->StartAssetUpdate();
                                          },
                                          {});
        return;
    }
    platform::Log::Error("没有UI模块或首次加载界面,资源更新直接开始");
    StartAssetUpdate();
}

void QEntry::StartAssetUpdate() {
    if (!_registered || !_gameMachine) return;
    auto& cfg = *config();
    // With updates off both caching passes are skipped and the launch loader comes next.
    if (!cfg.hotFixEnable()) {
        OnAssetUpdateComplete();
        return;
    }
    // Skips the package pass by reporting it as successful, which leads straight to the server
    // pass.
    if (QAssetBatchRecord::ValidAssetBatchFromServer()) {
        OnPackAssetsCached(true);
        return;
    }
    // With the default shares this pass fills the loading bar from 0 to 0.3.
    _gameMachine->Enter<QAssetsCacheState>(std::make_shared<QAssetsCacheStateArgs>(
        cfg.pack_asset_root_path(), QAssetBatchRecord::RequestAssetBatchIndex(),
        Continue(&QEntry::OnPackAssetsCached), 0.0f, packAssetProgressTotal()));
}

// A failure is only logged, and the server pass runs regardless. Its default range on the bar is
// 0.3 to 0.6.
void QEntry::OnPackAssetsCached(bool success) {
    if (!success) {
        platform::Log::Error("游戏安装包内没有读取到一套完整的资源……");
        platform::Out("游戏安装包内没有读取到一套完整的资源……");
    }
    auto& cfg = *config();
    _gameMachine->Enter<QAssetsCacheState>(std::make_shared<QAssetsCacheStateArgs>(
        cfg.server_asset_root_path(), QAssetBatchRecord::RequestAssetBatchIndex(),
        Continue(&QEntry::OnServerAssetsCached), packAssetProgressTotal(),
        packAssetProgressTotal() + cdnAssetProgressTotal()));
}

// A failure here does not stop the start either: the launch loader runs with whatever assets are
// available.
void QEntry::OnServerAssetsCached(bool success) {
    if (!success) {
        platform::Log::Error("CDN服务器没有更新到一套完整的资源……");
        platform::Out("CDN服务器没有更新到一套完整的资源……");
    }
    OnAssetUpdateComplete();
}

void QEntry::OnAssetUpdateComplete() {
    auto& prefs = QPlatform::Prefs();
    const std::string versionKey = PrefsKey(EPrefsKey::Valid_full_manifest_version_code);
    // The recorded version tells the two cases apart: without it the game caches assets while
    // running. The server flag counts as true only above 0.
    if (prefs.HasKey(versionKey)) {
        const std::string version = std::to_string(prefs.GetInt(versionKey, 0));
        const char* fromServer =
            prefs.GetInt(PrefsKey(EPrefsKey::Valid_asset_batch_from_server), 0) > 0 ? "True" : "False";
        platform::Out("游戏使用的有效资源本本号," + version + ",是服务器资源吗? " + fromServer);
        platform::Log::Info("<color=#00ff00>游戏使用的有效资源本本号," + version + ",是服务器资源吗 " +
                            fromServer + "</color>");
    } else {
        platform::Log::Info("<color=#00ff00>当前采用运行时缓存资源策略……</color>");
        platform::Out("当前采用运行时缓存资源策略……");
    }
    auto sceneLoading = GetModule<QSceneLoadModule>();
    if (!sceneLoading) {
        platform::Log::Error("没有场景加载模块,无法运行启动加载");
        return;
    }
    // By default the range is 0.3 + 0.3 = 0.6 up to 1.0, even when the passes before it were
    // skipped.
    const float start = packAssetProgressTotal() + cdnAssetProgressTotal();
    _gameMachine->Enter<QLoadingState>(std::make_shared<LoadingStateArgs>(
        sceneLoading->launchLoader(), Continue(&QEntry::OnLaunchLoaderComplete), start,
        start + launchLoaderProgressTotal()));
}

void QEntry::OnDestroyed() {
    // Keeps a rejected duplicate, or a second call, from touching the session subscription and the
    // live instance.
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
        // Framework modules are left for the next loop, so game modules can still use them while
        // shutting down.
        if (!module || module->isDestroyed() || IsFrameworkModule(_typesList[i])) continue;
        platform::SafeHook(module.get(), "DoDestroy", [&] { module->DoDestroy(); });
    }
    for (auto type : FrameworkModulesInTeardownOrder()) {
        // The lookup accepts subclasses, so a replacement is found under the framework type it
        // replaced.
        auto module = GetModule(type);
        if (!module || module->isDestroyed()) continue;
        platform::SafeHook(module.get(), "DoDestroy", [&] { module->DoDestroy(); });
    }
    // Cleared only after the last DoDestroy, so modules can still look each other up during
    // teardown.
    _type2ModuleDict.clear();
    _typesList.clear();
    _moduleList.clear();
    _initializeOrder.clear();
    if (_gameMachine) {
        // Moved out first, so gameMachine() is already null and the passes are stopped while the
        // machine is destroyed.
        auto machine = std::move(_gameMachine);
        _gameMachine = nullptr;
        if (!machine->isDestroyed())
            platform::SafeHook(machine.get(), "DoDestroy", [&] { machine->DoDestroy(); });
    }
    _archiveModule = nullptr;
    if (g_instance == this) g_instance = nullptr;
    // From now on completions still waiting in Continue are ignored.
    _registered = false;
    // Comes last, once the entry has released its modules and game machine.
    platform::UnloadUnusedAssets();
}

}  // namespace qelto
