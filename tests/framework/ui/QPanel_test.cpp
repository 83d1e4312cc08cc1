/*
 * Follows a panel through its life: construction of canvas and camera, loading of template and
 * atlases, opening, closing and destruction. AddPanelContent puts bundles into the test package
 * and LoadManifest makes them known, so the two are called in that order before a panel loads.
 * Load and PreLoad answer through callbacks, and the host delivers opened and closed in a later
 * frame, so tests run frames between a call and its result. Many checks watch the use counts of
 * the bundles, which must balance between loads, closes and destruction.
 */
#include "framework/ui/QPanel.h"

#include <gtest/gtest.h>

#include "framework/resources/QLoadModule.h"
#include "framework/ui/QPanelMachine.h"
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "tests/framework/ui/PanelFixture.h"

namespace {

using paneltest::AtlasArchive;
using paneltest::AtlasBundle;
using paneltest::CollectorJson;
using paneltest::kPanelBundle;
using paneltest::kPanelPath;
using qelto::EPanelState;
using qelto::QPanel;

// Adds a template with known sprites to the panel fixture, and helpers that combine a host call
// with the frame that delivers it.
class QPanelTest : public paneltest::PanelFixture {
protected:
    // The panel template: a view, a collector on the content object naming "Common" for "Icon", a second
    // collector naming the same atlas (for "Sub/Img") and one naming two atlases (for "Two/Img").
    void AddPanelContent() {
        // The rect, rotation and scale are deliberately far from a full stretch, so the load test
        // can tell that binding overwrites them. The three collectors give one atlas restored, one
        // named twice and one collector with two names.
        platform::Json root = {
            {"name", "test_panel"},
            {"rect",
             {{"anchorMin", {0.5, 0.5}},
              {"anchorMax", {0.5, 0.5}},
              {"sizeDelta", {100, 100}},
              {"anchoredPosition", {5, 7}}}},
            {"rot", 30},
            {"scale", {2, 2, 1}},
            {"components",
             {{{"type", "qelto::QView"}},
              platform::Json::parse(CollectorJson({"Common"}, {"Icon"}, {"icon"}))}},
            {"children",
             {{{"name", "Icon"}, {"components", {{{"type", "platform::Image"}}}}},
              {{"name", "Sub"},
               {"components", {platform::Json::parse(CollectorJson({"Common"}, {"Sub/Img"}, {"icon"}))}},
               {"children", {{{"name", "Img"}, {"components", {{{"type", "platform::Image"}}}}}}}},
              {{"name", "Two"},
               {"components",
                {platform::Json::parse(CollectorJson({"Common", "Other"}, {"Two/Img"}, {"icon"}))}},
               {"children", {{{"name", "Img"}, {"components", {{{"type", "platform::Image"}}}}}}}}}}};
        folder_->Add(kPanelBundle,
                     bundletest::ArchiveOf("test_panel", platform::AssetKind::ObjectTemplate, root.dump()));
        // Only "Common" gets an archive. "Other" is named by the last collector but has no bundle
        // here, since that collector must be ignored.
        folder_->Add(AtlasBundle("Common"), AtlasArchive("Common", {"icon"}));
    }

    // Looks up a bundle the load module already has; the result is null as long as nobody has
    // asked for it, and tests use that to prove that no load was started.
    std::shared_ptr<qelto::QBundle> Bundle(const std::string& bundleName) {
        return qelto::QLoadModule::FindBundle("uiproject/" + bundleName);
    }
    // Null stands for a missing object as well as for an object without an Image.
    platform::Image* ImageAt(const std::shared_ptr<QPanel>& panel, const std::string& path) {
        auto* go = panel->sceneobject()->Find(path);
        return go ? go->GetComponent<platform::Image>() : nullptr;
    }
    // Opens and lets the host deliver the opening.
    void OpenNow(const std::shared_ptr<QPanel>& panel, bool direct = true) {
        host_->Open(panel, direct);
        Frames(1);
    }
    // Closes directly, so one frame is enough for the delivery that releases the atlases. With gc
    // the close also asks for the memory of unused bundles.
    void CloseNow(const std::shared_ptr<QPanel>& panel, bool gc = false) {
        host_->Close(panel, true, gc);
        Frames(1);
    }
};

TEST_F(QPanelTest, ConstructionBuildsItsOwnCanvasAndCameraFromTheTemplates) {
    auto panel = MakePanel(kPanelPath);
    EXPECT_EQ(panel->templateName(), "test_panel");
    auto* canvasObject = host_->root->Find("test_panel_canvas");
    auto* cameraObject = host_->root->Find("test_panel_camera");
    ASSERT_TRUE(canvasObject);
    ASSERT_TRUE(cameraObject);
    EXPECT_EQ(canvasObject->layer(), 5);
    auto* canvas = panel->canvas();
    ASSERT_EQ(canvas, canvasObject->GetComponent<platform::Canvas>());
    EXPECT_EQ(canvas->renderMode(), platform::RenderMode::ScreenSpaceCamera);
    EXPECT_TRUE(canvas->pixelPerfect());
    EXPECT_FALSE(canvas->enabled());
    EXPECT_EQ(canvas->worldCamera(), panel->camera());

    auto* camera = panel->camera();
    EXPECT_FALSE(camera->enabled());
    EXPECT_EQ(cameraObject->transform()->localPosition(), (platform::Vector3{0, -100, 0}));
    EXPECT_EQ(camera->clearFlags(), platform::CameraClearFlags::Depth);
    // 32 is 1 << 5, the bit of layer 5, which is the layer of the panel's canvas and content.
    EXPECT_EQ(camera->cullingMask(), 32);
    EXPECT_FLOAT_EQ(camera->farClipPlane(), 200);
    // Half the height seen by the camera: 960 reference pixels at 50 pixels per unit are 19.2
    // units, and half of that is 9.6.
    EXPECT_FLOAT_EQ(camera->orthographicSize(), 9.6f);
    EXPECT_FALSE(camera->allowHDR());
    EXPECT_FALSE(camera->allowMSAA());

    auto* scaler = panel->canvasScale();
    EXPECT_EQ(scaler->uiScaleMode(), platform::ScaleMode::ScaleWithScreenSize);
    EXPECT_EQ(scaler->referenceResolution(), (platform::Vector2{540, 960}));
    // A match of 1 scales by the screen height alone; the width has no influence.
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight(), 1);
    EXPECT_FLOAT_EQ(scaler->referencePixelsPerUnit(), 50);
    EXPECT_FALSE(panel->graphicRaycaster()->enabled());
    EXPECT_TRUE(panel->isClosed());
    EXPECT_FALSE(panel->isOpened());
    EXPECT_EQ(panel->sceneobject(), nullptr) << "nothing is loaded or instantiated at construction";

    // A later panel of the same name finds the same objects again.
    auto again = MakePanel(kPanelPath);
    // Canvas and camera are looked up by name under the host's root, so two panels with the same
    // template name share them.
    EXPECT_EQ(again->canvasObject(), canvasObject);
    EXPECT_EQ(again->cameraObject(), cameraObject);
}

TEST_F(QPanelTest, PreplacedContentLoadsNoTemplateAndCompletesInsideLoad) {
    auto panel = MakePanel(kPanelPath);
    auto content = platform::GameObject::Create("test_panel", panel->canvasObject());
    content->UseTransform<platform::RectTransform>();
    content->AddComponent<qelto::QView>();
    // Switched off on purpose: Load has to activate content it finds in place.
    content->SetActive(false);
    int calls = 0;
    panel->Load(
        [&](const std::shared_ptr<QPanel>& p) {
            EXPECT_EQ(p, panel);
            ++calls;
        },
        {});
    // No frame has run since Load, so the callback came from inside the call.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(panel->inLoading());
    EXPECT_EQ(panel->sceneobject(), content);
    EXPECT_FALSE(panel->sceneObjectFromPool());
    EXPECT_TRUE(content->activeSelf());
    EXPECT_TRUE(panel->GetView<qelto::QView>());
    EXPECT_EQ(Bundle(kPanelBundle), nullptr) << "no template was asked for";
}

TEST_F(QPanelTest, EmptyTemplatePathGetsAnEmptyContentObjectNamedAfterTheType) {
    auto panel = MakePanel<paneltest::ExtraPanel>("");
    // With no path to take a name from, the type name serves for the content and, with its suffix,
    // for the canvas.
    EXPECT_EQ(panel->templateName(), "ExtraPanel");
    EXPECT_TRUE(host_->root->Find("ExtraPanel_canvas"));
    int calls = 0;
    panel->Load([&](const std::shared_ptr<QPanel>&) { ++calls; }, {});
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(panel->sceneobject());
    EXPECT_EQ(panel->sceneobject()->Name(), "ExtraPanel");
    EXPECT_EQ(panel->sceneobject()->parent(), panel->canvasObject());
    EXPECT_EQ(panel->view(), nullptr);
}

TEST_F(QPanelTest, TemplateLoadBindsTheContentFullStretchAndRestoresOnlyTheFirstCollector) {
    AddPanelContent();
    LoadManifest();
    // The template has no animator of its own, so the panel must add one and give it this
    // controller.
    host_->defaultController = platform::AnimatorController::Default();
    auto panel = MakePanel(kPanelPath);
    int calls = 0;
    panel->Load([&](const std::shared_ptr<QPanel>&) { ++calls; }, {});
    EXPECT_EQ(calls, 0) << "the template arrives a frame later at the earliest";
    // Waits for the callback rather than for a fixed number of frames, as the template and its
    // atlas arrive in separate steps.
    ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);

    auto content = panel->sceneobject();
    ASSERT_TRUE(content);
    EXPECT_TRUE(panel->sceneObjectFromPool());
    EXPECT_EQ(content->parent(), panel->canvasObject());
    EXPECT_EQ(content->layer(), 5);
    // The layer is set on the whole tree, not just on the content object; otherwise the camera,
    // which sees layer 5 alone, would miss the children.
    EXPECT_EQ(content->Find("Sub/Img")->layer(), 5);
    // The template asked for a centred 100 x 100 rect at (5, 7), turned by 30 and scaled by 2;
    // binding replaces all of it with a full stretch.
    auto* rect = panel->rectTransform();
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->anchorMin(), (platform::Vector2{0, 0}));
    EXPECT_EQ(rect->anchorMax(), (platform::Vector2{1, 1}));
    EXPECT_EQ(rect->sizeDelta(), (platform::Vector2{0, 0}));
    EXPECT_EQ(rect->anchoredPosition(), (platform::Vector2{0, 0}));
    EXPECT_FLOAT_EQ(rect->localRotation(), 0);
    EXPECT_EQ(rect->localScale(), (platform::Vector3{1, 1, 1}));
    EXPECT_TRUE(panel->view());
    ASSERT_TRUE(panel->canvasGroup());
    // Loaded is not opened: the content takes no input until the machine reaches the opened state.
    EXPECT_FALSE(panel->canvasGroup()->interactable());
    EXPECT_FALSE(panel->canvasGroup()->blocksRaycasts());
    ASSERT_TRUE(panel->animator());
    EXPECT_EQ(panel->animator()->updateMode(), platform::AnimatorUpdateMode::UnscaledTime);
    EXPECT_EQ(panel->animator()->runtimeAnimatorController(), host_->defaultController);
    // All three are collected, including the two that restore nothing.
    EXPECT_EQ(panel->spriteAtlasCollectors().size(), 3u);

    // One atlas, one use, once; only the first collector naming it restored its sprites.
    const std::string atlasPath = "uiproject/" + AtlasBundle("Common");
    EXPECT_EQ(panel->loadedAssetPathList(), std::vector<std::string>{atlasPath});
    // Two collectors name this atlas, yet it is requested once, so a single release brings the
    // count back to 0.
    EXPECT_EQ(Bundle(AtlasBundle("Common"))->useCount(), 1);
    EXPECT_EQ(Bundle(AtlasBundle("Other")), nullptr) << "a collector naming two atlases is ignored";
    ASSERT_TRUE(panel->spriteAtlas());
    EXPECT_TRUE(ImageAt(panel, "Icon")->sprite());
    EXPECT_EQ(ImageAt(panel, "Icon")->sprite(), panel->GetSprite("icon"));
    EXPECT_FALSE(ImageAt(panel, "Sub/Img")->sprite());
    EXPECT_FALSE(ImageAt(panel, "Two/Img")->sprite());
    EXPECT_EQ(panel->GetSprite("missing"), nullptr);

    // The template's use went back at once; its pooled instance keeps it alive.
    auto templateBundle = Bundle(kPanelBundle);
    // A use and a pooled instance are counted separately. The panel needs the template only for
    // instantiating it, and the busy instance in the list stands for the content it still holds.
    EXPECT_EQ(templateBundle->useCount(), 0);
    EXPECT_EQ(templateBundle->busyInstanceList().size(), 1u);
}

TEST_F(QPanelTest, ReopeningLoadsTheAtlasesAgainButKeepsTheContent) {
    AddPanelContent();
    LoadManifest();
    auto panel = MakePanel(kPanelPath);
    ASSERT_TRUE(LoadNow(panel));
    auto content = panel->sceneobject();
    // Kept as a pointer, so the same bundle object can be examined after the close has taken the
    // panel's use away.
    auto atlas = Bundle(AtlasBundle("Common"));
    OpenNow(panel);
    ASSERT_TRUE(panel->isOpened());

    CloseNow(panel);
    EXPECT_FALSE(panel->requestClosed());
    EXPECT_EQ(panel->spriteAtlas(), nullptr) << "forgotten with its use";
    EXPECT_TRUE(panel->loadedAssetPathList().empty());
    EXPECT_EQ(atlas->useCount(), 0);
    // A count of 0 alone does not destroy a bundle, which makes the next load cheaper.
    EXPECT_FALSE(atlas->isDestroyed()) << "kept: the close did not ask for the memory back";

    ASSERT_TRUE(LoadNow(panel));
    EXPECT_EQ(panel->sceneobject(), content) << "the template is not instantiated again";
    // Still one instance after the second load: the count would be 2 if the template had been
    // instantiated again.
    EXPECT_EQ(Bundle(kPanelBundle)->busyInstanceList().size(), 1u);
    EXPECT_EQ(atlas->useCount(), 1);
    EXPECT_TRUE(panel->spriteAtlas());
}

TEST_F(QPanelTest, ClosingWithMemoryBackDestroysUnusedAtlasBundles) {
    AddPanelContent();
    LoadManifest();
    auto panel = MakePanel(kPanelPath);
    ASSERT_TRUE(LoadNow(panel));
    auto atlas = Bundle(AtlasBundle("Common"));
    OpenNow(panel);
    CloseNow(panel, /*gc=*/true);
    // The frame inside CloseNow delivered the closing: the use went back first, and the bundle,
    // then at 0, was destroyed on request.
    EXPECT_TRUE(atlas->isDestroyed());
}

TEST_F(QPanelTest, DirectCloseIsClosedAtOnceButRequestClosedWaitsForDelivery) {
    AddPanelContent();
    LoadManifest();
    auto panel = MakePanel(kPanelPath);
    ASSERT_TRUE(LoadNow(panel));
    OpenNow(panel);
    // Called without a frame after it, unlike CloseNow, to look at the moment between the state
    // change and its delivery.
    host_->Close(panel, /*direct=*/true);
    EXPECT_TRUE(panel->isClosed());
    EXPECT_TRUE(panel->requestClosed());
    EXPECT_TRUE(panel->spriteAtlas()) << "released only when the closing completes";
    Frames(1);
    EXPECT_FALSE(panel->requestClosed());
    EXPECT_EQ(panel->spriteAtlas(), nullptr);
}

TEST_F(QPanelTest, TwoLoadsBeforeTheTemplateStepRunBothExtraStepsAndBothCallbacks) {
    AddPanelContent();
    folder_->Add("assets/qbundles/qcomps/row.prefab", bundletest::TemplateArchive("row"));
    LoadManifest();
    auto panel = MakePanel<paneltest::ExtraPanel>(kPanelPath);
    panel->extraPaths = {"uiproject/assets/qbundles/qcomps/row.prefab"};
    int first = 0, second = 0;
    // Neither call has finished when the other starts, and the different arguments show later
    // which load ran which extra step.
    panel->Load([&](const std::shared_ptr<QPanel>&) { ++first; }, {std::any(1)});
    panel->Load([&](const std::shared_ptr<QPanel>&) { ++second; }, {std::any(2)});
    ASSERT_TRUE(RunUntil([&] { return first > 0 && second > 0; }));
    // Gives a callback that wrongly runs twice the time to show itself.
    Frames(3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    ASSERT_EQ(panel->seenArgs.size(), 2u);
    EXPECT_EQ(std::any_cast<int>(panel->seenArgs[0][0]), 1);
    EXPECT_EQ(std::any_cast<int>(panel->seenArgs[1][0]), 2);
    // Each step took a use of the atlas and of the extra bundle.
    EXPECT_EQ(panel->loadedAssetPathList().size(), 4u);
    // Two loads times two assets, the atlas and the row, make the four list entries, and so each
    // bundle is used twice. The list must keep duplicates, or the release below would give back
    // too little.
    EXPECT_EQ(Bundle("assets/qbundles/qcomps/row.prefab")->useCount(), 2);
    EXPECT_EQ(Bundle(AtlasBundle("Common"))->useCount(), 2);
    panel->ReleaseLoadedAssets();
    EXPECT_EQ(Bundle("assets/qbundles/qcomps/row.prefab")->useCount(), 0);
    EXPECT_EQ(Bundle(AtlasBundle("Common"))->useCount(), 0);
}

TEST_F(QPanelTest, LevelsSetCameraDepthAndPositionAndClosingParksTheCamera) {
    auto panel = MakePanel("");
    ASSERT_TRUE(LoadNow(panel));
    OpenNow(panel);
    struct Case {
        int level;
        float depth;
        float z;
    };
    // The depth is 20 + 4 x level and z is -200 x (level + 1): level 2 gives 28 and -600, level 5
    // gives 40 and -1200. Higher levels draw later, over the lower ones.
    for (const Case& c : {Case{1, 24, -400}, Case{2, 28, -600}, Case{5, 40, -1200}}) {
        panel->UpdateLevels(c.level);
        EXPECT_FLOAT_EQ(panel->camera()->depth(), c.depth) << "level " << c.level;
        EXPECT_EQ(panel->cameraObject()->transform()->localPosition(), (platform::Vector3{0, -100, c.z}))
            << "level " << c.level;
    }
    EXPECT_TRUE(panel->camera()->enabled());
    EXPECT_TRUE(panel->canvas()->enabled());
    CloseNow(panel);
    // The base depth without any level. The parked position has z 0, which no level from 0 up
    // would give.
    EXPECT_FLOAT_EQ(panel->camera()->depth(), 20);
    EXPECT_EQ(panel->cameraObject()->transform()->localPosition(), (platform::Vector3{0, -100, 0}));
    EXPECT_FALSE(panel->camera()->enabled());
    EXPECT_FALSE(panel->canvas()->enabled());
    EXPECT_EQ(host_->dirveList().size(), 0u) << "taken off the drive list, not destroyed";
    EXPECT_FALSE(panel->isDestroyed());
}

TEST_F(QPanelTest, StateEventsComeInOrderAndDirectOpenIsInteractableAtOnce) {
    auto panel = MakePanel("");
    ASSERT_TRUE(LoadNow(panel));
    std::vector<EPanelState> events;
    // Records each event as it comes, so the comparison at the end checks the order and also that
    // none is repeated.
    panel->onPanelStateChange += [&](const std::shared_ptr<QPanel>& p, EPanelState s) {
        EXPECT_EQ(p, panel);
        events.push_back(s);
    };
    host_->Open(panel, true);
    EXPECT_TRUE(panel->canvasGroup()->interactable());
    EXPECT_TRUE(panel->graphicRaycaster()->enabled());
    Frames(1);
    host_->Close(panel, false);
    // The raycaster goes off as soon as the closing begins, before any frame runs.
    EXPECT_FALSE(panel->graphicRaycaster()->enabled());
    // Without an animation the closing ends at the first update, and the frames let the host
    // deliver the last event.
    Frames(2);
    EXPECT_EQ(events, (std::vector<EPanelState>{EPanelState::Opening, EPanelState::Opened,
                                                EPanelState::Closing, EPanelState::Closed}));
}

TEST_F(QPanelTest, OpenAndCloseRefuseWrongCalls) {
    auto panel = MakePanel("");
    ASSERT_TRUE(LoadNow(panel));

    // The panel checks that the host has registered the opening. Called on its own it logs the
    // refusal and leaves its state as it was.
    panel->Open(true, {});  // not through the host
    EXPECT_TRUE(log().Contains("调用不规范,界面的打开只能通过QUIModule的接口进行操作"));
    EXPECT_TRUE(panel->isClosed());
    EXPECT_FALSE(panel->requestOpened());

    panel->Close(true, false);  // neither opened nor opening
    EXPECT_EQ(log().Count("逻辑异常……"), 1);

    host_->Open(panel, false);
    // The host's opening is still in progress because no frame has run. The log was not cleared,
    // so the count goes from 1 to 2.
    panel->Open(false, {});  // already opening
    EXPECT_EQ(log().Count("逻辑异常……"), 2);

    // The state would allow a close now, but the host did not start it, so the refusal comes from
    // the second check and has another message.
    panel->Close(true, false);  // the host still holds it as open
    EXPECT_TRUE(log().Contains("调用不规范,界面的关闭只能通过QUIModule的接口进行操作……"));
    EXPECT_FALSE(panel->requestClosed());
}

TEST_F(QPanelTest, TemplateThatFailsToLoadLeavesARunningPanelWithoutView) {
    // The manifest lists the bundle with a checksum, but no file is written for it, so the load
    // starts and then fails.
    folder_->List(kPanelBundle, platform::Md5("not written"));
    LoadManifest();
    auto panel = MakePanel(kPanelPath);
    // A failed template still completes the load; the callback must come, or whoever waits for the
    // panel would hang.
    ASSERT_TRUE(LoadNow(panel));
    EXPECT_TRUE(log().Contains("界面模板加载失败,面板内容为空,path>" + kPanelPath));
    ASSERT_TRUE(panel->sceneobject()) << "an empty content object stands in";
    EXPECT_FALSE(panel->sceneObjectFromPool());
    EXPECT_EQ(panel->GetView<qelto::QView>(), nullptr);
    OpenNow(panel);
    EXPECT_TRUE(panel->isOpened());
    CloseNow(panel);
    EXPECT_TRUE(panel->isClosed());
    // Fetched before the destruction, because the panel gives up its reference there.
    auto content = panel->sceneobject();
    panel->DoDestroy();
    Frames(1);
    EXPECT_TRUE(content->IsDestroyed()) << "not a pool instance: destroyed with the panel";
}

TEST_F(QPanelTest, DestructionGivesBackUsesAndTheDirtyInstance) {
    AddPanelContent();
    LoadManifest();
    auto panel = MakePanel(kPanelPath);
    ASSERT_TRUE(LoadNow(panel));
    auto content = panel->sceneobject();
    auto templateBundle = Bundle(kPanelBundle);
    panel->DoDestroy();
    EXPECT_EQ(Bundle(AtlasBundle("Common"))->useCount(), 0);
    // Taken off the busy list at once, while the object itself lives a little longer; the wait
    // below covers its destruction.
    EXPECT_TRUE(templateBundle->busyInstanceList().empty()) << "back to the bundle, dirty";
    EXPECT_EQ(panel->sceneobject(), nullptr);
    EXPECT_EQ(panel->machine(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return content->IsDestroyed(); }));

    // A second destruction is reported in the log and must not give anything back twice.
    panel->DoDestroy();
    EXPECT_TRUE(log().Contains("对象已经被释放过了！"));
}

TEST_F(QPanelTest, AtlasArrivingAfterDestructionIsGivenBack) {
    AddPanelContent();
    LoadManifest();
    auto panel = MakePanel(kPanelPath);
    ASSERT_TRUE(LoadNow(panel));
    int calls = 0;
    // The template step is skipped because the content exists, so the atlas is in flight as soon
    // as Load returns.
    panel->Load([&](const std::shared_ptr<QPanel>&) { ++calls; }, {});
    ASSERT_EQ(panel->inloadingAssetPathList().size(), 1u)
        << "the content is bound: the atlas is asked at once";
    // The count would be 2 if the second load added its use to the one held by the first.
    EXPECT_EQ(Bundle(AtlasBundle("Common"))->useCount(), 1) << "the first load's use went back first";
    panel->DoDestroy();
    // Enough frames for the atlas to arrive at a panel that is gone. It must drop the use and must
    // not run the callback.
    Frames(5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Bundle(AtlasBundle("Common"))->useCount(), 0);
}

TEST_F(QPanelTest, PreLoadTakesNoUseAndRestoresNothing) {
    AddPanelContent();
    LoadManifest();
    auto panel = MakePanel(kPanelPath);
    int calls = 0;
    panel->PreLoad([&](const std::shared_ptr<QPanel>&) { ++calls; }, {});
    ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(panel->inPreLoading());
    ASSERT_TRUE(panel->sceneobject());
    EXPECT_TRUE(panel->sceneObjectFromPool());
    // Preloading brings the assets into memory without recording anything for a later release, so
    // there is nothing to give back.
    EXPECT_TRUE(panel->loadedAssetPathList().empty());
    EXPECT_EQ(panel->spriteAtlas(), nullptr);
    EXPECT_FALSE(ImageAt(panel, "Icon")->sprite());
    EXPECT_EQ(Bundle(AtlasBundle("Common"))->useCount(), 0);
    // Loaded with a count of 0: the later Load finds the asset ready and adds just its use.
    EXPECT_TRUE(Bundle(AtlasBundle("Common"))->assetLoaded());
    EXPECT_EQ(Bundle(kPanelBundle)->useCount(), 0);

    // The load that follows binds nothing again and takes its uses.
    auto content = panel->sceneobject();
    ASSERT_TRUE(LoadNow(panel));
    EXPECT_EQ(panel->sceneobject(), content);
    EXPECT_EQ(Bundle(AtlasBundle("Common"))->useCount(), 1);
    // The sprites, left empty by the preload, are filled in by the real load on the same content
    // object.
    EXPECT_TRUE(ImageAt(panel, "Icon")->sprite());
}

}  // namespace
