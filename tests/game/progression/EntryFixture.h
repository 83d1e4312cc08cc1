#pragma once
// The game's entry over the install package the build makes from content/: the entry object comes from the
// package's entry template (its entry type can be swapped for a test subclass), with the package's
// deployment settings, a recording native bridge and a fresh in-memory preferences store. A "new process"
// keeps only what the last one committed.
#include <memory>
#include <string>

#include "framework/core/QEntry.h"
#include "framework/data/QSheetRegistry.h"
#include "framework/resources/QAssetsCacheState.h"
#include "framework/resources/QBundle.h"
#include "framework/resources/QLoadModule.h"
#include "framework/ui/QFirstLoadingPanel.h"
#include "framework/ui/QUIModule.h"
#include "game/gameplay/GameScene.h"
#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"
#include "platform/device/AdsSdk.h"
#include "platform/device/NativeBridge.h"
#include "platform/io/Settings.h"
#include "tests/framework/core/CoreFixture.h"
#include "tests/game/gameplay/GameSceneHooks.h"
#include "tests/support/TestFiles.h"

namespace entry_test {

class EntryFixture : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ResetStatics();
        facts().rawAssetFolder = packageDir_;
        facts().SetScreen(540, 960);
        auto settings = std::make_shared<platform::DeploymentSettings>();
        settings->LoadPackage(packageDir_);
        engine().services().Set<platform::DeploymentSettings>(settings);
        bridge_ = platform::RecordingNativeBridge::Install(engine());
        platform::AdsSdk::Current()->SetMode(platform::AdsMode::Fill);
    }
    void TearDown() override {
        EndLaunch();
        ResetStatics();
        CoreFixture::TearDown();
    }
    static void ResetStatics() {
        qelto::QLoadModule::ResetStatics();
        qelto::QSheetRegistry::Clear();
        qelto::QFirstLoadingPanel::SetGameStart(true);
        archery::GameScene::InLevelPanelType() = nullptr;
        archery::GameScene::ShootControllerMaker() = nullptr;
        archery::CameraMsg::Instance() = archery::CameraMsg{};
    }

    // The package's entry template instantiated, its entry component of type `entryType` (the full name of
    // a registered subclass of the game's entry, or the template's own).
    qelto::QEntry* StartLaunch(const std::string& entryType = "") {
        std::string text = testing_support::ReadAll(packageDir_ + "/resources/entry.prefab.json");
        EXPECT_NE(text.find("\"archery::MEntry\""), std::string::npos)
            << "the template names the game's entry";
        if (!entryType.empty()) {
            const std::string from = "\"archery::MEntry\"";
            if (auto at = text.find(from); at != std::string::npos)
                text.replace(at, from.size(), "\"" + entryType + "\"");
        }
        std::string error;
        auto entryTemplate = platform::ObjectTemplate::Parse(text, &error);
        EXPECT_TRUE(entryTemplate) << error;
        if (!entryTemplate) return nullptr;
        entryObject_ = entryTemplate->Instantiate();
        return qelto::QEntry::instance();
    }
    void EndLaunch() {
        if (auto go = entryObject_.lock(); go && !go->IsDestroyed())
            platform::GameObject::DestroyImmediate(go);
        entryObject_.reset();
    }
    // The next process: only what the last one committed survives.
    qelto::QEntry* NewProcessLaunch(const std::string& entryType = "") {
        auto saved = prefs().committed();
        EndLaunch();
        prefs().RestoreCommitted(std::move(saved));
        ResetStatics();
        bridge_->ClearCalls();
        return StartLaunch(entryType);
    }

    static std::shared_ptr<qelto::QUIModule> UI() {
        auto* entry = qelto::QEntry::instance();
        return entry ? entry->GetModule<qelto::QUIModule>() : nullptr;
    }
    // The top panel once it is open; null while none is.
    static std::shared_ptr<qelto::QPanel> OpenedTop() {
        auto ui = UI();
        auto top = ui ? ui->GetTopPanel(nullptr, false) : nullptr;
        return top && top->isOpened() ? top : nullptr;
    }
    // Frames until a panel of type T is the opened top of the dynamic stack (the launch reads only local
    // files, so a frame count bounds it).
    template <class T>
    bool RunUntilTop(int frameLimit = 3000) {
        return RunUntil([] { return std::dynamic_pointer_cast<T>(OpenedTop()) != nullptr; }, frameLimit);
    }

    // The warnings and errors logged so far, one a line (for failure messages).
    std::string Problems() {
        std::string out;
        for (const auto& e : log().Entries())
            if (e.level != platform::LogLevel::Info) out += e.text + "\n";
        return out;
    }

    const std::string packageDir_ = ARCHERY_PACKAGE_DIR;
    std::shared_ptr<platform::RecordingNativeBridge> bridge_;
    std::weak_ptr<platform::GameObject> entryObject_;
    // ResetStatics clears the game scene's maker for these tests; the registered one comes back after.
    gameplay_test::KeepGameSceneHooks gameSceneHooks_;
};

}  // namespace entry_test
