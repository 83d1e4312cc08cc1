#pragma once
// The win and lose rules of a level: one condition on the level root judges the entity messages that rise
// to it and ends the level through Level::Win or Level::Lost(code). Every condition also enforces the
// level's time limit on scaled game time (the clock stands still at time scale 0).
#include <map>
#include <memory>
#include <vector>

#include "game/gameplay/GameplayTypes.h"
#include "platform/anim/Tween.h"
#include "platform/core/Component.h"

namespace archery {

class AbsCondition : public platform::Component {
    QTYPE(AbsCondition, platform::Component)
public:
    virtual void Msg_LevelChange(Level* level);
    // The level row's countdown, when it gives one, is the time limit (the HUD counts down from it too).
    virtual void Msg_UseLevel(LevelRow level);
    virtual void Msg_UseProp(PropRow prop);
    void OnCreated() override;
    void OnFrame() override;
    void OnDestroyed() override;
    // Damage messages are taken and ignored by every rule.
    virtual void Msg_EntityPreDamage(DamageEntity* entity);
    virtual void Msg_EntityDamage(DamageEntity* entity);
    virtual void Msg_EntityPreDie(LifeEntity* entity);
    virtual void Msg_EntityDie(LifeEntity* entity);

    // The entities the rule is about (they keep their skin); null for a rule without targets.
    virtual SharedLifeList targetList() const { return nullptr; }
    ELostFlag lostFlag() const { return _lostFlag; }
    float timeOutTime() const { return _timeOutTime; }
    float totalTime() const { return _totalTime; }

    void VisitFields(platform::FieldVisitor& v) override;

protected:
    Level* level() const;
    // Records the verdict and ends the level (which keeps only the first result).
    void Lose(ELostFlag flag);
    void Reach();

    float _timeOutTime = 60;
    std::weak_ptr<Level> _level;
    ELostFlag _lostFlag = ELostFlag::Checking;
    float _totalTime = 0;
    std::vector<std::shared_ptr<platform::Tween>> _propTweener;
};

// Kill the listed targets; optionally all with one arrow, or in list order.
class KillTargetCondition : public AbsCondition {
    QTYPE(KillTargetCondition, AbsCondition)
public:
    const LifeList& targets() const { return *_targets; }
    SharedLifeList targetList() const override { return _targets; }
    void AddTarget(LifeEntity* target);
    void Msg_EntityPreDie(LifeEntity* entity) override;
    void Msg_EntityDie(LifeEntity* entity) override;
    void VisitFields(platform::FieldVisitor& v) override;

private:
    bool OrderBroken(LifeEntity* e, bool complete) const;

    SharedLifeList _targets = std::make_shared<LifeList>();
    bool _oneShotDead = false;
    bool _limitSequence = false;
    LifeList _preDieList;
    std::map<int, LifeList> _frameIndex2DieEntitiesList;
    LifeList _diedList;
};

// The targets must all be killed by the given killer.
class AKillBCondition : public AbsCondition {
    QTYPE(AKillBCondition, AbsCondition)
public:
    const LifeList& targets() const { return *_targets; }
    SharedLifeList targetList() const override { return _targets; }
    void Msg_EntityDie(LifeEntity* entity) override;
    void VisitFields(platform::FieldVisitor& v) override;

private:
    std::weak_ptr<DamageEntity> _killer;
    SharedLifeList _targets = std::make_shared<LifeList>();
    LifeList _b2stateDict;
};

// The protected targets must survive while every possible murderer dies.
class DefendTargetCondition : public AbsCondition {
    QTYPE(DefendTargetCondition, AbsCondition)
public:
    const LifeList& targets() const { return *_targets; }
    const LifeList& killers() const { return _killers; }
    SharedLifeList targetList() const override { return _targets; }
    void Msg_EntityPreDie(LifeEntity* entity) override;
    void Msg_EntityDie(LifeEntity* entity) override;
    void VisitFields(platform::FieldVisitor& v) override;

private:
    SharedLifeList _targets = std::make_shared<LifeList>();
    LifeList _killers;
    LifeList _diedkillers;
    bool _isLost = false;
    bool _isWin = false;
    LifeList _lifeEntities;
};

}  // namespace archery
