#pragma once
// The game scene: the one engine scene all play happens in. Entering it finds the main camera, the aim target
// the rig follows ("Follow") and the follow-camera rig ("QCamera"), puts a GameCamera on the main camera and
// works out the shared camera values; EntryGame then makes the shooting controller and warms up the in-level
// screen.
#include <functional>
#include <memory>
#include <string>

#include "framework/resources/QScene.h"
#include "framework/resources/QSceneLoader.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Types.h"

namespace platform {
class Camera;
class FollowCamera;
class GameObject;
class Transform;
class Tween;
}  // namespace platform

namespace archery {

// The camera values every attempt returns to, kept for the life of the process.
class CameraMsg {
public:
    static CameraMsg& Instance();

    // The lens size that shows the whole view: 10.8 world units across.
    float orthoSize = 9.6f;
    // The main camera's position when the scene started; the aim comes back here after each shot.
    platform::Vector3 FirstPos{0, 0, -5};
};

// Aim moves and zooms, and the rig's breathing sway; on the main camera.
class GameCamera : public platform::Component {
    QTYPE(GameCamera, platform::Component)
public:
    static constexpr float baseBreath = 0.5f;
    static constexpr float lastestBreath = 1.0f;
    static constexpr float holdBreath = 0.0f;
    static constexpr float kLensSeconds = 0.3f;

    platform::Transform* gameCameraTransform() const;
    void SetGameCameraTransform(const std::shared_ptr<platform::GameObject>& follow) { _follow = follow; }
    platform::FollowCamera* gameCameraVirtual() const;
    void SetGameCameraVirtual(const std::shared_ptr<platform::FollowCamera>& rig) { _virtual = rig; }
    platform::Camera* _Camera() const;

    // After DelayTime seconds of unscaled time: the aim target jumps to (pos.x, pos.y, 0) and the lens goes
    // to orthoSize x distance over 0.3 s of scaled time, then callBack. A new call cancels the one before
    // (its callback does not run). A delay of 0 or less moves the aim at once.
    void ScreenPosChange(platform::Vector2 pos, float distance, std::function<void()> callBack,
                         float DelayTime);

    // The rig's amplitude gain; writing sets the amplitude and frequency gains both.
    float Breath_AmplitudeGain() const;
    void SetBreath_AmplitudeGain(float value);

    bool WantsFrameHooks() const override { return false; }
    void OnDestroyed() override;

private:
    void MoveAndZoom(platform::Vector2 pos, float distance, std::function<void()> callBack);
    void KillMoves();

    std::weak_ptr<platform::GameObject> _follow;
    std::weak_ptr<platform::FollowCamera> _virtual;
    std::shared_ptr<platform::Tween> _delay;
    std::shared_ptr<platform::Tween> _lens;
};

class GameSceneLoader : public qelto::QSceneLoader {
    QTYPE(GameSceneLoader, qelto::QSceneLoader)
public:
    using QSceneLoader::QSceneLoader;
};

class GameScene : public qelto::QScene {
    QTYPE(GameScene, qelto::QScene)
public:
    static constexpr const char* kMainCameraName = "MainCamera";
    static constexpr const char* kFollowName = "Follow";
    static constexpr const char* kRigName = "QCamera";
    static constexpr float kDesignWidth = 1080;

    // Seams: the gameplay registration sets the maker of the shooting controller, the game's entry the types
    // of the in-level and level-end screens. EntryGame uses the maker and the in-level type; the shooting
    // controller's stage closes and opens the screens by these types.
    using ControllerMaker = std::function<std::shared_ptr<qelto::QLogic>(const std::shared_ptr<GameScene>&)>;
    static ControllerMaker& ShootControllerMaker();
    static platform::Type& InLevelPanelType();
    static platform::Type& LevelEndPanelType();

    using QScene::QScene;

    // The shooting controller, made once by EntryGame.
    std::shared_ptr<qelto::QLogic> gameController;
    template <class T>
    std::shared_ptr<T> GameControllerAs() const {
        return std::dynamic_pointer_cast<T>(gameController);
    }
    std::shared_ptr<GameCamera> gameCamera;
    // The design view: 1080 wide, as high as the screen's shape makes it.
    platform::Vector2 gameView{kDesignWidth, 1920};
    // Written by the in-level screen while a touch lasts.
    bool isTouching = false;

    void DoStart() override;
    void InitMsg();
    void CalculatorCameraMSG();
    // Makes the shooting controller (through ShootControllerMaker), drives it, and preloads the in-level
    // screen.
    void EntryGame();
    void DoDestroy() override;

private:
    std::weak_ptr<platform::FollowCamera> _rig;
};

}  // namespace archery
