#pragma once
// The game scene's process-wide hooks (the controller maker, the two screen types, the camera values) kept
// as a test found them and put back when it ends. The gameplay registration sets the maker once per
// process: a test that clears or swaps it, or that lets the game's entry set the screen types, must not
// leave the tests after it in the same process another game scene.
#include "game/gameplay/GameScene.h"
#include "platform/core/Types.h"

namespace gameplay_test {

class KeepGameSceneHooks {
public:
    KeepGameSceneHooks()
        : maker_(archery::GameScene::ShootControllerMaker()),
          inLevel_(archery::GameScene::InLevelPanelType()),
          levelEnd_(archery::GameScene::LevelEndPanelType()),
          camera_(archery::CameraMsg::Instance()) {}
    ~KeepGameSceneHooks() {
        archery::GameScene::ShootControllerMaker() = maker_;
        archery::GameScene::InLevelPanelType() = inLevel_;
        archery::GameScene::LevelEndPanelType() = levelEnd_;
        archery::CameraMsg::Instance() = camera_;
    }
    KeepGameSceneHooks(const KeepGameSceneHooks&) = delete;
    KeepGameSceneHooks& operator=(const KeepGameSceneHooks&) = delete;

private:
    archery::GameScene::ControllerMaker maker_;
    platform::Type inLevel_;
    platform::Type levelEnd_;
    archery::CameraMsg camera_;
};

}  // namespace gameplay_test
