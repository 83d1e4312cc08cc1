#pragma once
// The one component through which the engine drives the framework. It reads the configuration, registers
// and initialises the modules, creates the game machine, drives the machine and then every module on each
// pass, saves on pause and quit, and tears everything down in a fixed order when destroyed.
//
// Subclasses (the game's entry) override AddAllModules (call this one first, then add their own),
// CreateConfig, CreateGameMachine, OnFirstFrame / OnFrame (call this one) and LaunchComplete.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/QConfig.h"
#include "framework/core/QGameMachine.h"
#include "framework/core/QModule.h"
#include "platform/core/Component.h"
#include "platform/io/Http.h"

namespace qelto {

class QLaunchVideo;

class QEntry : public platform::Component {
    QTYPE(QEntry, platform::Component)
public:
    QEntry() = default;
    ~QEntry() override;

    // The live entry; null before one is created and once it is torn down.
    static QEntry* instance();

    const std::shared_ptr<QGameMachine>& gameMachine() const { return _gameMachine; }
    // Created on first use: CreateConfig(), or a plain QConfig when that gives none.
    const std::shared_ptr<QConfig>& config();

    // Shares of the first loading bar: package caching, server caching, launch loader.
    virtual float packAssetProgressTotal() const { return 0.3f; }
    virtual float cdnAssetProgressTotal() const { return 0.3f; }
    virtual float launchLoaderProgressTotal() const { return 0.4f; }

    void OnCreated() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnFixedStep() override;
    void OnLateFrame() override;
    void OnGuiPass() override;
    void OnAppPause(bool pause) override;
    void OnAppQuit() override;
    void OnDestroyed() final;

    // Registers the framework modules in their fixed order.
    virtual void AddAllModules();
    virtual std::shared_ptr<QConfig> CreateConfig();
    virtual std::shared_ptr<QGameMachine> CreateGameMachine();
    // Once per entry, after the configuration files have been read.
    virtual void Initialize();
    // The game takes over here once the launch loader has finished.
    virtual void LaunchComplete() {}

    // Registers a module. A module whose type is a strict subclass of a registered one replaces it (the old
    // one is destroyed); a module whose subclass is registered, and a second module of the same type, are
    // refused. False when refused.
    bool AddModule(const std::shared_ptr<QModule>& targetModule);
    // The first registered module (drive order) of the type or a strict subclass; null when none.
    std::shared_ptr<QModule> GetModule(platform::Type type) const;
    template <class T>
    std::shared_ptr<T> GetModule() const {
        return std::dynamic_pointer_cast<T>(GetModule(&T::StaticType()));
    }
    // Registration order, which is also the drive order (a replacing module is appended).
    const std::vector<platform::Type>& typesList() const { return _typesList; }
    // Initialisation order: a replacing module takes the place of the module it replaced.
    const std::vector<platform::Type>& initializeOrder() const { return _initializeOrder; }

    bool inPaused() const { return _inPaused; }
    bool qeltoStartUp() const { return _qelto_start_up; }
    bool initialized() const { return _initialized; }
    bool playLaunchVideo() const { return _playLaunchVideo; }

    // The save module, known after initialisation.
    const std::shared_ptr<QModule>& archiveModule() const { return _archiveModule; }
    // Saves the whole save document when a save module is known (a restart asks for this).
    void SaveArchive();

    // The asset update chain, from the first loading panel's opening on: the install-package caching pass
    // (unless updates are off or the valid batch came from the content server), the content-server pass,
    // then the launch loader behind the loading state, whose completion is OnLaunchLoaderComplete.
    void StartAssetUpdate();

    // Launch completion, reported by the launch loader's loading state: checks the language against the
    // text sheet (English when it has no column for it), switches the load module's background caching on,
    // then hands over to LaunchComplete on success.
    void OnLaunchLoaderComplete(bool success);
    // OnLaunchLoaderComplete succeeded and handed over to LaunchComplete.
    bool launchCompleted() const { return _launchCompleted; }

    void VisitFields(platform::FieldVisitor& v) override { v("_playLaunchVideo", _playLaunchVideo); }

protected:
    // Save-module seam: which module is the save module (the registered QArchiveModule), and how to save
    // it whole (SaveAll) and queue its cloud upload without a callback (UploadArchive2Cloud).
    virtual std::shared_ptr<QModule> FindArchiveModule();
    virtual void ArchiveSaveAll(QModule& archive);
    virtual void ArchiveUploadToCloud(QModule& archive);

private:
    void StartLocalConfig();
    void StartServerConfig();
    void PollServerConfig();
    void InitializeModules();
    // Opens the first loading panel directly; its opening starts the asset update chain.
    void OpenFirstLoadingPanel();
    // Steps of the asset update chain, each the completion of the game-machine state before it.
    void OnPackAssetsCached(bool success);
    void OnServerAssetsCached(bool success);
    void OnAssetUpdateComplete();
    // A completion that reaches this entry only while it is still the live one.
    std::function<void(bool)> Continue(void (QEntry::*step)(bool));
    // Forgets the recorded asset batch, saves the store and empties the engine's bundle cache.
    void ForgetCachedAssets(bool withVersionMarker);
    template <class F>
    void ForEachModule(const char* pass, F&& f);

    std::shared_ptr<QGameMachine> _gameMachine;
    std::shared_ptr<QConfig> _config;
    bool _playLaunchVideo = true;
    std::weak_ptr<QLaunchVideo> _launchVideoPlayer;
    std::shared_ptr<QModule> _archiveModule;
    bool _qelto_start_up = false;
    bool _inPaused = false;
    std::unordered_map<platform::Type, std::shared_ptr<QModule>> _type2ModuleDict;
    std::vector<platform::Type> _typesList;
    // _typesList's modules, in the same order: the passes walk this.
    std::vector<std::shared_ptr<QModule>> _moduleList;
    std::vector<platform::Type> _initializeOrder;
    bool _initialized = false;
    bool _launchCompleted = false;
    bool _registered = false;  // this is the entry instance() returns
    std::shared_ptr<platform::HttpRequest> _serverConfigRequest;
    std::uint64_t _sessionToken = 0;
};

}  // namespace qelto
