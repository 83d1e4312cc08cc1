/*
 * Starts the game: registers the modules, prepares them in a fixed order, loads the game scene and
 * opens the first screen. Control passes on through callbacks: LaunchComplete starts the scene
 * load, OnGameSceneEntered opens the tutorial overlay, OpenFirstScreen opens the story or the home
 * screen, and OnFirstScreenOpened closes the loading screen and starts the scene and the music. A
 * stage whose callback does not come ends the chain there. The callbacks hold the entry weakly and
 * do nothing once it is destroyed or replaced.
 */
#include "game/progression/MEntry.h"

#include <string>

#include "framework/core/Q.h"
#include "framework/core/QPlatform.h"
#include "framework/resources/QSceneModule.h"
#include "framework/services/QAudioModule.h"
#include "framework/ui/QFirstLoadingPanel.h"
#include "game/bridges/MTTsdkModule.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/gameplay/GameScene.h"
#include "game/progression/MArchive.h"
#include "game/progression/MDailyLoginModule.h"
#include "game/progression/MGuideModule.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MLevelModule.h"
#include "game/progression/MOnlineGiftModule.h"
#include "game/progression/MOpenModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/progression/MTimeModule.h"
#include "game/progression/MWeaponModule.h"
#include "game/progression/MstandbyTaskModule.h"
#include "game/progression/UmbrellaModule.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGuidePanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MStoryPanel.h"
#include "game/screens/MUIModule.h"
#include "game/sheets/Sheets.h"
#include "platform/core/Hooks.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace archery {

QREGISTER(MEntry);

namespace {

// The save's tutorial chapter while the story's first chapter is still to be read.
constexpr int kFirstStoryChapter = 1;

}  // namespace

void MEntry::OnFirstFrame() {
    // The target rate is set only with vsync off; with it on, the display paces the frames.
    if (platform::Time::vSyncCount() == 0) platform::Time::SetTargetFrameRate(60);
    QEntry::OnFirstFrame();
}

void MEntry::OnFrame() {
    QEntry::OnFrame();
}

void MEntry::AddAllModules() {
    QEntry::AddAllModules();
    // The save first: the modules built next cache it and subscribe to its events as they initialise.
    auto archive = qelto::QArchiveModule::ReadFromPrefs<MArchive>();
    AddModule(std::make_shared<MUIModule>());
    AddModule(archive);
    AddModule(std::make_shared<MWeaponModule>());
    AddModule(std::make_shared<MLevelModule>());
    AddModule(std::make_shared<MItemModule>());
    AddModule(std::make_shared<MstandbyTaskModule>());
    AddModule(std::make_shared<MTimeModule>());
    AddModule(std::make_shared<MTTsdkModule>());
    AddModule(std::make_shared<MOpenModule>());
    AddModule(std::make_shared<RangersSDKModule>());
    AddModule(std::make_shared<MGuideModule>());
    AddModule(std::make_shared<MOnlineGiftModule>());
    AddModule(std::make_shared<UmbrellaModule>());
    AddModule(std::make_shared<MDailyLoginModule>());
    AddModule(std::make_shared<MStatisticsModule>());
    // Entering the game scene warms up the in-level screen; an attempt's end opens the level-end screen.
    GameScene::InLevelPanelType() = &MGamePanel::StaticType();
    GameScene::LevelEndPanelType() = &MOverPanel::StaticType();
}

void MEntry::RunLaunchStep(const char* name, const std::function<void()>& step) {
    platform::SafeHook(this, name, step);
}

template <class M>
void MEntry::InitModule(const char* name, void (M::*init)()) {
    auto module = GetModule<M>();
    if (!module) {
        platform::Log::Error(std::string("MEntry: ") + name + " is skipped: no " +
                             M::StaticType().FullName() + " is registered");
        // A missing module costs just its own step; LaunchComplete goes on with the next.
        return;
    }
    // The lambda refers to the locals module and init, so the step has to run before this method
    // returns.
    RunLaunchStep(name, [&] { (module.get()->*init)(); });
}

void MEntry::LaunchComplete() {
    // The day rollover comes after the modules that add their saved records, so its resets reach them.
    InitModule("RangersSDKModule.Init", &RangersSDKModule::Init);
    InitModule("MWeaponModule.Init", &MWeaponModule::Init);
    InitModule("MLevelModule.Init", &MLevelModule::Init);
    // Comes before the login step, because a first launch reports the coin record's count there
    // and sends 0 when there is none.
    InitModule("MItemModule.Init", &MItemModule::Init);
    InitModule("MstandbyTaskModule.Init", &MstandbyTaskModule::Init);
    InitModule("MOnlineGiftModule.Init", &MOnlineGiftModule::Init);
    InitModule("UmbrellaModule.Init", &UmbrellaModule::Init);
    InitModule("MDailyLoginModule.Init", &MDailyLoginModule::Init);
    InitModule("MTTsdkModule.InitAllAD", &MTTsdkModule::InitAllAD);
    InitModule("MGuideModule.InitAfterLaunch", &MGuideModule::InitAfterLaunch);
    InitModule("MOpenModule.InitAndAdjustOpenDatas", &MOpenModule::InitAndAdjustOpenDatas);
    InitModule("MArchive.DoWhenPlayerLoginGame", &MArchive::DoWhenPlayerLoginGame);
    // Follows the login step, so on a first launch the test group is already drawn when this runs.
    InitModule("MStatisticsModule.MSendUserData", &MStatisticsModule::MSendUserData);

    platform::Log::Info("登陆的国家是" + qelto::QPlatform::Device().regionName);

    RunLaunchStep("Q.Launch2Scene", [this] {
        auto row = qelto::Q::RowData<SceneRowData>(kGameSceneRow);
        if (!row) {
            platform::Log::Error("MEntry: scene row " + std::to_string(kGameSceneRow) +
                                 " is missing; the game stays on the loading screen");
            return;
        }
        // The scene and Launch2Scene get the same loader object; two separate ones would not share
        // their state.
        auto loader = std::make_shared<GameSceneLoader>(row->scenePath);
        auto scene = std::make_shared<GameScene>(loader);
        // The load may finish later. A weak pointer neither keeps the entry alive until then nor
        // dangles.
        std::weak_ptr<platform::Object> weak = weak_from_this();
        qelto::Q::Launch2Scene(loader, scene, [weak](bool success) {
            auto self = std::dynamic_pointer_cast<MEntry>(weak.lock());
            // An entry that still exists in memory may have been destroyed as an object or
            // replaced as the current one, so all three are tested.
            if (self && !self->IsDestroyed() && qelto::QEntry::instance() == self.get())
                self->OnGameSceneEntered(success);
        });
    });
}

// Wraps a method as a panel callback with the same liveness test as the scene callback. The panel
// passed in is ignored, so each step fetches what it needs itself.
std::function<void(const std::shared_ptr<qelto::QPanel>&)> MEntry::Then(void (MEntry::*step)()) {
    std::weak_ptr<platform::Object> weak = weak_from_this();
    return [weak, step](const std::shared_ptr<qelto::QPanel>&) {
        auto self = std::dynamic_pointer_cast<MEntry>(weak.lock());
        if (self && !self->IsDestroyed() && qelto::QEntry::instance() == self.get()) (self.get()->*step)();
    };
}

void MEntry::OnGameSceneEntered(bool success) {
    // A failed load may leave a scene that is not the game's: open nothing on it.
    if (!success) {
        platform::Log::Error("游戏场景加载失败,不打开任何界面,游戏停留在加载界面");
        return;
    }
    auto ui = qelto::Q::UIModule();
    // Checked first because the first screen opens only from the overlay's callback: without the
    // overlay nothing would carry the launch on.
    if (!ui || !ui->GetPanel<MGuidePanel>()) {
        platform::Log::Error(
            "MEntry: no tutorial overlay is registered; the game stays on the loading screen");
        return;
    }
    RunLaunchStep("MGuidePanel.Open",
                  [&] { ui->OpenPanel<MGuidePanel>(true, Then(&MEntry::OpenFirstScreen)); });
}

void MEntry::OpenFirstScreen() {
    auto archive = qelto::Q::ArchiveModule<MArchive>();
    auto ui = qelto::Q::UIModule();
    if (!ui) return;
    // FirstLaunch leaves the chapter at 1, so a new player gets the story; another value, such as
    // 2, or a missing save leads to the home screen. Both paths go on to OnFirstScreenOpened.
    if (archive && archive->GuideChapter == kFirstStoryChapter)
        RunLaunchStep("MStoryPanel.Open",
                      [&] { ui->OpenPanel<MStoryPanel>(false, Then(&MEntry::OnFirstScreenOpened)); });
    else
        RunLaunchStep("MHomePanel.Open",
                      [&] { ui->OpenPanel<MHomePanel>(false, Then(&MEntry::OnFirstScreenOpened)); });
}

void MEntry::OnFirstScreenOpened() {
    // The four steps are kept separate: a return inside one lambda ends just that step, and the
    // next one still starts.
    RunLaunchStep("RangersSDKModule.OnInitInfo", [] {
        auto archive = qelto::Q::ArchiveModule<MArchive>();
        auto rangers = qelto::Q::Module<RangersSDKModule>();
        auto items = qelto::Q::Module<MItemModule>();
        if (!archive || !rangers || !items) {
            platform::Log::Error("MEntry: OnInitInfo is skipped: the save, item or bridge module is missing");
            return;
        }
        // The coin count is read at this point, after the item module's Init and the login step
        // have run.
        rangers->OnInitInfo(archive->weaponLevel, items->GetItemCount(static_cast<int>(EItem::COIN)),
                            archive->playerConfig);
    });
    // Closed only after the first screen has opened, so the loading screen stays up until there is
    // something to show.
    RunLaunchStep("QFirstLoadingPanel.Close", [] {
        if (auto ui = qelto::Q::UIModule()) ui->ClosePanel<qelto::QFirstLoadingPanel>(false, nullptr, false);
    });
    RunLaunchStep("GameScene.EntryGame", [this] {
        auto sceneModule = GetModule<qelto::QSceneModule>();
        // The result is null for a missing scene module, no current scene or a scene of another
        // type, so the one test below covers all three.
        auto scene =
            std::dynamic_pointer_cast<GameScene>(sceneModule ? sceneModule->currentScene() : nullptr);
        if (!scene) {
            platform::Log::Error("MEntry: the current scene is not the game scene; EntryGame is skipped");
            return;
        }
        scene->EntryGame();
    });
    RunLaunchStep("QAudioModule.Play", [] {
        if (auto audio = qelto::Q::AudioModule()) audio->Play(kBackgroundMusic);
    });
}

}  // namespace archery
