/*
 * Checks how a collector takes named sprites from an atlas and sets them on the renderers, images,
 * buttons and toggles that its template binds by path. A test hands Instance only the sprite
 * names; Instance adds the target paths and matching children, and RecoverSprites then does the
 * binding. Names pair with targets by index, one per renderer or image and three per button or
 * toggle. The tests share atlas_, built in SetUp with five named sprites.
 */
#include "framework/ui/QSpriteAtlasCollector.h"

#include <gtest/gtest.h>

#include "framework/ui/QExtends.h"
#include "platform/assets/Template.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/SpriteRenderer.h"
#include "tests/framework/ui/PanelFixture.h"
#include "tests/support/EngineFixture.h"

namespace {

using qelto::QSpriteAtlasCollector;

class QSpriteAtlasCollectorTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        std::vector<platform::Sprite::Info> infos;
        for (const char* n : {"bg", "hi", "down", "off", "icon"}) {
            platform::Sprite::Info info;
            info.name = n;
            // The sprites may share one rectangle because the tests compare sprite objects, not
            // pixels.
            info.rect = {0, 0, 16, 16};
            infos.push_back(info);
        }
        std::string error;
        atlas_ =
            platform::SpriteAtlas::Create("Common", {{64, 32, uitest::RedPng64x32()}}, infos, 100, &error);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use atlas_
        // unchecked.
        ASSERT_TRUE(atlas_) << error;
    }
    void TearDown() override {
        // The collector gets its sprites through QExtends, so this atlas is disposed of there
        // while atlas_ still holds it and before the base fixture goes down.
        qelto::QExtends::DisposeOptimize(atlas_.get());
        EngineFixture::TearDown();
    }
    // A template whose collector binds a renderer, two images, a button and a toggle by path.
    std::shared_ptr<platform::GameObject> Instance(const platform::Json& collectorFields) {
        // Works on a copy, and the target lists are assigned after it, so a caller chooses the
        // sprite names but cannot replace the targets.
        platform::Json collector = collectorFields;
        collector["type"] = "qelto::QSpriteAtlasCollector";
        collector["spriteAtlas"] = {"Common"};
        collector["spRenderers"] = {"Renderer"};
        collector["images"] = {"Image0", "Image1"};
        collector["buttons"] = {"Button"};
        collector["toggles"] = {"Toggle"};
        // The child names must equal the paths listed above, or the references would not resolve.
        // The button and the toggle sit beside an Image of their own.
        platform::Json root = {
            {"name", "widget"},
            {"components", {collector}},
            {"children",
             {{{"name", "Renderer"}, {"components", {{{"type", "platform::SpriteRenderer"}}}}},
              {{"name", "Image0"}, {"components", {{{"type", "platform::Image"}}}}},
              {{"name", "Image1"}, {"components", {{{"type", "platform::Image"}}}}},
              {{"name", "Button"},
               {"components", {{{"type", "platform::Image"}}, {{"type", "platform::Button"}}}}},
              {{"name", "Toggle"},
               {"components", {{{"type", "platform::Image"}}, {{"type", "platform::Toggle"}}}}}}}};
        std::string error;
        auto tpl = platform::ObjectTemplate::FromJson(root, &error);
        // EXPECT is used because ASSERT returns void and cannot stand in a function with a return
        // value. A bad template therefore ends in a null instance.
        EXPECT_TRUE(tpl) << error;
        return tpl ? tpl->Instantiate() : nullptr;
    }
    // The child must exist, since the result of Find is used unchecked; a missing component is a
    // matter for the caller.
    template <class T>
    static T* At(const std::shared_ptr<platform::GameObject>& root, const char* path) {
        return root->Find(path)->GetComponent<T>();
    }

    std::shared_ptr<platform::SpriteAtlas> atlas_;
};

TEST_F(QSpriteAtlasCollectorTest, TemplateReferencesResolveAndSpritesComeFromTheCache) {
    // The names mix known, empty and unknown entries: "unknown" goes to Image1, and the toggle
    // gets one known, one empty and one unknown name.
    auto root = Instance({{"spriteRendererSpriteNames", {"bg"}},
                          {"imageSpriteNames", {"icon", "unknown"}},
                          {"buttonSpriteNames", {"hi", "down", "off"}},
                          {"toggleSpriteNames", {"hi", "", "nope"}}});
    ASSERT_TRUE(root);
    auto* collector = root->GetComponent<QSpriteAtlasCollector>();
    ASSERT_EQ(collector->images.size(), 2u);
    // The path string has become a weak reference to the component in this very instance, hence
    // the lock before comparing.
    EXPECT_EQ(collector->images[1].lock().get(), At<platform::Image>(root, "Image1"));
    // No template field sets this, so the value is the collector's default.
    EXPECT_TRUE(collector->includeChildren);

    // Image1 gets a sprite beforehand; otherwise an image left alone would look the same as one
    // that was cleared.
    auto keep = atlas_->GetSprite("bg");
    At<platform::Image>(root, "Image1")->SetSprite(keep);
    collector->RecoverSprites(atlas_);

    // The comparison is by pointer, so it holds only if the collector and this call receive the
    // same cached sprite object.
    EXPECT_EQ(At<platform::SpriteRenderer>(root, "Renderer")->sprite(),
              qelto::QExtends::GetSpriteOptimize(atlas_, "bg"));
    EXPECT_EQ(At<platform::Image>(root, "Image0")->sprite(),
              qelto::QExtends::GetSpriteOptimize(atlas_, "icon"));
    EXPECT_EQ(At<platform::Image>(root, "Image1")->sprite(), keep)
        << "a name the atlas lacks changes nothing";
    // The three names are taken in the order highlighted, pressed, disabled.
    const auto& button = At<platform::Button>(root, "Button")->spriteState();
    EXPECT_EQ(button.highlightedSprite, qelto::QExtends::GetSpriteOptimize(atlas_, "hi"));
    EXPECT_EQ(button.pressedSprite, qelto::QExtends::GetSpriteOptimize(atlas_, "down"));
    EXPECT_EQ(button.disabledSprite, qelto::QExtends::GetSpriteOptimize(atlas_, "off"));
    const auto& toggle = At<platform::Toggle>(root, "Toggle")->spriteState();
    EXPECT_EQ(toggle.highlightedSprite, qelto::QExtends::GetSpriteOptimize(atlas_, "hi"));
    EXPECT_EQ(toggle.pressedSprite, nullptr) << "an empty name leaves that sprite empty";
    // "nope" is not in the atlas and ends like the empty name. The toggle had no sprites before,
    // so there was nothing to keep.
    EXPECT_EQ(toggle.disabledSprite, nullptr);
}

TEST_F(QSpriteAtlasCollectorTest, AButtonWithThreeEmptyNamesLosesItsSprites) {
    auto root = Instance({{"buttonSpriteNames", {"", "", ""}}});
    auto* button = At<platform::Button>(root, "Button");
    // All three sprites are filled first, so that the nulls at the end can only come from the
    // collector overwriting them.
    platform::SpriteState before;
    before.highlightedSprite = atlas_->GetSprite("hi");
    before.pressedSprite = atlas_->GetSprite("down");
    before.disabledSprite = atlas_->GetSprite("off");
    button->SetSpriteState(before);
    // Three empty strings still count as three names, so the button is processed and not skipped
    // with a warning.
    root->GetComponent<QSpriteAtlasCollector>()->RecoverSprites(atlas_);
    EXPECT_EQ(button->spriteState().highlightedSprite, nullptr);
    EXPECT_EQ(button->spriteState().pressedSprite, nullptr);
    EXPECT_EQ(button->spriteState().disabledSprite, nullptr);
}

TEST_F(QSpriteAtlasCollectorTest, EntriesWithoutTheirNamesAreSkippedWithAWarning) {
    struct Case {
        const char* what;
        platform::Json fields;
        const char* warning;
    };
    // Indexes in the warnings start at zero: one name for two images serves image 0 and leaves
    // image 1 without. A button with two names is reported as a whole.
    const Case cases[] = {
        {"no renderer names",
         {{"imageSpriteNames", {"icon", "icon"}}},
         "sprite renderer 0 has no sprite name"},
        {"one image name for two images",
         {{"spriteRendererSpriteNames", {"bg"}}, {"imageSpriteNames", {"icon"}}},
         "image 1 has no sprite name"},
        {"two button names",
         {{"buttonSpriteNames", {"hi", "down"}}},
         "button 0 has fewer than three sprite names"},
        {"no toggle names", {{"buttonSpriteNames", {"hi", "down", "off"}}}, "toggle 0 has fewer than three"},
    };
    for (const Case& c : cases) {
        // Several cases lack more than one list. The first already has no toggle names, so without
        // clearing, its warning could satisfy the last case.
        log().Clear();
        auto root = Instance(c.fields);
        root->GetComponent<QSpriteAtlasCollector>()->RecoverSprites(atlas_);
        EXPECT_TRUE(log().Contains(c.warning)) << c.what;
        // What has its names is still bound.
        if (c.fields.contains("imageSpriteNames")) {
            // In the first case the renderer comes up short while the images have their names, so
            // one skipped entry must not end the pass.
            EXPECT_TRUE(At<platform::Image>(root, "Image0")->sprite()) << c.what;
        }
    }
}

TEST_F(QSpriteAtlasCollectorTest, NoAtlasChangesNothing) {
    // Both names are valid, which leaves the null atlas as the only reason for the image to stay
    // empty.
    auto root = Instance({{"imageSpriteNames", {"icon", "icon"}}});
    root->GetComponent<QSpriteAtlasCollector>()->RecoverSprites(nullptr);
    EXPECT_EQ(At<platform::Image>(root, "Image0")->sprite(), nullptr);
}

}  // namespace
