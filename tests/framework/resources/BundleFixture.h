#pragma once
// A load module driven inside the engine's frames, over an install package whose "uiproject" folder the tests
// fill with bundles and a manifest.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/resources/QBundle.h"
#include "framework/resources/QLoadModule.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "tests/framework/core/CoreFixture.h"
#include "tests/platform/assets/BundleTestData.h"

namespace bundles_test {

// Runs the hooks in its frame pass: `before` (requests filed in this frame), then the module, then `after`.
class ModuleDriver : public platform::Component {
    QTYPE(ModuleDriver, platform::Component)
public:
    void OnFrame() override {
        if (before) before();
        if (auto m = module.lock(); m && !m->isDestroyed()) m->DoUpdate();
        if (after) after();
    }
    std::weak_ptr<qelto::QLoadModule> module;
    std::function<void()> before, after;
};

inline const std::string kPanel = "assets/qbundles/qpanels/home_panel.prefab";

class BundleFixture : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        qelto::QLoadModule::ResetStatics();
        qelto::QBundle::useSyncWhenLoadAsset = true;
        qelto::QBundle::loadAssetFrame = -1;
        // Bundles come from the install package unless a test says otherwise.
        savedBatchSource_ = qelto::QBundle::validAssetBatchFromServerSource;
        qelto::QBundle::validAssetBatchFromServerSource = [] { return false; };
        folder_ = std::make_unique<bundletest::PackageFolder>(package_ / "android" / "uiproject");
        auto go = platform::GameObject::Create("driver");
        platform::GameObject::DontDestroyOnLoad(go.get());
        driver_ = go->AddComponent<ModuleDriver>();
        NewModule();
    }
    void TearDown() override {
        if (module_ && !module_->isDestroyed()) module_->DoDestroy();
        qelto::QLoadModule::ResetStatics();
        qelto::QBundle::validAssetBatchFromServerSource = savedBatchSource_;
        qelto::QBundle::useSyncWhenLoadAsset = true;
        CoreFixture::TearDown();
    }

    void NewModule() {
        module_ = std::make_shared<qelto::QLoadModule>();
        module_->Initialize();
        driver_->module = module_;
    }

    static std::string Path(const std::string& bundleName) { return "uiproject/" + bundleName; }

    // Loads the folder manifest written so far and waits for its registration.
    void LoadManifest() {
        folder_->WriteManifest("uiproject");
        module_->PreLoadAsset("uiproject/uiproject", nullptr, 0);
        ASSERT_TRUE(RunUntil([] {
            return qelto::QLoadModule::folder2manifestDict().count("uiproject") == 1;
        })) << "the manifest never registered";
    }
    // File-road loads need no real time: frames alone bound the waits.
    bool Idle(int limit = 200) {
        return RunUntil([] { return qelto::QLoadModule::loadingBundleList().empty(); }, limit);
    }
    static int Frame() { return platform::Time::frameCount(); }

    std::unique_ptr<bundletest::PackageFolder> folder_;
    std::shared_ptr<ModuleDriver> driver_;
    std::shared_ptr<qelto::QLoadModule> module_;
    std::function<bool()> savedBatchSource_;
};

}  // namespace bundles_test
