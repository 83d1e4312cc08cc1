// The shipped sample panel end to end: the content build makes its template and its "Common" atlas, the load
// module reads them from the package, and the panel binds the atlas's sprites.
#include <gtest/gtest.h>

#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "tests/framework/ui/PanelFixture.h"
#include "tools/pipeline/ContentBuild.h"

namespace {

class QPanelContentTest : public paneltest::PanelFixture {};

TEST_F(QPanelContentTest, TheSamplePanelLoadsWithItsAtlasFromTheBuiltPackage) {
    auto report = platform::BuildContent({std::string(ARCHERY_SOURCE_DIR) + "/content", package_.string()});
    ASSERT_TRUE(report.ok) << report.error;
    module_->PreLoadAsset("uiproject/uiproject", nullptr, 0);
    ASSERT_TRUE(RunUntil([] { return qelto::QLoadModule::folder2manifestDict().count("uiproject") == 1; }));

    auto panel = MakePanel("uiproject/assets/qbundles/qpanels/sample_panel.prefab");
    ASSERT_TRUE(LoadNow(panel));
    ASSERT_TRUE(panel->view()) << "the template loaded";
    ASSERT_TRUE(panel->spriteAtlas());
    EXPECT_EQ(panel->spriteAtlas()->Name(), "Common");

    auto* confirm = panel->sceneobject()->Find("Confirm");
    ASSERT_TRUE(confirm);
    auto sprite = confirm->GetComponent<platform::Image>()->sprite();
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite, panel->GetSprite("btn_bg"));
    EXPECT_EQ(sprite->border(), (platform::Vector4{18, 18, 18, 18})) << "from the atlas settings";
    EXPECT_EQ(confirm->GetComponent<platform::Button>()->spriteState().pressedSprite, sprite);
    EXPECT_EQ(confirm->GetComponent<platform::Button>()->spriteState().disabledSprite, nullptr);
    EXPECT_TRUE(panel->sceneobject()->Find("TopBar/Close")->GetComponent<platform::Image>()->sprite());
}

}  // namespace
