// The developer panels over the shipped package: reachable only in a developer run, the cheat window's
// stock editor, account name, save import and level switch, and the language overlay's restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QConfig.h"
#include "framework/core/QTools.h"
#include "framework/ui/QUIModule.h"
#include "game/progression/MArchive.h"
#include "game/progression/MItemModule.h"
#include "game/screens/MGMPanel.h"
#include "game/screens/MGamingPanel.h"
#include "game/screens/MUIModule.h"
#include "platform/assets/Template.h"
#include "platform/device/Device.h"
#include "platform/gui/GuiSystem.h"
#include "platform/gui/HeadlessGui.h"
#include "platform/io/JsonText.h"
#include "platform/ui/Selectable.h"
#include "tests/game/progression/EntryFixture.h"

namespace entry_test {
namespace {

using namespace archery;
using platform::GuiRecordKind;

// Runs the shipped package with a headless GUI whose last drawn pass can be searched, typed into
// and clicked. A test calls Launch first, then opens the cheat window with OpenCheats or presses a
// panel key itself. Input takes effect in later frames, so the helpers run frames after each
// action.
class DeveloperPanelsTest : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        gui_ = platform::GuiSystem::Install(engine());
        rec_ = gui_->headless();
    }
    void TearDown() override {
        // The flag is static and outlives the test. Left on, it would make the next test start as
        // a developer run.
        qelto::QUIModule::developerRun = false;
        EntryFixture::TearDown();
    }
    // Through the package's launch scene, as the program starts: its bootstrap makes the entry again after a
    // restart.
    void Launch() {
        auto scene =
            platform::ParseJson(testing_support::ReadAll(packageDir_ + "/resources/launch.scene.json"));
        ASSERT_TRUE(scene);
        std::string error;
        auto built = platform::BuildScene(*scene, &error);
        ASSERT_TRUE(built) << error;
        engine().SwitchSceneNow(built);
        // A failed ASSERT leaves only this helper, not the calling test, so the recorded problems
        // are printed here, where the cause is nearest.
        ASSERT_TRUE(RunUntil(
            [] { return qelto::QEntry::instance() && qelto::QEntry::instance()->launchCompleted(); }, 3000))
            << Problems();
        // A completed launch does not yet mean that a screen is open, and the tests need one
        // before they press keys.
        ASSERT_TRUE(RunUntil([] { return OpenedTop() != nullptr; }, 3000)) << Problems();
    }
    void Press(platform::KeyCode key) {
        gui_->PressKey(key);
        Frames(2);  // down in the first frame, up in the second
    }
    // The cheat window open and drawn.
    std::shared_ptr<MGMPanel> OpenCheats() {
        // Must be set before the key press, since the panel keys do nothing while it is off.
        qelto::QUIModule::developerRun = true;
        auto gm = UI()->GetPanel<MGMPanel>();
        Press(MUIModule::kGMPanelKey);
        EXPECT_TRUE(RunUntil([&] { return gm->isOpened(); }, 600));
        // One more frame draws the opened window, so that the field and button lookups find it in
        // the last pass.
        Frames(1);
        return gm;
    }
    // Types into a field and presses a button of the window, one pass each.
    void Enter(const std::string& field, const std::string& text, const std::string& button, int occurrence) {
        // The text gets a frame of its own, so the field has taken it before the button acts on
        // it. The occurrence counts buttons with the same caption from zero: "Apply" 0 belongs to
        // the coins and 3 to the account, "Import" 0 to the save and 1 to the level.
        ASSERT_TRUE(rec_->TypeInto(field, text)) << rec_->Dump();
        Frames(1);
        ASSERT_TRUE(rec_->PressButton(button, occurrence)) << rec_->Dump();
        Frames(2);  // acted on in the first, shown in the second
    }
    std::string FieldText(const std::string& label) const {
        for (const auto& r : rec_->lastPass())
            if ((r.kind == GuiRecordKind::TextField) && r.fieldLabel == label) return r.text;
        // A missing field gives a marker rather than an empty text, so it cannot pass for a field
        // that is merely blank.
        return "<no field " + label + ">";
    }
    // The preferences entry that holds the stored save as JSON text.
    static std::string ArchiveKey() {
        return qelto::PrefsKey(qelto::EPrefsKey::Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2);
    }

    std::shared_ptr<platform::GuiSystem> gui_;
    platform::HeadlessGuiBackend* rec_ = nullptr;
};

TEST_F(DeveloperPanelsTest, TheKeysOpenNothingInAPlayersRunAndToggleThePanelsInADeveloperRun) {
    Launch();
    auto ui = UI();
    auto gm = ui->GetPanel<MGMPanel>();
    auto gaming = ui->GetPanel<MGamingPanel>();
    for (auto key : {MUIModule::kGMPanelKey, MUIModule::kGamingPanelKey, platform::KeyCode::Tab}) Press(key);
    // Extra frames give a panel that opens late the chance to show up before the checks.
    Frames(5);
    EXPECT_FALSE(ui->IsPanelWillOpened(gm));
    EXPECT_FALSE(ui->IsPanelWillOpened(gaming));
    EXPECT_EQ(rec_->Find(GuiRecordKind::Area, "GM面板"), nullptr);

    // Switched on in the running game: the keys look at the flag when pressed, so no restart is
    // needed.
    qelto::QUIModule::developerRun = true;
    Press(MUIModule::kGMPanelKey);
    Press(MUIModule::kGamingPanelKey);
    ASSERT_TRUE(RunUntil([&] { return gm->isOpened() && gaming->isOpened(); }, 600)) << Problems();
    Frames(1);
    // The window takes 80 % of the 540 x 960 screen, 10 % in from the top left.
    const auto* area = rec_->Find(GuiRecordKind::Area, "GM面板");
    ASSERT_NE(area, nullptr) << rec_->Dump();
    EXPECT_EQ(area->rect, (platform::Rect{54, 96, 432, 768}));
    // Opening the cheat window turns this switch on, and the same key closes the window and turns
    // it off again.
    EXPECT_TRUE(qelto::Q::GameConfig()->show_gui);
    EXPECT_EQ(gaming->MV->change_btn_text.lock()->text(),
              qelto::QTools::GetLanguageText(MGamingPanel::kChangeText));

    Press(MUIModule::kGMPanelKey);
    ASSERT_TRUE(RunUntil([&] { return gm->isClosed(); }, 600));
    EXPECT_FALSE(qelto::Q::GameConfig()->show_gui) << "closing puts the switch back";
}

TEST_F(DeveloperPanelsTest, AnAppliedStockChangesTheCountOnceAndABadValueRestoresTheField) {
    Launch();
    auto items = qelto::Q::Module<MItemModule>();
    const auto coin = static_cast<int>(EItem::COIN);
    // ModifyItemCount takes a difference, so the current count is subtracted to land on exactly
    // 100. The listener is added afterwards and does not count this change.
    items->ModifyItemCount(EItem::COIN, 100 - static_cast<int>(items->GetItemCount(coin)));
    int changes = 0;
    items->ItemCountChange.Add([&](EItem, int) { ++changes; });
    OpenCheats();
    EXPECT_EQ(FieldText("金币"), "100");
    EXPECT_EQ(FieldText("钻石"), std::to_string(items->GetItemCount(static_cast<int>(EItem::DIAMOND))));

    Enter("金币", "250", "Apply", 0);
    EXPECT_EQ(items->GetItemCount(coin), 250);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(FieldText("金币"), "250");

    // A negative number, a word, an empty text and a number beyond the range of int: each must
    // leave the stock at 250 and put 250 back into the field.
    for (const char* bad : {"-5", "abc", "", "99999999999"}) {
        SCOPED_TRACE(bad);
        Enter("金币", bad, "Apply", 0);
        EXPECT_EQ(items->GetItemCount(coin), 250);
        EXPECT_EQ(FieldText("金币"), "250");
    }
    // Still the one change from 250, so refused values raise no event either.
    EXPECT_EQ(changes, 1);
}

TEST_F(DeveloperPanelsTest, TheAccountRowLogsTheCloudArchiveFileName) {
    Launch();
    OpenCheats();
    // The expected name comes from the same ArchiveFileName call, so the test checks that the
    // typed account reaches it, not how the name is built.
    Enter("Facebook", "12345", "Apply", 3);
    EXPECT_TRUE(
        log().Contains(platform::LogLevel::Warning,
                       "计算FB存档结果," + qelto::QArchiveModule::ArchiveFileName("Facebook", "12345")))
        << Problems();
}

TEST_F(DeveloperPanelsTest, TheLevelSwitchTakesLevelsFromOne) {
    Launch();
    auto save = qelto::Q::ArchiveModule<MArchive>();
    OpenCheats();
    // The cases share one save and build on each other. 0, -3 and x are refused and leave level 1,
    // 5 raises both values, and 2 then moves only the current level while the highest stays 5.
    struct Case {
        const char* text;
        int current, highest;
    } cases[] = {{"0", 1, 1}, {"-3", 1, 1}, {"x", 1, 1}, {"5", 5, 5}, {"2", 2, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Enter("切换关卡", c.text, "Import", 1);
        EXPECT_EQ(save->CurrentStage(), c.current);
        EXPECT_EQ(save->HighestLevel(), c.highest);
    }
}

TEST_F(DeveloperPanelsTest, AnImportedSaveIsStoredAsTypedAndTheGameRestartsWithoutSavingOverIt) {
    Launch();
    auto save = qelto::Q::ArchiveModule<MArchive>();
    // Pausing makes the entry write its save, so there is a stored text to compare with and to
    // edit.
    qelto::QEntry::instance()->OnAppPause(true);
    const std::string stored = prefs().GetString(ArchiveKey());
    auto document = platform::ParseJson(stored);
    ASSERT_TRUE(document && document->is_object()) << stored;
    OpenCheats();

    // An unfinished document does not parse, so the stored text and the running game must both
    // stay as they are.
    Enter("导入存档", "{", "Import", 0);
    Frames(3);
    EXPECT_EQ(prefs().GetString(ArchiveKey()), stored);
    EXPECT_EQ(qelto::Q::ArchiveModule<MArchive>(), save) << "no restart";

    (*document)["GuideChapter"] = 7;
    const std::string imported = platform::DumpJson(*document);
    Enter("导入存档", imported, "Import", 0);
    // The restart shows as a different archive module. The test still holds the old one, so the
    // new one cannot reuse its address, and the null check covers the time in between.
    ASSERT_TRUE(RunUntil(
        [&] {
            auto now = qelto::Q::ArchiveModule<MArchive>();
            return now && now != save;
        },
        600))
        << Problems();
    // Exact equality shows that the outgoing game did not write its own state over the import. The
    // chapter checked next shows that the new game has read it.
    EXPECT_EQ(prefs().GetString(ArchiveKey()), imported);
    EXPECT_EQ(qelto::Q::ArchiveModule<MArchive>()->GuideChapter, 7);
}

TEST_F(DeveloperPanelsTest, TheLanguageButtonSwitchesBetweenChineseAndEnglishAndRestarts) {
    Launch();
    // Set once for both rounds, because a static flag survives the restart in between.
    qelto::QUIModule::developerRun = true;
    // The test device speaks English: Chinese first, then back to English.
    ASSERT_EQ(qelto::Q::GameConfig()->currentLanguage, platform::SystemLanguage::English);
    for (auto expected : {platform::SystemLanguage::Chinese, platform::SystemLanguage::English}) {
        // The archive and the panel are fetched anew in each round, since the restart replaces the
        // modules.
        auto before = qelto::Q::ArchiveModule<MArchive>();
        auto gaming = UI()->GetPanel<MGamingPanel>();
        Press(MUIModule::kGamingPanelKey);
        ASSERT_TRUE(RunUntil([&] { return gaming->isOpened(); }, 600)) << Problems();
        gaming->MV->change_button.lock()->Press();
        ASSERT_TRUE(RunUntil(
            [&] {
                // The configuration is awaited too, because the language is read from it right
                // after the wait.
                auto now = qelto::Q::ArchiveModule<MArchive>();
                return now && now != before && qelto::Q::GameConfig();
            },
            600))
            << Problems();
        EXPECT_EQ(qelto::Q::GameConfig()->currentLanguage, expected);
        // The next round presses a key, so the restarted game must first have a screen open again.
        ASSERT_TRUE(RunUntil([] { return OpenedTop() != nullptr; }, 3000)) << Problems();
    }
}

}  // namespace
}  // namespace entry_test
