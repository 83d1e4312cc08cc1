/*
 * Turns hits, level settings and prop effects into hit point changes, and reports the results by
 * messages sent up the object tree and by events on the entity. A hit enters through Damage; a
 * LifeEntity lowers its hit points first, then hands over to the DamageEntity steps or runs the
 * death steps. Current hit points act as the shared switch: at 0, further hits and hit point
 * tweens change nothing. Delayed sounds and prop changes sit in one tween list that is killed when
 * the entity is destroyed.
 */
#include "game/gameplay/Entities.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "framework/core/Q.h"
#include "framework/services/QAudioModule.h"
#include "framework/ui/QFieldRefs.h"
#include "game/gameplay/Level.h"
#include "platform/anim/TweenComponent.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Messages.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace archery {

using platform::GameObject;
using platform::Log;
using platform::Tweens;
using platform::Vector2;
using platform::Vector3;

QMESSAGE(InteractiveEntity, kMsgLevelChange, &InteractiveEntity::Msg_LevelChange);
QMESSAGE(InteractiveEntity, kMsgUseLevel, &InteractiveEntity::Msg_UseLevel);
QMESSAGE(InteractiveEntity, kMsgUseProp, &InteractiveEntity::Msg_UseProp);

namespace {

template <class T>
std::weak_ptr<T> WeakOf(T* p) {
    // shared_from_this needs an object already owned by a shared_ptr, so null is turned into an
    // empty weak pointer first.
    if (!p) return {};
    return std::static_pointer_cast<T>(p->shared_from_this());
}

platform::Random* Rng() {
    auto* e = platform::Engine::Current();
    return e ? &e->random() : nullptr;
}

// A uniform point inside the unit circle.
Vector2 InsideUnitCircle(platform::Random& r) {
    float a = r.Range(0.f, 6.2831853f);
    // The square root keeps the spread even over the area: a draw of 0.25 gives distance 0.5, and
    // a circle of that radius holds a quarter of the area.
    float d = std::sqrt(r.Value());
    return {std::cos(a) * d, std::sin(a) * d};
}

// The layer of the object and of everything under it, inactive objects included.
void SetLayerRecursively(GameObject* go, int layer) {
    if (!go) return;
    go->SetLayer(layer);
    for (auto& ch : go->children()) SetLayerRecursively(ch.get(), layer);
}

// Hit points after a hit, never below 0; a hit of any size stays inside the int range.
int HpAfter(int hp, int damage) {
    // Widened before subtracting because negative damage adds hit points and could overflow an
    // int. 30 hit points less 50 damage gives 0.
    long long left = static_cast<long long>(hp) - damage;
    return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

}  // namespace

// ---- InteractiveEntity ----

void InteractiveEntity::OnCreated() {
    auto* go = gameObject();
    if (!go) return;
    if (auto* l = go->GetComponentInParent<Level>()) _level = WeakOf(l);
}

void InteractiveEntity::OnDisabled() {}

void InteractiveEntity::OnDestroyed() {
    for (auto& t : _propTweener)
        if (t) t->Kill();
    _propTweener.clear();
}

void InteractiveEntity::Msg_LevelChange(Level*) {}
void InteractiveEntity::Msg_UseLevel(LevelRow) {}

void InteractiveEntity::Msg_UseProp(PropRow prop) {
    _currentPropRowData = prop;
    auto* go = gameObject();
    if (!prop || !go) return;
    const auto& list = prop->togEntity;
    // The list is flat pairs of object name and flag, such as "Gate", "0", "Bridge", "1". A last
    // name without a flag is passed over.
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
        if (list[i] != go->Name()) continue;
        int flag = 0;
        const std::string& text = list[i + 1];
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), flag);
        // The whole text must be a number: "1x", " 1" and an empty flag are skipped rather than
        // read as a switch.
        if (ec != std::errc() || end != text.data() + text.size()) continue;
        bool show = flag != 0;
        if (show == go->activeSelf()) continue;
        std::weak_ptr<GameObject> target = go->Self();
        KeepPropTween(Tweens::Delayed(
            prop->duration,
            [target, show] {
                if (auto g = target.lock(); g && !g->IsDestroyed()) g->SetActive(show);
            },
            true));
    }
}

void InteractiveEntity::PlayAction(const std::string& des) {
    auto* go = gameObject();
    if (!go) return;
    if (!_actionsBuilt) {
        // Set before the scan, so the components are read once, on the first call. Actions added
        // to the object later are not found. Of two actions with the same description, the first
        // one stays.
        _actionsBuilt = true;
        for (auto& c : go->components()) {
            auto* action = dynamic_cast<IEntityAction*>(c.get());
            if (!action || c->IsDestroyed()) continue;
            if (action->des().empty()) {
                Log::Error("配置错误，Action 描述不能为空...");
                continue;
            }
            if (_des2AcrionDict.count(action->des())) {
                Log::Error("配置错误，同一个实体上面的 Action 描述不能重复，描述=" + action->des());
                continue;
            }
            _des2AcrionDict[action->des()] = c;
        }
    }
    auto it = _des2AcrionDict.find(des);
    auto action = it == _des2AcrionDict.end() ? nullptr : it->second.lock();
    if (!platform::Alive(action)) {
        Log::Error("找不到你要播放的Action,des=" + des);
        return;
    }
    action->SetEnabled(true);
}

Level* InteractiveEntity::level() const {
    auto l = _level.lock();
    return platform::Alive(l) ? l.get() : nullptr;
}

void InteractiveEntity::KeepPropTween(std::shared_ptr<platform::Tween> t) {
    if (t) _propTweener.push_back(std::move(t));
}

// ---- DamageEntity ----

void DamageEntity::OnCreated() {
    InteractiveEntity::OnCreated();
    if (auto* go = gameObject())
        if (auto* body = go->GetComponent<platform::Rigidbody2D>()) _rigidbody2D = WeakOf(body);
}

std::string DamageEntity::DescribeForLog(const char* what, int damage) const {
    auto* go = gameObject();
    return std::string("<color=#ff0000>") + what + std::to_string(damage) +
           " ,name=" + (go ? go->Name() : "") + " ,layer=" + (go ? LayerName(go->layer()) : "") + "</color>";
}

void DamageEntity::Damage(int damage, Vector2 pos, InteractiveEntity* killer) {
    Log::Info(DescribeForLog("Damage ", damage));
    platform::SendUp(gameObject(), Msg_EntityPreDamage, static_cast<DamageEntity*>(this));
    onPreDamage.Invoke(this);
    PlayDamage(damage, pos, killer);
}

void DamageEntity::Push(Vector2 pos, int minScale, int maxScale) {
    auto body = _rigidbody2D.lock();
    auto* rng = Rng();
    if (!platform::Alive(body) || !rng) return;
    Vector2 dir = InsideUnitCircle(*rng);
    // The upper bound is left out, so 10 to 20 gives at most 19. The point (0.3, 0.4) times 15 is
    // a force of (4.5, 6).
    float scale = static_cast<float>(rng->Range(minScale, maxScale));
    body->AddForceAtPosition({dir.x * scale, dir.y * scale}, pos);
}

// An override that replaces this must call DispatchDamage itself, or neither Msg_EntityDamage nor
// onDamage follows the hit. The hit sound is not started here, unlike the death sound in PlayDie.
void DamageEntity::PlayDamage(int, Vector2 pos, InteractiveEntity*) {
    Push(pos, 10, 20);
    DispatchDamage();
}

void DamageEntity::DispatchDamage() {
    platform::SendUp(gameObject(), Msg_EntityDamage, static_cast<DamageEntity*>(this));
    onDamage.Invoke(this);
}

// Goes straight to PlayDamage, so Msg_EntityPreDamage and onPreDamage are not raised on this path.
void DamageEntity::EditDamage(int damage) {
    Log::Info(DescribeForLog("Editor Damage ", damage));
    PlayDamage(damage, {0, 0}, nullptr);
}

void DamageEntity::PlayAudioDelayed(int audioId, int delayFrames) {
    // Id 0 means no sound. A delay of 15 frames waits half a second, and the entity is checked
    // again when the wait ends.
    if (audioId == 0) return;
    if (delayFrames <= 0) {
        if (auto audio = qelto::Q::AudioModule()) audio->Play(audioId);
        return;
    }
    auto self = WeakOf(static_cast<DamageEntity*>(this));
    KeepPropTween(Tweens::Delayed(
        static_cast<float>(delayFrames) / 30.f,
        [self, audioId] {
            auto me = self.lock();
            if (!platform::Alive(me) || !me->enabled()) return;
            if (auto audio = qelto::Q::AudioModule()) audio->Play(audioId);
        },
        true));
}

void DamageEntity::PlayDamageAudio() {
    PlayAudioDelayed(damageAudio(), damageAudioDelayFrame());
}

void DamageEntity::VisitFields(platform::FieldVisitor& v) {
    InteractiveEntity::VisitFields(v);
    v("_damageAudio", _damageAudio);
    v("_damageAudioDelayFrame", _damageAudioDelayFrame);
    v("onPreDamage", onPreDamage);
    v("onDamage", onDamage);
}

// ---- LifeEntity ----

int LifeEntity::ScaleHp(int recommendDamage, int hp) {
    float rate = static_cast<float>(recommendDamage) / 100.f;
    // Single precision and truncation decide the result here; integer arithmetic could differ by
    // one.
    return static_cast<int>(rate * static_cast<float>(hp));
}

void LifeEntity::Msg_UseLevel(LevelRow level) {
    if (!level) return;
    // Scales the present values, so the level should reach an entity once: at 50 percent, 100
    // becomes 50, and a second message would make it 25.
    _initHp = ScaleHp(level->recommendDamage, _initHp);
    _currentHp = ScaleHp(level->recommendDamage, _currentHp);
}

void LifeEntity::Msg_UseProp(PropRow prop) {
    DamageEntity::Msg_UseProp(prop);
    if (!prop || std::fabs(prop->effectHp - 1.f) <= 1e-6f * std::max(1.f, std::fabs(prop->effectHp))) return;
    auto self = WeakOf(static_cast<LifeEntity*>(this));
    // A dead entity stays dead: the tweens stop writing once its hit points are 0.
    auto initFrom = static_cast<float>(_initHp);
    // With 100 hit points and an effectHp of 1.5, the value runs to 150 over the prop's duration.
    // The floor of 1 keeps a prop from killing, even with an effectHp of 0.
    KeepPropTween(Tweens::Value(initFrom, initFrom * prop->effectHp, prop->duration, [self](float n) {
        auto me = self.lock();
        if (!me || me->_currentHp <= 0) return;
        me->_initHp = std::max(1, static_cast<int>(std::nearbyint(n)));
    }));
    auto curFrom = static_cast<float>(_currentHp);
    KeepPropTween(Tweens::Value(curFrom, curFrom * prop->effectHp, prop->duration, [self](float n) {
        auto me = self.lock();
        if (!me || me->_currentHp <= 0) return;
        // Capped by the initial hit points as they stand at this moment, which the tween above may
        // still be moving.
        me->_currentHp = std::max(1, std::min(static_cast<int>(std::nearbyint(n)), me->_initHp));
    }));
}

void LifeEntity::DisableActions() {
    auto* go = gameObject();
    if (!go) return;
    for (auto& c : go->components())
        if (dynamic_cast<IEntityAction*>(c.get()) && !c->IsDestroyed()) c->SetEnabled(false);
}

void LifeEntity::Damage(int damage, Vector2 pos, InteractiveEntity* killer) {
    // This check makes death happen once: a hit on an entity already at 0 sends and plays nothing.
    if (_currentHp <= 0) return;
    // Subtracted before any message goes out, so receivers already read the new value: 100 hit
    // points hit for 30 show 70 when Msg_EntityPreDamage arrives.
    _currentHp = HpAfter(_currentHp, damage);
    if (_currentHp > 0) {
        // Null is passed on purpose of credit: a PlayDamage override on a surviving hit does not
        // learn who struck.
        DamageEntity::Damage(damage, pos, nullptr);
        return;
    }
    // Tweens aimed at the object or its transform end before PlayDie pushes the body, so they do
    // not go on driving it after death.
    if (auto* go = gameObject()) {
        Tweens::KillTarget(go);
        Tweens::KillTarget(go->transform());
    }
    // Stored before Msg_EntityPreDie, so whoever receives that message or a later one can ask
    // killer().
    _killer = WeakOf(killer);
    DisableActions();
    platform::SendUp(gameObject(), Msg_EntityPreDie, static_cast<LifeEntity*>(this));
    onPreDie.Invoke(this);
    PlayDie(damage, pos, killer);
}

// Pushes harder than a surviving hit, by 18 or 19 times the random point. An override must call
// DispatchDie, or the death is not reported through Msg_EntityDie and onDie.
void LifeEntity::PlayDie(int, Vector2 pos, InteractiveEntity*) {
    Push(pos, 18, 20);
    PlayDieAudio();
    DispatchDie();
}

void LifeEntity::PlayDieAudio() {
    PlayAudioDelayed(dieAudio(), dieAudioDelayFrame());
}

void LifeEntity::DispatchDie() {
    platform::SendUp(gameObject(), Msg_EntityDie, static_cast<LifeEntity*>(this));
    onDie.Invoke(this);
}

// Credits a death to the killer stored by EditSetKiller, which therefore has to be called first.
void LifeEntity::EditDamage(int damage) {
    if (_currentHp <= 0) return;
    _currentHp = HpAfter(_currentHp, damage);
    if (_currentHp <= 0) {
        DisableActions();
        platform::SendUp(gameObject(), Msg_EntityPreDie, static_cast<LifeEntity*>(this));
        PlayDie(damage, {0, 0}, killer());
        return;
    }
    DamageEntity::EditDamage(damage);
    // A surviving hit clears the stored killer, so one EditSetKiller call serves one EditDamage
    // call.
    _killer.reset();
}

void LifeEntity::EditSetKiller(InteractiveEntity* killer) {
    if (_currentHp != 0) _killer = WeakOf(killer);
}

void LifeEntity::EditPlayTweenSurvival(const std::string& id) {
    if (_currentHp <= 0) return;
    // Tries the tweens of this object first and turns to the id alone when that call returns 0.
    if (Tweens::PlayById(gameObject(), id) == 0) Tweens::PlayById(id);
}

void LifeEntity::EditPlayTweenPathSurvival() {
    if (_currentHp <= 0 || !gameObject()) return;
    if (auto* path = gameObject()->GetComponent<platform::PathTweenComponent>()) path->Play();
}

InteractiveEntity* LifeEntity::killer() const {
    auto k = _killer.lock();
    return platform::Alive(k) ? k.get() : nullptr;
}

void LifeEntity::VisitFields(platform::FieldVisitor& v) {
    DamageEntity::VisitFields(v);
    v("_dieAudio", _dieAudio);
    v("_dieAudioDelayFrame", _dieAudioDelayFrame);
    v("_initHp", _initHp);
    v("_currentHp", _currentHp);
    v("onPreDie", onPreDie);
    v("onDie", onDie);
}

// ---- AttackWidgetEntity ----

void AttackWidgetEntity::OnContactBegin2D(const platform::Contact2D& contact) {
    auto* go = gameObject();
    if (!go) return;
    // The layer is the armed flag. The collider touched may belong to a child, so the entity is
    // looked for up through its parents.
    if (go->layer() == static_cast<int>(ESceneLayer::Oppose)) {
        GameObject* other = contact.otherObject();
        if (auto* e = other ? other->GetComponentInParent<DamageEntity>() : nullptr) {
            GameObject* victim = e->gameObject();
            e->Damage(_force, {0, 0}, this);
            // Moving the victim to Default also disarms it if it is an armed widget itself.
            SetLayerRecursively(victim, static_cast<int>(ESceneLayer::Default));
        }
    }
    // Runs after each contact, so bumping into something that takes no damage also spends the
    // widget.
    SetLayerRecursively(go, static_cast<int>(ESceneLayer::Default));
}

void AttackWidgetEntity::VisitFields(platform::FieldVisitor& v) {
    LifeEntity::VisitFields(v);
    v("_force", _force);
}

// ---- MissilesEntity ----

void MissilesEntity::Shoot(platform::Transform* target) {
    _startShoot = true;
    _target = WeakOf(target);
    auto* go = gameObject();
    // A null or destroyed target hides the missile and leaves it not flying. A good target shows
    // it again, since an earlier catch hid it.
    if (target && !target->IsDestroyed()) {
        if (go) go->SetActive(true);
        return;
    }
    if (go) go->SetActive(false);
    _startShoot = false;
}

void MissilesEntity::CancelShoot() {
    _startShoot = false;
}

void MissilesEntity::OnFrame() {
    if (!_startShoot) return;
    auto* go = gameObject();
    auto target = _target.lock();
    if (!go) return;
    // Losing the target in flight ends the chase without raising onCatchTarget.
    if (!platform::Alive(target)) {
        Log::Warning("追踪目标已不存在: " + go->Path());
        _startShoot = false;
        go->SetActive(false);
        return;
    }
    auto* t = go->transform();
    Vector3 from = t->position();
    Vector3 to = target->position();
    float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    // The catch distance ignores depth while the flight does not: an offset of (3, 4, 12) gives
    // moveDistance 5 but length 13.
    moveDistance = std::sqrt(dx * dx + dy * dy);
    float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // At length 0 the last direction is kept, which avoids dividing by zero and holds the
    // rotation.
    if (length > 0) moveDirect = {dx / length, dy / length, dz / length};
    // A long frame or a fast missile lands on the target rather than flying past it.
    float step = std::min(_flySpeed * platform::Time::deltaTime(), length);
    t->SetPosition(
        {from.x + moveDirect.x * step, from.y + moveDirect.y * step, from.z + moveDirect.z * step});
    t->SetRotation(std::atan2(moveDirect.y, moveDirect.x) * 57.29578f);
    // moveDistance was measured before the step. A missile 2 units away that lands on its target
    // this frame is therefore caught on the next one, when the distance is 0.
    if (moveDistance < kCatchDistance) {
        Log::Info("追踪完成");
        // The flight is closed before the event is raised, so a handler can call Shoot again
        // without its new flight being switched off here.
        _startShoot = false;
        go->SetActive(false);
        onCatchTarget.Invoke();
    }
}

void MissilesEntity::VisitFields(platform::FieldVisitor& v) {
    LifeEntity::VisitFields(v);
    v("onCatchTarget", onCatchTarget);
    v("_flySpeed", _flySpeed);
}

}  // namespace archery
