/*
 * Supplies what panel tests share: TestHost, a panel type with extra bundles, builders for atlas
 * bundles, and PanelFixture, which ties them together. A test makes a panel with MakePanel, loads
 * it with LoadNow, then calls Open or Close on the host. These start the change and note the panel
 * as pending; DoUpdate, run through the driver's after hook, delivers Opened or Closed once the
 * panel reports that it has finished. The fixture holds the panels it made and destroys them
 * before it lets go of the host.
 */
#pragma once
// Panels over a real load module: an install package whose "uiproject" folder the tests fill with panel
// templates and sprite atlases, an entry-like root with the template canvas, and a small stand-in for the UI
// module (the panel host) that opens, closes, drives and delivers the way the UI module does.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/core/QModule.h"
#include "framework/ui/QExtends.h"
#include "framework/ui/QPanel.h"
#include "framework/ui/QPanelHost.h"
#include "platform/anim/AnimatorController.h"
#include "platform/assets/Archive.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Sprite.h"
#include "tests/framework/resources/BundleFixture.h"
#include "tests/platform/ui/UiTestKit.h"

namespace paneltest {

class TestHost : public qelto::QModule, public qelto::QPanelHost {
    QTYPE(TestHost, qelto::QModule)
public:
    // The getters hand out plain pointers; the objects stay owned by the public members below,
    // which the fixture fills in SetUp.
    platform::GameObject* PanelRoot() const override { return root.get(); }
    platform::Canvas* PanelTemplateCanvas() const override { return templateCanvas.get(); }
    platform::CanvasScaler* PanelTemplateScaler() const override { return templateScaler.get(); }
    platform::Camera* PanelTemplateCamera() const override { return templateCamera.get(); }
    std::shared_ptr<platform::AnimatorController> PanelDefaultController() const override {
        return defaultController;
    }
    // True from Open until Close. Panels are told apart by address, and the set does not keep them
    // alive.
    bool PanelWillOpen(const qelto::QPanel& panel) const override { return willOpen.count(&panel) != 0; }
    // Takes the panel off the drive list, so later updates no longer reach it; closedCalls lets a
    // test count these notices.
    void PanelClosed(qelto::QPanel& panel) override {
        ++closedCalls;
        RemoveFromDirveList(panel.SharedAs<qelto::QPanel>(), false);
    }

    // Opens at once (the load is the test's affair), as the UI module does when the queue head is ready.
    void Open(const std::shared_ptr<qelto::QPanel>& panel, bool direct, const platform::Args& args = {}) {
        // A closing whose notice is still due is delivered first, so the panel hears Closed before
        // it opens again.
        if (panel->requestClosed()) panel->Closed();
        // Entered before the panel's own Open runs, so PanelWillOpen already answers true if the
        // panel asks during it.
        willOpen.insert(panel.get());
        panel->Open(direct, args);
        AddToDirveList(panel);
        Pending(opening, panel);
    }
    void Close(const std::shared_ptr<qelto::QPanel>& panel, bool direct, bool gc = false) {
        willOpen.erase(panel.get());
        // The mirror of Open: an opening not yet delivered is reported before the closing starts.
        // The panel then leaves the opening list, so DoUpdate does not pick it up there again.
        if (panel->requestOpened()) panel->Opened();
        opening.erase(std::remove(opening.begin(), opening.end(), panel), opening.end());
        panel->Close(direct, gc);
        Pending(closing, panel);
    }

    // Drives the open panels, then delivers the openings and closings that have finished.
    void DoUpdate() override {
        QModule::DoUpdate();
        // Walks a copy, because the loop erases from the list and a callback may open or close
        // panels. For the same reason requestOpened is asked again: an earlier callback may have
        // closed this panel, and Close has then delivered Opened already.
        for (auto& panel : std::vector(opening))
            if (panel->isOpened()) {
                if (panel->requestOpened()) panel->Opened();
                opening.erase(std::remove(opening.begin(), opening.end(), panel), opening.end());
            }
        for (auto& panel : std::vector(closing))
            if (panel->isClosed()) {
                if (panel->requestClosed()) panel->Closed();
                closing.erase(std::remove(closing.begin(), closing.end(), panel), closing.end());
            }
    }

    std::shared_ptr<platform::GameObject> root;
    std::shared_ptr<platform::Canvas> templateCanvas;
    std::shared_ptr<platform::CanvasScaler> templateScaler;
    std::shared_ptr<platform::Camera> templateCamera;
    std::shared_ptr<platform::AnimatorController> defaultController;
    std::set<const qelto::QPanel*> willOpen;
    std::vector<std::shared_ptr<qelto::QPanel>> opening, closing;
    int closedCalls = 0;

private:
    // Adds a panel at most once, so opening it twice before delivery leaves one entry.
    static void Pending(std::vector<std::shared_ptr<qelto::QPanel>>& list,
                        const std::shared_ptr<qelto::QPanel>& panel) {
        if (std::find(list.begin(), list.end(), panel) == list.end()) list.push_back(panel);
    }
};

// A panel whose extra bundles are given by the test.
class ExtraPanel : public qelto::QPanel {
    QTYPE(ExtraPanel, qelto::QPanel)
public:
    using QPanel::QPanel;
    // Returns one bundle per path, in the order of extraPaths, and records the arguments of each
    // call for the test to compare. It needs a current load module.
    std::vector<std::shared_ptr<qelto::QBundle>> PreLoadAsset(const platform::Args& args) override {
        seenArgs.push_back(args);
        std::vector<std::shared_ptr<qelto::QBundle>> out;
        auto loader = qelto::QLoadModule::Current();
        for (const auto& path : extraPaths) out.push_back(loader->GetBundle(path));
        return out;
    }
    std::vector<std::string> extraPaths;
    std::vector<platform::Args> seenArgs;
};

inline const std::string kPanelName = "test_panel";
inline const std::string kPanelBundle = "assets/qbundles/qpanels/test_panel.prefab";
// Built from kPanelBundle, so it has to stay below it: variables in one header are initialised in
// order. The result is "uiproject/assets/qbundles/qpanels/test_panel.prefab".
inline const std::string kPanelPath = "uiproject/" + kPanelBundle;

// A sprite atlas bundle: one 64 x 32 page, one sprite per name (each the whole page).
inline std::string AtlasArchive(const std::string& atlasName, const std::vector<std::string>& spriteNames) {
    std::vector<platform::Sprite::Info> sprites;
    for (const auto& name : spriteNames) {
        platform::Sprite::Info info;
        info.name = name;
        info.rect = {0, 0, 64, 32};
        sprites.push_back(info);
    }
    std::string error;
    auto atlas =
        platform::SpriteAtlas::Create(atlasName, {{64, 32, uitest::RedPng64x32()}}, sprites, 100, &error);
    // A fatal assertion is not possible in a function that returns a value. On failure the test is
    // marked as failed and the archive gets empty contents.
    EXPECT_TRUE(atlas) << error;
    return bundletest::ArchiveOf(atlasName, platform::AssetKind::SpriteAtlas, atlas ? atlas->ToBytes() : "");
}

inline std::string AtlasBundle(const std::string& atlasName) {
    // The atlas name is lowered for the path: "Common" gives
    // "assets/qbundles/spriteatlas/common.spriteatlas".
    return "assets/qbundles/spriteatlas/" + platform::AsciiLower(atlasName) + ".spriteatlas";
}

// A collector component naming the atlases and binding images by path.
inline std::string CollectorJson(const std::vector<std::string>& atlases,
                                 const std::vector<std::string>& images,
                                 const std::vector<std::string>& names) {
    platform::Json c = {{"type", "qelto::QSpriteAtlasCollector"},
                        {"spriteAtlas", atlases},
                        {"images", images},
                        {"imageSpriteNames", names}};
    return c.dump();
}

class PanelFixture : public bundles_test::BundleFixture {
protected:
    void SetUp() override {
        BundleFixture::SetUp();
        // Needed before a test loads an atlas bundle, as atlases are read through this decoder.
        qelto::QExtends::InstallAtlasDecoder();
        // The same size as the reference resolution below, so the canvas scale is 1 and layout
        // numbers can be read as pixels.
        facts().SetScreen(540, 960);
        host_ = std::make_shared<TestHost>();
        host_->root = platform::GameObject::Create("Entry");
        platform::GameObject::DontDestroyOnLoad(host_->root.get());
        auto templateCanvas = platform::GameObject::Create("Canvas", host_->root.get());
        host_->templateCamera = templateCanvas->AddComponent<platform::Camera>();
        // An orthographic size is half the height: 19.2 units show 960 pixels, which is 50 pixels
        // per unit, the same as the scaler's reference value.
        host_->templateCamera->SetOrthographicSize(9.6f);
        host_->templateScaler = templateCanvas->AddComponent<platform::CanvasScaler>();
        host_->templateScaler->SetUiScaleMode(platform::ScaleMode::ScaleWithScreenSize);
        host_->templateScaler->SetReferenceResolution({540, 960});
        // A match of 1 scales by height alone.
        host_->templateScaler->SetMatchWidthOrHeight(1);
        host_->templateScaler->SetReferencePixelsPerUnit(50);
        host_->templateCanvas = templateCanvas->AddComponent<platform::Canvas>();
        host_->templateCanvas->SetPixelPerfect(true);
        host_->templateCanvas->SetRenderMode(platform::RenderMode::ScreenSpaceCamera);
        host_->templateCanvas->SetWorldCamera(host_->templateCamera);
        // Updates the host as part of the driver's frame, so tests that run frames need not call
        // DoUpdate themselves. The hook captures this fixture, which is why TearDown clears it
        // first.
        driver_->after = [this] {
            if (host_ && !host_->isDestroyed()) host_->DoUpdate();
        };
    }
    void TearDown() override {
        driver_->after = nullptr;
        // Panels are destroyed while the host still exists; those a test has destroyed already are
        // skipped.
        for (auto& p : panels_)
            if (!p->isDestroyed()) p->DoDestroy();
        panels_.clear();
        host_.reset();
        BundleFixture::TearDown();
    }

    // Creates a plain QPanel unless another type is named, and records it so that TearDown can
    // destroy it.
    template <class T = qelto::QPanel, class... A>
    std::shared_ptr<T> MakePanel(A&&... args) {
        auto panel = qelto::QPanel::Create<T>(std::forward<A>(args)...);
        panels_.push_back(panel);
        return panel;
    }

    // Loads the panel and runs frames until its callback came (false when it never did).
    bool LoadNow(const std::shared_ptr<qelto::QPanel>& panel, const platform::Args& args = {}) {
        int calls = 0;
        panel->Load([&](const std::shared_ptr<qelto::QPanel>&) { ++calls; }, args);
        return RunUntil([&] { return calls > 0; });
    }

    std::shared_ptr<TestHost> host_;
    std::vector<std::shared_ptr<qelto::QPanel>> panels_;
};

}  // namespace paneltest
