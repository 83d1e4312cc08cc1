#include "framework/services/QGMPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QEntry.h"
#include "framework/core/QLaunchManager.h"
#include "framework/resources/QLoadingState.h"
#include "framework/services/QArchiveModule.h"
#include "platform/assets/Template.h"
#include "platform/gui/GuiSystem.h"
#include "platform/gui/HeadlessGui.h"
#include "platform/io/Fields.h"
#include "tests/framework/ui/PanelFixture.h"

namespace gmtest {

// An entry with no framework modules of its own: the entry's fallback registers the save module read from
// the preferences store, which is what a restart must read the restored save from.
class DiagEntry : public qelto::QEntry {
    QTYPE(DiagEntry, qelto::QEntry)
public:
    void AddAllModules() override {}
};
// The entry prefab written in SetUp names this type by the string "gmtest::DiagEntry", so the type
// must be registered for the launch to build it.
QREGISTER(DiagEntry);

// A loading state that needs no loading job.
class StubLoadingState : public qelto::QLoadingState {
    QTYPE(StubLoadingState, qelto::QLoadingState)
public:
    using QLoadingState::QLoadingState;
    // Calls QState directly and so skips QLoadingState's own entering step, which is where the
    // loading job would come in. The machine still sees a real QLoadingState by type.
    bool DoEnter(const qelto::QState::Ptr& pre, const qelto::QStateArgsPtr& args) override {
        return qelto::QState::DoEnter(pre, args);
    }
    // Left empty so that nothing in the update ends the state: it lasts until the test leaves it.
    void DoUpdate() override {}
    bool DoLeave(const qelto::QState::Ptr& next) override { return qelto::QState::DoLeave(next); }
};

// Plays the UI module's parts for the diagnostics panel: the Tab toggle in the frame pass and, as the entry
// does, the GUI pass only while show_gui is on.
class UiStandIn : public platform::Component {
    QTYPE(UiStandIn, platform::Component)
public:
    void OnFrame() override {
        // The callbacks are set after the component is added, and calling an empty std::function
        // throws, hence the test for it first.
        if (toggle && qelto::QGMPanel::ToggleKeyPressed()) toggle();
    }
    void OnGuiPass() override {
        auto config = qelto::Q::GameConfig();
        // The switch is read anew in each pass, so drawing stops as soon as closing the panel puts
        // show_gui back to false.
        if (gui && config && config->show_gui) gui();
    }
    std::function<void()> toggle, gui;
};

using platform::GuiRecordKind;
using qelto::QGMPanel;

const std::string kHome = "assets/qbundles/qpanels/home_panel.prefab";
const std::string kLevel = "assets/qbundles/qpanels/level_panel.prefab";
const std::string kClick = "assets/qbundles/audio/ui_click.wav";
// The folder "assetsx" begins with the same letters as "assets" but lies beside it. A subtree test
// by bare string prefix would wrongly take it in.
const std::string kNear = "assetsx/near.prefab";

class QGMPanelTest : public paneltest::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // The panel fixture's screen device knows no folders: put the one with the package and data back.
        facts().SetScreen(540, 960);
        engine().services().Set<platform::Device>(device_);
        gui_ = platform::GuiSystem::Install(engine());
        rec_ = gui_->headless();

        // The configuration and the entry prefab must be written before the scene switch below,
        // because the launch manager in that scene loads the entry from the package.
        WriteConfig("UPDATE_MODE=off");
        WritePackageFile("resources/entry.prefab.json",
                         R"({"name": "Entry", "components": [{"type": "gmtest::DiagEntry"}]})");
        auto scene = platform::ParseJson(R"({"name": "Launch", "roots": [{"name": "Launch",
            "components": [{"type": "qelto::QLaunchManager", "_entryTemplate": "resources/entry.prefab.json"}]}]})");
        ASSERT_TRUE(scene);
        engine().SwitchSceneNow(platform::BuildScene(*scene));
        // Tests use the entry's modules straight away, so setup ends only once the entry reports
        // that it is initialized.
        ASSERT_TRUE(RunUntil([] { return Entry() && Entry()->initialized(); }));

        panel_ = MakePanel<QGMPanel>();
        auto standInObject = platform::GameObject::Create("ui");
        platform::GameObject::DontDestroyOnLoad(standInObject.get());
        standIn_ = standInObject->AddComponent<UiStandIn>();
        // The host's willOpen set decides the direction, so the same key press opens the panel
        // when it is not in the set and closes it when it is.
        standIn_->toggle = [this] {
            if (host_->willOpen.count(panel_.get()))
                host_->Close(panel_, true);
            else
                OpenPanel();
        };
        standIn_->gui = [this] {
            // A GUI pass can still come when the host is already gone or destroyed, so both are
            // checked before drawing.
            if (host_ && !host_->isDestroyed()) host_->DoGui();
        };
    }

    // Gives null for a destroyed entry even if instance() still returns it. The waits for a
    // restart rely on this, as they must not take the dying entry for the new one.
    static qelto::QEntry* Entry() {
        auto* entry = qelto::QEntry::instance();
        return entry && !entry->IsDestroyed() ? entry : nullptr;
    }
    static std::string ArchiveKey() {
        return qelto::PrefsKey(qelto::EPrefsKey::Lnujzwc_Lcwd_d3f80z1ywa9z51r5038osk2760bj2);
    }
    std::string ArchivesDir() const { return (dataDir() / "data" / "archives").string(); }

    // As the UI module opens it: loaded first (its content is an empty object), then opened directly.
    void OpenPanel() {
        if (!panel_->sceneobject()) {
            ASSERT_TRUE(LoadNow(panel_));
        }
        host_->Open(panel_, true);
    }
    // The key is up again when this returns, so two calls in a row count as two separate presses.
    void PressTab() {
        gui_->PressKey(platform::KeyCode::Tab);
        Frames(2);  // down in the first frame, up in the second
    }
    // Looks at the recorded drawing and not at the panel's state, so it changes only after another
    // frame has run.
    bool WindowShown() const { return rec_->FindContaining(GuiRecordKind::Area, "User ID=") != nullptr; }

    // Registers the bundles (and the folder manifest) in the load module.
    void RegisterBundles(const std::vector<std::string>& names) {
        for (const auto& name : names)
            folder_->Add(name, bundletest::ArchiveOf(name, platform::AssetKind::Raw, "x"));
        LoadManifest();
        for (const auto& name : names) module_->GetBundle(Path(name));
        ASSERT_TRUE(Idle());
    }
    // Sums over the folders of a static registry. The manifest is a bundle too, so registering
    // three names gives 4.
    std::size_t RegistrySize() const {
        std::size_t n = 0;
        for (const auto& [folder, bundles] : qelto::QLoadModule::folderName2BundleName2BundleDict())
            n += bundles.size();
        return n;
    }
    // Opens the panel with the tree view on and lets the tree fill.
    void OpenTree() {
        OpenPanel();
        panel_->SetDirShowBundleinfo(true);
        // The tree takes in one bundle every two frames. Two registered names and the manifest
        // make 3 bundles, so 2 * 3 + 1 = 7 frames run, one more than the filling needs.
        Frames(static_cast<int>(2 * RegistrySize()) + 1);
        ASSERT_TRUE(panel_->waitBundles().empty());
    }

    std::shared_ptr<platform::GuiSystem> gui_;
    platform::HeadlessGuiBackend* rec_ = nullptr;
    std::shared_ptr<QGMPanel> panel_;
    std::shared_ptr<UiStandIn> standIn_;
};

// ---- Tab ----

TEST_F(QGMPanelTest, TabOpensTheWindowAndClosesItPuttingShowGuiBack) {
    // Both starting values are needed: a panel that left the switch on would pass with true alone,
    // and one that simply turned it off would pass with false alone.
    for (bool showGui : {false, true}) {
        SCOPED_TRACE(showGui);
        auto config = qelto::Q::GameConfig();
        config->show_gui = showGui;
        PressTab();
        EXPECT_TRUE(panel_->isOpened());
        EXPECT_TRUE(config->show_gui);
        EXPECT_TRUE(WindowShown()) << rec_->Dump();
        // On the 540 by 960 screen this is a margin of a tenth on each side: 54 and 96 for the
        // corner, 432 and 768 for the remaining eight tenths.
        EXPECT_EQ(panel_->scrollViewRect(), (platform::Rect{54, 96, 432, 768}));

        PressTab();
        EXPECT_TRUE(panel_->isClosed());
        EXPECT_EQ(config->show_gui, showGui);
        Frames(1);
        EXPECT_FALSE(WindowShown());
    }
}

TEST_F(QGMPanelTest, TabDoesNothingWhileTheGameMachineIsLoading) {
    auto machine = qelto::Q::GameMachine();
    ASSERT_NE(machine, nullptr);
    machine->RegistState(std::make_shared<StubLoadingState>(machine));
    ASSERT_TRUE(machine->Enter<StubLoadingState>());
    PressTab();
    EXPECT_FALSE(panel_->isOpening());
    EXPECT_TRUE(panel_->isClosed());
    EXPECT_FALSE(WindowShown());

    ASSERT_TRUE(machine->Leave<StubLoadingState>());
    Frames(1);
    // The same key press now works, which shows that the loading state was what held it back and
    // not the wiring of the test.
    PressTab();
    EXPECT_TRUE(panel_->isOpened());
}

TEST_F(QGMPanelTest, ARefusedOpeningKeepsTheRememberedSwitch) {
    auto config = qelto::Q::GameConfig();
    config->show_gui = false;
    OpenPanel();
    Frames(1);
    ASSERT_TRUE(config->show_gui);
    // Opening an open panel is refused by the panel: it must not take "on" as the switch to restore.
    panel_->Open(true, {});
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "逻辑异常……"));
    host_->Close(panel_, true);
    EXPECT_FALSE(config->show_gui);
}

// ---- the folder tree ----

TEST_F(QGMPanelTest, NBundlesEnterTheTreeAfterTwoNFramesAtTheirDepth) {
    RegisterBundles({kHome, kLevel, kClick});
    const std::size_t n = RegistrySize();
    ASSERT_EQ(n, 4u);  // the three and the folder manifest
    OpenPanel();
    ASSERT_EQ(panel_->waitBundles().size(), n);
    EXPECT_EQ(panel_->config2bundleDict().size(), n);
    // With n = 4 this runs 6 frames, enough for three bundles, so one is still waiting. The next
    // two frames take it in.
    Frames(static_cast<int>(2 * n) - 2);
    EXPECT_EQ(panel_->waitBundles().size(), 1u) << "one bundle every two frames";
    Frames(2);
    EXPECT_TRUE(panel_->waitBundles().empty());

    using Children = std::vector<std::string>;
    const auto& tree = panel_->folder2ChildrenDict();
    ASSERT_EQ(tree.count("uiproject/assets/qbundles/qpanels"), 1u);
    EXPECT_EQ(tree.at("uiproject/assets/qbundles/qpanels"), (Children{Path(kHome), Path(kLevel)}));
    EXPECT_EQ(tree.at("uiproject/assets/qbundles/audio"), (Children{Path(kClick)}));
    // The audio folder comes first although its bundle was registered last, so the children do not
    // follow the order of the requests.
    EXPECT_EQ(tree.at("uiproject/assets/qbundles"),
              (Children{"uiproject/assets/qbundles/audio", "uiproject/assets/qbundles/qpanels"}));
    EXPECT_EQ(tree.at("uiproject/assets"), (Children{"uiproject/assets/qbundles"}));
    const Children& root = tree.at("uiproject");
    EXPECT_NE(std::find(root.begin(), root.end(), "uiproject/assets"), root.end());
    // The manifest bundle bears the name of its folder. It therefore appears as the child
    // "uiproject/uiproject" of the root "uiproject", next to the real subfolder.
    EXPECT_NE(std::find(root.begin(), root.end(), "uiproject/uiproject"), root.end());
    EXPECT_EQ(tree.count(""), 0u) << "a top-level folder is a root, not a child";
}

TEST_F(QGMPanelTest, TheTreeDrawsEveryBundleWithItsStatusIncludingTheManifest) {
    RegisterBundles({kHome, kClick});
    OpenTree();
    for (const char* folder : {"uiproject", "assets", "qbundles", "qpanels", "audio"})
        EXPECT_NE(rec_->Find(GuiRecordKind::Toggle, folder), nullptr) << folder << "\n" << rec_->Dump();
    // The archive is open once fetched; nothing asked for its asset.
    const auto* home = rec_->FindContaining(GuiRecordKind::Button, "home_panel.prefab,bundle exit=");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->style, "box");
    EXPECT_EQ(home->text,
              "home_panel.prefab,bundle exit=True,depend count=0,asset loaded=False,use count=0,"
              "idle instance count=0,using instance count=0");
    // The manifest bundle has no "." in its name: still a bundle, not an empty folder.
    EXPECT_NE(rec_->FindContaining(GuiRecordKind::Button, "uiproject,bundle exit="), nullptr) << rec_->Dump();
}

TEST_F(QGMPanelTest, AltExpandsOrCollapsesTheWholeSubtreeButNoNeighbourSharingThePrefix) {
    RegisterBundles({kHome, kNear});
    OpenTree();
    // A reference to the panel's own dictionary, so the checks below see each click without
    // fetching it again. Folders start out expanded, which is the value true.
    const auto& state = panel_->configFolder2StateDict();
    ASSERT_TRUE(state.at("uiproject/assetsx"));
    ASSERT_TRUE(state.at("uiproject/assets/qbundles/qpanels"));

    // Held down across frames, unlike PressKey, because the panel must see Alt as down at the
    // moment the toggle is clicked.
    gui_->KeyDown(platform::KeyCode::LeftAlt);
    Frames(1);
    ASSERT_TRUE(panel_->leftAltIsDown());
    ASSERT_TRUE(rec_->ClickToggle("assets"));
    Frames(1);
    EXPECT_FALSE(state.at("uiproject/assets"));
    EXPECT_FALSE(state.at("uiproject/assets/qbundles"));
    EXPECT_FALSE(state.at("uiproject/assets/qbundles/qpanels"));
    EXPECT_TRUE(state.at("uiproject/assetsx")) << "\"uiproject/assetsx\" is not below \"uiproject/assets\"";
    EXPECT_TRUE(state.at("uiproject"));

    gui_->KeyUp(platform::KeyCode::LeftAlt);
    Frames(1);
    ASSERT_FALSE(panel_->leftAltIsDown());
    // The Alt click left the whole subtree collapsed. This plain click turns "assets" back on and
    // must leave the folders below it at false.
    ASSERT_TRUE(rec_->ClickToggle("assets"));
    Frames(1);
    EXPECT_TRUE(state.at("uiproject/assets"));
    EXPECT_FALSE(state.at("uiproject/assets/qbundles")) << "without Alt only the folder itself";
}

TEST_F(QGMPanelTest, BundleColoursFollowUse) {
    RegisterBundles({kHome, kLevel, kClick});
    auto home = qelto::QLoadModule::FindBundle(Path(kHome));
    auto level = qelto::QLoadModule::FindBundle(Path(kLevel));
    auto click = qelto::QLoadModule::FindBundle(Path(kClick));
    ASSERT_TRUE(home && level && click);
    // The callback does nothing: the request alone makes the bundle count as used, which the row
    // shows below as a use count of 1.
    home->GetAsset(
        [](const std::string&, const std::shared_ptr<platform::Object>&, const platform::Args&) {});
    level->RetrieveAsset(true);  // given back without being taken

    struct Case {
        std::shared_ptr<qelto::QBundle> bundle;
        platform::Color colour;
    };
    // Red is a bundle in use, yellow one given back more often than taken, and green one that
    // nobody has asked for.
    for (const Case& c :
         {Case{home, {1, 0, 0, 1}}, Case{level, {1, 0.92f, 0.016f, 1}}, Case{click, {0, 1, 0, 1}}}) {
        SCOPED_TRACE(c.bundle->configPath());
        EXPECT_EQ(QGMPanel::BundleColor(*c.bundle), c.colour);
    }

    // In the list view each bundle row is drawn in its colour, and the colour is white again after it.
    OpenPanel();
    panel_->SetShowBundelInfo(true);
    Frames(1);
    // The rows of a folder are drawn only after its heading is switched on. The count of 4 is the
    // three bundles and the manifest.
    ASSERT_TRUE(rec_->ClickToggle("uiproject,count=4"));
    Frames(2);
    const auto* row = rec_->FindContaining(GuiRecordKind::Button, kHome + ",bundle exit=");
    ASSERT_NE(row, nullptr) << rec_->Dump();
    EXPECT_EQ(row->color, (platform::Color{1, 0, 0, 1}));
    EXPECT_NE(row->text.find(",use count=1,"), std::string::npos);
    const auto* gc = rec_->Find(GuiRecordKind::Button, "清理未使用的资源包");
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->color, (platform::Color{1, 1, 1, 1}));

    // Releasing the unused bundles keeps only the one in use.
    ASSERT_TRUE(rec_->PressButton("清理未使用的资源包"));
    Frames(1);
    EXPECT_FALSE(platform::Alive(qelto::QLoadModule::FindBundle(Path(kClick))));
    EXPECT_TRUE(platform::Alive(qelto::QLoadModule::FindBundle(Path(kHome))));
}

TEST_F(QGMPanelTest, TheLoadingViewListsBundlesStillLoadingThatWereNotCached) {
    const std::string missing = "assets/qbundles/qpanels/missing.prefab";
    // Listed in the manifest but never written as a file, so its loading cannot finish. This has
    // to come before RegisterBundles, which loads the manifest.
    folder_->List(missing, platform::Md5(std::string("never written")));
    RegisterBundles({kHome});
    module_->GetBundle(Path(missing));
    OpenPanel();
    panel_->SetShowLoadInfo(true);
    Frames(1);
    const auto* label = rec_->FindContaining(GuiRecordKind::Label, "Path=");
    ASSERT_NE(label, nullptr) << rec_->Dump();
    auto bundle = qelto::QLoadModule::FindBundle(Path(missing));
    ASSERT_NE(bundle, nullptr);
    char number[32];
    // The label holds the progress with up to seven significant digits and no padding zeros, so
    // one half reads "0.5". Building the text from the live value avoids fixing a number here.
    std::snprintf(number, sizeof number, "%.7g", static_cast<double>(bundle->progress()));
    EXPECT_EQ(label->text, "Path=" + Path(missing) + ",progress " + number);
    EXPECT_EQ(label->style, "box");
    EXPECT_EQ(rec_->FindContaining(GuiRecordKind::Label, "Path=" + Path(kHome)), nullptr) << "done loading";
}

// ---- backups ----

TEST_F(QGMPanelTest, ABackupIsNamedByTheLocalTimeInTicksAndHoldsExactlyTheSaveDocument) {
    auto archive = qelto::Q::ArchiveModule();
    ASSERT_NE(archive, nullptr);
    archive->bind_platform_name = "平台";
    OpenPanel();
    Frames(1);
    clock().Set(platform::DateTime::FromParts(2024, 5, 1, 10, 0, 0));
    const std::string path = panel_->BackupCurrentArchive();
    // A tick is 100 nanoseconds, counted from the start of year 1. Up to 1 May 2024 there are
    // 739006 days of 864000000000 ticks, and ten hours add 360000000000, which gives
    // 638501544000000000.
    EXPECT_EQ(path, ArchivesDir() + "/638501544000000000.data");
    const std::string bytes = testing_support::ReadAll(path);
    EXPECT_EQ(bytes, archive->SaveAll());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.front(), '{') << "no byte order mark";
    EXPECT_EQ(bytes.back(), '}') << "no trailing newline";
    EXPECT_NE(bytes.find("平台"), std::string::npos) << "UTF-8 as it is";
}

TEST_F(QGMPanelTest, TheBackupButtonCreatesTheFolderAndTheShownListFollows) {
    OpenPanel();
    panel_->SetShowLocalArchiveManager(true);
    Frames(1);
    EXPECT_FALSE(std::filesystem::exists(ArchivesDir()));
    EXPECT_EQ(rec_->Find(GuiRecordKind::Button, "载入"), nullptr) << "no folder, no list";
    ASSERT_TRUE(rec_->PressButton("备份当前存档"));
    Frames(2);
    ASSERT_TRUE(panel_->localArchiveFiles().has_value());
    ASSERT_EQ(panel_->localArchiveFiles()->size(), 1u);
    const auto* label = rec_->FindContaining(GuiRecordKind::Label, "存档:");
    ASSERT_NE(label, nullptr) << rec_->Dump();
    EXPECT_EQ(label->text.find(".data"), std::string::npos) << "the name without its extension";
    EXPECT_EQ(label->style, "box");
    const auto* load = rec_->Find(GuiRecordKind::Button, "载入");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->layout.minWidth, 54);

    // Any file in the folder is listed once the list is shown again.
    testing_support::WriteAll(ArchivesDir() + "/notes.txt", "x");
    panel_->SetShowLocalArchiveManager(false);
    Frames(1);
    // Hiding the list drops it altogether. Showing it again reads the folder afresh, which is how
    // the file written from outside comes to be counted.
    EXPECT_FALSE(panel_->localArchiveFiles().has_value());
    panel_->SetShowLocalArchiveManager(true);
    Frames(1);
    EXPECT_EQ(panel_->localArchiveFiles()->size(), 2u);
}

TEST_F(QGMPanelTest, LoadingABackupStoresItAndRestartsWithoutSaving) {
    auto archive = qelto::Q::ArchiveModule();
    archive->bind_platform_name = "backup";
    OpenPanel();
    panel_->SetShowLocalArchiveManager(true);
    Frames(1);
    const std::string path = panel_->BackupCurrentArchive();
    ASSERT_FALSE(path.empty());
    const std::string backup = testing_support::ReadAll(path);

    // Makes the running save differ from the backup. If the restart saved the old game on its way
    // out, the store would hold "running" again and the checks below would fail.
    archive->bind_platform_name = "running";
    archive->SaveAll();
    // Held weakly: the new entry may be built at the old one's address.
    std::weak_ptr<platform::Object> oldEntry = Entry()->shared_from_this();
    Frames(1);
    ASSERT_TRUE(rec_->PressButton("载入"));
    Frames(1);
    EXPECT_EQ(prefs().GetString(ArchiveKey()), backup);
    EXPECT_FALSE(prefs().HasPendingChanges()) << "the store was saved";
    // The old entry must have expired as well; without that condition the wait could end at once
    // on the entry that is still running.
    ASSERT_TRUE(RunUntil([&] { return Entry() && oldEntry.expired() && Entry()->initialized(); }));
    EXPECT_EQ(prefs().GetString(ArchiveKey()), backup) << "the running game did not save over it";
    EXPECT_EQ(qelto::Q::ArchiveModule()->bind_platform_name, "backup");
}

TEST_F(QGMPanelTest, BackupsThatDoNotReadAsTheSaveAreRefused) {
    const std::string before = qelto::Q::ArchiveModule()->SaveAll();
    // Valid brackets nested a hundred thousand deep: reading them must end in a logged refusal and
    // not in an exhausted stack. The string lives outside the loop because Case keeps only a
    // pointer to its characters.
    const std::string deep =
        "{\"_userPropertiesKeyList\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    std::filesystem::create_directories(ArchivesDir());
    struct Case {
        const char* name;
        const char* text;
        bool logged;
    };
    // Each text fails at a different point: cut-off JSON, a top level that is no object, a field
    // of the wrong type, a byte that UTF-8 never contains, and excessive nesting. An empty file is
    // refused too, but without an error in the log.
    for (const Case& c : {Case{"broken.data", "{", true}, Case{"array.data", "[1,2]", true},
                          Case{"shape.data", R"({"_request_asset_batch_index":"many"})", true},
                          Case{"bad-utf8.data", "{\"bind_platform_name\":\"\xff\"}", true},
                          Case{"deep.data", deep.c_str(), true}, Case{"empty.data", "", false}}) {
        SCOPED_TRACE(c.name);
        log().Clear();
        const std::string path = ArchivesDir() + "/" + c.name;
        testing_support::WriteAll(path, c.text);
        EXPECT_FALSE(panel_->LoadArchiveFile(path));
        EXPECT_EQ(log().Contains(platform::LogLevel::Error, "存档载入失败,error>"), c.logged);
        EXPECT_EQ(prefs().GetString(ArchiveKey()), before);
    }
    EXPECT_FALSE(panel_->LoadArchiveFile(ArchivesDir() + "/missing.data"));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "存档载入失败,error>"));
    auto* entry = Entry();
    // A restart could come a little after the call, so two frames pass before the entry is
    // compared.
    Frames(2);
    EXPECT_EQ(Entry(), entry) << "no restart";
}

// ---- import ----

TEST_F(QGMPanelTest, ImportingTextThatIsNotASaveLogsAndStoresNothing) {
    const std::string before = qelto::Q::ArchiveModule()->SaveAll();
    OpenPanel();
    Frames(1);
    ASSERT_TRUE(rec_->TypeIntoField(0, "{"));
    // Lets the panel take over the typed text before the button is pressed in the next step.
    Frames(1);
    ASSERT_TRUE(rec_->PressButton("导入存档"));
    Frames(1);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "存档导入失败,error>"));
    EXPECT_EQ(prefs().GetString(ArchiveKey()), before);
    EXPECT_TRUE(WindowShown());
}

TEST_F(QGMPanelTest, ImportingASaveStoresItAndRestarts) {
    auto fresh = std::make_shared<qelto::QArchiveModule>();
    fresh->bind_platform_name = "imported";
    // Writes a module that is not part of the running game, in the form the import reads. The text
    // is kept because the store must later hold exactly the same string.
    const std::string text = platform::DumpJson(platform::WriteFields(*fresh));
    OpenPanel();
    Frames(1);
    ASSERT_TRUE(rec_->TypeIntoField(0, text));
    Frames(1);
    // Held weakly: the new entry may be built at the old one's address.
    std::weak_ptr<platform::Object> oldEntry = Entry()->shared_from_this();
    ASSERT_TRUE(rec_->PressButton("导入存档"));
    Frames(1);
    EXPECT_EQ(prefs().GetString(ArchiveKey()), text);
    ASSERT_TRUE(RunUntil([&] { return Entry() && oldEntry.expired() && Entry()->initialized(); }));
    EXPECT_EQ(qelto::Q::ArchiveModule()->bind_platform_name, "imported");
    // Checked again after the restart: neither the old game on leaving nor the new one on starting
    // may have changed the stored text.
    EXPECT_EQ(prefs().GetString(ArchiveKey()), text);
}

TEST_F(QGMPanelTest, AReplacementWithoutABootstrapToRestartIsRefused) {
    const std::string before = qelto::Q::ArchiveModule()->SaveAll();
    auto* launcher = qelto::QLaunchManager::instance();
    ASSERT_NE(launcher, nullptr);
    platform::Component::DestroyImmediate(
        std::static_pointer_cast<platform::Component>(launcher->shared_from_this()));
    ASSERT_EQ(qelto::QLaunchManager::instance(), nullptr);
    // The text is a proper save, so the refusal comes from the missing launch manager and not from
    // the content.
    const std::string text = platform::DumpJson(platform::WriteFields(*qelto::Q::ArchiveModule()));
    EXPECT_FALSE(panel_->ImportArchive(text));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "存档导入失败,error>"));
    EXPECT_EQ(prefs().GetString(ArchiveKey()), before);
}

}  // namespace gmtest
