#pragma once
// Scripted behaviours of a level's entities. An enabled action waits while the level is waiting for play,
// counts down its delay (game time), begins, runs every frame and ends: it disables itself and raises
// onActionComplete, which templates wire to the next step.
#include <memory>
#include <string>
#include <vector>

#include "game/gameplay/GameplayTypes.h"
#include "platform/anim/Tween.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/UIEvent.h"

namespace platform {
class BezierPath;
class Object;
class Skeleton;
class SkeletonRenderer;
class TrackEntry;
}  // namespace platform

namespace archery {

class RoleEntity;

class AbsAction : public platform::Component, public IEntityAction {
    QTYPE(AbsAction, platform::Component)
public:
    using ActionComplete = platform::UIEvent<AbsAction*>;

    void OnCreated() override;
    void OnEnabled() override;
    void OnFrame() override;
    void OnDestroyed() override;
    virtual void Begin() {}
    virtual void Loop() {}
    virtual void End();
    virtual void Msg_UseProp(PropRow prop);

    const std::string& des() const override { return _des; }
    float currentDelay() const { return _currentDelay; }
    ActionComplete onActionComplete;

    void VisitFields(platform::FieldVisitor& v) override;

protected:
    Level* level() const;
    void KeepPropTween(std::shared_ptr<platform::Tween> t);

    std::string _des;
    float _delay = 0;
    float _currentDelay = 0;
    std::weak_ptr<Level> _level;
    std::vector<std::shared_ptr<platform::Tween>> _propTweener;
};

class DelayAction : public AbsAction {
    QTYPE(DelayAction, AbsAction)
public:
    void Loop() override;
};

// Plays an animation on track 0 of the skeleton below it `_playCount` times.
class PlayAction : public AbsAction {
    QTYPE(PlayAction, AbsAction)
public:
    void Begin() override;
    void OnDisabled() override;
    int currentPlayCount() const { return _currentPlayCount; }
    void VisitFields(platform::FieldVisitor& v) override;

private:
    void StopListening();

    std::string _animationName = "idle";
    int _playCount = 1;
    int _currentPlayCount = -1;
    std::weak_ptr<platform::SkeletonRenderer> _skeletonAnimation;
    int _listener = 0;
};

// Lets a character wander along a path, walking, running or idling by chance, then walk to the path's end,
// idle there and end.
class FreedomAction : public AbsAction {
    QTYPE(FreedomAction, AbsAction)
public:
    enum class EFreedomState { None = -1, Walk = 0, Run = 1, Idle = 2 };

    const platform::Vector3 FACE_RIGHT_SCALE{1, 1, 1};
    const platform::Vector3 FACE_LEFT_SCALE{-1, 1, 1};

    void OnCreated() override;
    void OnEnabled() override;
    void Loop() override;
    void Msg_UseProp(PropRow prop) override;

    EFreedomState currentState() const { return _currentState; }
    float currentPoint() const { return _currentPoint; }
    float targetPoint() const { return _targetPoint; }
    float walkSpeed() const { return _walkSpeed; }
    float runSpeed() const { return _runSpeed; }
    int freedom2targetCount() const { return _freedom2targetCount; }

    void VisitFields(platform::FieldVisitor& v) override;

private:
    void CheckStateComplete();
    void DoingState();
    void RandomState();
    void ShowSpeedEffect();
    void OnGetSpeedTemplate(const std::string& path, const std::shared_ptr<platform::Object>& asset);
    platform::Skeleton* skeleton() const;
    float PathLength() const;

    std::weak_ptr<platform::BezierPath> _bezCurve;
    bool _fitPath = true;
    float _currentPoint = 0;
    int _freedom2targetCount = 1;
    std::string _walkAnimationName = "walk";
    float _walkSpeed = 0.8f;
    float _walkChance = 0.6f;
    platform::Vector2 _walkMinMax{2, 5};
    std::string _runAnimationName = "run";
    float _runSpeed = 1.6f;
    float _runChance = 0.4f;
    platform::Vector2 _runMinMax{2, 4};
    std::string _idleAnimationName = "idle";
    platform::Vector2 _idleDurationRange{2, 6};
    float _idleChance = 0.4f;
    float _reMainIdleTime = 0;
    float _aroundChance = 0;
    std::weak_ptr<RoleEntity> _role;
    std::string _currentStateDes;
    EFreedomState _currentState = EFreedomState::None;
    float _targetPoint = 0;
    float _tempSpeed = 0;
    platform::Vector3 _nextPosition{};
    platform::Vector3 _moveDis{};
};

}  // namespace archery
