/*
 * Checks how the game scene fits its view to the screen, wires up its camera, runs aim moves and
 * makes its controller, using hand-built objects and a headless device. BuildObjects has to come
 * before Start, because starting the scene looks the objects up by name and reads the screen size.
 * An aim move goes through ScreenPosChange, which places the Follow object, after a delay if one
 * is given, then tweens the rig's lens and calls back. Camera values and hooks belong to the whole
 * process, so each test begins with fresh camera values and a member restores what was there
 * before. The last test stands apart and checks what a play record takes from a level's data and
 * row.
 */
#include "game/gameplay/GameScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/progression/LevelEventMsg.h"
#include "game/progression/ProgressRecords.h"
#include "platform/anim/CameraRig.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/device/Device.h"
#include "platform/ui/Camera.h"
#include "tests/game/gameplay/GameSceneHooks.h"
#include "tests/support/EngineFixture.h"

namespace gameplay_test {

namespace {

using archery::CameraMsg;
using archery::GameCamera;
using archery::GameScene;

// Takes the place of the shooting controller and records what the scene does with it: whom it was
// made for and how often it was updated.
class StandInController : public qelto::QLogic {
    QTYPE(StandInController, qelto::QLogic)
public:
    explicit StandInController(std::shared_ptr<GameScene> scene) : owner(scene) {}
    // Weak, because the scene holds its controller; a strong pointer back would keep both alive.
    std::weak_ptr<GameScene> owner;
    int updates = 0;
    void DoUpdate() override { ++updates; }
};

// The three objects the game scene expects, built as the scene content lays them out.
class GameSceneTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        CameraMsg::Instance() = CameraMsg{};
        device = std::make_shared<platform::HeadlessDevice>(platform::DeviceFacts{});
        // Registered before any scene starts, since the scene takes its screen size from this
        // device.
        engine().services().Set<platform::Device>(device);
        SetScreen(1080, 1920);
    }
    void TearDown() override {
        // Some tests stop time; the scale is global and would freeze the tests that follow.
        platform::Time::SetTimeScale(1);
        // The scene has to go while the engine is still up. Tests that destroy it themselves are
        // recognised by isDestroyed().
        if (scene && !scene->isDestroyed()) scene->DoDestroy();
        EngineFixture::TearDown();
    }
    // Takes effect for the next Start(), which reads these facts, and not for a scene already
    // running.
    void SetScreen(int w, int h) {
        device->MutableFacts().screenWidth = w;
        device->MutableFacts().screenHeight = h;
    }
    void BuildObjects(bool withRig = true) {
        mainCamera = platform::GameObject::Create("MainCamera");
        // Off the centre, so that a FirstPos taken from this camera can't be confused with a zero
        // default.
        mainCamera->transform()->SetPosition({0.5f, -1.f, -5});
        camera = mainCamera->AddComponent<platform::Camera>();
        follow = platform::GameObject::Create("Follow");
        // Leaves rig null, which gives the scene without a QCamera object for the error paths.
        if (!withRig) return;
        auto rigObject = platform::GameObject::Create("QCamera");
        rig = rigObject->AddComponent<platform::FollowCamera>();
        rig->SetFollow(follow);
        rig->SetCamera(camera);
        // Same as the camera's own position: with Follow at the origin the rig leaves the camera
        // where it stands.
        rig->SetFollowOffset({0.5f, -1.f, -5});
        rig->SetAmplitudeGain(0);
        rig->SetFrequencyGain(0);
    }
    GameScene& Start() {
        scene = std::make_shared<GameScene>();
        scene->DoStart();
        return *scene;
    }

    std::shared_ptr<platform::HeadlessDevice> device;
    std::shared_ptr<platform::GameObject> mainCamera, follow;
    std::shared_ptr<platform::Camera> camera;
    std::shared_ptr<platform::FollowCamera> rig;
    std::shared_ptr<GameScene> scene;
    // The maker the gameplay registration set, put back after each test.
    gameplay_test::KeepGameSceneHooks gameSceneHooks;
};

TEST_F(GameSceneTest, TheViewAndLensFollowTheScreenShapeSoTheViewIsAlways10Point8Wide) {
    struct Case {
        int w, h;
        float viewHeight, orthoSize;
    };
    // The view is 1080 wide and 1080 * h / w high, and the lens is that height over 200: 720 x
    // 1280 gives 1920 and 9.6, 1080 x 2340 gives 2340 and 11.7. Back to width: 11.7 * 2 * 1080 /
    // 2340 = 10.8.
    for (const Case& c : {Case{1080, 1920, 1920, 9.6f}, Case{1080, 2340, 2340, 11.7f},
                          Case{720, 1280, 1920, 9.6f}, Case{1440, 2560, 1920, 9.6f}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        SetScreen(c.w, c.h);
        BuildObjects();
        auto& s = Start();
        EXPECT_FLOAT_EQ(s.gameView.x, 1080);
        EXPECT_FLOAT_EQ(s.gameView.y, c.viewHeight);
        EXPECT_FLOAT_EQ(CameraMsg::Instance().orthoSize, c.orthoSize);
        EXPECT_FLOAT_EQ(camera->orthographicSize(), c.orthoSize);
        EXPECT_FLOAT_EQ(rig->orthographicSize(), c.orthoSize) << "the rig writes its lens into the camera";
        EXPECT_FLOAT_EQ(camera->orthographicSize() * 2 * c.w / c.h, 10.8f);
        EXPECT_EQ(CameraMsg::Instance().FirstPos, (platform::Vector3{0.5f, -1.f, -5}));
        Frames(1);
        EXPECT_FLOAT_EQ(camera->orthographicSize(), c.orthoSize) << "still after the rig's late pass";
        // The scene and its objects are removed before the next case builds others with the same
        // names, or the search by name could find the old ones.
        scene->DoDestroy();
        for (auto* go : {mainCamera.get(), follow.get(), rig->gameObject()})
            platform::GameObject::DestroyImmediate(go);
    }
}

// BuildObjects adds no GameCamera, so the one found on the main camera must come from starting the
// scene.
TEST_F(GameSceneTest, StartingPutsAGameCameraOnTheMainCameraWiredToTheAimTargetAndTheRig) {
    BuildObjects();
    auto& s = Start();
    ASSERT_TRUE(s.gameCamera);
    EXPECT_EQ(mainCamera->GetComponent<GameCamera>(), s.gameCamera.get());
    EXPECT_EQ(s.gameCamera->gameCameraTransform(), follow->transform());
    EXPECT_EQ(s.gameCamera->gameCameraVirtual(), rig.get());
    EXPECT_EQ(s.gameCamera->_Camera(), camera.get());
}

TEST_F(GameSceneTest, MissingObjectsAndAZeroScreenWidthAreLoggedAndLeaveTheValuesAlone) {
    BuildObjects(false);
    // The view height divides by the width, so 0 has to be caught and logged. The sizes then stay
    // at the defaults checked below, 9.6 and 1920.
    SetScreen(0, 1920);
    auto& s = Start();
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "no scene object named QCamera"));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "unusable screen size 0x1920"));
    EXPECT_FLOAT_EQ(CameraMsg::Instance().orthoSize, 9.6f);
    EXPECT_FLOAT_EQ(s.gameView.y, 1920);
    ASSERT_TRUE(s.gameCamera);
    bool called = false;
    // Without a rig there is no lens to tween, so the move logs an error and its callback isn't
    // run, not even 30 frames later.
    s.gameCamera->ScreenPosChange(
        {1, 1}, 0.6f, [&] { called = true; }, 0);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "no follow camera to zoom"));
    s.gameCamera->SetBreath_AmplitudeGain(0.5f);
    EXPECT_FLOAT_EQ(s.gameCamera->Breath_AmplitudeGain(), 0.f);
    Frames(30);
    EXPECT_FALSE(called);
}

TEST_F(GameSceneTest, AnAimMoveWithoutDelayMovesAtOnceAndTheLensArrivesAfterThreeTenths) {
    BuildObjects();
    auto& s = Start();
    int calls = 0;
    s.gameCamera->ScreenPosChange(
        {2, 3}, 0.6f, [&] { ++calls; }, 0);
    // Checked before any frame runs: with delay 0 the move happens inside the call.
    EXPECT_EQ(follow->transform()->position(), (platform::Vector3{2, 3, 0}));
    // The lens takes 0.3 s, or 18 frames. After 17 it is strictly between 9.6 and 5.76, and after
    // 19 it has arrived and called back.
    Frames(17);  // 0.283 s
    EXPECT_EQ(calls, 0);
    EXPECT_GT(rig->orthographicSize(), 9.6f * 0.6f);
    EXPECT_LT(rig->orthographicSize(), 9.6f);
    Frames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(rig->orthographicSize(), 9.6f * 0.6f);
    EXPECT_FLOAT_EQ(camera->orthographicSize(), 9.6f * 0.6f);
    // Keeps going after the arrival to show that the callback runs once and isn't repeated.
    Frames(30);
    EXPECT_EQ(calls, 1);
}

TEST_F(GameSceneTest, TheDelayRunsOnUnscaledTimeWhileTheLensStallsAtTimeScaleZero) {
    BuildObjects();
    auto& s = Start();
    int calls = 0;
    platform::Time::SetTimeScale(0);
    s.gameCamera->ScreenPosChange(
        {-1, 4}, 0.6f, [&] { ++calls; }, 0.5f);
    // 25 frames are short of the half second, and the 10 after them make 35, or 0.583 s, so Follow
    // has to jump in between.
    Frames(25);  // 0.417 s
    EXPECT_EQ(follow->transform()->position(), (platform::Vector3{0, 0, 0}));
    Frames(10);
    EXPECT_EQ(follow->transform()->position(), (platform::Vector3{-1, 4, 0}))
        << "the delay ignores the scale";
    // Two more seconds at scale 0 leave the lens at its start. Once the scale is 1 again it needs
    // its full 0.3 s, and 20 frames cover that.
    Frames(120);
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(rig->orthographicSize(), 9.6f) << "the lens runs on scaled time";
    platform::Time::SetTimeScale(1);
    Frames(20);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(rig->orthographicSize(), 9.6f * 0.6f);
}

TEST_F(GameSceneTest, ANewAimMoveCancelsTheOneBefore) {
    BuildObjects();
    auto& s = Start();
    std::vector<std::string> calls;
    s.gameCamera->ScreenPosChange(
        {5, 5}, 0.6f, [&] { calls.push_back("zoom in"); }, 0.2f);
    // The first move waits 0.2 s, or 12 frames, so it is replaced while still in its delay, before
    // Follow has moved.
    Frames(3);
    s.gameCamera->ScreenPosChange(
        {0, 0}, 1, [&] { calls.push_back("back"); }, 0);
    // Long enough for the first move's delay and lens together, about 30 frames, so a move that
    // wasn't cancelled would show up in calls.
    Frames(60);
    EXPECT_EQ(calls, (std::vector<std::string>{"back"}));
    EXPECT_EQ(follow->transform()->position(), (platform::Vector3{0, 0, 0}));
    EXPECT_FLOAT_EQ(rig->orthographicSize(), 9.6f);

    // A running lens tween is cancelled too.
    s.gameCamera->ScreenPosChange(
        {1, 1}, 0.6f, [&] { calls.push_back("zoom in"); }, 0);
    // 5 of the lens tween's 18 frames: the new move starts from a partly zoomed lens and must
    // still end at 9.6. The cancelled callback is dropped, not run early.
    Frames(5);
    s.gameCamera->ScreenPosChange(
        {0, 0}, 1, [&] { calls.push_back("back"); }, 0);
    Frames(60);
    EXPECT_EQ(calls, (std::vector<std::string>{"back", "back"}));
    EXPECT_FLOAT_EQ(rig->orthographicSize(), 9.6f);
}

TEST_F(GameSceneTest, WritingTheBreathSetsBothGainsOfTheRig) {
    BuildObjects();
    auto& s = Start();
    for (float g : {GameCamera::baseBreath, GameCamera::lastestBreath, GameCamera::holdBreath}) {
        s.gameCamera->SetBreath_AmplitudeGain(g);
        EXPECT_FLOAT_EQ(rig->amplitudeGain(), g);
        EXPECT_FLOAT_EQ(rig->frequencyGain(), g);
        EXPECT_FLOAT_EQ(s.gameCamera->Breath_AmplitudeGain(), g);
    }
    // The loop ended with holdBreath, which is 0, so the amplitude is still 0 while the frequency
    // now differs.
    rig->SetFrequencyGain(0.25f);
    EXPECT_FLOAT_EQ(s.gameCamera->Breath_AmplitudeGain(), 0.f) << "reads the amplitude gain only";
}

TEST_F(GameSceneTest, EntryGameMakesTheControllerOnceThroughTheSeamAndDrivesIt) {
    BuildObjects();
    auto& s = Start();
    int made = 0;
    // The lambda refers to the local made, so it must not be called after this test;
    // gameSceneHooks puts the former maker back.
    GameScene::ShootControllerMaker() = [&](const std::shared_ptr<GameScene>& owner) {
        ++made;
        return std::make_shared<StandInController>(owner);
    };
    s.EntryGame();
    ASSERT_EQ(made, 1);
    auto controller = s.GameControllerAs<StandInController>();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->owner.lock(), scene);
    // Updates the scene directly instead of running a frame, so exactly one update is expected.
    s.DoUpdate();
    EXPECT_EQ(controller->updates, 1) << "on the scene's drive list";
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "no in-level screen to preload"));

    // Entering again keeps the first controller: the maker isn't asked a second time and only a
    // warning is logged.
    s.EntryGame();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(s.gameController, controller);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "the shooting controller exists already"));

    // The local controller pointer keeps the object alive, so its destroyed flag can still be read
    // after the scene is gone.
    scene->DoDestroy();
    EXPECT_TRUE(controller->isDestroyed()) << "goes with its scene";
}

TEST_F(GameSceneTest, EntryGameWithoutAMakerIsLogged) {
    BuildObjects();
    auto& s = Start();
    // Two failures with their own messages: no maker at all, and a maker that returns null. The
    // first leaves gameController empty, so the second EntryGame isn't turned away as a repeat.
    GameScene::ShootControllerMaker() = nullptr;
    s.EntryGame();
    EXPECT_FALSE(s.gameController);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "nothing makes the shooting controller"));
    GameScene::ShootControllerMaker() = [](const std::shared_ptr<GameScene>&) { return nullptr; };
    s.EntryGame();
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "the shooting controller was not made"));
}

TEST(LevelEventMsgTest, APlayRecordTakesTheLevelsKeyPlaysStarsAndTheLastSegmentOfItsPath) {
    struct Case {
        const char* path;
        const char* name;
    };
    // The name is what follows the last slash, with the extension kept. Without a slash it is the
    // whole path, and a path ending in a slash gives an empty name.
    for (const Case& c : {Case{"levels/forest/level_07.prefab", "level_07.prefab"},
                          Case{"level_07", "level_07"}, Case{"levels/", ""}}) {
        SCOPED_TRACE(c.path);
        archery::MLevelData data(10007);
        data.playTimes = 3;
        archery::LevelRowData row;
        row.path = c.path;
        row.suggestStars = 2;
        archery::LevelEventMsg msg(data, &row);
        EXPECT_EQ(msg.levelID, 10007);
        EXPECT_EQ(msg.entryNum, 3);
        EXPECT_EQ(msg.suggestStars, 2);
        EXPECT_EQ(msg.levelName, c.name);
        // Neither the data nor the row supplies the result or the shots, so a new record starts
        // both at 0.
        EXPECT_EQ(msg.winLose, 0);
        EXPECT_EQ(msg.shootTimes, 0);
    }
}

}  // namespace

}  // namespace gameplay_test
