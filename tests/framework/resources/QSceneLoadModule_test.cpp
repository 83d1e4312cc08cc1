/*
 * Runs the scene-load module beside a load module, without a state machine, to check when jobs are
 * started, refused, replaced or dropped and which bundles a step waits for. A driver component
 * updates the load module and then the scene-load module in the frame pass; the late pass goes to
 * the scene-load module and then to a hook set by the test. Tests call EnterLoading and then run
 * frames, which is what moves a job forward. A separate test covers entering and leaving scenes on
 * a bare scene module.
 */
#include "framework/resources/QSceneLoadModule.h"

#include <gtest/gtest.h>

#include "framework/resources/QSceneLoader.h"
#include "framework/resources/QSceneModule.h"
#include "tests/framework/resources/LaunchFixture.h"

namespace launch_test {

namespace {

// Runs hooks in the engine's frame and late-frame passes.
class PassDriver : public platform::Component {
    QTYPE(PassDriver, platform::Component)
public:
    void OnFrame() override {
        if (frame) frame();
    }
    void OnLateFrame() override {
        if (late) late();
    }
    std::function<void()> frame, late;
};

// The scene-load module on its own, driven with a load module over the built package (no entry).
class SceneLoadModuleTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        load = std::make_shared<qelto::QLoadModule>();
        load->Initialize();
        module = std::make_shared<qelto::QSceneLoadModule>();
        module->Initialize();
        auto go = platform::GameObject::Create("driver");
        // The driver has to outlive scene changes, or the modules would stop being updated in the
        // middle of a scene job.
        platform::GameObject::DontDestroyOnLoad(go.get());
        driver = go->AddComponent<PassDriver>();
        driver->frame = [this] {
            // The guards matter because a test may destroy a module itself while the driver keeps
            // running.
            if (!load->isDestroyed()) load->DoUpdate();
            if (!module->isDestroyed()) module->DoUpdate();
        };
        driver->late = [this] {
            if (!module->isDestroyed()) module->DoLateUpdate();
            if (lateHook) lateHook();
        };
    }
    void TearDown() override {
        // Both hooks use the fixture's members, so they are cleared before those are torn down.
        // The scene-load module goes first, since destroying it gives back uses of bundles that
        // the load module handles.
        driver->frame = nullptr;
        driver->late = nullptr;
        if (!module->isDestroyed()) module->DoDestroy();
        if (!load->isDestroyed()) load->DoDestroy();
        LaunchFixture::TearDown();
    }

    std::shared_ptr<qelto::QLoadModule> load;
    std::shared_ptr<qelto::QSceneLoadModule> module;
    std::shared_ptr<PassDriver> driver;
    std::function<void()> lateHook;
};

TEST_F(SceneLoadModuleTest, TheLaunchJobIsDroppedInTheLatePassOfTheFrameItReachedOne) {
    auto launch = module->launchLoader();
    ASSERT_TRUE(module->EnterLoading(launch));
    // A value of -1 means not seen yet, and each variable keeps the first frame number it gets.
    // Equal numbers at the end prove that the job reached 1 and was dropped within one frame.
    int reachedOne = -1, dropped = -1;
    lateHook = [&] {
        // The module's own late pass has run before this hook.
        if (reachedOne < 0 && launch->progress() == 1.0f) reachedOne = platform::Time::frameCount();
        if (dropped < 0 && !module->currentLoader()) dropped = platform::Time::frameCount();
    };
    ASSERT_TRUE(FramesUntil([&] { return dropped >= 0; }));
    EXPECT_EQ(dropped, reachedOne);
    EXPECT_TRUE(launch->isDestroyed());
    EXPECT_EQ(module->launchLoader(), launch) << "its recorded assets stay with the module";
    EXPECT_EQ(launch->launchLoadedAssetList().size(), 3u);
    EXPECT_TRUE(load->IsAssetLoaded("uiproject/assets/qbundles/xlsxassets/fake.bytes"));

    // Tearing the module down gives their uses back (with unloading, at the next sweep).
    module->DoDestroy();
    EXPECT_TRUE(launch->launchLoadedAssetList().empty());
    auto sheet = qelto::QLoadModule::FindBundle("uiproject/assets/qbundles/xlsxassets/fake.bytes");
    ASSERT_TRUE(sheet);
    // No frame has run since DoDestroy, so the bundle can still be found, now with no uses left.
    EXPECT_EQ(sheet->useCount(), 0);
}

TEST_F(SceneLoadModuleTest, EnteringTheSameUnfinishedJobAgainKeepsItRunning) {
    auto launch = module->launchLoader();
    ASSERT_TRUE(module->EnterLoading(launch));
    Frames(3);
    // The job must be partway through a step here. Keeping the step's pointer exposes a restart,
    // which the loading state alone would not reveal.
    auto step = launch->currentBatch();
    ASSERT_TRUE(step);
    EXPECT_TRUE(module->EnterLoading(launch));
    EXPECT_EQ(launch->currentBatch(), step) << "not restarted";
    EXPECT_EQ(launch->currentState(), qelto::EWMultBatchLoaderState::Loading);
}

TEST_F(SceneLoadModuleTest, AJobStartedWhileTheLaunchJobRunsDestroysTheLaunchJob) {
    auto launch = module->launchLoader();
    ASSERT_TRUE(module->EnterLoading(launch));
    Frames(1);
    auto scene = std::make_shared<qelto::QSingleSceneLoader>("uiproject/assets/qbundles/scenes/game.scene");
    ASSERT_TRUE(module->EnterLoading(scene));
    // The old job is destroyed inside EnterLoading itself, as no frame runs in between. A null job
    // is refused with false.
    EXPECT_TRUE(launch->isDestroyed());
    EXPECT_EQ(module->currentLoader(), scene);
    EXPECT_FALSE(module->EnterLoading(nullptr));
}

TEST_F(SceneLoadModuleTest, BundlesObtainedWhileAStepAsksAreTheStepsToWaitFor) {
    auto scene = std::make_shared<qelto::QSingleSceneLoader>("uiproject/assets/qbundles/scenes/game.scene");
    ASSERT_TRUE(module->EnterLoading(scene));
    // Obtained outside any request routine: no step takes it.
    auto outside = load->GetBundle("uiproject/assets/qbundles/audio/a.wav");
    // Waits for the third of four steps. The size is tested first so that index 2 is valid, and a
    // null current step is ruled out before the comparison.
    ASSERT_TRUE(FramesUntil([&] {
        return scene->allBatchLoader().size() == 4 && scene->currentBatch() &&
               scene->currentBatch() == scene->allBatchLoader()[2];
    }));
    // The step holds the scene's bundle alone: the audio bundle was obtained while the job was
    // active, but not while a step was asking.
    const auto& taken = scene->currentBatch()->bundleList();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0]->configPath(), "uiproject/assets/qbundles/scenes/game.scene");
    EXPECT_NE(taken[0], outside);
}

TEST(SceneModuleTest, EnteringNothingOrLeavingNothingChangesNothing) {
    qelto::QSceneModule scenes;
    int events = 0;
    scenes.onEnterScene += [&](const std::shared_ptr<qelto::QScene>&) { ++events; };
    scenes.onLeaveScene += [&](const std::shared_ptr<qelto::QScene>&) { ++events; };
    scenes.EnterScene(nullptr);
    scenes.LeaveCurrent();
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(scenes.currentScene());

    auto a = std::make_shared<qelto::QScene>();
    auto b = std::make_shared<qelto::QScene>();
    scenes.EnterScene(a);
    scenes.EnterScene(b);
    EXPECT_TRUE(a->isDestroyed()) << "a scene entered over another leaves the old one";
    EXPECT_EQ(scenes.currentScene(), b);
    // Entering a, leaving a and entering b make three events. The count is read before DoDestroy,
    // so the destruction of b plays no part in it.
    EXPECT_EQ(events, 3);
    scenes.DoDestroy();
    EXPECT_TRUE(b->isDestroyed());
}

}  // namespace

}  // namespace launch_test
