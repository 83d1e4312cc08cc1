#pragma once
// The game's screens over the shipped content: an install package built from content/, a real entry with the
// framework modules, a UI module holding the screens, and the progression modules, launched and initialised
// as at launch completion. The game scene is entered on request with a shooting controller that notes what
// the screens ask of it.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/Q.h"
#include "framework/data/QSheetRegistry.h"
#include "framework/resources/QSceneModule.h"
#include "framework/services/QAudioModule.h"
#include "framework/ui/QUIModule.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/ShootGameController.h"
#include "game/progression/MArchive.h"
#include "game/progression/MDailyLoginModule.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MLevelModule.h"
#include "game/progression/MOnlineGiftModule.h"
#include "game/progression/MOpenModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/progression/MTimeModule.h"
#include "game/progression/MWeaponModule.h"
#include "game/progression/MstandbyTaskModule.h"
#include "game/progression/UmbrellaModule.h"
#include "game/screens/MChoosePanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MGiftPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MLevelListPanel.h"
#include "game/screens/MStandbyTaskPanel.h"
#include "game/screens/MStoryPanel.h"
#include "game/screens/MWeaponPanel.h"
#include "game/screens/ScreenKit.h"
#include "platform/assets/Template.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/device/NativeBridge.h"
#include "platform/io/JsonText.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"
#include "tests/framework/resources/LaunchFixture.h"
#include "tests/game/gameplay/GameSceneHooks.h"
#include "tests/game/progression/ProgressionFixture.h"
#include "tests/game/screens/NotingController.h"
#include "tests/support/GameContent.h"
#include "tests/support/TestFiles.h"

namespace screens_test {

using namespace archery;

// A screen that keeps the arguments of each opening.
template <class P>
class Spy : public P {
    QTYPE(Spy, P)
public:
    void Open(bool direct, const platform::Args& args) override {
        opens.push_back(args);
        P::Open(direct, args);
    }
    std::vector<platform::Args> opens;
};

// The screens this suite opens, registered like the game's UI module does.
class ScreenUIModule : public qelto::QUIModule {
    QTYPE(ScreenUIModule, qelto::QUIModule)
public:
    void Initialize() override {
        QUIModule::Initialize();
        AddLogic(qelto::QPanel::Create<MHomePanel>());
        AddLogic(qelto::QPanel::Create<Spy<MGameStartPanel>>());
        AddLogic(qelto::QPanel::Create<MChoosePanel>());
        AddLogic(qelto::QPanel::Create<Spy<MGamePanel>>());
        AddLogic(qelto::QPanel::Create<Spy<MGiftPanel>>());
        AddLogic(qelto::QPanel::Create<Spy<MWeaponPanel>>());
        AddLogic(qelto::QPanel::Create<MLevelListPanel>());
        AddLogic(qelto::QPanel::Create<MStandbyTaskPanel>());
        AddLogic(qelto::QPanel::Create<MStoryPanel>());
    }
};

class ScreenEntry : public qelto::QEntry {
    QTYPE(ScreenEntry, qelto::QEntry)
public:
    void AddAllModules() override {
        QEntry::AddAllModules();
        AddModule(std::make_shared<ScreenUIModule>());
        progression_test::AddProgressionModules([this](auto module) { AddModule(module); });
    }
    void LaunchComplete() override {
        progression_test::LaunchProgressionModules();
        ++launches();
    }
    static int& launches() {
        static int n = 0;
        return n;
    }
};

// Remembers the clip of every voice started.
class NotingAudio : public platform::SilentAudioBackend {
public:
    platform::AudioVoice StartVoice(const std::shared_ptr<const platform::AudioClip>& clip, double position,
                                    const platform::VoiceSettings& settings) override {
        started.push_back(clip ? clip->Name() : "");
        return SilentAudioBackend::StartVoice(clip, position, settings);
    }
    std::vector<std::string> started;
};

class ScreenFixture : public launch_test::LaunchFixture {
protected:
    static constexpr const char* kClickClip = "ui_click";

    void SetUp() override {
        LaunchFixture::SetUp();
        qelto::QSheetRegistry::Clear();
        ScreenEntry::launches() = 0;
        std::filesystem::copy(
            std::filesystem::path(ARCHERY_SOURCE_DIR) / "content", content_,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        // Level templates: the screens need only that a level loads; level 5's is left out, a level whose
        // bundle fails.
        for (const char* level : {"level_001", "level_002", "level_003", "level_004"})
            WriteContent(std::string("uiproject/Assets/QBundles/Levels/") + level + ".prefab",
                         std::string("{\"name\":\"") + level + "\"}");
        std::filesystem::remove(content_ / "uiproject/Assets/QBundles/Levels/level_005.prefab");
        BuildPackage();
        Configure("UPDATE_MODE=off\nSHOW_LOG=false");
        bridge_ = platform::RecordingNativeBridge::Install(engine());
        audio_ = std::make_shared<NotingAudio>();
        platform::AudioSystem::Install(engine(), audio_);
    }
    void TearDown() override {
        // A failure is easier to read with what went wrong on the way.
        if (HasFailure())
            for (const auto& e : log().Entries())
                if (e.level != platform::LogLevel::Info) std::cerr << "  log: " << e.text << "\n";
        scene_ = nullptr;
        if (controller_ && !controller_->isDestroyed()) controller_->DoDestroy();
        controller_ = nullptr;
        if (screenEntry_) platform::GameObject::DestroyImmediate(screenEntry_);
        screenEntry_ = nullptr;
        qelto::QSheetRegistry::Clear();
        LaunchFixture::TearDown();
    }

    // Launches with the save the preferences hold (none: a fresh player).
    void Launch() {
        // The sheets as the game has them once launched (the launch loader lets its own uses go).
        std::string problems;
        testing_support::RegisterContentSheets(std::string(ARCHERY_SOURCE_DIR) + "/content/sheets", problems);
        ASSERT_EQ(problems, "");
        // The shipped entry template with this suite's entry on it.
        auto parsed = platform::ParseJson<platform::Json>(testing_support::ReadAll(
            std::filesystem::path(ARCHERY_SOURCE_DIR) / "content/resources/entry.prefab.json"));
        ASSERT_TRUE(parsed);
        platform::Json entryJson = *parsed;
        entryJson["components"][0]["type"] = ScreenEntry::StaticType().FullName();
        std::string error;
        auto entryTemplate = platform::ObjectTemplate::FromJson(entryJson, &error);
        ASSERT_TRUE(entryTemplate) << error;
        screenEntry_ = entryTemplate->Instantiate();
        ASSERT_TRUE(screenEntry_ && screenEntry_->GetComponent<ScreenEntry>());
        ASSERT_TRUE(FramesUntil([] { return ScreenEntry::launches() > 0; }));
        platform::Log::SetFilter(platform::LogLevel::Info);
        ASSERT_TRUE(save());
        PlayedAudio();
    }

    // Enters the game scene and gives it the noting controller.
    void EnterGameScene() {
        auto loader = std::make_shared<GameSceneLoader>("uiproject/assets/qbundles/scenes/gamescene.scene");
        scene_ = std::make_shared<GameScene>(loader);
        bool done = false;
        qelto::Q::Launch2Scene(loader, scene_, [&](bool) { done = true; });
        ASSERT_TRUE(FramesUntil([&] { return done; }));
        controller_ = std::make_shared<NotingController>(stage_);
        scene_->gameController = controller_;
    }

    template <class P>
    std::shared_ptr<P> Panel() {
        return qelto::Q::UIModule() ? qelto::Q::UIModule()->GetPanel<P>() : nullptr;
    }
    // Opens the screen and runs frames until it is opened; null when it never was.
    template <class P>
    std::shared_ptr<P> OpenNow(const platform::Args& args = {}) {
        auto ui = qelto::Q::UIModule();
        if (!ui) return nullptr;
        ui->OpenPanel<P>(false, nullptr, args);
        auto panel = ui->GetPanel<P>();
        return RunUntil([&] { return panel && panel->isOpened(); }, 600) ? panel : nullptr;
    }
    // The arguments of the screen's latest opening, once it has opened; empty when it did not.
    template <class P>
    platform::Args OpenedWith(int frames = 600) {
        auto spy = std::dynamic_pointer_cast<Spy<P>>(Panel<P>());
        if (!spy) {
            ADD_FAILURE() << "no spy on this screen";
            return {};
        }
        const auto before = spy->opens.size();
        if (!RunUntil([&] { return spy->opens.size() > before || spy->isOpened(); }, frames)) return {};
        return spy->opens.empty() ? platform::Args{} : spy->opens.back();
    }
    template <class P>
    bool Opened() {
        auto p = Panel<P>();
        return p && p->isOpened();
    }
    template <class P>
    bool WillOpen() {
        auto ui = qelto::Q::UIModule();
        return ui && ui->IsPanelWillOpened<P>();
    }
    template <class P>
    bool CloseNow() {
        auto ui = qelto::Q::UIModule();
        if (!ui) return false;
        ui->ClosePanel<P>(false, nullptr, false);
        auto panel = ui->GetPanel<P>();
        return RunUntil([&] { return panel && panel->isClosed(); }, 600);
    }
    // Clicks the button (its click event, as a tap on it delivers).
    static void Click(const std::weak_ptr<platform::Button>& button) {
        auto b = button.lock();
        ASSERT_TRUE(b) << "no such button";
        b->onClick().Invoke();
    }
    // Clips started since the last call, in order.
    std::vector<std::string> PlayedAudio() {
        Frames(10);  // the clip's bundle loads first
        auto out = audio_->started;
        audio_->started.clear();
        return out;
    }

    // The funnel records queued so far with that step name.
    int FunnelRecords(const std::string& name) {
        auto stats = Mod<MStatisticsModule>();
        stats->FillEventCommonValue(static_cast<const qelto::QStatDict*>(nullptr));
        int n = 0;
        for (const auto& r : save()->logCacheList())
            if (r.find("funnelName=" + name + "&") != std::string::npos) ++n;
        return n;
    }

    std::shared_ptr<MArchive> save() const { return qelto::Q::ArchiveModule<MArchive>(); }
    template <class T>
    static std::shared_ptr<T> Mod() {
        return qelto::Q::Module<T>();
    }

    std::shared_ptr<platform::RecordingNativeBridge> bridge_;
    std::shared_ptr<NotingAudio> audio_;
    std::shared_ptr<platform::GameObject> screenEntry_;
    std::shared_ptr<GameScene> scene_;
    ScreenStage stage_;
    std::shared_ptr<NotingController> controller_;
    gameplay_test::KeepGameSceneHooks gameSceneHooks_;
};

}  // namespace screens_test
