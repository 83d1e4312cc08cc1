/*
 * Drives the loading panels through the real launch path: a launch scene starts the bootstrap,
 * which builds BarEntry from a rewritten copy of the entry template, and that entry brings a UI
 * module and a game machine made for these tests. The machine has one state, whose progress is
 * FakeProgress(), so a test moves the bar by calling Follow and then running frames. The progress,
 * the unload count and the game-start flag are static and outlive a test, so SetUp resets them
 * before Launch builds anything. Results are read from the bar, the log and the launch counter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/core/QEntry.h"
#include "framework/core/QLaunchManager.h"
#include "framework/core/QPlatform.h"
#include "framework/resources/QProgressState.h"
#include "framework/ui/QFirstLoadingPanel.h"
#include "framework/ui/QOtherLoadingPanel.h"
#include "framework/ui/QUIModule.h"
#include "platform/assets/Template.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"
#include "tests/framework/core/CoreFixture.h"

namespace loadingtest {

using qelto::QFirstLoadingPanel;
using qelto::QOtherLoadingPanel;

// The progress the loading panels follow, set by the tests.
float& FakeProgress() {
    static float progress = 0;
    return progress;
}

// Reads the shared value at each call, so a changed target is seen without entering the state
// again.
class FakeProgressState : public qelto::QProgressState {
    QTYPE(FakeProgressState, qelto::QProgressState)
public:
    using QProgressState::QProgressState;
    float progress() const override { return FakeProgress(); }
};

// A game machine with only the fake progress state: the start-up chain stops before the launch loader, so
// the tests alone decide what the bar follows.
class BarMachine : public qelto::QGameMachine {
    QTYPE(BarMachine, qelto::QGameMachine)
public:
    // Registers the state but does not enter it. The machine therefore has no current state until
    // Follow enters this one by its type.
    void Initialize() override {
        RegistState(std::make_shared<FakeProgressState>(SharedAs<qelto::QGameMachine>()));
    }
};

int& Unloads() {
    static int unloads = 0;
    return unloads;
}

// Counts the unload requests and still passes them on to the real panel. The count lives outside
// the object because the bootstrap creates the panel, so a test has no hand in its construction.
class CountingFirstPanel : public QFirstLoadingPanel {
    QTYPE(CountingFirstPanel, QFirstLoadingPanel)
protected:
    void UnloadUnusedAssets() override {
        ++Unloads();
        QFirstLoadingPanel::UnloadUnusedAssets();
    }
};

class BarUIModule : public qelto::QUIModule {
    QTYPE(BarUIModule, qelto::QUIModule)
public:
    // The base module sets itself up first; the counting panel is added after it, and Panel()
    // later finds it by its type.
    void Initialize() override {
        QUIModule::Initialize();
        AddLogic(qelto::QPanel::Create<CountingFirstPanel>(), true);
    }
};

class BarEntry : public qelto::QEntry {
    QTYPE(BarEntry, qelto::QEntry)
public:
    void AddAllModules() override {
        QEntry::AddAllModules();
        AddModule(std::make_shared<BarUIModule>());
    }
    std::shared_ptr<qelto::QGameMachine> CreateGameMachine() override {
        return std::make_shared<BarMachine>();
    }
};
// The entry template names its class as text, so this class must be registered to be created from
// the name that SetUp writes there.
QREGISTER(BarEntry);

// The shipped built-in resources with the shipped entry template carrying BarEntry, started through the
// bootstrap of a launch scene.
class LoadingPanelTest : public coretest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        namespace fs = std::filesystem;
        fs::copy(fs::path(ARCHERY_SOURCE_DIR) / "content" / "resources", package_ / "resources",
                 fs::copy_options::recursive);
        std::string text, error;
        ASSERT_TRUE(qelto::QPlatform::ReadPackageFile("resources/entry.prefab.json", text, error)) << error;
        const std::string shipped = "\"archery::MEntry\"";  // the game's entry
        auto at = text.find(shipped);
        // std::string::replace throws when given npos, so a template that does not name the
        // expected entry has to end the test here.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, shipped.size(), "\"loadingtest::BarEntry\"");
        // Written under a name of its own, the one the scene in Launch refers to; the copied
        // shipped template keeps its content.
        WritePackageFile("resources/bar_entry.prefab.json", text);
        WriteConfig("UPDATE_MODE=off\nSHOW_LOG=true");
        FakeProgress() = 0;
        Unloads() = 0;
        QFirstLoadingPanel::SetGameStart(true);  // as at program start
    }
    // The flag is static and a launch leaves it false, so it is set back for whatever runs later
    // in the same process.
    void TearDown() override {
        QFirstLoadingPanel::SetGameStart(true);
        CoreFixture::TearDown();
    }

    // Starts the bootstrap and runs frame by frame until the first loading panel is open; its opening frame
    // is the last one run.
    void Launch() {
        // The launcher's child has the name given in _start_ui. It is the start image that the
        // opened panel has to switch off.
        auto scene = platform::ParseJson(R"({"name": "Launch", "roots": [{"name": "QLaunchManager",
            "components": [{"type": "qelto::QLaunchManager", "_start_ui": "StartUI",
                            "_entryTemplate": "resources/bar_entry.prefab.json"}],
            "children": [{"name": "StartUI"}]}]})");
        ASSERT_TRUE(scene);
        engine().SwitchSceneNow(platform::BuildScene(*scene));
        startUI_ = qelto::QLaunchManager::instance()->gameObject()->Find("StartUI");
        ASSERT_TRUE(startUI_);
        ASSERT_TRUE(RunUntilOpen());
    }
    // Looks at the panel after each single frame and stops at once, so no update beyond the
    // opening frame has touched the bar. Returns false when the limit runs out; until the entry
    // exists, Panel() may give null.
    bool RunUntilOpen(int limit = 20) {
        for (int i = 0; i < limit; ++i) {
            Frames(1);
            if (auto panel = Panel(); panel && panel->isOpened()) return true;
        }
        return false;
    }
    static std::shared_ptr<CountingFirstPanel> Panel() { return qelto::Q::Panel<CountingFirstPanel>(); }
    // The fallback is a text the panel does not show, so a missing panel, view or label fails a
    // comparison instead of crashing the test.
    static std::string Text() {
        auto panel = Panel();
        auto* text = panel && panel->myView() ? panel->myView()->progressText() : nullptr;
        return text ? text->text() : "<no text>";
    }
    // Gives -1 without a bar, which lies outside the 0 to 1 range of real values.
    static float Bar() {
        auto panel = Panel();
        auto* bar = panel && panel->myView() ? panel->myView()->progressBar() : nullptr;
        return bar ? bar->value() : -1;
    }
    // Sets the target before entering the state, so the first update in that state already sees
    // it. A second call finds the machine in the state and changes just the number.
    static void Follow(float progress) {
        FakeProgress() = progress;
        auto machine = qelto::Q::GameMachine();
        if (!machine->isInState<FakeProgressState>()) {
            ASSERT_TRUE(machine->Enter<FakeProgressState>());
        }
    }
    int Counter() { return prefs().GetInt(qelto::LaunchCounterKey(), 0); }

    platform::GameObject* startUI_ = nullptr;
};

TEST_F(LoadingPanelTest, TheShippedEntryTemplateGivesTheTemplateCanvasAndThePanelsTheirContent) {
    Launch();
    auto ui = qelto::Q::UIModule();
    ASSERT_TRUE(ui);
    EXPECT_EQ(qelto::Q::UIModule<BarUIModule>(), ui);
    ASSERT_TRUE(ui->templetCanvas() && ui->templetCanvasScale() && ui->templetCamera());
    // A culling mask of 0 selects no layer, so the template camera draws nothing itself.
    EXPECT_EQ(ui->templetCamera()->cullingMask(), 0);
    EXPECT_FALSE(log().Contains("默认界面动画控制器")) << "the controller comes from the built-in resources";
    for (const char* name : {"first_loading_panel", "other_loading_panel"}) {
        // Each content object sits under a canvas named after it, for example
        // first_loading_panel_canvas/first_loading_panel.
        auto* content = qelto::QEntry::instance()->gameObject()->Find(std::string(name) + "_canvas/" + name);
        ASSERT_TRUE(content) << name;
        auto* view = content->GetComponent<qelto::QBaseLoadingPanelView>();
        ASSERT_TRUE(view) << name;
        EXPECT_TRUE(view->progressBar()) << name;
        EXPECT_TRUE(view->progressText()) << name;
    }
    auto panel = Panel();
    EXPECT_EQ(panel->sceneobject()->Name(), "first_loading_panel")
        << "the pre-placed content, not a new object";
    EXPECT_FALSE(panel->sceneObjectFromPool());
    EXPECT_FALSE(startUI_->activeSelf()) << "the opened panel closes the start image";
    EXPECT_EQ(Text(), "00%") << "as set by the opening, before the first update";
    EXPECT_FLOAT_EQ(Bar(), 0);
    Frames(1);
    // The two digits of "00%" come from the opening; an update writes the number without padding,
    // so this text proves that an update has run.
    EXPECT_EQ(Text(), "0%") << "the first update with a zero target";
    EXPECT_EQ(panel->currentGameState(), nullptr);
}

TEST_F(LoadingPanelTest, TheBarStepsOnePercentAFrameAndNeverPassesItsTarget) {
    Launch();
    Follow(0.3f);
    std::vector<std::string> texts;
    // Entry i is read after i + 1 frames: texts[9] is the tenth frame and shows 10%, and texts[29]
    // is the first to reach the target of 30%.
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        texts.push_back(Text());
    }
    EXPECT_EQ(texts[0], "1%");
    EXPECT_EQ(texts[9], "10%");
    EXPECT_EQ(texts[29], "30%");
    EXPECT_EQ(texts[39], "30%") << "held at the target";
    EXPECT_EQ(Counter(), 0) << "no launch record below 1";
    ASSERT_TRUE(Panel()->currentGameState());

    // The target jumps to 1: the record comes at once, the bar keeps its pace.
    Follow(1.0f);
    Frames(1);
    EXPECT_EQ(Counter(), 1) << "recorded in the frame the target is first seen at 1";
    EXPECT_EQ(Text(), "31%");
    // From 31%, 68 frames of one percent lead to 99%, one frame short of the end, where the unload
    // must not have been requested yet.
    for (int i = 0; i < 68; ++i) Frames(1);
    EXPECT_EQ(Text(), "99%");
    EXPECT_EQ(Unloads(), 0);
    Frames(1);
    EXPECT_EQ(Text(), "100%");
    EXPECT_FLOAT_EQ(Bar(), 1);
    EXPECT_EQ(Unloads(), 1);
    // Further frames at 100% would show a request or a record that is repeated on every update.
    Frames(10);
    EXPECT_EQ(Unloads(), 1) << "the unload request is made once";
    EXPECT_EQ(Counter(), 1) << "one record per opening";
}

TEST_F(LoadingPanelTest, AJumpToOneTakesAHundredFrames) {
    Launch();
    Follow(1.0f);
    int frames = 0;
    // The limit of 200 ends the loop if the bar never gets to 100%; the count below then fails.
    while (Text() != "100%" && frames < 200) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 100);
}

TEST_F(LoadingPanelTest, LaunchRecordsNameTheLaunchAndCountIt) {
    struct Case {
        const char* name;
        int before;
        const char* prefix;
    };
    const Case cases[] = {
        {"first launch of this version", 0, "<color=#00ff00>First launch to ,cost 3 s</color>"},
        {"completed before", 4, "<color=#00ff00>Other launch to ,cost 3 s</color>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored count decides the wording: 0 gives "First launch", 4 gives "Other launch". It
        // must be set before the record is made.
        prefs().SetInt(qelto::LaunchCounterKey(), c.before);
        // The record of the preceding case has cleared this flag, and without it the launch would
        // not count as a program start.
        QFirstLoadingPanel::SetGameStart(true);
        log().Clear();
        Launch();
        // Five steps of 0.5 s and the one after Follow make 3 s since the opening, the cost named
        // in the expected log line.
        for (int i = 0; i < 5; ++i) engine().Step(0.5);
        Follow(1.0f);
        engine().Step(0.5);
        EXPECT_TRUE(log().Contains(platform::LogLevel::Info, c.prefix));
        EXPECT_EQ(Counter(), c.before + 1);
        EXPECT_FALSE(QFirstLoadingPanel::isGameStart());
        // The next case starts a new process: no entry, no bootstrap.
        if (auto* launcher = qelto::QLaunchManager::instance())
            platform::GameObject::DestroyImmediate(launcher->gameObject()->Self());
        if (auto* entry = qelto::QEntry::instance())
            platform::GameObject::DestroyImmediate(entry->gameObject()->Self());
    }
}

TEST_F(LoadingPanelTest, ARestartThroughTheBootstrapIsRecordedAsARestartAndCounted) {
    Launch();
    Follow(1.0f);
    Frames(1);
    ASSERT_EQ(Counter(), 1);
    // Drops the lines of the first launch, so the search below can match just what the restart
    // writes.
    log().Clear();
    qelto::QLaunchManager::instance()->ReStart(true);
    EXPECT_TRUE(startUI_->activeSelf()) << "the start image shows again until the new panel is open";
    ASSERT_TRUE(RunUntilOpen());
    EXPECT_FALSE(startUI_->activeSelf());
    // FakeProgress() still holds 1 from before the restart, so this also shows that the opening
    // text does not depend on the target.
    EXPECT_EQ(Text(), "00%") << "each opening starts again from 0";
    Follow(1.0f);
    Frames(1);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Info, "<color=#00ff00>Restart to ,cost 0 s</color>"));
    EXPECT_EQ(Counter(), 2);
}

TEST_F(LoadingPanelTest, TheOtherLoadingPanelLogsEachLoadingOnce) {
    Launch();
    auto ui = qelto::Q::UIModule();
    auto other = ui->GetPanel<QOtherLoadingPanel>();
    ASSERT_TRUE(ui->OpenPanel<QOtherLoadingPanel>(true));
    Frames(1);
    ASSERT_TRUE(other->isOpened());
    // Time passes before the target reaches 1, so the logged cost is the 2 s spent loading; the
    // short frame that follows does not change the whole seconds.
    engine().Step(2.0);
    Follow(1.0f);
    Frames(1);
    EXPECT_EQ(log().Count("<color=#00ff00>Loading to ,cost 2 s</color>"), 1);
    Frames(3);
    // Searches without the cost, so a second record with a different time would be counted too.
    EXPECT_EQ(log().Count("<color=#00ff00>Loading to "), 1);
    EXPECT_GT(other->showRate(), 0);
    EXPECT_EQ(Counter(), 1) << "only the first loading panel counts launches";
}

}  // namespace loadingtest
