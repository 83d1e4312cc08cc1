// The start-up chain behind the first loading panel and the facade's scene-change and asset-batch
// operations, over a real entry and install package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/EPrefsKey.h"
#include "framework/core/Q.h"
#include "framework/resources/QSceneLoader.h"
#include "framework/ui/QFirstLoadingPanel.h"
#include "framework/ui/QOtherLoadingPanel.h"
#include "framework/ui/QUIModule.h"
#include "platform/core/Log.h"
#include "tests/framework/resources/LaunchFixture.h"

namespace launch_test {

using qelto::Q;

// The scene path the successful loads use; the failure test asks for missing.scene in the same
// folder instead.
const std::string kScene = "uiproject/assets/qbundles/scenes/game.scene";

class GameScene : public qelto::QSingleScene {
    QTYPE(GameScene, qelto::QSingleScene)
public:
    using QSingleScene::QSingleScene;
};

class FacadeScenesTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        // With updates off the start-up takes the runtime-cache strategy, whose log line the first
        // test looks for, and batch -1 is answered with true.
        Configure("UPDATE_MODE=off\nSHOW_LOG=true");
        // The flag is set through the class and not on a panel, so it outlives a single test.
        // Setting it before and again in TearDown keeps one test's launch from changing how the
        // next one starts.
        qelto::QFirstLoadingPanel::SetGameStart(true);
    }
    void TearDown() override {
        qelto::QFirstLoadingPanel::SetGameStart(true);
        LaunchFixture::TearDown();
    }
    // The callback takes the name by copy but holds the fixture by pointer, so it must not run
    // after the test has ended. A successful job noted as "batch" adds "batch true" to reports.
    std::function<void(bool)> Note(const std::string& name) {
        return [this, name](bool ok) { reports.push_back(name + (ok ? " true" : " false")); };
    }
    // Position of the first log entry containing the text; -1 when none.
    int LogIndex(const std::string& text) {
        // Works on the entries as they stand at the time of the call; the index is a position in
        // time order, so two results can be compared to tell which message came first.
        auto entries = log().Entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].text.find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    std::vector<std::string> reports;
};

TEST_F(FacadeScenesTest, StartUpRunsBehindTheFirstLoadingPanelToLaunchCompletion) {
    auto* entry = StartLaunch();
    ASSERT_TRUE(RunUntilLaunched());
    EXPECT_TRUE(entry->launchCompleted());
    auto first = Q::Panel<qelto::QFirstLoadingPanel>();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isOpened());
    EXPECT_EQ(Q::UIModule()->GetTopPanel(), first);
    // The panel opened, the chain ran behind it, the record came when the loading reached 1, then the
    // language check of launch completion.
    const int strategy = LogIndex("<color=#00ff00>当前采用运行时缓存资源策略……</color>");
    const int record = LogIndex("<color=#00ff00>First launch to ,cost ");
    const int language = LogIndex("<color=#00ff00>游戏语言 English</color>");
    // Checking just the first index is enough. A missing message gives -1, and since strategy is
    // at least 0, the two strict comparisons below also fail if record or language is absent.
    ASSERT_GE(strategy, 0);
    EXPECT_LT(strategy, record);
    EXPECT_LT(record, language);
    EXPECT_EQ(prefs().GetInt(qelto::LaunchCounterKey(), 0), 1);
    // The displayed rate is waited for and not expected at once, because the bar may still be
    // moving after the launch itself is done.
    ASSERT_TRUE(FramesUntil([&] { return first->showRate() >= 1; }));
}

TEST_F(FacadeScenesTest, AFailedLaunchLoaderIsReportedAndDoesNotHandOver) {
    auto* entry = StartLaunch();
    ASSERT_TRUE(RunUntilLaunched());
    // The count is taken after the normal launch has finished, so the check below sees just what
    // the extra, failing report would add.
    const int before = Record().launchCompletes;
    entry->OnLaunchLoaderComplete(false);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "启动加载没有成功完成"));
    EXPECT_EQ(Record().launchCompletes, before);
}

TEST_F(FacadeScenesTest, Launch2SceneLoadsTheSceneOnTheBarsLastStretch) {
    StartLaunch();
    ASSERT_TRUE(RunUntilLaunched());
    auto job = std::make_shared<qelto::QSingleSceneLoader>(kScene);
    auto scene = std::make_shared<GameScene>(job);
    Q::Launch2Scene(job, scene, Note("launch2scene"));
    auto loading = std::dynamic_pointer_cast<qelto::QLoadingState>(Machine()->trunkState());
    ASSERT_TRUE(loading) << "entered at once";
    // The earlier launch steps have already used up the whole bar, so this stretch starts and ends
    // at 1 and the scene load has no visible width of its own.
    EXPECT_FLOAT_EQ(loading->progressStart(), 1.0f) << "0.3 + 0.3 + 0.4";
    EXPECT_FLOAT_EQ(loading->progressEnd(), 1.0f);
    ASSERT_TRUE(FramesUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, (std::vector<std::string>{"launch2scene true"}));
    // The same object that was handed in must become the current scene, not another one of its
    // type.
    EXPECT_EQ(Module<qelto::QSceneModule>()->currentScene(), scene);
}

TEST_F(FacadeScenesTest, ASceneWhoseBundleDoesNotLoadIsNotEnteredAndReportsFailure) {
    StartLaunch();
    ASSERT_TRUE(RunUntilLaunched());
    auto job = std::make_shared<qelto::QSingleSceneLoader>("uiproject/assets/qbundles/scenes/missing.scene");
    auto scene = std::make_shared<GameScene>(job);
    Q::Launch2Scene(job, scene, Note("launch2scene"));
    ASSERT_TRUE(FramesUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, (std::vector<std::string>{"launch2scene false"}));
    // The failure must leave the new scene out of the module: a false report alone would not show
    // that it was never entered.
    EXPECT_NE(Module<qelto::QSceneModule>()->currentScene(), scene);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error,
                               "场景资源 uiproject/assets/qbundles/scenes/missing.scene 加载失败"));
}

TEST_F(FacadeScenesTest, Loading2SceneOpensTheOtherLoadingPanelFirst) {
    StartLaunch();
    ASSERT_TRUE(RunUntilLaunched());
    auto job = std::make_shared<qelto::QSingleSceneLoader>(kScene);
    auto scene = std::make_shared<GameScene>(job);
    // The panel object is fetched before the call, so its opening can be watched from the first
    // frame on.
    auto other = Q::Panel<qelto::QOtherLoadingPanel>();
    Q::Loading2Scene(job, scene, Note("loading2scene"));
    EXPECT_FALSE(std::dynamic_pointer_cast<qelto::QLoadingState>(Machine()->trunkState()))
        << "the loading starts once the panel is open";
    ASSERT_TRUE(FramesUntil([&] { return other->isOpened(); }));
    auto loading = std::dynamic_pointer_cast<qelto::QLoadingState>(Machine()->trunkState());
    ASSERT_TRUE(loading);
    // Unlike Launch2Scene, this loading owns the whole bar and so starts at 0.
    EXPECT_FLOAT_EQ(loading->progressStart(), 0.0f);
    ASSERT_TRUE(FramesUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, (std::vector<std::string>{"loading2scene true"}));
    // The cost line is waited for separately from the report, as the two need not come in the same
    // frame. It carries the scene's full type name, namespace included.
    ASSERT_TRUE(FramesUntil(
        [&] { return log().Contains("<color=#00ff00>Loading to launch_test::GameScene,cost "); }));
}

TEST_F(FacadeScenesTest, RequestAssetBatchAlwaysAnswersOnALaterPass) {
    StartLaunch();
    ASSERT_TRUE(RunUntilLaunched());
    // Update mode off: no batch is valid (-1) and nothing may be cached.
    struct Case {
        int index;
        const char* expected;
    };
    for (const Case& c : {Case{-1, "batch true"}, Case{0, "batch false"}}) {
        // Both cases share the list, so the first answer has to go before the second request.
        reports.clear();
        Q::RequestAssetBatch(c.index, Note("batch"), 0.0f, 1.0f);
        EXPECT_TRUE(reports.empty()) << "never from inside the call";
        Frames(2);
        // Comparing the whole list also shows that the request was answered once and not repeated
        // in the second frame.
        EXPECT_EQ(reports, (std::vector<std::string>{c.expected})) << c.index;
    }
}

}  // namespace launch_test
