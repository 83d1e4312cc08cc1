/*
 * Drives the launch flow and the loading state frame by frame, then checks progress, logs, scene
 * contents and completion reports. Tests that need a finished launch call Launch first, then enter
 * the state with a job, an optional scene and a callback made by Note. That callback appends a
 * line to reports; RunLoading polls the list to learn that the state has ended, and Count reads it
 * to check that a result came exactly once. The last test needs no fixture and checks just how a
 * progress range is clamped.
 */
#include "framework/resources/QLoadingState.h"

#include <gtest/gtest.h>

#include "framework/resources/QLaunchLoader.h"
#include "framework/resources/QSceneLoader.h"
#include "tests/framework/resources/LaunchFixture.h"

namespace launch_test {

using qelto::LoadingStateArgs;
using qelto::QLoadingState;

const std::string kGameScene = "uiproject/assets/qbundles/scenes/game.scene";

// Counts the calls a scene receives. DoUpdate passes the call on to QSingleScene after counting,
// while DoStart only counts, so the base class's start does not run for these scenes.
class RecordingScene : public qelto::QSingleScene {
    QTYPE(RecordingScene, qelto::QSingleScene)
public:
    using QSingleScene::QSingleScene;
    void DoStart() override { ++starts; }
    void DoUpdate() override {
        ++updates;
        QSingleScene::DoUpdate();
    }
    int starts = 0;
    int updates = 0;
};

// A job of one empty step: not a scene loader.
class PlainJob : public qelto::QMultBatchLoader {
    QTYPE(PlainJob, qelto::QMultBatchLoader)
public:
    PlainJob() {
        AddBatchLoader(std::make_shared<qelto::QBatchLoader>(1.0f, [] {}));
    }
};

class LoadingStateTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        // Set before a test calls StartLaunch. With updates off, the first test finds the launch
        // job using the range 0.6 to 1.0.
        Configure("UPDATE_MODE=off");
    }
    // Completion callbacks noted as "name true|false".
    std::function<void(bool)> Note(const std::string& name) {
        // The callback holds this, so it must not run after the fixture is gone. It appends
        // instead of overwriting, so a completion that fires twice shows up as a count of 2.
        return [this, name](bool ok) { reports.push_back(name + (ok ? " true" : " false")); };
    }
    void Launch() {
        StartLaunch();
        ASSERT_TRUE(RunUntilLaunched());
    }
    // Enters the loading state with the job (and scene) and runs until the machine has left it.
    bool RunLoading(std::shared_ptr<qelto::QMultBatchLoader> job, std::shared_ptr<qelto::QScene> scene,
                    const std::string& name) {
        // A refused Enter ends the helper at once with false. Otherwise true means only that a
        // report came, whether it says true or false, so callers still have to check the outcome
        // with Count.
        if (!Machine()->Enter<QLoadingState>(
                std::make_shared<LoadingStateArgs>(std::move(job), std::move(scene), Note(name), 0.0f, 1.0f)))
            return false;
        return FramesUntil([&] {
            // Searching with rfind at position 0 accepts a prefix only, and the added space stops
            // one name from matching a longer one. Reports are not cleared between calls, so each
            // name must be new within a test, or the wait would end at once on an old report.
            for (const auto& r : reports)
                if (r.rfind(name + " ", 0) == 0) return true;
            return false;
        });
    }
    int Count(const std::string& report) const {
        return static_cast<int>(std::count(reports.begin(), reports.end(), report));
    }

    // Kept in order of arrival for the whole test; the bad-arguments test compares the complete
    // list.
    std::vector<std::string> reports;
};

TEST_F(LoadingStateTest, TheLaunchLoaderRegistersManifestBatchInfoAndTheRequestedSheetsBehindItsRange) {
    StartLaunch();
    std::shared_ptr<QLoadingState> state;
    bool checkedRange = false;
    // The machine and the state may not exist in the first frames, so both are looked up again
    // each frame. Once found, the state is held here so that its range can still be read after the
    // launch is over.
    ASSERT_TRUE(FramesUntil([&] {
        auto machine = Machine();
        if (machine && !state) state = machine->GetState<QLoadingState>();
        if (state && state->phase() == qelto::EStatePhase::Doing && state->loadingStateArgs()) {
            // The state maps the job's progress into its own share of the bar: a job at 0.5 gives
            // 0.6 + 0.4 * 0.5 = 0.8.
            const float job = state->loadingStateArgs()->loader->progress();
            EXPECT_FLOAT_EQ(state->progress(), 0.6f + 0.4f * job);
            checkedRange = true;
        }
        return Record().launchCompletes > 0;
    }));
    // Without this flag the test would pass even if no frame ever met the condition and the
    // formula was never checked.
    EXPECT_TRUE(checkedRange);
    EXPECT_FLOAT_EQ(state->progressStart(), 0.6f) << "update mode Off goes straight to the launch loader";
    EXPECT_FLOAT_EQ(state->progressEnd(), 1.0f);

    EXPECT_EQ(qelto::QLoadModule::folder2manifestDict().count("uiproject"), 1u);
    auto info = qelto::QLoadModule::folder2batchinfoDict().find("uiproject");
    ASSERT_NE(info, qelto::QLoadModule::folder2batchinfoDict().end());
    EXPECT_TRUE(std::dynamic_pointer_cast<qelto::QAssetsBatchInfo>(info->second));
    auto sceneLoading = Module<qelto::QSceneLoadModule>();
    ASSERT_TRUE(sceneLoading);
    EXPECT_EQ(
        sceneLoading->launchLoader()->launchLoadedAssetList(),
        (std::vector<std::string>{"uiproject/uiproject", "uiproject/assets/qbundles/assetbatchinfo.asset",
                                  "uiproject/assets/qbundles/xlsxassets/fake.bytes"}))
        << "the data-sheet bundles of batch 0, nothing else";
    EXPECT_TRUE(LoadModule()->IsAssetLoaded("uiproject/assets/qbundles/xlsxassets/fake.bytes"));
    EXPECT_FALSE(sceneLoading->currentLoader()) << "the finished launch job is dropped";
    // Destroyed, but still held by the module as its launch loader, which is why the asset list
    // could be read above.
    EXPECT_TRUE(sceneLoading->launchLoader()->isDestroyed());
}

TEST_F(LoadingStateTest, ASceneChangePassesThroughTheTransitSceneAndEntersTheScene) {
    Launch();
    // Marks the scene being left: it must be gone once the change is complete.
    auto before = platform::GameObject::Create("old scene object");
    auto job = std::make_shared<qelto::QSingleSceneLoader>(kGameScene);
    // The scene is built on the same loader that the state is asked to run.
    auto scene = std::make_shared<RecordingScene>(job);
    std::vector<std::string> scenes;
    int entered = 0;
    Module<qelto::QSceneModule>()->onEnterScene += [&](const std::shared_ptr<qelto::QScene>& s) {
        EXPECT_EQ(s, scene);
        ++entered;
    };
    ASSERT_TRUE(Machine()->Enter<QLoadingState>(
        std::make_shared<LoadingStateArgs>(job, scene, Note("scene"), 0.0f, 1.0f)));
    ASSERT_TRUE(FramesUntil([&] {
        // A name is added only when it differs from the last one, so the list holds the sequence
        // of active scenes and not one entry per frame. A brief stay in the transit scene is
        // therefore still on record after the final scene is active.
        const std::string& name = engine().activeScene().name();
        if (scenes.empty() || scenes.back() != name) scenes.push_back(name);
        return Count("scene true") == 1;
    }));
    EXPECT_EQ(scenes.back(), "Game");
    EXPECT_NE(std::find(scenes.begin(), scenes.end(), "Empty"), scenes.end()) << "through the transit scene";
    EXPECT_TRUE(before->IsDestroyed());
    EXPECT_EQ(Module<qelto::QSceneModule>()->currentScene(), scene);
    EXPECT_EQ(scene->starts, 1);
    EXPECT_EQ(entered, 1);
    // Updates need frames of their own after the completion report, so they are checked here and
    // not together with the starts.
    Frames(2);
    EXPECT_GT(scene->updates, 0) << "the scene module drives the scene";
    ASSERT_EQ(engine().activeScene().roots().size(), 2u);
    EXPECT_EQ(engine().activeScene().roots()[0]->Name(), "GameRoot");
    // The post-load step gave the scene bundle's use back and swept it; the scene itself stays.
    auto bundle = qelto::QLoadModule::FindBundle(kGameScene);
    // Both results of the sweep are accepted: the lookup finds nothing, or it finds a bundle
    // already marked destroyed.
    EXPECT_TRUE(!bundle || bundle->isDestroyed());
    EXPECT_FALSE(engine().activeScene().roots()[0]->IsDestroyed());
}

TEST_F(LoadingStateTest, AnotherTrunkStateCannotReplaceTheLoadingStateWhileItsJobRuns) {
    StartLaunch();
    // The refusals below depend on the loading state holding the trunk with its job unfinished, so
    // the test stops at the first frame where it does.
    ASSERT_TRUE(FramesUntil([&] {
        auto m = Machine();
        return m && m->trunkState() && m->trunkState()->Type().Is(QLoadingState::StaticType());
    }));
    auto args = std::make_shared<qelto::QAssetsCacheStateArgs>("/nowhere/", 0, Note("intruder"), 0.0f, 1.0f);
    EXPECT_FALSE(Machine()->Enter<qelto::QAssetsCacheState>(args));
    EXPECT_FALSE(Machine()->Leave<QLoadingState>());
    ASSERT_TRUE(RunUntilLaunched());
    // Counted after the launch has ended, so a late or repeated report from the refused entry
    // would be noticed. The launch itself must finish despite the attempt.
    EXPECT_EQ(Count("intruder false"), 1);
    EXPECT_EQ(Count("intruder true"), 0);
}

TEST_F(LoadingStateTest, AJobTheSceneLoaderRefusesEndsTheStateWithoutSuccessAndFreesTheMachine) {
    Launch();
    // The launch job is finished: it has no steps left and will not start again.
    auto finished = Module<qelto::QSceneLoadModule>()->launchLoader();
    // RunLoading succeeds although the job is refused: the machine accepts the arguments, and the
    // refusal arrives afterwards as a false report.
    ASSERT_TRUE(RunLoading(finished, nullptr, "refused"));
    EXPECT_EQ(Count("refused false"), 1);
    EXPECT_TRUE(log().Contains("进入 qelto::QLaunchLoader 失败……"));
    EXPECT_FALSE(Machine()->trunkState()) << "the refused state was left";

    // A new loader is needed here, since a finished one would be refused again.
    auto job = std::make_shared<qelto::QSingleSceneLoader>(kGameScene);
    ASSERT_TRUE(RunLoading(job, std::make_shared<RecordingScene>(job), "next"));
    EXPECT_EQ(Count("next true"), 1) << "a later trunk entry still works";
}

TEST_F(LoadingStateTest, ARefusedSceneRequestKeepsTheRunningSceneAndTheFinishedJob) {
    Launch();
    auto job = std::make_shared<qelto::QSingleSceneLoader>(kGameScene);
    auto scene = std::make_shared<RecordingScene>(job);
    ASSERT_TRUE(RunLoading(job, scene, "first"));
    ASSERT_EQ(Count("first true"), 1);
    auto sceneLoading = Module<qelto::QSceneLoadModule>();
    // Unlike the launch job, a finished scene job stays the current loader.
    ASSERT_EQ(sceneLoading->currentLoader(), job);

    // The same, finished job again: refused before the running scene is touched.
    EXPECT_FALSE(sceneLoading->EnterLoading(job));
    EXPECT_FALSE(job->isDestroyed());
    // The same request now goes through the state, with a second scene object. It ends in a false
    // report, and that second scene must not displace the running one.
    ASSERT_TRUE(RunLoading(job, std::make_shared<RecordingScene>(job), "again"));
    EXPECT_EQ(Count("again false"), 1);
    EXPECT_EQ(Module<qelto::QSceneModule>()->currentScene(), scene);
    EXPECT_FALSE(scene->isDestroyed());
    EXPECT_FALSE(job->isDestroyed());
    EXPECT_EQ(engine().activeScene().name(), "Game");
}

TEST_F(LoadingStateTest, BadArgumentsAreLoggedAndReportFalseOnce) {
    Launch();
    // Three mismatches follow: arguments of a base type, the right type with a null job, and
    // progress arguments given to the cache state. The first two produce the loading message,
    // hence the count of 2; the third logs a different text.
    auto plain = std::make_shared<qelto::QStateArgs>(Note("plain"));
    EXPECT_FALSE(Machine()->Enter<QLoadingState>(plain));
    EXPECT_FALSE(Machine()->Enter<QLoadingState>(
        std::make_shared<LoadingStateArgs>(nullptr, nullptr, Note("no job"), 0.0f, 1.0f)));
    EXPECT_FALSE(Machine()->Enter<qelto::QAssetsCacheState>(
        std::make_shared<qelto::QProgressStateArgs>(Note("not cache args"), 0.0f, 1.0f)));
    // Gives a second report time to arrive, which the exact comparison of the list would then
    // catch.
    Frames(3);
    EXPECT_EQ(log().Count("Loading状态参数异常，无法进入Loading!"), 2);
    EXPECT_TRUE(log().Contains("参数错误"));
    EXPECT_EQ(reports, (std::vector<std::string>{"plain false", "no job false", "not cache args false"}));
}

TEST_F(LoadingStateTest, ASceneGivenWithAJobThatIsNoSceneLoaderIsLoggedAndTheStateStillCompletes) {
    Launch();
    auto scene = std::make_shared<RecordingScene>();
    ASSERT_TRUE(RunLoading(std::make_shared<PlainJob>(), scene, "plain"));
    // The job's own result decides the report, so it is true although the scene was left out.
    EXPECT_EQ(Count("plain true"), 1);
    EXPECT_TRUE(log().Contains("只有使用WSceneLoader加载的资源才可以进入QScene……"));
    EXPECT_EQ(scene->starts, 0);
}

TEST(ProgressStateArgsTest, TheRangeIsClampedIntoZeroToOne) {
    // The expected values fit a start clamped to 0..1 and an end then clamped to start..1. For 0.8
    // and 0.2 the end rises to 0.8 and the total is 0; for 1.5 and 0.5 the start drops to 1.0 and
    // the end rises to meet it.
    const struct {
        float start, end, wantStart, wantEnd;
    } cases[] = {{0.3f, 0.6f, 0.3f, 0.6f},
                 {-1.0f, 2.0f, 0.0f, 1.0f},
                 {0.8f, 0.2f, 0.8f, 0.8f},
                 {1.5f, 0.5f, 1.0f, 1.0f}};
    for (const auto& c : cases) {
        qelto::QProgressStateArgs args(nullptr, c.start, c.end);
        EXPECT_FLOAT_EQ(args.progressStart, c.wantStart);
        EXPECT_FLOAT_EQ(args.progressEnd, c.wantEnd);
        EXPECT_FLOAT_EQ(args.progressTotal, c.wantEnd - c.wantStart);
    }
}

}  // namespace launch_test
