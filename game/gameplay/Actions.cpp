/*
 * Runs scripted steps on a level's entities: a plain wait, an animation played a set number of
 * times, and a character wandering along a path. AbsAction::OnFrame drives them: it holds while
 * the level is Watting, counts the delay, calls Begin and then Loop per frame until End disables
 * the component and raises onActionComplete. The wandering action tracks both a parameter on the
 * path and the object's real place, and finishes a walk or run when both have arrived. Props
 * change its speeds through tweens and hang an effect on the role, found again through the role's
 * speedEffectInstance.
 */
#include "game/gameplay/Actions.h"

#include <algorithm>
#include <cmath>

#include "framework/data/QSheetRegistry.h"
#include "framework/resources/QLoadModule.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/Role.h"
#include "platform/anim/BezierPath.h"
#include "platform/anim/SkeletonComponents.h"
#include "platform/assets/AssetLoad.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Messages.h"
#include "platform/core/Time.h"

namespace archery {

using platform::Log;
using platform::Tweens;
using platform::Vector3;

// The pointer names the base handler, but that is virtual, so the message reaches an override such
// as FreedomAction::Msg_UseProp.
QMESSAGE(AbsAction, kMsgUseProp, &AbsAction::Msg_UseProp);

namespace {

// The type's own name without its namespace ("DelayAction").
std::string ShortTypeName(const platform::Component& c) {
    std::string name(c.Type().Name());
    auto at = name.rfind("::");
    return at == std::string::npos ? name : name.substr(at + 2);
}

float Distance(Vector3 a, Vector3 b) {
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Without a current engine there is no random source, and the lower bound comes back.
float RandomRange(float min, float max) {
    auto* e = platform::Engine::Current();
    return e ? e->random().Range(min, max) : min;
}

// The tolerance is 1e-6 for values up to 1 and grows with the larger magnitude above that: about
// 1e-4 for numbers near 100.
bool Approximately(float a, float b) {
    return std::fabs(a - b) <= std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}

// ---- AbsAction ----

void AbsAction::OnCreated() {
    // The level is looked up once among the parents and held weakly, so an action does not keep
    // its level alive.
    auto* go = gameObject();
    if (auto* l = go ? go->GetComponentInParent<Level>() : nullptr)
        _level = std::static_pointer_cast<Level>(l->shared_from_this());
}

// An action without a description refuses to run. The delay restarts from zero on each enabling,
// so a re-enabled action waits the full _delay again.
void AbsAction::OnEnabled() {
    if (_des.empty()) {
        Log::Error("请描述一下你使用 " + ShortTypeName(*this) + " 动作的作用是啥?否在无法生效");
        SetEnabled(false);
    }
    _currentDelay = 0;
}

Level* AbsAction::level() const {
    auto l = _level.lock();
    return platform::Alive(l) ? l.get() : nullptr;
}

// Both checks use the same strict comparison, so one frame begins and later ones loop. With _delay
// 0.5 and frames of 0.2 the sums are 0.2, 0.4 and 0.6: Begin runs in the third frame, Loop from
// the fourth. Even with a delay of 0, a frame whose deltaTime is 0 does not begin.
void AbsAction::OnFrame() {
    Level* lv = level();
    if (!lv) {
        // Without its level an action cannot know when play starts.
        auto* go = gameObject();
        Log::Error(ShortTypeName(*this) + " 不在关卡之下，已停用: " + (go ? go->Path() : std::string()));
        // Switched off directly and not through End, so onActionComplete is not raised and the
        // step wired to it does not start.
        SetEnabled(false);
        return;
    }
    if (lv->currentState() == ELevelState::Watting) return;
    if (_currentDelay > _delay) {
        Loop();
        return;
    }
    _currentDelay += platform::Time::deltaTime();
    if (_currentDelay > _delay) Begin();
}

// The guard lets one run complete only once. Disabling comes before the event, so a listener that
// enables this action again starts a fresh run and does not see it switched off afterwards.
void AbsAction::End() {
    if (!enabled()) return;
    SetEnabled(false);
    onActionComplete.Invoke(this);
}

void AbsAction::Msg_UseProp(PropRow) {}

// KeepPropTween holds each handle until this point, finished tweens included.
void AbsAction::OnDestroyed() {
    for (auto& t : _propTweener)
        if (t) t->Kill();
    _propTweener.clear();
}

void AbsAction::KeepPropTween(std::shared_ptr<platform::Tween> t) {
    if (t) _propTweener.push_back(std::move(t));
}

// Overrides must call this one, or the action loses its description and OnEnabled switches it off.
void AbsAction::VisitFields(platform::FieldVisitor& v) {
    v("_des", _des);
    v("_delay", _delay);
    v("onActionComplete", onActionComplete);
}

// ---- DelayAction ----

void DelayAction::Loop() {
    // The wait itself is the base class's delay. The first Loop comes in the frame after Begin, so
    // the action ends one frame after its delay is over.
    End();
}

// ---- PlayAction ----

void PlayAction::Begin() {
    _currentPlayCount = 0;
    StopListening();
    auto* go = gameObject();
    auto* anim = go ? go->GetComponentInChildren<platform::SkeletonRenderer>() : nullptr;
    auto* state = anim ? anim->state() : nullptr;
    // Without a skeleton the action counts as done at once, so the chain of steps goes on.
    if (!state) {
        End();
        return;
    }
    _skeletonAnimation = std::static_pointer_cast<platform::SkeletonRenderer>(anim->shared_from_this());
    // Only track 0 counts: a hit played on track 1 meanwhile is no play of this animation.
    _listener = state->onComplete.Add([this](platform::TrackEntry& entry) {
        if (entry.trackIndex() != 0) return;
        // With _playCount 3 the first two completions leave here and the third goes on to End. A
        // count of 1 or less ends at the first.
        if (++_currentPlayCount < _playCount) return;
        StopListening();
        End();
    });
    // More than one play needs a looped animation, so that completions keep coming for the
    // counter.
    state->SetAnimation(0, _animationName, _playCount > 1);
}

// The callback holds a raw this, so it has to be taken off the animation state when the action
// stops. A second call does nothing, as the id is zero by then.
void PlayAction::StopListening() {
    auto anim = _skeletonAnimation.lock();
    if (_listener && platform::Alive(anim) && anim->state()) anim->state()->onComplete.Remove(_listener);
    _listener = 0;
}

void PlayAction::OnDisabled() {
    StopListening();
}

void PlayAction::VisitFields(platform::FieldVisitor& v) {
    AbsAction::VisitFields(v);
    v("_animationName", _animationName);
    v("_playCount", _playCount);
}

// ---- FreedomAction ----

void FreedomAction::OnCreated() {
    AbsAction::OnCreated();
    auto* go = gameObject();
    if (auto* r = go ? go->GetComponent<RoleEntity>() : nullptr)
        _role = std::static_pointer_cast<RoleEntity>(r->shared_from_this());
}

// Only the state is reset: _currentPoint and _freedom2targetCount keep their values. Enabled again
// after a full run, the action has a count of 0, goes straight to Idle and ends in its first Loop.
void FreedomAction::OnEnabled() {
    AbsAction::OnEnabled();
    _currentState = EFreedomState::None;
}

platform::Skeleton* FreedomAction::skeleton() const {
    auto role = _role.lock();
    auto* anim = platform::Alive(role) ? role->skelAnimation() : nullptr;
    return anim ? anim->skeleton() : nullptr;
}

// A result of 0 stands for a missing path too, so callers must test it before dividing.
float FreedomAction::PathLength() const {
    auto path = _bezCurve.lock();
    return platform::Alive(path) ? path->Length() : 0.f;
}

// Completion is checked before moving, because End disables the action and the character must not
// take another step after that.
void FreedomAction::Loop() {
    CheckStateComplete();
    if (enabled()) DoingState();
}

void FreedomAction::CheckStateComplete() {
    auto* go = gameObject();
    switch (_currentState) {
        case EFreedomState::Walk:
        case EFreedomState::Run:
            // The point on the path and the body move separately, so both must arrive; otherwise a
            // character still on its way to the path would count as there.
            if (Approximately(_currentPoint, _targetPoint) &&
                Distance(go->transform()->position(), _nextPosition) <= 0.001f)
                RandomState();
            break;
        case EFreedomState::None:
            RandomState();
            break;
        case EFreedomState::Idle:
            if (_reMainIdleTime <= 0) RandomState();
            break;
    }
    // Tested after the switch, so an Idle just chosen with a count of 0 ends the action in the
    // same frame, without using up its idle time. With the default count of 1 and a path: walk to
    // the end, then Idle and End.
    if (_freedom2targetCount < 1 && _currentState == EFreedomState::Idle) {
        auto role = _role.lock();
        if (platform::Alive(role))
            if (auto fx = role->speedEffectInstance.lock(); platform::Alive(fx)) fx->SetActive(false);
        End();
    }
}

// Moves in two stages: _currentPoint advances along the path, then the object follows that point
// by at most speed times frame time. A character that starts off the path thus walks to it and
// does not jump.
void FreedomAction::DoingState() {
    auto* go = gameObject();
    float dt = platform::Time::deltaTime();
    if (_currentState == EFreedomState::Idle) {
        _reMainIdleTime -= dt;
        return;
    }
    if (_currentState != EFreedomState::Walk && _currentState != EFreedomState::Run) return;
    _tempSpeed = _currentState == EFreedomState::Run ? _runSpeed : _walkSpeed;
    auto path = _bezCurve.lock();
    bool hasPath = platform::Alive(path);
    float length = PathLength();
    if (!Approximately(_targetPoint, _currentPoint)) {
        // A path without length has no way to go: the target is reached at once.
        float step = length > 0 ? _tempSpeed * dt / length : std::fabs(_targetPoint - _currentPoint);
        // At speed 0.8, path length 8 and a frame of 0.05 the step is 0.005. Min and max keep the
        // point from swinging past its target.
        _currentPoint = _targetPoint > _currentPoint ? std::min(_currentPoint + step, _targetPoint)
                                                     : std::max(_currentPoint - step, _targetPoint);
    }
    auto* t = go->transform();
    Vector3 pos = t->position();
    _nextPosition = hasPath ? path->PointAt(_currentPoint) : pos;
    // Differences of 0.001 or less along x give no direction, so a near-vertical stretch does not
    // flip the figure. A positive scaleX faces right.
    if (std::fabs(pos.x - _nextPosition.x) > 0.001f) {
        bool right = _nextPosition.x > pos.x;
        if (auto* sk = skeleton(); sk && ((right && sk->scaleX < 0) || (!right && sk->scaleX > 0)))
            sk->scaleX = -sk->scaleX;
        ShowSpeedEffect();
    }
    float dist = Distance(pos, _nextPosition);
    float moveLen = _tempSpeed * dt;
    // Scaling by moveLen / dist keeps the direction: 0.5 away with 0.1 to spend gives k 0.2.
    // Within one step the object is put on the point itself, so the arrival test can succeed.
    if (dist > moveLen && dist > 0) {
        float k = moveLen / dist;
        _moveDis = {(_nextPosition.x - pos.x) * k, (_nextPosition.y - pos.y) * k,
                    (_nextPosition.z - pos.z) * k};
        t->SetPosition({pos.x + _moveDis.x, pos.y + _moveDis.y, pos.z + _moveDis.z});
    } else {
        _moveDis = {_nextPosition.x - pos.x, _nextPosition.y - pos.y, _nextPosition.z - pos.z};
        t->SetPosition(_nextPosition);
    }
}

// A missing skeleton counts as facing right. This may run on each moving frame, so the active flag
// is touched only when it differs.
void FreedomAction::ShowSpeedEffect() {
    auto role = _role.lock();
    if (!platform::Alive(role)) return;
    auto fx = role->speedEffectInstance.lock();
    if (!platform::Alive(fx)) return;
    auto* sk = skeleton();
    fx->transform()->SetLocalScale(!sk || sk->scaleX > 0 ? FACE_RIGHT_SCALE : FACE_LEFT_SCALE);
    bool show = _currentState != EFreedomState::Idle;
    if (fx->activeSelf() != show) fx->SetActive(show);
}

// Chooses the next behaviour and uses up one of _freedom2targetCount. At 2 or more the choice is
// normally drawn by weight, at 1 the character walks or runs to the path's end, at 0 it idles. A
// count of 3 thus gives two draws, the final leg and then Idle.
void FreedomAction::RandomState() {
    const int c = _freedom2targetCount;
    const EFreedomState s = _currentState;
    EFreedomState next = s;
    bool keepIdle = s == EFreedomState::Idle && c < 1;
    if (!keepIdle) {
        bool hasPath = platform::Alive(_bezCurve.lock());
        // Without a path only idling keeps a weight, as there is nowhere to go.
        const float weights[3] = {hasPath ? _walkChance : 0.f, hasPath ? _runChance : 0.f, _idleChance};
        float others = 0, sum = 0;
        for (int i = 0; i < 3; ++i) {
            float w = std::max(weights[i], 0.f);
            sum += w;
            // None is -1 and matches no index, so the first choice counts all weights as others.
            if (static_cast<int>(s) != i) others += w;
        }
        // At the path's end with no chance of turning there is no draw; the last branch then
        // walks, or runs when the walk chance is 0.
        bool draw = c >= 2 && !(Approximately(_currentPoint, 1) && _aroundChance == 0) && sum > 0;
        if (draw && others <= 0) {
            // Nothing else may be drawn: carry on with the current behaviour.
            next = s;
        } else if (draw) {
            // Draws again until the behaviour changes. The test of others above is what guarantees
            // this loop a way out.
            do {
                float r = RandomRange(0.f, sum);
                int picked = -1;
                for (int i = 0; i < 3; ++i) {
                    float w = std::max(weights[i], 0.f);
                    if (w <= 0) continue;
                    // Set before the comparison, so the last positive weight wins if rounding
                    // leaves r slightly above it. With weights 0.6, 0.4, 0.4 and r 0.9, walking
                    // takes off 0.6 and the remaining 0.3 falls to running.
                    picked = i;
                    if (w >= r) break;
                    r -= w;
                }
                next = static_cast<EFreedomState>(picked);
            } while (next == s);
        } else if (c == 0) {
            next = EFreedomState::Idle;
        } else {
            next = Approximately(_walkChance, 0) ? EFreedomState::Run : EFreedomState::Walk;
        }
        if (next == EFreedomState::Walk || next == EFreedomState::Run) {
            bool walk = next == EFreedomState::Walk;
            // The last leg keeps this value, the end of the path.
            float target = 1;
            if (_freedom2targetCount > 1) {
                float u = RandomRange(0.f, 1.f);
                bool back = false;
                auto* sk = skeleton();
                if (u <= _aroundChance) {
                    if (sk) sk->scaleX = -sk->scaleX;
                    back = true;
                }
                bool facingUp = !sk || sk->scaleX > 0;
                float length = PathLength();
                // The lower bound works as seconds at the chosen speed: 2 at 0.8 makes 1.6 units,
                // a step of 0.1 on a path of length 16.
                float minMove = (walk ? _walkMinMax.x : _runMinMax.x) * (walk ? _walkSpeed : _runSpeed);
                float step = length > 0 ? minMove / length : 0.f;
                float ahead = facingUp ? 1 - _targetPoint : _targetPoint;
                if (ahead * length < minMove && _aroundChance != 0) back = u > _aroundChance;
                bool towardEnd = (facingUp && !back) || (!facingUp && back);
                target =
                    towardEnd ? RandomRange(_targetPoint + step, 1.f) : RandomRange(0.f, _targetPoint - step);
            }
            // Near an end the step can push a bound outside the path, as 0.95 + 0.1 does, so the
            // target is brought back into 0 to 1.
            _targetPoint = std::clamp(target, 0.f, 1.f);
            _currentStateDes = std::string(walk ? "走到>" : "跑到>") + std::to_string(_targetPoint);
        } else {
            next = EFreedomState::Idle;
            _reMainIdleTime = RandomRange(_idleDurationRange.x, _idleDurationRange.y);
            _currentStateDes = "休闲> " + std::to_string(_reMainIdleTime) + " 秒";
        }
        Log::Info(gameObject()->Name() + ":" + _currentStateDes);
        auto role = _role.lock();
        auto* anim = platform::Alive(role) ? role->skelAnimation() : nullptr;
        if (anim && anim->state()) {
            const std::string& name = next == EFreedomState::Idle  ? _idleAnimationName
                                      : next == EFreedomState::Run ? _runAnimationName
                                                                   : _walkAnimationName;
            anim->state()->SetAnimation(0, name, true);
        }
        _freedom2targetCount = std::max(_freedom2targetCount - 1, 0);
    }
    // Set before the refresh, because ShowSpeedEffect reads _currentState to hide the effect for
    // Idle.
    _currentState = next;
    ShowSpeedEffect();
}

// Each speed glides from its present value to that value times effectSpeed over the prop's
// duration: 0.8 with a factor of 0.5 ends at 0.4. A factor of 1 changes nothing, so neither tween
// nor effect is made.
void FreedomAction::Msg_UseProp(PropRow prop) {
    if (!prop || Approximately(prop->effectSpeed, 1)) return;
    auto self = std::static_pointer_cast<FreedomAction>(shared_from_this());
    // Held weakly, so that a running tween or asset load neither keeps the action alive nor
    // touches it once it is gone.
    std::weak_ptr<FreedomAction> weak = self;
    KeepPropTween(Tweens::Value(_walkSpeed, _walkSpeed * prop->effectSpeed, prop->duration, [weak](float v) {
        if (auto me = weak.lock()) me->_walkSpeed = v;
    }));
    KeepPropTween(Tweens::Value(_runSpeed, _runSpeed * prop->effectSpeed, prop->duration, [weak](float v) {
        if (auto me = weak.lock()) me->_runSpeed = v;
    }));
    auto role = _role.lock();
    if (!platform::Alive(role) || platform::Alive(role->speedEffectInstance.lock())) return;
    auto key = static_cast<int>(prop->effectSpeed > 1 ? EEffectKey::Speed : EEffectKey::SlowDown);
    // If the action is gone on delivery, the callback gives the asset back itself; otherwise
    // OnGetSpeedTemplate does, so a delivery is returned once.
    RoleEntity::RequestEffect(key,
                              [weak](const std::string& path, const std::shared_ptr<platform::Object>& asset,
                                     const platform::Args&) {
                                  if (auto me = weak.lock())
                                      me->OnGetSpeedTemplate(path, asset);
                                  else
                                      RoleEntity::GiveBackAsset(path);
                              });
}

// Things may have changed during the load, so the role, the action and the absence of an effect
// are tested again: two props used in quick succession can both have asked for one.
void FreedomAction::OnGetSpeedTemplate(const std::string& path,
                                       const std::shared_ptr<platform::Object>& asset) {
    auto role = _role.lock();
    auto tmpl = std::dynamic_pointer_cast<platform::TemplateAsset>(asset);
    if (platform::Alive(role) && role->enabled() && !platform::Alive(role->speedEffectInstance.lock()) &&
        tmpl && !IsDestroyed()) {
        if (auto fx = tmpl->Instantiate(gameObject())) {
            fx->transform()->SetLocalPosition({0, 0, -0.0001f});
            fx->transform()->SetLocalRotation(0);
            // Stored on the role first, because ShowSpeedEffect finds the effect there to set its
            // facing and visibility.
            role->speedEffectInstance = fx;
            ShowSpeedEffect();
        }
    }
    RoleEntity::GiveBackAsset(path);
}

// _currentPoint and _freedom2targetCount are settings and running state at once: they give the
// starting place and the number of choices, and play changes them in place.
void FreedomAction::VisitFields(platform::FieldVisitor& v) {
    AbsAction::VisitFields(v);
    v("_bezCurve", _bezCurve);
    v("_fitPath", _fitPath);
    v("_currentPoint", _currentPoint);
    v("_freedom2targetCount", _freedom2targetCount);
    v("_walkAnimationName", _walkAnimationName);
    v("_walkSpeed", _walkSpeed);
    v("_walkChance", _walkChance);
    v("_walkMinMax", _walkMinMax);
    v("_runAnimationName", _runAnimationName);
    v("_runSpeed", _runSpeed);
    v("_runChance", _runChance);
    v("_runMinMax", _runMinMax);
    v("_idleAnimationName", _idleAnimationName);
    v("_idleDurationRange", _idleDurationRange);
    v("_idleChance", _idleChance);
    v("_aroundChance", _aroundChance);
}

}  // namespace archery
