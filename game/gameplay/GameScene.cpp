/*
 * Sets up the camera of a level scene and brings in the shooting controller and the in-level
 * screen. DoStart finds the camera objects by name, attaches a GameCamera and sizes the lens to
 * the screen. That size goes into the shared CameraMsg, and later camera moves zoom relative to
 * it. EntryGame builds the controller through a maker function and preloads a screen by type; both
 * must have been set beforehand by other code.
 */
#include "game/gameplay/GameScene.h"

#include <cmath>

#include "framework/core/Q.h"
#include "framework/ui/QPanel.h"
#include "framework/ui/QUIModule.h"
#include "platform/anim/CameraRig.h"
#include "platform/anim/Tween.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Screen.h"

namespace archery {

QREGISTER(GameCamera);

namespace {

std::shared_ptr<platform::GameObject> FindNamed(const std::shared_ptr<platform::GameObject>& go,
                                                const std::string& name) {
    // A destroyed object ends the search of its whole branch.
    if (!platform::Alive(go)) return nullptr;
    if (go->Name() == name) return go;
    for (const auto& child : go->children())
        if (auto found = FindNamed(child, name)) return found;
    return nullptr;
}

// The first object of the active scene with that name, depth first; logged when there is none.
std::shared_ptr<platform::GameObject> FindSceneObject(const std::string& name) {
    if (auto* engine = platform::Engine::Current())
        for (const auto& root : engine->activeScene().roots())
            if (auto found = FindNamed(root, name)) return found;
    platform::Log::Error("Game scene: no scene object named " + name);
    return nullptr;
}

}  // namespace

CameraMsg& CameraMsg::Instance() {
    // One instance for the whole program, so its values outlast a scene until CalculatorCameraMSG
    // writes them again.
    static CameraMsg instance;
    return instance;
}

// ---- GameCamera ----

platform::Transform* GameCamera::gameCameraTransform() const {
    auto go = _follow.lock();
    return platform::Alive(go) ? go->transform() : nullptr;
}

platform::FollowCamera* GameCamera::gameCameraVirtual() const {
    auto rig = _virtual.lock();
    return platform::Alive(rig) ? rig.get() : nullptr;
}

platform::Camera* GameCamera::_Camera() const {
    return gameObject() ? gameObject()->GetComponent<platform::Camera>() : nullptr;
}

// Ends both the waiting move and the running zoom, so that two moves never write the lens against
// each other.
void GameCamera::KillMoves() {
    if (_delay) _delay->Kill();
    if (_lens) _lens->Kill();
    _delay.reset();
    _lens.reset();
}

void GameCamera::ScreenPosChange(platform::Vector2 pos, float distance, std::function<void()> callBack,
                                 float DelayTime) {
    KillMoves();
    // Written this way round so that zero, a negative delay and a NaN all start the move at once.
    if (!(DelayTime > 0)) {
        MoveAndZoom(pos, distance, std::move(callBack));
        return;
    }
    std::weak_ptr<platform::Object> weak = weak_from_this();
    _delay = platform::Tweens::Delayed(
        DelayTime,
        [this, weak, pos, distance, callBack = std::move(callBack)]() mutable {
            // The delay holds only a weak pointer, so this check must come before any member is
            // touched through the captured this.
            if (!weak.lock()) return;
            _delay.reset();
            MoveAndZoom(pos, distance, std::move(callBack));
        },
        true);
    _delay->SetTarget(this);
}

void GameCamera::MoveAndZoom(platform::Vector2 pos, float distance, std::function<void()> callBack) {
    auto* rig = gameCameraVirtual();
    if (rig) {
        // The distance is a factor on the screen's base size: with a base of 9.6, 0.5 zooms to 4.8
        // and 1 returns to the full view.
        const float to = CameraMsg::Instance().orthoSize * distance;
        std::weak_ptr<platform::FollowCamera> weakRig = _virtual;
        _lens = platform::Tweens::To<float>(
            [weakRig] {
                auto r = weakRig.lock();
                return r ? r->orthographicSize() : 0.f;
            },
            [weakRig](float v) {
                if (auto r = weakRig.lock()) r->SetOrthographicSize(v);
            },
            to, kLensSeconds);
        _lens->SetTarget(this);
        _lens->Watch(rig);
        // Tied to the zoom, so the callback runs when the lens reaches its size, not when the aim
        // target moves.
        if (callBack) _lens->OnComplete(std::move(callBack));
    } else {
        platform::Log::Error("GameCamera: no follow camera to zoom");
    }
    // The aim target jumps to the new place at once, with depth 0; only the lens is eased here.
    if (auto* follow = gameCameraTransform())
        follow->SetPosition({pos.x, pos.y, 0});
    else
        platform::Log::Error("GameCamera: no aim target to move");
}

float GameCamera::Breath_AmplitudeGain() const {
    auto* rig = gameCameraVirtual();
    return rig ? rig->amplitudeGain() : 0.f;
}

void GameCamera::SetBreath_AmplitudeGain(float value) {
    auto* rig = gameCameraVirtual();
    if (!rig) {
        platform::Log::Warning("GameCamera: no follow camera to set the breath on");
        return;
    }
    // One value drives both gains, which is why the getter can read back the amplitude alone.
    rig->SetAmplitudeGain(value);
    rig->SetFrequencyGain(value);
}

void GameCamera::OnDestroyed() {
    // Stops the tweens before the base class tears the component down.
    KillMoves();
    Component::OnDestroyed();
}

// ---- GameScene ----

GameScene::ControllerMaker& GameScene::ShootControllerMaker() {
    // Empty until other code assigns through the returned reference; EntryGame logs an error while
    // it still is.
    static ControllerMaker maker;
    return maker;
}

platform::Type& GameScene::InLevelPanelType() {
    static platform::Type type = nullptr;
    return type;
}

platform::Type& GameScene::LevelEndPanelType() {
    static platform::Type type = nullptr;
    return type;
}

void GameScene::DoStart() {
    QScene::DoStart();
    auto mainCamera = FindSceneObject(kMainCameraName);
    auto follow = FindSceneObject(kFollowName);
    auto rigObject = FindSceneObject(kRigName);
    auto rig = rigObject ? rigObject->GetComponentShared<platform::FollowCamera>() : nullptr;
    // A missing object was already logged by the search, so only a missing component is reported
    // here.
    if (rigObject && !rig)
        platform::Log::Error(std::string("Game scene: ") + kRigName + " has no follow camera");
    // The rig and the camera must be stored before InitMsg, because CalculatorCameraMSG sets the
    // lens on both.
    _rig = rig;
    if (mainCamera) {
        gameCamera = mainCamera->AddComponent<GameCamera>();
        gameCamera->SetGameCameraTransform(follow);
        gameCamera->SetGameCameraVirtual(rig);
    }
    InitMsg();
}

void GameScene::InitMsg() {
    const auto& facts = platform::Screen::Facts();
    // Guards the divisions by width below; with an unusable size the earlier view and camera
    // values stay.
    if (facts.screenWidth <= 0 || facts.screenHeight <= 0) {
        platform::Log::Error("Game scene: unusable screen size " + std::to_string(facts.screenWidth) + "x" +
                             std::to_string(facts.screenHeight) + ", camera values left as they were");
        return;
    }
    const float w = static_cast<float>(facts.screenWidth);
    const float h = static_cast<float>(facts.screenHeight);
    // The width is fixed and the height follows the screen's shape: 1080 by 1920 pixels gives a
    // height of 16/9 of kDesignWidth.
    gameView = {kDesignWidth, h * kDesignWidth / w};
    CalculatorCameraMSG();
}

void GameScene::CalculatorCameraMSG() {
    const auto& facts = platform::Screen::Facts();
    if (facts.screenWidth <= 0 || facts.screenHeight <= 0) return;
    // Keeps size times width over height at 5.4, whatever the screen shape: 1080 by 1920 gives
    // 9.6, and 1080 by 2400 gives 12.
    const float orthoSize =
        static_cast<float>(facts.screenHeight) / static_cast<float>(facts.screenWidth) * 5.4f;
    auto& msg = CameraMsg::Instance();
    // Stored before the camera is looked up, so zooms have their base size even when no camera is
    // found.
    msg.orthoSize = orthoSize;
    // The rig writes its lens into the camera every late frame, so the lens is set with the camera.
    if (auto rig = _rig.lock(); platform::Alive(rig)) rig->SetOrthographicSize(orthoSize);
    platform::Camera* camera = gameCamera ? gameCamera->_Camera() : nullptr;
    if (!camera) {
        platform::Log::Error(std::string("Game scene: no camera on ") + kMainCameraName);
        return;
    }
    camera->SetOrthographicSize(orthoSize);
    msg.FirstPos = camera->transform()->position();
}

void GameScene::EntryGame() {
    // A live controller is kept, while a destroyed one is replaced. The screen is preloaded in
    // either case, and also when making the controller fails.
    if (gameController && !gameController->isDestroyed()) {
        platform::Log::Warning("Game scene: the shooting controller exists already");
    } else if (auto& make = ShootControllerMaker(); !make) {
        platform::Log::Error("Game scene: nothing makes the shooting controller");
    } else if (auto controller = make(SharedAs<GameScene>()); !controller) {
        platform::Log::Error("Game scene: the shooting controller was not made");
    } else {
        gameController = std::move(controller);
        AddToDirveList(gameController);
    }

    platform::Type hud = InLevelPanelType();
    auto ui = qelto::Q::UIModule();
    // No type set or no UI module gives a null panel, which ends in the warning below.
    auto panel = hud && ui ? ui->GetPanel(hud) : nullptr;
    if (!panel) {
        platform::Log::Warning(std::string("Game scene: no in-level screen to preload: ") +
                               (hud ? hud->FullName() : std::string("no type set")));
        return;
    }
    panel->PreLoad(nullptr, {});
}

void GameScene::DoDestroy() {
    // The base teardown runs while this scene still holds the controller and the camera; its
    // references are dropped afterwards.
    QScene::DoDestroy();
    gameController.reset();
    gameCamera.reset();
}

}  // namespace archery
