#pragma once
// The root behaviour of a level template: its state (waiting, playing, won, lost) and result flag, the rows
// it hands down to every component of the level, slow motion, and the bone-following colliders of the
// characters near the aim.
#include <array>
#include <memory>
#include <vector>

#include "game/gameplay/GameplayTypes.h"
#include "platform/anim/Tween.h"
#include "platform/core/Component.h"
#include "platform/ui/UIEvent.h"

namespace platform {
class Collider2D;
class Transform;
}  // namespace platform

namespace archery {

using LevelEvent = platform::UIEvent<Level*, ELevelState>;

class Level : public platform::Component {
    QTYPE(Level, platform::Component)
public:
    static constexpr int kColliderBuffer = 100;
    static constexpr float kPauseTimeScale = 0.01f;
    // While the aim stands still the characters under it are looked at this often (frames).
    static constexpr int kStillAimRefreshFrames = 16;

    Level();

    float ENABLE_SKELETON_RADIUS = 0.5f;
    static constexpr const char* Msg_LevelChange = kMsgLevelChange;
    static constexpr const char* Msg_UseLevel = kMsgUseLevel;
    static constexpr const char* Msg_UseProp = kMsgUseProp;
    LevelEvent onLevelStateChange;
    // Key of the skin row characters change into; 0: no change.
    int replaceSkinKey = 0;
    // Entities that keep their skin; skin mode 2 shares the condition's target list here.
    SharedLifeList exceptRoleList = std::make_shared<LifeList>();

    ELevelState currentState() const { return _currentState; }
    int lostFlag() const { return _conditionFlag; }
    const std::vector<PropRow>& propList() const { return _propList; }
    float timeScaleTarget() const { return _timeTarget; }

    void UseLevel(const LevelRow& rowData);
    void EnableSkeletonOption(platform::Transform* follow);
    void UseProp(const PropRow& propRow);
    void Play();
    void Win();
    void Lost(int flag);
    void Pause();
    void Resume();
    // Ends slow motion now (the game pauses, or the attempt ends); with `restore` the time scale goes back
    // to 1 when slow motion had changed it.
    void StopSlowMotion(bool restore);
    void DispatchLevelEvent(ELevelState targetState_);
    void OptionSkeletonUtility();
    // The characters whose bone-following colliders are on now.
    std::vector<LifeEntity*> enabledSkeletonRoles() const;

    void VisitFields(platform::FieldVisitor& v) override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    void ChangeTimeScale(float to);
    void PickAnySkin();
    void PickSkinExcept();
    bool AimMoved();

    ELevelState _currentState = ELevelState::Watting;
    std::weak_ptr<platform::Transform> _follow;
    std::vector<PropRow> _propList;
    std::shared_ptr<platform::Tween> _timeTweener;
    float _timeTarget = 1;
    bool _slowMotionUsed = false;
    int _conditionFlag = 0;
    platform::Vector3 _prePosition{};
    int _lastRefreshFrame = -1;
    LifeList _enableSkeletonRole;
    LifeList _tempRoleEntity;
    std::array<platform::Collider2D*, kColliderBuffer> _tempCollider2Ds{};
    int _tempCount = 0;
};

}  // namespace archery
