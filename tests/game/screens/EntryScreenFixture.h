#pragma once
// A game screen over the real install package: the game's own entry, started from the shipped entry template
// through the bootstrap, launched into the game scene and its first screen (which the fixture closes). The
// screens a screen under test leads to are spies in the game's UI module: they record the arguments they
// were opened with and open as plain panels, so a test sees what was sent without running the next screen.
#include <algorithm>
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/QEntry.h"
#include "framework/core/QLaunchManager.h"
#include "framework/core/QPlatform.h"
#include "framework/resources/QBundle.h"
#include "framework/resources/QLoadModule.h"
#include "framework/services/QAudioModule.h"
#include "framework/ui/QFirstLoadingPanel.h"
#include "framework/ui/QUIModule.h"
#include "game/bridges/MTTsdkModule.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/progression/MArchive.h"
#include "game/progression/MDailyLoginModule.h"
#include "game/progression/MEntry.h"
#include "game/progression/MItemModule.h"
#include "game/progression/MLevelModule.h"
#include "game/progression/MOnlineGiftModule.h"
#include "game/progression/MOpenModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/progression/MTimeModule.h"
#include "game/progression/MWeaponModule.h"
#include "game/progression/MstandbyTaskModule.h"
#include "game/progression/UmbrellaModule.h"
#include "game/screens/MCluePanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MGiftPanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MStandbyTaskPanel.h"
#include "game/screens/MStoryPanel.h"
#include "game/screens/MUIModule.h"
#include "game/screens/MWeaponPanel.h"
#include "platform/assets/Template.h"
#include "platform/core/Scene.h"
#include "platform/device/NativeBridge.h"
#include "platform/io/Settings.h"
#include "platform/ui/Selectable.h"
#include "tests/framework/core/CoreFixture.h"
#include "tests/game/gameplay/GameSceneHooks.h"

namespace entry_screens_test {

using namespace archery;

// What the spied screens were opened with, in opening order.
struct SpyOpening {
    std::string screen;
    platform::Args args;
};
// Screens a test runs for real rather than spied.
inline std::vector<std::string>& RealScreens() {
    static std::vector<std::string> screens;
    return screens;
}
inline std::vector<SpyOpening>& SpyOpenings() {
    static std::vector<SpyOpening> openings;
    return openings;
}

// A spy of screen `Base`: found by the base's type, records its openings and opens as a plain panel.
#define SCREENS_TEST_SPY(Base)                                        \
    class Spy##Base : public Base {                                   \
        QTYPE(Spy##Base, Base)                                        \
    public:                                                           \
        void DoStart() override { qelto::QPanel::DoStart(); }         \
        void Open(bool direct, const platform::Args& args) override { \
            SpyOpenings().push_back({#Base, args});                   \
            qelto::QPanel::Open(direct, args);                        \
        }                                                             \
        void Opened() override { qelto::QPanel::Opened(); }           \
        void Closed() override { qelto::QPanel::Closed(); }           \
    };
SCREENS_TEST_SPY(MGameStartPanel)
SCREENS_TEST_SPY(MHomePanel)
SCREENS_TEST_SPY(MGiftPanel)
SCREENS_TEST_SPY(MCluePanel)
SCREENS_TEST_SPY(MStoryPanel)
SCREENS_TEST_SPY(MWeaponPanel)
SCREENS_TEST_SPY(MStandbyTaskPanel)
SCREENS_TEST_SPY(MGamePanel)
#undef SCREENS_TEST_SPY

class ScreenUIModule : public MUIModule {
    QTYPE(ScreenUIModule, MUIModule)
public:
    template <class SpyPanel>
    void Spy(const std::string& screen) {
        const auto& real = RealScreens();
        if (std::find(real.begin(), real.end(), screen) == real.end())
            AddLogic(qelto::QPanel::Create<SpyPanel>(), true);
    }
    void Initialize() override {
        MUIModule::Initialize();
        Spy<SpyMGameStartPanel>("MGameStartPanel");
        Spy<SpyMHomePanel>("MHomePanel");
        Spy<SpyMGiftPanel>("MGiftPanel");
        Spy<SpyMCluePanel>("MCluePanel");
        Spy<SpyMStoryPanel>("MStoryPanel");
        Spy<SpyMWeaponPanel>("MWeaponPanel");
        Spy<SpyMStandbyTaskPanel>("MStandbyTaskPanel");
        Spy<SpyMGamePanel>("MGamePanel");
    }
};

// The game's entry with the test's UI module in place of the game's.
class ScreenEntry : public MEntry {
    QTYPE(ScreenEntry, MEntry)
public:
    void AddAllModules() override {
        MEntry::AddAllModules();
        AddModule(std::make_shared<ScreenUIModule>());
    }
};

class ScreenFixture : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        SpyOpenings().clear();
        qelto::QLoadModule::ResetStatics();
        qelto::QBundle::useSyncWhenLoadAsset = true;
        qelto::QBundle::loadAssetFrame = -1;
        qelto::QBundle::validAssetBatchFromServerSource = nullptr;
        // The package the build made, read in place.
        facts().rawAssetFolder = ARCHERY_PACKAGE_DIR;
        facts().SetScreen(540, 960);
        auto settings = std::make_shared<platform::DeploymentSettings>();
        settings->Override("ads.reward_slot", "test_reward_slot");
        settings->Override("ads.fullscreen_slot", "test_fullscreen_slot");
        engine().services().Set<platform::DeploymentSettings>(settings);
        bridge_ = platform::RecordingNativeBridge::Install(engine());
        qelto::QClientSetting::SetInstance(nullptr);
    }
    void TearDown() override {
        if (auto* entry = qelto::QEntry::instance(); entry && entry->gameObject())
            platform::GameObject::DestroyImmediate(entry->gameObject()->Self());
        qelto::QLoadModule::ResetStatics();
        SpyOpenings().clear();
        RealScreens().clear();
        CoreFixture::TearDown();
    }

    // Starts the bootstrap with the shipped entry template carrying ScreenEntry and runs until the game's
    // first screen is up (the game scene entered, the first loading screen closed).
    void Launch() {
        std::string text, error;
        ASSERT_TRUE(qelto::QPlatform::ReadPackageFile("resources/entry.prefab.json", text, error)) << error;
        auto at = text.find("\"type\": \"");
        for (const char* entry : {"\"archery::MEntry\"", "\"qelto::QEntry\""})
            if (auto found = text.find(entry); found != std::string::npos) {
                text.replace(found, std::string(entry).size(), "\"entry_screens_test::ScreenEntry\"");
                at = found;
                break;
            }
        ASSERT_NE(at, std::string::npos);
        auto entryTemplate = platform::ObjectTemplate::Parse(text, &error);
        ASSERT_TRUE(entryTemplate) << error;
        auto scene = platform::ParseJson(R"({"name": "Launch", "roots": [{"name": "QLaunchManager",
            "components": [{"type": "qelto::QLaunchManager", "_start_ui": "StartUI"}],
            "children": [{"name": "StartUI"}]}]})");
        ASSERT_TRUE(scene);
        engine().SwitchSceneNow(platform::BuildScene(*scene));
        auto* launcher = qelto::QLaunchManager::instance();
        ASSERT_TRUE(launcher);
        launcher->SetEntryTemplate(entryTemplate);
        // The first screen is up once the entry has told the bridge who plays.
        auto firstScreen = [this] {
            for (const auto& call : bridge_->Calls())
                if (call.member == "OnInitInfo") return true;
            return false;
        };
        ASSERT_TRUE(RunUntil(firstScreen, 900)) << "the first screen never opened:\n" << Problems();
        auto loading = qelto::Q::Panel<qelto::QFirstLoadingPanel>();
        ASSERT_TRUE(RunUntil([&] { return loading && loading->isClosed(); }, 120));
        platform::Log::SetFilter(platform::LogLevel::Info);
        save_ = qelto::Q::ArchiveModule<MArchive>();
        items_ = qelto::Q::Module<MItemModule>();
        levels_ = qelto::Q::Module<MLevelModule>();
        open_ = qelto::Q::Module<MOpenModule>();
        stats_ = qelto::Q::Module<MStatisticsModule>();
        weapons_ = qelto::Q::Module<MWeaponModule>();
        ui_ = qelto::Q::UIModule();
        over_ = qelto::Q::Panel<MOverPanel>();
        ASSERT_TRUE(save_ && items_ && levels_ && open_ && stats_ && weapons_ && ui_ && over_);
        // Each test starts with only the game scene behind it.
        CloseSpies();
        bridge_->ClearCalls();
        SpyOpenings().clear();
    }

    // Opens a panel by type through the UI module and runs until it is opened.
    template <class T>
    bool OpenAndWait(const platform::Args& args = {}) {
        ui_->OpenPanel<T>(false, nullptr, args);
        auto panel = qelto::Q::Panel<T>();
        return panel && RunUntil([&] { return panel->isOpened() && !panel->requestOpened(); }, 120);
    }
    template <class T>
    bool CloseAndWait() {
        ui_->ClosePanel<T>();
        auto panel = qelto::Q::Panel<T>();
        return panel && RunUntil([&] { return panel->isClosed() && !panel->requestClosed(); }, 120);
    }

    // Runs until every queued opening has been served and delivered.
    void Settle() {
        EXPECT_TRUE(RunUntil([&] { return ui_->waitOpenList().empty(); }, 120));
        Frames(2);
    }

    // Presses a button that shows and lets the UI module serve the openings it asked for.
    void Click(const std::weak_ptr<platform::Button>& w) {
        auto b = w.lock();
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->gameObject()->activeInHierarchy()) << b->gameObject()->Name() << " is hidden";
        b->Press();
        Settle();
    }

    // The warnings and errors logged so far, one a line.
    std::string Problems() {
        std::string out;
        for (const auto& e : log().Entries())
            if (e.level != platform::LogLevel::Info) out += e.text + "\n";
        return out;
    }

    // Closes every spied screen that is open or opening and runs until they are closed.
    void CloseSpies() {
        std::vector<std::shared_ptr<qelto::QPanel>> open;
        for (platform::Type t :
             {&MGameStartPanel::StaticType(), &MHomePanel::StaticType(), &MGiftPanel::StaticType(),
              &MCluePanel::StaticType(), &MStoryPanel::StaticType(), &MWeaponPanel::StaticType(),
              &MStandbyTaskPanel::StaticType(), &MGamePanel::StaticType()})
            if (auto panel = ui_->GetPanel(t); panel && ui_->IsPanelWillOpened(panel)) {
                ui_->ClosePanel(panel);
                open.push_back(panel);
            }
        EXPECT_TRUE(RunUntil(
            [&] {
                return std::all_of(open.begin(), open.end(), [](const auto& p) { return p->isClosed(); });
            },
            120));
    }

    std::shared_ptr<platform::RecordingNativeBridge> bridge_;
    std::shared_ptr<MArchive> save_;
    std::shared_ptr<MItemModule> items_;
    std::shared_ptr<MLevelModule> levels_;
    std::shared_ptr<MOpenModule> open_;
    std::shared_ptr<MStatisticsModule> stats_;
    std::shared_ptr<MWeaponModule> weapons_;
    std::shared_ptr<qelto::QUIModule> ui_;
    std::shared_ptr<MOverPanel> over_;
    // The game's entry sets the game scene's screen types.
    gameplay_test::KeepGameSceneHooks gameSceneHooks_;
};

}  // namespace entry_screens_test
