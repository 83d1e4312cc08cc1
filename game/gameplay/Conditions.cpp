/*
 * Decides whether a level is won or lost from the deaths of its entities and a time limit. A death
 * arrives in two messages: one when hit points reach zero, which is only recorded, and one when
 * the death has finished playing, on which the conditions judge. Verdicts go through Lose or
 * Reach, which set _lostFlag and then tell the Level. Entities are recorded through weak
 * references, so the records do not keep them alive.
 */
#include "game/gameplay/Conditions.h"

#include <algorithm>

#include "framework/ui/QFieldRefs.h"
#include "game/gameplay/Entities.h"
#include "game/gameplay/Level.h"
#include "platform/core/GameObject.h"
#include "platform/core/Messages.h"
#include "platform/core/Time.h"

namespace archery {

QMESSAGE(AbsCondition, kMsgLevelChange, &AbsCondition::Msg_LevelChange);
QMESSAGE(AbsCondition, kMsgUseLevel, &AbsCondition::Msg_UseLevel);
QMESSAGE(AbsCondition, kMsgUseProp, &AbsCondition::Msg_UseProp);
QMESSAGE(AbsCondition, kMsgEntityPreDamage, &AbsCondition::Msg_EntityPreDamage);
QMESSAGE(AbsCondition, kMsgEntityDamage, &AbsCondition::Msg_EntityDamage);
QMESSAGE(AbsCondition, kMsgEntityPreDie, &AbsCondition::Msg_EntityPreDie);
QMESSAGE(AbsCondition, kMsgEntityDie, &AbsCondition::Msg_EntityDie);

namespace {

// The entity must already be owned by a shared_ptr, otherwise shared_from_this throws.
std::weak_ptr<LifeEntity> WeakOf(LifeEntity* e) {
    return std::static_pointer_cast<LifeEntity>(e->shared_from_this());
}

bool IsWidget(const LifeEntity* e) {
    return dynamic_cast<const WidgetEntity*>(e) != nullptr;
}

void Remove(LifeList& list, const LifeEntity* e) {
    list.erase(std::remove_if(list.begin(), list.end(), [e](const auto& w) { return w.lock().get() == e; }),
               list.end());
}

}  // namespace

// ---- AbsCondition ----

void AbsCondition::Msg_LevelChange(Level*) {}

// A positive countdown replaces the limit set through VisitFields; 0 or less leaves that limit
// standing.
void AbsCondition::Msg_UseLevel(LevelRow level) {
    if (level && level->countdownTime > 0) _timeOutTime = static_cast<float>(level->countdownTime);
}

void AbsCondition::Msg_UseProp(PropRow) {}
void AbsCondition::Msg_EntityPreDamage(DamageEntity*) {}
void AbsCondition::Msg_EntityDamage(DamageEntity*) {}
void AbsCondition::Msg_EntityPreDie(LifeEntity*) {}
void AbsCondition::Msg_EntityDie(LifeEntity*) {}

void AbsCondition::OnCreated() {
    // Looks on the condition's own object only, so it must sit beside its Level. Without one no
    // time is counted and no verdict is passed on.
    if (auto* go = gameObject())
        if (auto l = go->GetComponentShared<Level>()) _level = l;
}

// Time counts only while the level is Gaming and nothing is decided. With a limit of 60, the frame
// that brings the total to 60 already loses.
void AbsCondition::OnFrame() {
    auto* l = level();
    if (!l || l->currentState() != ELevelState::Gaming || _lostFlag != ELostFlag::Checking) return;
    _totalTime += platform::Time::deltaTime();
    if (_totalTime >= _timeOutTime) Lose(ELostFlag::Timeout);
}

void AbsCondition::OnDestroyed() {
    for (auto& t : _propTweener)
        if (t) t->Kill();
    _propTweener.clear();
}

Level* AbsCondition::level() const {
    auto l = _level.lock();
    return platform::Alive(l) ? l.get() : nullptr;
}

// The flag is set before the level is told. Any value but Checking stops the clock in OnFrame, so
// a decided condition does not time out as well.
void AbsCondition::Lose(ELostFlag flag) {
    _lostFlag = flag;
    if (auto* l = level()) l->Lost(static_cast<int>(flag));
}

void AbsCondition::Reach() {
    _lostFlag = ELostFlag::Reached;
    if (auto* l = level()) l->Win();
}

void AbsCondition::VisitFields(platform::FieldVisitor& v) {
    v("_timeOutTime", _timeOutTime);
}

// ---- KillTargetCondition ----

void KillTargetCondition::AddTarget(LifeEntity* target) {
    if (target && !Contains(*_targets, target)) _targets->push_back(WeakOf(target));
}

// The lists by frame number serve the one-shot rule, _preDieList the order rule.
void KillTargetCondition::Msg_EntityPreDie(LifeEntity* e) {
    if (!enabled() || !e || IsWidget(e)) return;
    _frameIndex2DieEntitiesList[platform::Time::frameCount()].push_back(WeakOf(e));
    _preDieList.push_back(WeakOf(e));
}

// The order is judged on when hit points reached zero, not on when the deaths finished playing: a target
// with a longer death animation does not break a correct order.
bool KillTargetCondition::OrderBroken(LifeEntity* e, bool complete) const {
    const LifeList& targets = *_targets;
    // Once complete, both lists must match place by place; before that, the targets listed ahead
    // of e need only have reached zero. With targets A, B falling as B, A, the end of B's death
    // passes if A is at zero by then, and the end of A's fails at the first place.
    if (complete) {
        for (size_t i = 0; i < targets.size(); ++i)
            if (i >= _preDieList.size() || targets[i].lock() != _preDieList[i].lock()) return true;
        return false;
    }
    for (const auto& t : targets) {
        auto target = t.lock();
        if (target.get() == e) break;
        if (!Contains(_preDieList, target.get())) return true;
    }
    return false;
}

void KillTargetCondition::Msg_EntityDie(LifeEntity* e) {
    if (!enabled() || !e || IsWidget(e)) return;
    _diedList.push_back(WeakOf(e));
    const LifeList& targets = *_targets;
    if (!Contains(targets, e)) {
        Lose(ELostFlag::ExtraDeath);
        return;
    }
    // Each entity at zero hit points must be a target too, so a bystander still playing its death
    // holds back the win until its own message loses the level.
    bool complete = std::all_of(targets.begin(), targets.end(),
                                [this](const auto& t) { return Contains(_diedList, t.lock().get()); }) &&
                    std::all_of(_preDieList.begin(), _preDieList.end(),
                                [&targets](const auto& p) { return Contains(targets, p.lock().get()); });
    bool tooMany = false;
    if (_oneShotDead) {
        // One shot means that all targets reached zero in the same frame. If A fell in frame 100
        // and B in 103, the first of these deaths to finish gives TooManyTimes.
        for (const auto& [frame, list] : _frameIndex2DieEntitiesList) {
            if (!Contains(list, e)) continue;
            for (const auto& t : targets)
                if (!Contains(list, t.lock().get())) {
                    _lostFlag = ELostFlag::TooManyTimes;
                    complete = false;
                    tooMany = true;
                }
        }
    }
    // Too many shots takes precedence, so the order is not judged in that case.
    if (_limitSequence && !tooMany && OrderBroken(e, complete)) {
        Lose(ELostFlag::Unordered);
        return;
    }
    if (tooMany) {
        Lose(_lostFlag);
        return;
    }
    if (complete && _diedList.size() == _preDieList.size()) Reach();
}

void KillTargetCondition::VisitFields(platform::FieldVisitor& v) {
    AbsCondition::VisitFields(v);
    v.Visit("_targets", qelto::ReferenceListField(*_targets));
    v("_oneShotDead", _oneShotDead);
    v("_limitSequence", _limitSequence);
}

// ---- AKillBCondition ----

void AKillBCondition::Msg_EntityDie(LifeEntity* e) {
    // Widgets are not skipped here: the death of one that is no target loses as ExtraDeath.
    if (!enabled() || !e) return;
    const LifeList& targets = *_targets;
    if (!Contains(targets, e)) {
        Lose(ELostFlag::ExtraDeath);
        return;
    }
    if (!Contains(_b2stateDict, e)) _b2stateDict.push_back(WeakOf(e));
    auto killer = _killer.lock();
    // With the killer gone there is nothing to compare, so no verdict is given.
    if (!killer) return;
    for (const auto& t : targets) {
        auto target = t.lock();
        // Targets are judged in list order up to the first one not yet dead. If B of A, B fell to
        // someone else, ExtraKiller is reported only once A is dead too.
        if (!Contains(_b2stateDict, target.get())) return;
        if (target->killer() != killer.get()) {
            Lose(ELostFlag::ExtraKiller);
            return;
        }
    }
    Reach();
}

void AKillBCondition::VisitFields(platform::FieldVisitor& v) {
    AbsCondition::VisitFields(v);
    v("_killer", _killer);
    v.Visit("_targets", qelto::ReferenceListField(*_targets));
}

// ---- DefendTargetCondition ----

void DefendTargetCondition::Msg_EntityPreDie(LifeEntity* e) {
    if (!enabled() || !e || IsWidget(e)) return;
    // _lifeEntities holds the deaths still playing, while _diedkillers counts killers from zero
    // hit points on.
    _lifeEntities.push_back(WeakOf(e));
    if (Contains(_killers, e)) _diedkillers.push_back(WeakOf(e));
}

void DefendTargetCondition::Msg_EntityDie(LifeEntity* e) {
    if (!enabled() || !e || IsWidget(e)) return;
    // The first reason sticks: a later failing death reports it again in place of its own.
    auto fail = [this](ELostFlag why) {
        if (!_isLost) {
            _isLost = true;
            _lostFlag = why;
        }
        Lose(_lostFlag);
    };
    if (Contains(*_targets, e))
        fail(ELostFlag::DefendFail);
    else if (!Contains(_killers, e))
        fail(ELostFlag::ExtraDeath);
    else if (_isLost)
        Lose(_lostFlag);
    else
        _isWin = _killers.size() == _diedkillers.size();
    Remove(_lifeEntities, e);
    // The win waits for deaths still playing. With killers K1 and K2 both at zero, the end of K1's
    // death sets _isWin while K2 is still listed; K2's end empties the list and Reach follows.
    if (_lifeEntities.empty() && _isWin) Reach();
}

void DefendTargetCondition::VisitFields(platform::FieldVisitor& v) {
    AbsCondition::VisitFields(v);
    v.Visit("_targets", qelto::ReferenceListField(*_targets));
    v.Visit("_killers", qelto::ReferenceListField(_killers));
}

}  // namespace archery
