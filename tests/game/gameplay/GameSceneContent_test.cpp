// The game scene as the content ships it, loaded through the framework's scene change behind a real entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/core/Q.h"
#include "framework/resources/QSceneModule.h"
#include "framework/ui/QOtherLoadingPanel.h"
#include "game/gameplay/GameScene.h"
#include "platform/anim/CameraRig.h"
#include "platform/ui/Camera.h"
#include "tests/framework/resources/LaunchFixture.h"
#include "tests/game/gameplay/GameSceneHooks.h"
#include "tests/support/TestFiles.h"

namespace launch_test {

namespace {

constexpr const char* kSceneSheetPath = "uiproject/assets/qbundles/scenes/gamescene.scene";
// The path below the content directory, also used as the name inside the test's package. The
// lower-case path above is the one the scene sheet and the loader use.
constexpr const char* kSceneSource = "uiproject/Assets/QBundles/Scenes/GameScene.scene";

class GameSceneContentTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        // These values are process-wide, so they start fresh here; otherwise numbers left by an
        // earlier test could pass for the scene's own.
        archery::CameraMsg::Instance() = archery::CameraMsg{};
        const std::string scene =
            testing_support::ReadAll(std::filesystem::path(ARCHERY_SOURCE_DIR) / "content" / kSceneSource);
        ASSERT_FALSE(scene.empty());
        // Has to be written before BuildPackage, which packs the content the launch will load.
        WriteContent(kSceneSource, scene);
        BuildPackage();
        Configure("UPDATE_MODE=off");
    }
    // As a member it is constructed before SetUp runs, so it stores the hooks and camera values
    // from before the reset above.
    gameplay_test::KeepGameSceneHooks gameSceneHooks_;
};

TEST_F(GameSceneContentTest, TheShippedSceneLoadsAndItsNamedObjectsAreFound) {
    // The scene sheet's row 10001 names this bundle.
    const std::string sheet =
        testing_support::ReadAll(std::filesystem::path(ARCHERY_SOURCE_DIR) / "content/sheets/Scene.csv");
    EXPECT_NE(sheet.find(std::string("10001,") + kSceneSheetPath), std::string::npos);

    StartLaunch();
    ASSERT_TRUE(RunUntilLaunched());
    auto loader = std::make_shared<archery::GameSceneLoader>(kSceneSheetPath);
    auto scene = std::make_shared<archery::GameScene>(loader);
    bool done = false;
    qelto::Q::Launch2Scene(loader, scene, [&](bool) { done = true; });
    // The scene change needs frames to finish; done is set by its callback, and the scene's
    // members are read only after that.
    ASSERT_TRUE(FramesUntil([&] { return done; }));
    EXPECT_EQ(Module<qelto::QSceneModule>()->currentScene(), scene);
    // Covers problems that are logged without stopping the load, so a finished load alone isn't
    // taken as proof.
    EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "Game scene:"));

    ASSERT_TRUE(scene->gameCamera);
    auto* main = scene->gameCamera->gameObject();
    EXPECT_EQ(main->Name(), "MainCamera");
    auto* follow = scene->gameCamera->gameCameraTransform();
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->gameObject()->Name(), "Follow");
    auto* rig = scene->gameCamera->gameCameraVirtual();
    ASSERT_TRUE(rig);
    EXPECT_EQ(rig->gameObject()->Name(), "QCamera");
    EXPECT_EQ(rig->follow(), follow) << "the rig follows the aim target";
    EXPECT_EQ(rig->camera(), scene->gameCamera->_Camera()) << "and drives the main camera";

    // The headless device is a 540 x 960 portrait screen.
    EXPECT_FLOAT_EQ(archery::CameraMsg::Instance().orthoSize, 9.6f);
    EXPECT_EQ(archery::CameraMsg::Instance().FirstPos, (platform::Vector3{0, 0, -5}));
    EXPECT_FLOAT_EQ(rig->amplitudeGain(), archery::GameCamera::holdBreath) << "still until the aim breathes";
    // Lets the rig drive the camera for two frames: its follow offset must keep the camera at the
    // position the scene was started with.
    Frames(2);
    EXPECT_EQ(scene->gameCamera->_Camera()->transform()->position(), archery::CameraMsg::Instance().FirstPos);

    // Entering the game finds the in-level screen by its type among the UI module's panels.
    archery::GameScene::InLevelPanelType() = &qelto::QOtherLoadingPanel::StaticType();
    // A bare QLogic takes the controller's place, so entering the game is checked without the
    // shooting code. gameSceneHooks_ puts the real maker back.
    archery::GameScene::ShootControllerMaker() = [](const std::shared_ptr<archery::GameScene>&) {
        return std::make_shared<qelto::QLogic>();
    };
    scene->EntryGame();
    ASSERT_TRUE(scene->gameController);
    // The warning would show that the search by type had found no panel.
    EXPECT_FALSE(log().Contains(platform::LogLevel::Warning, "no in-level screen to preload"));
    Frames(2);
}

}  // namespace

}  // namespace launch_test
