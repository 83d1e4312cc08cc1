#pragma once
// Everything in a level that reacts to the player. InteractiveEntity knows its level and takes the level's
// down messages; DamageEntity can be hit and reports the hit upward; LifeEntity has hit points, dies once and
// reports its death upward. The conditions on the level root judge the game from those reports.
//
// Message and event order: a surviving hit sends "Msg_EntityPreDamage", raises onPreDamage, plays the hit,
// sends "Msg_EntityDamage" and raises onDamage. A lethal hit sends no damage messages: "Msg_EntityPreDie",
// onPreDie, the death, "Msg_EntityDie", onDie.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/gameplay/GameplayTypes.h"
#include "platform/anim/Tween.h"
#include "platform/core/Component.h"
#include "platform/ui/UIEvent.h"

namespace platform {
class Rigidbody2D;
class Transform;
}  // namespace platform

namespace archery {

class InteractiveEntity : public platform::Component {
    QTYPE(InteractiveEntity, platform::Component)
public:
    void OnCreated() override;
    void OnDisabled() override;
    void OnDestroyed() override;
    virtual void Msg_LevelChange(Level* level);
    virtual void Msg_UseLevel(LevelRow level);
    virtual void Msg_UseProp(PropRow prop);

    // Enables the action of this object with that description.
    void PlayAction(const std::string& des);

    Level* level() const;
    const PropRow& currentProp() const { return _currentPropRowData; }
    bool WantsFrameHooks() const override { return false; }

protected:
    // A prop's delayed calls and tweens; killed with the entity.
    void KeepPropTween(std::shared_ptr<platform::Tween> t);

    std::weak_ptr<Level> _level;
    std::map<std::string, std::weak_ptr<platform::Component>> _des2AcrionDict;
    bool _actionsBuilt = false;
    std::vector<std::shared_ptr<platform::Tween>> _propTweener;
    PropRow _currentPropRowData;
};

class DamageEntity : public InteractiveEntity {
    QTYPE(DamageEntity, InteractiveEntity)
public:
    using DamageEvent = platform::UIEvent<DamageEntity*>;
    static constexpr const char* Msg_EntityPreDamage = kMsgEntityPreDamage;
    static constexpr const char* Msg_EntityDamage = kMsgEntityDamage;

    void OnCreated() override;
    virtual void EditDamage(int damage);
    virtual void Damage(int damage, platform::Vector2 pos, InteractiveEntity* killer);
    virtual void PlayDamage(int damage, platform::Vector2 pos, InteractiveEntity* killer);
    void DispatchDamage();
    void PlayDamageAudio();

    int damageAudio() const { return _damageAudio; }
    int damageAudioDelayFrame() const { return _damageAudioDelayFrame; }
    DamageEvent onPreDamage;
    DamageEvent onDamage;

    void VisitFields(platform::FieldVisitor& v) override;

protected:
    // The audio row now, or after `delayFrames` thirtieths of a second if this component is still enabled.
    void PlayAudioDelayed(int audioId, int delayFrames);
    // A random push at the point: a point inside the unit circle times an integer in [minScale, maxScale).
    void Push(platform::Vector2 pos, int minScale, int maxScale);
    std::string DescribeForLog(const char* what, int damage) const;

    int _damageAudio = 0;
    int _damageAudioDelayFrame = 0;
    std::weak_ptr<platform::Rigidbody2D> _rigidbody2D;
};

class LifeEntity : public DamageEntity {
    QTYPE(LifeEntity, DamageEntity)
public:
    using LifeEvent = platform::UIEvent<LifeEntity*>;
    static constexpr const char* Msg_EntityPreDie = kMsgEntityPreDie;
    static constexpr const char* Msg_EntityDie = kMsgEntityDie;

    virtual int dieAudio() const { return _dieAudio; }
    virtual int dieAudioDelayFrame() const { return _dieAudioDelayFrame; }
    virtual void PlayDie(int damage, platform::Vector2 pos, InteractiveEntity* killer);
    void Msg_UseLevel(LevelRow level) override;
    void Msg_UseProp(PropRow prop) override;
    void EditDamage(int damage) override;
    void Damage(int damage, platform::Vector2 pos, InteractiveEntity* killer) override;

    void EditSetKiller(InteractiveEntity* killer);
    void EditPlayTweenSurvival(const std::string& id);
    void EditPlayTweenPathSurvival();
    void PlayDieAudio();
    void DispatchDie();

    int currentHp() const { return _currentHp; }
    int initHp() const { return _initHp; }
    bool alive() const { return _currentHp > 0; }
    // Null when nobody is credited (the player's shot).
    InteractiveEntity* killer() const;
    LifeEvent onPreDie;
    LifeEvent onDie;

    void VisitFields(platform::FieldVisitor& v) override;

    // Hit points as a level of `recommendDamage` percent makes them, in single precision (divide, multiply,
    // truncate): (250, 100) -> 250, (333, 50) -> 166, (53, 100) -> 52.
    static int ScaleHp(int recommendDamage, int hp);

protected:
    void DisableActions();

    int _dieAudio = 0;
    int _dieAudioDelayFrame = 0;
    int _initHp = 100;
    int _currentHp = 100;
    std::weak_ptr<InteractiveEntity> _killer;
};

// A level prop whose death the kill and defend conditions ignore.
class WidgetEntity : public LifeEntity {
    QTYPE(WidgetEntity, LifeEntity)
};

// Hurts the first thing it bumps into while armed (on layer Oppose), once.
class AttackWidgetEntity : public LifeEntity {
    QTYPE(AttackWidgetEntity, LifeEntity)
public:
    int force() const { return _force; }
    void OnContactBegin2D(const platform::Contact2D& contact) override;
    void VisitFields(platform::FieldVisitor& v) override;

private:
    int _force = 0;
};

// Homes in on a target and raises onCatchTarget when it gets there.
class MissilesEntity : public LifeEntity {
    QTYPE(MissilesEntity, LifeEntity)
public:
    static constexpr float kCatchDistance = 0.5f;

    platform::UIEvent<> onCatchTarget;
    float flySpeed() const { return _flySpeed; }
    bool flying() const { return _startShoot; }
    float moveDistance = 0;
    platform::Vector3 moveDirect{};

    void Shoot(platform::Transform* target);
    void CancelShoot();
    void OnFrame() override;
    bool WantsFrameHooks() const override { return true; }
    void VisitFields(platform::FieldVisitor& v) override;

private:
    float _flySpeed = 0;
    bool _startShoot = false;
    std::weak_ptr<platform::Transform> _target;
};

}  // namespace archery
