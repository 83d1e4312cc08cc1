/*
 * Builds pooled widgets from a row template kept in a bundle and checks where the instance lands,
 * which images get their sprites and where the object goes on destruction. SetUp puts the row and
 * one atlas into the folder; a test then preloads the bundles it needs before calling Widget,
 * because a widget built while its template is not loaded stays without an object. Widgets are
 * collected in widgets_, so TearDown can destroy the survivors before the base fixture goes down.
 */
#include "framework/ui/QPoolUIComponent.h"

#include <gtest/gtest.h>

#include "framework/ui/QExtends.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "tests/framework/ui/PanelFixture.h"

namespace {

using paneltest::AtlasArchive;
using paneltest::AtlasBundle;
using paneltest::CollectorJson;
using qelto::QPoolUIComponent;

const std::string kRowBundle = "assets/qbundles/qcomps/row.prefab";
const std::string kRowPath = "uiproject/" + kRowBundle;

// Answering true from destroyInstance makes DoDestroy get rid of the object rather than return it
// to the bundle's idle list.
class DirtyRow : public QPoolUIComponent {
    QTYPE(DirtyRow, QPoolUIComponent)
public:
    using QPoolUIComponent::QPoolUIComponent;
    bool destroyInstance() const override { return true; }
};

class QPoolUIComponentTest : public paneltest::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // Two collectors naming "Common" (one inactive), one naming two atlases.
        platform::Json row = {
            {"name", "row"},
            {"layer", 0},
            {"active", false},
            {"rect", {{"anchoredPosition", {30, 40}}}},
            {"rot", 45},
            {"scale", {3, 3, 1}},
            {"components",
             {{{"type", "qelto::QView"}}, platform::Json::parse(CollectorJson({"Common"}, {"A"}, {"icon"}))}},
            {"children",
             {{{"name", "A"}, {"components", {{{"type", "platform::Image"}}}}},
              {{"name", "Hidden"},
               {"active", false},
               {"components", {platform::Json::parse(CollectorJson({"Common"}, {"Hidden/B"}, {"icon"}))}},
               {"children", {{{"name", "B"}, {"components", {{{"type", "platform::Image"}}}}}}}},
              {{"name", "Both"},
               {"components",
                {platform::Json::parse(CollectorJson({"Common", "Other"}, {"Both/C"}, {"icon"}))}},
               {"children", {{{"name", "C"}, {"components", {{{"type", "platform::Image"}}}}}}}}}}};
        // Only "Common" gets an archive. "Other" is named by the third collector but has no bundle
        // in the folder.
        folder_->Add(kRowBundle,
                     bundletest::ArchiveOf("row", platform::AssetKind::ObjectTemplate, row.dump()));
        folder_->Add(AtlasBundle("Common"), AtlasArchive("Common", {"icon"}));
        LoadManifest();
        parent_ = platform::GameObject::Create("list", host_->root.get());
        parent_->UseTransform<platform::RectTransform>();
        parent_->SetLayer(5);
    }
    void TearDown() override {
        // Some tests destroy their widgets themselves, so the check keeps DoDestroy from running
        // on them a second time.
        for (auto& w : widgets_)
            if (!w->isDestroyed()) w->DoDestroy();
        PanelFixture::TearDown();
    }
    // Runs frames until the asset is loaded. A failed ASSERT here leaves only this helper, so the
    // calling test carries on without the asset.
    void Preload(const std::string& bundleName) {
        module_->PreLoadAsset("uiproject/" + bundleName, nullptr, 0);
        ASSERT_TRUE(RunUntil([&] { return module_->IsAssetLoaded("uiproject/" + bundleName); }));
    }
    // Widgets share the same template path and parent, so successive calls draw on the same pool.
    template <class T = QPoolUIComponent>
    std::shared_ptr<T> Widget() {
        auto w = std::make_shared<T>(kRowPath, parent_->transform());
        widgets_.push_back(w);
        return w;
    }
    // The path is relative to the row's root. Neither the instance nor the result of Find is
    // checked, so both must exist.
    platform::Image* ImageAt(const std::shared_ptr<QPoolUIComponent>& w, const char* path) {
        return w->sceneobject()->Find(path)->GetComponent<platform::Image>();
    }
    std::shared_ptr<qelto::QBundle> Bundle(const std::string& bundleName) {
        return qelto::QLoadModule::FindBundle("uiproject/" + bundleName);
    }

    std::shared_ptr<platform::GameObject> parent_;
    std::vector<std::shared_ptr<QPoolUIComponent>> widgets_;
};

TEST_F(QPoolUIComponentTest, BuildsFromThePoolUnderItsParentWithEveryCollectorRestored) {
    Preload(kRowBundle);
    Preload(AtlasBundle("Common"));
    auto widget = Widget();
    auto go = widget->sceneobject();
    ASSERT_TRUE(go);
    EXPECT_EQ(go->parent(), parent_.get());
    // The template says layer 0 and the parent has layer 5, so the parent's layer wins, down to
    // grandchildren of inactive nodes.
    EXPECT_EQ(go->layer(), 5);
    EXPECT_EQ(go->Find("Hidden/B")->layer(), 5);
    EXPECT_TRUE(go->activeSelf());
    auto* rect = widget->recttransform();
    ASSERT_TRUE(rect);
    // The template holds position (30, 40), rotation 45 and scale (3, 3, 1), so these values show
    // that the placement is reset when the widget is built.
    EXPECT_EQ(rect->anchoredPosition3D(), (platform::Vector3{0, 0, 0}));
    EXPECT_EQ(rect->localScale(), (platform::Vector3{1, 1, 1}));
    EXPECT_FLOAT_EQ(rect->localRotation(), 0);
    EXPECT_TRUE(widget->GetView<qelto::QView>());

    // Unlike a panel, both collectors naming the atlas restore; the one naming two atlases is left alone.
    EXPECT_EQ(widget->spriteAtlasCollectors().size(), 3u);
    auto icon = ImageAt(widget, "A")->sprite();
    ASSERT_TRUE(icon);
    EXPECT_EQ(ImageAt(widget, "Hidden/B")->sprite(), icon) << "one sprite per atlas and name";
    EXPECT_EQ(ImageAt(widget, "Both/C")->sprite(), nullptr);
    EXPECT_EQ(Bundle(AtlasBundle("Common"))->useCount(), 0) << "the synchronous use is given back";
    // A null bundle shows that the collector naming two atlases did not even cause "Other" to be
    // requested.
    EXPECT_EQ(Bundle(AtlasBundle("Other")), nullptr);

    // Restoring by atlas reaches every collector that lists it, the two-atlas one included.
    auto atlas = Bundle(AtlasBundle("Common"))->asset();
    widget->RecoverSprites(std::dynamic_pointer_cast<platform::SpriteAtlas>(atlas));
    EXPECT_EQ(ImageAt(widget, "Both/C")->sprite(), icon);
}

TEST_F(QPoolUIComponentTest, AtlasNotLoadedLeavesTheSpritesUnbound) {
    Preload(kRowBundle);
    auto widget = Widget();
    // The row is built without waiting for its atlas; only the images stay empty.
    ASSERT_TRUE(widget->sceneobject());
    EXPECT_EQ(ImageAt(widget, "A")->sprite(), nullptr);
}

TEST_F(QPoolUIComponentTest, DestructionGivesTheInstanceBackCleanOrDirty) {
    Preload(kRowBundle);
    // Held for the whole test, so that the busy and idle lists can be read after the widgets have
    // let go of their objects.
    auto bundle = Bundle(kRowBundle);
    auto clean = Widget();
    auto cleanObject = clean->sceneobject();
    clean->DoDestroy();
    EXPECT_EQ(clean->sceneobject(), nullptr);
    EXPECT_TRUE(bundle->busyInstanceList().empty());
    const auto& idle = bundle->idleInstanceList();
    EXPECT_NE(std::find(idle.begin(), idle.end(), cleanObject), idle.end()) << "reused";
    // The unnamed widget stays alive in widgets_ and keeps this object busy, so the DirtyRow below
    // has to take a different one.
    EXPECT_EQ(Widget()->sceneobject(), cleanObject);

    auto dirty = Widget<DirtyRow>();
    auto dirtyObject = dirty->sceneobject();
    dirty->DoDestroy();
    // The object may outlive DoDestroy by some frames. The shared pointer keeps it readable until
    // it reports its destruction.
    ASSERT_TRUE(RunUntil([&] { return dirtyObject->IsDestroyed(); }));
    const auto& after = bundle->idleInstanceList();
    EXPECT_EQ(std::find(after.begin(), after.end(), dirtyObject), after.end());
}

TEST_F(QPoolUIComponentTest, AWidgetWithoutInstanceBuildsAndDestroysQuietly) {
    auto widget = Widget();  // the template was never loaded
    EXPECT_EQ(widget->sceneobject(), nullptr);
    EXPECT_EQ(widget->recttransform(), nullptr);
    EXPECT_EQ(widget->GetView<qelto::QView>(), nullptr);
    widget->DoDestroy();
    EXPECT_TRUE(widget->isDestroyed());
}

TEST_F(QPoolUIComponentTest, AtlasPathsAreLowerCasedUnderTheTemplatesFolder) {
    EXPECT_EQ(QPoolUIComponent::AtlasBundlePath(kRowPath, "Common"),
              "uiproject/assets/qbundles/spriteatlas/common.spriteatlas");
    // This template lies directly under Assets, not in qbundles, and still maps to the same
    // spriteatlas folder. Both the folder and the atlas name come out in lower case.
    EXPECT_EQ(QPoolUIComponent::AtlasBundlePath("uiproject/Assets/X.prefab", "HUD_Icons"),
              "uiproject/assets/qbundles/spriteatlas/hud_icons.spriteatlas");
}

}  // namespace
