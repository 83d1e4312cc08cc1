#pragma once
// One attempt at a level: loads the level's template, starts play (at once or after a chosen prop), resolves
// each shot at the aim point against the level's colliders, counts the arrows and ends the attempt.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/QLogic.h"
#include "game/gameplay/GameMessages.h"
#include "game/gameplay/GameplayTypes.h"
#include "platform/anim/Tween.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

namespace platform {
class Collider2D;
class GameObject;
class Transform;
}  // namespace platform

namespace archery {

// Effect rows and the audio the shot uses.
inline constexpr int kHitEffectRow = 10001;
inline constexpr int kWoundEffectRow = 10002;
inline constexpr int kPreloadEffectRow = 10003;
inline constexpr int kShaftEffectRow = 10004;
inline constexpr int kMissAudio = 10006;

// What the controller needs of the game scene, its camera and the modules. The game scene implements it;
// tests give a stand-in.
class IShootStage {
public:
    using InstanceFn = std::function<void(const std::string& path, std::shared_ptr<platform::GameObject>)>;
    virtual ~IShootStage() = default;

    // The camera's follow target: where the arrow goes.
    virtual platform::Transform* AimTarget() = 0;
    // The main camera's position at scene start.
    virtual platform::Vector3 FirstPos() = 0;
    virtual void ScreenPosChange(platform::Vector2 pos, float distance, std::function<void()> callBack,
                                 float delayTime) = 0;
    // The world point at the centre of the screen.
    virtual platform::Vector2 ScreenCentreWorld() = 0;

    virtual LevelRow LevelRowOf(int levelKey) = 0;
    virtual PropRow PropRowOf(int propKey) = 0;
    virtual int WeaponDamage() = 0;
    virtual float HeadShotDamageRate() = 0;

    // The level template's instance, delivered later; null when the bundle failed.
    virtual void RequestInstance(const std::string& path, InstanceFn done) = 0;
    // Given back marked dirty.
    virtual void GiveBack(const std::shared_ptr<platform::GameObject>& instance) = 0;
    virtual void PreloadEffect(int effectRow) = 0;
    // An effect row's instance from its pool now; null while its asset is not loaded.
    virtual std::shared_ptr<platform::GameObject> TakeEffect(int effectRow) = 0;
    // An effect row's lastTime in seconds.
    virtual float EffectLastTime(int effectRow) = 0;

    virtual void PlayAudio(int audioId) = 0;
    // The save's AllPlayTimes + 1.
    virtual void CountPlay() = 0;
    virtual void CloseHud() = 0;
    virtual void OpenLevelEnd(const overMsg& msg) = 0;
};

// A short effect where the arrow struck; destroys itself when its lifetime has run.
class HitEffect : public qelto::QLogic {
    QTYPE(HitEffect, qelto::QLogic)
public:
    // A lastTime of -1 (or anything silly) would keep it for ever.
    static constexpr float kMaxLifetime = 10;

    HitEffect(IShootStage& stage, platform::Transform* parent, platform::Vector2 pos);
    void DoUpdate() override;
    void DoDestroy() override;
    float remaining() const { return _deadTimer; }
    const std::shared_ptr<platform::GameObject>& instance() const { return _instance; }

private:
    IShootStage& _stage;
    std::shared_ptr<platform::GameObject> _instance;
    float _deadTimer = 0;
};

class BaseGameController : public qelto::QLogic {
    QTYPE(BaseGameController, qelto::QLogic)

    // Set when the controller keeps its stage; declared before the reference to it.
    std::shared_ptr<IShootStage> _ownStage;

public:
    explicit BaseGameController(IShootStage& stage) : gameScene(stage) {}
    // The controller keeps the stage for its own life.
    explicit BaseGameController(std::shared_ptr<IShootStage> stage)
        : _ownStage(std::move(stage)), gameScene(*_ownStage) {}

    virtual void LoadGame(int /*levelKey*/) {}
    virtual void SpecialStartGame() {}
    virtual void StartGame() {}
    virtual void PauseGame(bool isPause, const std::function<void()>& action);
    virtual void CutDownGame() {}
    virtual void OverGame(bool /*isVectory*/, int /*failKey*/) {}

    IShootStage& gameScene;
    platform::Event<> OnCompleteShoot;
    bool PlayCanTouch = true;
};

class ShootGameController : public BaseGameController {
    QTYPE(ShootGameController, BaseGameController)
public:
    static constexpr float kChooseStartDelay = 2;
    static constexpr float kOutOfArrowsDelay = 2;
    static constexpr float kLevelEndDelay = 1;
    static constexpr float kCameraReturnDelay = 0.5f;

    using BaseGameController::BaseGameController;

    void LoadGame(int levelKey) override;
    void SpecialStartGame() override;
    void StartGame() override;
    void PauseGame(bool isPause, const std::function<void()>& action) override;
    void CutDownGame() override;
    void OverGame(bool isVectory, int failKey) override;
    void triggerChooseEvent(int diffKey);
    // Where the arrow sticks; null when it sticks nowhere.
    platform::Transform* Shoot(float shootAngle);

    // Reading it at 0 while an attempt runs makes sure one out-of-arrows check is pending.
    int ArrowCount();
    void SetArrowCount(int value) { _ArrowCount = value; }
    bool isStart() const { return _isStart; }
    void SetIsStart(bool value);
    bool ended() const { return _ended; }
    bool outOfArrowsPending() const { return _outOfArrows != nullptr && _outOfArrows->IsActive(); }

    void DoUpdate() override;
    void DoDestroy() override;

    platform::Event<bool> EventGameStart;
    platform::Event<const ChooseEventMsg&> ChooseEventOnTriggle;
    Level* LevelEntity = nullptr;
    LevelRow levelData;
    // The chosen prop's weaponDamage; no damage reads it.
    float DamageRate = 1;
    std::vector<std::weak_ptr<platform::GameObject>> effects;

private:
    void LoadAssetsComplete(const std::string& path,
                            const std::shared_ptr<platform::GameObject>& levelEntity);
    void OnGameStateChange(Level* levelInfo, ELevelState state);
    void CameraReturn(std::function<void()> callBack, float delay);
    // Sets isStart and brings the camera back; false (logged) without a level.
    bool BeginPlay(bool start);
    void creatEffect(platform::Transform* shootAim, float shootAngle);
    void PutEffect(int row, platform::Transform* shootAim, platform::Vector2 c, float shootAngle, bool turn);
    void GiveBackEffects();
    // The effects still hanging on that level instance (made by the shot that ended the attempt).
    void GiveBackEffectsOn(const platform::GameObject* level);
    // Ends what is pending for the attempt and detaches from its level.
    void EndAttempt();
    void GiveBackLevel();
    void Cancel(std::shared_ptr<platform::Tween>& t);

    bool _isStart = false;
    bool _ended = false;
    int _ArrowCount = 0;
    // Bumped by every load, so a late callback of an older attempt does nothing.
    int _attempt = 0;
    std::shared_ptr<platform::GameObject> _instance;
    std::uint64_t _levelListener = 0;
    bool _listening = false;
    std::shared_ptr<platform::Tween> _outOfArrows;
    std::shared_ptr<platform::Tween> _chooseStart;
    std::shared_ptr<platform::Tween> _levelEnd;
    std::vector<platform::Collider2D*> _hits;
};

}  // namespace archery
