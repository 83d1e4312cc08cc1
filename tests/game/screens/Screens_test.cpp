// The game's screens as the UI module registers them: their order, templates and depths, and that each
// opens and closes from the shipped package.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/core/Q.h"
#include "framework/services/QGMPanel.h"
#include "framework/ui/QFirstLoadingPanel.h"
#include "framework/ui/QOtherLoadingPanel.h"
#include "game/screens/MChoosePanel.h"
#include "game/screens/MCluePanel.h"
#include "game/screens/MGMPanel.h"
#include "game/screens/MGamePanel.h"
#include "game/screens/MGameStartPanel.h"
#include "game/screens/MGamingPanel.h"
#include "game/screens/MGiftPanel.h"
#include "game/screens/MGuidePanel.h"
#include "game/screens/MHomePanel.h"
#include "game/screens/MLevelListPanel.h"
#include "game/screens/MOverPanel.h"
#include "game/screens/MPausePanel.h"
#include "game/screens/MRewardPanel.h"
#include "game/screens/MStandbyTaskPanel.h"
#include "game/screens/MStoryPanel.h"
#include "game/screens/MStudyPanel.h"
#include "game/screens/MUIModule.h"
#include "game/screens/MVideoPopPanel.h"
#include "game/screens/MWeaponPanel.h"
#include "game/screens/MWeaponVideoPanel.h"
#include "tests/game/progression/EntryFixture.h"

namespace entry_test {

using namespace archery;

// Adds no state of its own; the separate name keeps these tests in a group apart from other users
// of EntryFixture.
class ScreensTest : public EntryFixture {};

// One expected registration. Its position in the table matters as much as its fields, since the
// table is compared index by index with the module's own list.
struct ScreenRow {
    platform::Type type;
    std::string templatePath;  // empty: no template
    int fixDepth;
};

// Waits only for initialized(), not for the end of the launch, because registration is all that is
// read here. A panel added, removed or moved in the module needs the same change in the table.
TEST_F(ScreensTest, TheUIModuleRegistersEveryScreenInItsOrderAfterTheFrameworkPanels) {
    auto* entry = StartLaunch();
    ASSERT_TRUE(RunUntil([&] { return entry->initialized(); }));
    auto ui = qelto::Q::UIModule<MUIModule>();
    ASSERT_TRUE(ui);

    const std::string p = "uiproject/assets/qbundles/qpanels/";
    // The fixDepth expected of most panels. The exceptions are the two loading panels, which share
    // one constant, and the guide, whose 0 is a depth of its own.
    constexpr int D = INT_MIN;
    const std::vector<ScreenRow> rows = {
        {&qelto::QFirstLoadingPanel::StaticType(), "", qelto::QBaseLoadingPanel::kLoadingPanelDepth},
        {&qelto::QOtherLoadingPanel::StaticType(), "", qelto::QBaseLoadingPanel::kLoadingPanelDepth},
        {&qelto::QGMPanel::StaticType(), "", D},
        {&MGamingPanel::StaticType(), p + "gaming_panel.prefab", D},
        {&MHomePanel::StaticType(), p + "home_panel.prefab", D},
        {&MGamePanel::StaticType(), p + "game_panel.prefab", D},
        {&MGameStartPanel::StaticType(), p + "gamestart_panel.prefab", D},
        {&MOverPanel::StaticType(), p + "over_panel.prefab", D},
        {&MStandbyTaskPanel::StaticType(), p + "standbytask_panel.prefab", D},
        {&MPausePanel::StaticType(), p + "pause_panel.prefab", D},
        {&MChoosePanel::StaticType(), p + "choose_panel.prefab", D},
        {&MGMPanel::StaticType(), "", D},
        {&MVideoPopPanel::StaticType(), p + "videopop_panel.prefab", D},
        {&MCluePanel::StaticType(), p + "clue_panel.prefab", D},
        {&MGuidePanel::StaticType(), p + "guide_panel.prefab", 0},
        {&MStoryPanel::StaticType(), p + "story_panel.prefab", D},
        {&MStudyPanel::StaticType(), p + "study_panel.prefab", D},
        {&MRewardPanel::StaticType(), p + "reward_panel.prefab", D},
        {&MWeaponVideoPanel::StaticType(), p + "weaponvideo_panel.prefab", D},
        {&MLevelListPanel::StaticType(), p + "levelchoose_panel.prefab", D},
        {&MGiftPanel::StaticType(), p + "gift_panel.prefab", D},
        {&MWeaponPanel::StaticType(), p + "weapon_panel.prefab", D},
    };
    // Has to stop the test on a mismatch: the loop below indexes logicTypeList() with the table's
    // positions and would run past its end if the list were shorter than the 22 rows.
    ASSERT_EQ(ui->logicTypeList().size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(ui->logicTypeList()[i], row.type) << i << " " << ui->logicTypeList()[i]->FullName();
        auto panel = ui->GetPanel(row.type);
        ASSERT_TRUE(panel) << row.type->FullName();
        EXPECT_EQ(panel->fixDepth(), row.fixDepth) << row.type->FullName();
        // Rows without a template are skipped here, so the framework panels' paths stay unchecked;
        // MGMPanel's empty path is checked by itself after the loop.
        if (!row.templatePath.empty()) {
            EXPECT_EQ(panel->panelTemplatePath(), row.templatePath);
        }
        // Indices 0 to 2 are the framework's panels and are left out of this check; the game's own
        // screens start at index 3.
        if (i >= 3) {
            EXPECT_FALSE(ui->IsPanelWillOpened(panel)) << "registering opens nothing";
        }
    }
    EXPECT_EQ(ui->GetPanel<MGMPanel>()->panelTemplatePath(), "");
}

// Every screen with a template opens from the package with its view bound once, stacks, and closes.
TEST_F(ScreensTest, EveryShellOpensWithItsViewStacksAndCloses) {
    auto* entry = StartLaunch();
    // Opening screens needs the finished launch, so this waits for launchCompleted() where the
    // registration test stops at initialized().
    ASSERT_TRUE(RunUntil([&] { return entry->launchCompleted(); }, 3000));
    auto ui = UI();
    // The 18 game screens other than the guide, which is opened as an overlay at the end of the
    // test. MGMPanel takes part although it has no template.
    const std::vector<std::shared_ptr<qelto::QPanel>> screens = {
        ui->GetPanel<MGamingPanel>(),    ui->GetPanel<MHomePanel>(),   ui->GetPanel<MGamePanel>(),
        ui->GetPanel<MGameStartPanel>(), ui->GetPanel<MOverPanel>(),   ui->GetPanel<MStandbyTaskPanel>(),
        ui->GetPanel<MPausePanel>(),     ui->GetPanel<MChoosePanel>(), ui->GetPanel<MGMPanel>(),
        ui->GetPanel<MVideoPopPanel>(),  ui->GetPanel<MCluePanel>(),   ui->GetPanel<MStoryPanel>(),
        ui->GetPanel<MStudyPanel>(),     ui->GetPanel<MRewardPanel>(), ui->GetPanel<MWeaponVideoPanel>(),
        ui->GetPanel<MLevelListPanel>(), ui->GetPanel<MGiftPanel>(),   ui->GetPanel<MWeaponPanel>(),
    };
    for (const auto& screen : screens) {
        ASSERT_TRUE(screen);
        const std::string name = screen->Type().FullName();
        // The second round opens the same panel object again, so anything the first close left
        // behind shows up as a failure to open, to reach the top or to close.
        for (int round = 0; round < 2; ++round) {
            ui->OpenPanel(screen);
            ASSERT_TRUE(RunUntil([&] { return screen->isOpened(); }, 600)) << name;
            // The false argument leaves overlays out of the search, as the last two expectations
            // of this test show.
            EXPECT_EQ(ui->GetTopPanel(nullptr, false), screen) << name;
            ASSERT_TRUE(screen->sceneobject()) << name;
            if (!screen->panelTemplatePath().empty()) {
                ASSERT_TRUE(screen->view()) << name << ": the template's root carries the view";
                // Compares addresses: the view the panel holds must be the very component on its
                // root object, not a second one of the same type.
                EXPECT_EQ(screen->sceneobject()->GetComponent<qelto::QView>(), screen->view().get());
            }
            ui->ClosePanel(screen);
            ASSERT_TRUE(RunUntil([&] { return screen->isClosed(); }, 600)) << name;
        }
    }
    // The typed view of a screen base is the view of its template, bound once.
    auto home = ui->GetPanel<MHomePanel>();
    // Read after the loop has opened and closed this panel twice, so the typed view has to survive
    // closing.
    ASSERT_TRUE(home->MV);
    EXPECT_EQ(home->MV, home->GetView<MHomePanelView>());
    EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "panel"));

    // The overlay stays above whatever opens after it.
    auto guide = ui->GetPanel<MGuidePanel>();
    // The guide is opened as an overlay first and home second. In the other order the guide would
    // be on top simply for being the latest, and the check would prove nothing.
    ui->OpenPanel(guide, true);
    ui->OpenPanel(home);
    ASSERT_TRUE(RunUntil([&] { return guide->isOpened() && home->isOpened(); }, 600));
    EXPECT_EQ(ui->GetTopPanel(), guide);
    EXPECT_EQ(ui->GetTopPanel(nullptr, false), home);
}

}  // namespace entry_test
