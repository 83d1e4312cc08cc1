/*
 * Runs one attempt at a level, from requesting its template to handing the instance back. LoadGame
 * asks for the level and LoadAssetsComplete attaches to it; play then starts at once or, after a
 * chosen prop, on a delay. Shoot resolves an arrow against the colliders under the aim point, and
 * the level's state changes come back through OnGameStateChange into OverGame. The load callback
 * and the start and out-of-arrows timers carry the attempt number they were made for, so they are
 * dropped once a newer load has begun. Effects go back before the level they hang on.
 */
#include "game/gameplay/ShootGameController.h"

#include <algorithm>
#include <cmath>

#include "game/gameplay/Entities.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/Role.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"

namespace archery {

using platform::GameObject;
using platform::Log;
using platform::Transform;
using platform::Vector2;
using platform::Vector3;

namespace {

// The collider that was struck may sit on a child object, so the owning entity is searched for up
// through the parents; a null object gives null.
template <class T>
T* InParents(GameObject* go) {
    return go ? go->GetComponentInParent<T>() : nullptr;
}

bool IsRole(GameObject* go) {
    return InParents<RoleEntity>(go) != nullptr;
}

// The root counts as under itself, and a null object is under nothing, so a hit effect that got no
// instance never matches.
bool IsUnder(const GameObject* go, const GameObject* root) {
    for (; go; go = go->parent())
        if (go == root) return true;
    return false;
}

// The effect gets a z 0.001 below its parent's, which is nearer in the order Shoot sorts by: a
// parent at z 2 gets an effect at 1.999.
void Place(GameObject& effect, Transform* parent, Vector2 c) {
    effect.transform()->SetPosition({c.x, c.y, parent->position().z - 0.001f});
    effect.transform()->SetParent(parent, true);
}

}  // namespace

// --- HitEffect ---

HitEffect::HitEffect(IShootStage& stage, Transform* parent, Vector2 pos) : _stage(stage) {
    float last = stage.EffectLastTime(kHitEffectRow);
    // A row time of 3 is kept as 3 seconds; -1 and 50 both fall outside the range and become 10.
    _deadTimer = (last >= 0 && last <= kMaxLifetime) ? last : kMaxLifetime;
    _instance = stage.TakeEffect(kHitEffectRow);
    if (_instance && parent) Place(*_instance, parent, pos);
}

void HitEffect::DoUpdate() {
    QLogic::DoUpdate();
    if (isDestroyed()) return;
    _deadTimer -= platform::Time::deltaTime();
    if (_deadTimer <= 0) DoDestroy();
}

// The pooled instance is handed back on the first call only, before the base marks this object
// destroyed.
void HitEffect::DoDestroy() {
    if (isDestroyed()) {
        QLogic::DoDestroy();  // logs the second release
        return;
    }
    if (_instance) _stage.GiveBack(_instance);
    _instance.reset();
    QLogic::DoDestroy();
}

// --- BaseGameController ---

void BaseGameController::PauseGame(bool isPause, const std::function<void()>& action) {
    // Resuming sets the time scale to 1 whatever it was before the pause. The action runs last,
    // with the touch flag and the scale already changed.
    PlayCanTouch = !isPause;
    platform::Time::SetTimeScale(isPause ? 0.0f : 1.0f);
    if (action) action();
}

// --- ShootGameController ---

void ShootGameController::SetIsStart(bool value) {
    // Stored before the event goes out, so a listener that reads isStart() sees the new value. The
    // event fires even when the value is unchanged.
    _isStart = value;
    EventGameStart(value);
}

void ShootGameController::LoadGame(int levelKey) {
    // Raised before anything can fail, so even a load without a level row makes the callbacks of
    // the previous attempt stale.
    ++_attempt;
    _ended = false;
    Cancel(_outOfArrows);
    Cancel(_chooseStart);
    levelData = gameScene.LevelRowOf(levelKey);
    if (!levelData) {
        Log::Error("没有关卡数据：" + std::to_string(levelKey));
        return;
    }
    const int attempt = _attempt;
    gameScene.RequestInstance(levelData->path,
                              [this, attempt](const std::string& path, std::shared_ptr<GameObject> go) {
                                  if (attempt != _attempt || isDestroyed()) {
                                      if (go) gameScene.GiveBack(go);  // an older attempt's late instance
                                      return;
                                  }
                                  LoadAssetsComplete(path, go);
                              });
    // The hit effect is taken at once in the shot like the others, so it is loaded ahead too.
    for (int row : {kHitEffectRow, kWoundEffectRow, kShaftEffectRow, kPreloadEffectRow})
        gameScene.PreloadEffect(row);
    _ArrowCount = levelData->arrowCount;
}

void ShootGameController::LoadAssetsComplete(const std::string& path,
                                             const std::shared_ptr<GameObject>& levelEntity) {
    // A failed bundle and a template without a Level component end the same way: LevelEntity is
    // null, and BeginPlay refuses to start.
    LevelEntity = levelEntity ? levelEntity->GetComponent<Level>() : nullptr;
    if (!LevelEntity) {
        Log::Error("加载关卡错误，路径：" + path);
        if (levelEntity) gameScene.GiveBack(levelEntity);
        return;
    }
    _instance = levelEntity;
    // The level takes its row before the listener is added, so the controller does not hear states
    // raised during this setup.
    LevelEntity->UseLevel(levelData);
    LevelEntity->EnableSkeletonOption(gameScene.AimTarget());
    _levelListener = LevelEntity->onLevelStateChange.AddListener(
        [this](Level* l, ELevelState s) { OnGameStateChange(l, s); });
    _listening = true;
}

void ShootGameController::CameraReturn(std::function<void()> callBack, float delay) {
    const Vector3 first = gameScene.FirstPos();
    gameScene.ScreenPosChange({first.x, first.y}, 1, std::move(callBack), delay);
}

bool ShootGameController::BeginPlay(bool start) {
    if (!LevelEntity) {
        Log::Error("没有关卡，无法开始游戏");
        return false;
    }
    SetIsStart(start);
    CameraReturn(nullptr, 0);
    return true;
}

void ShootGameController::StartGame() {
    if (BeginPlay(true)) LevelEntity->Play();
}

// Only brings the camera back and reports "not started"; the level begins to play later, from the
// delay in triggerChooseEvent.
void ShootGameController::SpecialStartGame() {
    BeginPlay(false);
}

// An unknown prop key skips the prop but still starts the level after the delay.
void ShootGameController::triggerChooseEvent(int diffKey) {
    if (!LevelEntity) return;
    if (auto prop = gameScene.PropRowOf(diffKey)) {
        LevelEntity->UseProp(prop);
        DamageRate = static_cast<float>(prop->weaponDamage);
        // With 10 arrows left, a prop with arrowNum 3 sets the count to 3 and the message carries
        // 3; a prop with arrowNum 0 leaves the 10 and the message carries 0.
        if (prop->arrowNum > 0) _ArrowCount = prop->arrowNum;
        ChooseEventMsg msg;
        msg.aimShake = prop->shakeThreshold;
        msg.PropRowData = prop;
        msg.ArrowCount = prop->arrowNum > 0 ? _ArrowCount : 0;
        ChooseEventOnTriggle(msg);
    }
    // A second choice within the delay restarts the wait, so the level is not played twice.
    Cancel(_chooseStart);
    const int attempt = _attempt;
    _chooseStart = platform::Tweens::Delayed(
        kChooseStartDelay,
        [this, attempt] {
            if (attempt != _attempt || _ended || !LevelEntity) return;
            LevelEntity->Play();
            SetIsStart(true);
        },
        true);
}

// This getter has a side effect: out-of-arrows losses are noticed only when someone reads the
// count at 0 or below. The check waits 2 seconds, so a win by the last arrow, or arrows added
// meanwhile, stops the loss.
int ShootGameController::ArrowCount() {
    if (_ArrowCount > 0) return _ArrowCount;
    // One check per attempt; it looks again at the attempt and the count when it runs.
    if (_isStart && !_ended && !outOfArrowsPending()) {
        const int attempt = _attempt;
        _outOfArrows = platform::Tweens::Delayed(
            kOutOfArrowsDelay,
            [this, attempt] {
                if (attempt == _attempt && _isStart && !_ended && _ArrowCount <= 0)
                    OverGame(false, kOutOfArrowsFlag);
            },
            true);
    }
    return _ArrowCount;
}

// The arrow goes through living entities, damaging each once, and stops at the first collider that
// has no entity to damage or belongs to a life entity with no hp left. Without an aim point
// nothing is struck, but the arrow is still spent and the camera still returns.
Transform* ShootGameController::Shoot(float shootAngle) {
    Transform* aim = gameScene.AimTarget();
    Transform* result = nullptr;
    if (!aim) {
        Log::Error("没有瞄准点，无法射击");
    } else {
        const Vector3 p = aim->position();
        platform::Physics2D::OverlapPointAll({p.x, p.y}, _hits);
        // Smallest z first, as the nearest collider must decide the damage rate and the sound; the
        // stable sort keeps the physics order for equal z.
        std::stable_sort(_hits.begin(), _hits.end(), [](platform::Collider2D* a, platform::Collider2D* b) {
            return a->transform()->position().z < b->transform()->position().z;
        });
        std::vector<DamageEntity*> hit;
        bool passed = false;
        DamageEntity* firstEntity = nullptr;
        GameObject* firstObject = nullptr;
        // Remembers only the first thing struck, as an entity or a plain object. Its sound is
        // chosen after the loop, when the damage is done and its hp tells whether it died.
        auto noteFirst = [&](DamageEntity* e, GameObject* go) {
            if (!firstEntity && !firstObject) {
                firstEntity = e;
                firstObject = go;
            }
        };
        for (auto* col : _hits) {
            GameObject* go = col->gameObject();
            // An ignored collider does not stop the arrow, but it is remembered: if the arrow
            // later stops at something it cannot damage, it sticks nowhere and leaves no effect
            // there.
            if (go->layer() == static_cast<int>(ESceneLayer::IgnoreRaycast)) {
                passed = true;
                continue;
            }
            if (!result) result = col->transform();
            auto* e = InParents<DamageEntity>(go);
            // Asked first: a second collider of an entity just killed must not stop the arrow.
            if (e && std::find(hit.begin(), hit.end(), e) != hit.end()) continue;
            auto* life = dynamic_cast<LifeEntity*>(e);
            if (e && (!life || life->currentHp() > 0)) {
                float rate = 1;
                // The role's ratio only tells whether the collider is critical; the multiplier
                // itself comes from the stage. With a rate of 1.5 and weapon damage 5, the 7.5 is
                // cut to 7. Since later colliders of the same entity are skipped, a body collider
                // in front of a head gives plain damage.
                if (auto* role = dynamic_cast<RoleEntity*>(e); role && role->QuaryDamageRatio(col) != 1.0f)
                    rate = gameScene.HeadShotDamageRate();
                noteFirst(e, nullptr);
                hit.push_back(e);
                const int damage = static_cast<int>(rate * static_cast<float>(gameScene.WeaponDamage()));
                const Vector3 q = col->transform()->InverseTransformPoint(p);
                // This may end the attempt inside the call. The collider is still used on the next
                // line, which is one reason OverGame keeps the level instance for a while.
                e->Damage(damage, {q.x, q.y}, nullptr);
                creatEffect(col->transform(), shootAngle);
                continue;
            }
            noteFirst(nullptr, go);
            if (passed) {
                result = nullptr;
            } else {
                creatEffect(col->transform(), shootAngle);
            }
            break;
        }
        if (firstEntity) {
            auto* life = dynamic_cast<LifeEntity*>(firstEntity);
            // A non-role life entity also starts its death sound in its own death step; both are kept.
            if (life && life->currentHp() == 0) {
                life->PlayDieAudio();
            } else {
                firstEntity->PlayDamageAudio();
            }
        } else if (firstObject) {
            gameScene.PlayAudio(kMissAudio);
        }
    }
    --_ArrowCount;  // may go below 0; the check is the HUD's read
    OnCompleteShoot();
    CameraReturn([this] { PlayCanTouch = true; }, kCameraReturnDelay);
    return result;
}

// The hit effect goes on the drive list and times itself out; the wound and shaft, shown on roles
// only, stay in effects until they are given back.
void ShootGameController::creatEffect(Transform* shootAim, float shootAngle) {
    const Vector2 c = gameScene.ScreenCentreWorld();
    auto effect = std::make_shared<HitEffect>(gameScene, shootAim, c);
    AddToDirveList(effect);
    if (!IsRole(shootAim->gameObject())) return;
    PutEffect(kWoundEffectRow, shootAim, c, shootAngle, false);
    PutEffect(kShaftEffectRow, shootAim, c, shootAngle, true);
}

void ShootGameController::PutEffect(int row, Transform* shootAim, Vector2 c, float shootAngle, bool turn) {
    auto go = gameScene.TakeEffect(row);
    if (!go) {
        Log::Warning("特效还没有加载完成：" + std::to_string(row));
        return;
    }
    Place(*go, shootAim, c);
    effects.push_back(go);
    // Turned after parenting, relative to the struck collider: a local rotation of 10 with a shoot
    // angle of 30 becomes -20.
    if (turn) {
        auto* t = go->transform();
        t->SetLocalRotation(t->localRotation() - shootAngle);
    }
}

void ShootGameController::GiveBackEffects() {
    for (auto it = effects.rbegin(); it != effects.rend(); ++it)
        if (auto go = it->lock()) gameScene.GiveBack(go);
    effects.clear();
    // Running hit effects hang on the level's colliders: they go back before the level does.
    std::vector<Ptr> hits;
    // Gathered first, so the drive list is not changed while it is being walked.
    for (const auto& l : _dirveList)
        if (dynamic_cast<HitEffect*>(l.get())) hits.push_back(l);
    if (!hits.empty()) RemoveFromDirveList(hits, false, true);
}

void ShootGameController::GiveBackEffectsOn(const GameObject* level) {
    for (auto it = effects.begin(); it != effects.end();) {
        auto go = it->lock();
        // Effects outside this level stay, as a new attempt may already have made its own. Entries
        // whose instance is gone are erased along the way.
        if (go && !IsUnder(go.get(), level)) {
            ++it;
            continue;
        }
        if (go) gameScene.GiveBack(go);
        it = effects.erase(it);
    }
    std::vector<Ptr> hits;
    for (const auto& l : _dirveList)
        if (auto* hit = dynamic_cast<HitEffect*>(l.get()); hit && IsUnder(hit->instance().get(), level))
            hits.push_back(l);
    if (!hits.empty()) RemoveFromDirveList(hits, false, true);
}

void ShootGameController::Cancel(std::shared_ptr<platform::Tween>& t) {
    if (t) t->Kill();
    t.reset();
}

// Must run while LevelEntity is still set, or the listener stays on the level and slow motion is
// not stopped. It leaves _levelEnd alone, so a level-end screen already due still opens.
void ShootGameController::EndAttempt() {
    _ended = true;
    Cancel(_outOfArrows);
    Cancel(_chooseStart);
    if (_listening && LevelEntity) LevelEntity->onLevelStateChange.RemoveListener(_levelListener);
    _listening = false;
    // Slow motion must not follow the player into the menus.
    if (LevelEntity) LevelEntity->StopSlowMotion(true);
}

void ShootGameController::GiveBackLevel() {
    if (_instance) gameScene.GiveBack(_instance);
    _instance.reset();
    LevelEntity = nullptr;
}

void ShootGameController::OnGameStateChange(Level* levelInfo, ELevelState state) {
    if (levelInfo != LevelEntity) return;
    switch (state) {
        case ELevelState::Watting:
            Log::Info("等待开始游戏");
            break;
        case ELevelState::Gaming:
            Log::Info("游戏进行中");
            break;
        case ELevelState::Success:
            Log::Info("游戏胜利");
            OverGame(true, 0);
            break;
        case ELevelState::Lose:
            Log::Info("游戏失败");
            OverGame(false, 0);
            break;
    }
}

void ShootGameController::OverGame(bool isVectory, int failKey) {
    if (_ended) {
        Log::Warning("本局已经结束，忽略再次结束");
        return;
    }
    if (!LevelEntity) {
        Log::Error("没有关卡，无法结束游戏");
        return;
    }
    // Read now, because LevelEntity is cleared below. A positive failKey wins over it: running out
    // of arrows passes its own flag, while a lost level passes 0 and shows this one.
    const int lostFlag = LevelEntity->lostFlag();
    EndAttempt();
    SetIsStart(false);
    GiveBackEffects();
    gameScene.CountPlay();
    gameScene.CloseHud();
    overMsg msg;
    msg.IsVictory = isVectory;
    msg.LevelData = levelData;
    msg.faildDesKey = failKey > 0 ? failKey : lostFlag;
    // The instance is this attempt's: a new load within the second must not lose it.
    auto instance = std::move(_instance);
    LevelEntity = nullptr;
    _levelEnd = platform::Tweens::Delayed(
        kLevelEndDelay,
        [this, msg, instance] {
            gameScene.OpenLevelEnd(msg);
            if (!instance) return;
            // GiveBackEffects has already run, but a shot that ended the attempt from inside
            // Damage placed its effects after that.
            GiveBackEffectsOn(instance.get());
            gameScene.GiveBack(instance);
        },
        true);
}

// Leaves without a result: no play is counted and no level-end screen is scheduled. The level goes
// last, since the steps before it still need it.
void ShootGameController::CutDownGame() {
    EndAttempt();
    SetIsStart(false);
    GiveBackEffects();
    GiveBackLevel();
}

void ShootGameController::PauseGame(bool isPause, const std::function<void()>& action) {
    // Slow motion is stopped before the base sets the time scale to 0, so the pause has the last
    // word on the scale.
    if (isPause && LevelEntity) LevelEntity->StopSlowMotion(false);
    BaseGameController::PauseGame(isPause, action);
}

void ShootGameController::DoUpdate() {
    BaseGameController::DoUpdate();
    // Hit effects that ran out leave the drive list.
    std::vector<Ptr> done;
    for (const auto& l : _dirveList)
        if (l->isDestroyed()) done.push_back(l);
    if (!done.empty()) RemoveFromDirveList(done);
}

void ShootGameController::DoDestroy() {
    // A repeated call skips the cleanup and goes straight to the base.
    if (!isDestroyed()) {
        if (_levelEnd) _levelEnd->Kill(true);  // the level-end screen and the instance still go out
        _levelEnd.reset();
        CutDownGame();
    }
    BaseGameController::DoDestroy();
}

}  // namespace archery
