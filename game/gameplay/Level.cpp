/*
 * Runs one level attempt as a small state machine and passes its data rows down the object tree.
 * Play, Win and Lost each check the state they may leave and then go through DispatchLevelEvent,
 * which stores the new state before telling listeners and components. UseProp settles the skin
 * key, the excepted roles and the scan radius before it sends the prop down, because receivers
 * read them from the level. While playing, OnFrame scans around the followed aim and switches bone
 * colliders on for roles near it. Slow motion is a tween on the global time scale, which must be
 * put back when the level goes away.
 */
#include "game/gameplay/Level.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "framework/core/Q.h"
#include "framework/ui/QFieldRefs.h"
#include "game/gameplay/Conditions.h"
#include "game/gameplay/Entities.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Messages.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/ui/EventSystem.h"

namespace archery {

using platform::Log;

const char* LevelStateName(ELevelState state) {
    return platform::EnumName(state);
}

std::string LayerName(int layer) {
    switch (static_cast<ESceneLayer>(layer)) {
        case ESceneLayer::Default:
            return "Default";
        case ESceneLayer::IgnoreRaycast:
            return "IgnoreRaycast";
        case ESceneLayer::Floor:
            return "Floor";
        case ESceneLayer::Oppose:
            return "Oppose";
        case ESceneLayer::Wall:
            return "Wall";
        case ESceneLayer::Widget:
            return "Widget";
    }
    return std::to_string(layer);
}

// An expired entry locks to null and so never matches, since a null e has already returned false.
bool Contains(const LifeList& list, const LifeEntity* e) {
    if (!e) return false;
    return std::any_of(list.begin(), list.end(), [e](const auto& w) { return w.lock().get() == e; });
}

namespace {

// The nearest character among the object and its ancestors.
std::shared_ptr<LifeEntity> NearestRole(platform::GameObject* go) {
    // Walks upwards from the hit object, so a collider on a bone leads to the character that
    // carries it. The component must be both an IRoleSkeleton and a LifeEntity.
    for (auto* g = go; g; g = g->parent())
        for (auto& c : g->components())
            if (!c->IsDestroyed() && dynamic_cast<IRoleSkeleton*>(c.get()))
                if (auto life = std::dynamic_pointer_cast<LifeEntity>(c)) return life;
    return nullptr;
}

IRoleSkeleton* AsRole(const std::shared_ptr<LifeEntity>& e) {
    return dynamic_cast<IRoleSkeleton*>(e.get());
}

platform::Random* Rng() {
    auto* e = platform::Engine::Current();
    return e ? &e->random() : nullptr;
}

bool ScreenTouched() {
    auto* events = platform::EventSystem::Current();
    return events && !events->PressedPointers().empty();
}

}  // namespace

Level::Level() = default;

void Level::VisitFields(platform::FieldVisitor& v) {
    v("ENABLE_SKELETON_RADIUS", ENABLE_SKELETON_RADIUS);
    v("onLevelStateChange", onLevelStateChange);
    v("_currentState", _currentState);
    v.Visit("exceptRoleList", qelto::ReferenceListField(*exceptRoleList));
}

void Level::UseLevel(const LevelRow& rowData) {
    platform::SendDown(gameObject(), Msg_UseLevel, rowData, true);
}

void Level::EnableSkeletonOption(platform::Transform* follow) {
    // Cleared first, so passing null ends the scanning: OnFrame does nothing without a living
    // follow target.
    _follow.reset();
    if (follow) _follow = std::static_pointer_cast<platform::Transform>(follow->shared_from_this());
}

void Level::UseProp(const PropRow& propRow) {
    if (!propRow) return;
    // A row already in the list is ignored, so repeating it neither draws another skin nor sends
    // the prop down again.
    if (std::find(_propList.begin(), _propList.end(), propRow) != _propList.end()) return;
    _propList.push_back(propRow);
    switch (propRow->skinReplace) {
        case 1:
            PickAnySkin();
            break;
        case 2:
            PickSkinExcept();
            break;
        default:
            break;
    }
    // The scale itself becomes the radius: headScale 2 gives radius 2, whatever it was before.
    // Values up to 1 leave it alone.
    if (propRow->headScale > 1) ENABLE_SKELETON_RADIUS = propRow->headScale;
    // Sent last, because RoleEntity::AffectSkin1 reads replaceSkinKey and exceptRoleList while
    // handling this message.
    platform::SendDown(gameObject(), Msg_UseProp, propRow, true);
}

void Level::PickAnySkin() {
    auto sheet = qelto::Q::SheetData<SkinSheetData>();
    auto* rng = Rng();
    if (!sheet || sheet->rows().empty() || !rng) {
        Log::Warning("换肤失败：皮肤表为空");
        return;
    }
    const auto& rows = sheet->rows();
    // The upper bound is the row count, so the index is valid only because Range leaves its upper
    // end out.
    replaceSkinKey = rows[static_cast<size_t>(rng->Range(0, static_cast<int>(rows.size())))]->key;
}

void Level::PickSkinExcept() {
    auto* go = gameObject();
    // The condition's list is shared, not copied, so later changes to the targets show here too.
    // Without a list the present exceptions stay.
    if (auto* c = go ? go->GetComponent<AbsCondition>() : nullptr)
        if (auto targets = c->targetList()) exceptRoleList = targets;
    std::vector<std::string> names;
    for (auto& w : *exceptRoleList) {
        auto e = w.lock();
        if (auto* role = AsRole(e)) {
            std::string n = role->SkeletonObjectName();
            if (!n.empty()) names.push_back(std::move(n));
        }
    }
    auto sheet = qelto::Q::SheetData<SkinSheetData>();
    auto* rng = Rng();
    // Drawing among the rows that are not excepted is the same uniform draw as drawing until one is not,
    // and ends when every row is excepted.
    std::vector<int> keys;
    // Exceptions match by file stem: a row with path "roles/knight.asset" is left out when an
    // excepted role's skeleton object is named "knight".
    if (sheet)
        for (auto& row : sheet->rows())
            if (std::find(names.begin(), names.end(), std::filesystem::path(row->path).stem().string()) ==
                names.end())
                keys.push_back(row->key);
    if (keys.empty() || !rng) {
        Log::Warning("换肤失败：没有可替换的皮肤");
        return;
    }
    replaceSkinKey = keys[static_cast<size_t>(rng->Range(0, static_cast<int>(keys.size())))];
}

void Level::Play() {
    if (_currentState != ELevelState::Watting) return;
    // The flag is set before the dispatch, so listeners that ask lostFlag() during the change read
    // the new value.
    _conditionFlag = 0;
    DispatchLevelEvent(ELevelState::Gaming);
}

void Level::Win() {
    // The first of Win and Lost decides the attempt; a later call finds the state no longer Gaming
    // and is dropped.
    if (_currentState != ELevelState::Gaming) return;
    _conditionFlag = 1;
    DispatchLevelEvent(ELevelState::Success);
}

void Level::Lost(int flag) {
    if (_currentState != ELevelState::Gaming) return;
    _conditionFlag = flag;
    DispatchLevelEvent(ELevelState::Lose);
}

void Level::DispatchLevelEvent(ELevelState targetState_) {
    if (targetState_ == _currentState) return;
    Log::Info(std::string("<color=#ffff00>关卡状态发生改变,") + LevelStateName(_currentState) + ">" +
              LevelStateName(targetState_) + "</color>");
    // Stored before anyone is told, so a listener that calls back into the level is checked
    // against the new state.
    _currentState = targetState_;
    onLevelStateChange.Invoke(this, targetState_);
    platform::SendDown(gameObject(), Msg_LevelChange, this, false);
}

void Level::ChangeTimeScale(float to) {
    // The running tween ends without restoring the scale, so the new one starts from the current
    // value and there is no jump.
    StopSlowMotion(false);
    _slowMotionUsed = true;
    _timeTarget = to;
    // Holds the scale as read back after each write, not the tween's own value, so the exact
    // comparison below detects only changes made elsewhere.
    auto written = std::make_shared<float>(platform::Time::timeScale());
    auto tween = platform::Tweens::To<float>([] { return platform::Time::timeScale(); },
                                             [this, written](float v) {
                                                 // Someone else set the scale (the game paused): let go.
                                                 if (platform::Time::timeScale() != *written) {
                                                     if (_timeTweener) _timeTweener->Kill();
                                                     return;
                                                 }
                                                 platform::Time::SetTimeScale(v);
                                                 *written = platform::Time::timeScale();
                                             },
                                             to, 1.f);
    // Runs on unscaled time because it changes the very scale it would otherwise run on: at 0.01,
    // one second would stretch to 100.
    tween->SetUnscaled(true).SetTarget(this);
    _timeTweener = tween;
}

void Level::Pause() {
    ChangeTimeScale(kPauseTimeScale);
}
void Level::Resume() {
    ChangeTimeScale(1.f);
}

void Level::StopSlowMotion(bool restore) {
    if (_timeTweener) _timeTweener->Kill();
    _timeTweener.reset();
    // With restore false the mark stays set, so a later call with true still knows that the scale
    // has to go back to 1.
    if (restore && _slowMotionUsed) {
        platform::Time::SetTimeScale(1);
        _slowMotionUsed = false;
    }
}

void Level::OnDestroyed() {
    // The time scale is global and would outlast the level.
    StopSlowMotion(true);
}

bool Level::AimMoved() {
    auto follow = _follow.lock();
    if (!follow) return false;
    platform::Vector3 p = follow->position();
    float dx = p.x - _prePosition.x, dy = p.y - _prePosition.y, dz = p.z - _prePosition.z;
    // Compares squared distance, so the aim must move more than 0.1 units. Small steps add up, as
    // _prePosition changes only on a scan: two steps of 0.06 in one direction give 0.0144 and
    // count.
    bool moved = dx * dx + dy * dy + dz * dz > 0.01f;
    return _lastRefreshFrame < 0 || moved ||
           platform::Time::frameCount() - _lastRefreshFrame >= kStillAimRefreshFrames;
}

void Level::OnFrame() {
    if (_currentState != ELevelState::Gaming) return;
    if (platform::Time::frameCount() % 4 != 0) return;
    if (!platform::Alive(_follow)) return;
    if (!AimMoved() || !ScreenTouched()) return;
    OptionSkeletonUtility();
}

void Level::OptionSkeletonUtility() {
    auto follow = _follow.lock();
    if (!platform::Alive(follow)) return;
    platform::Vector3 p = follow->position();
    _prePosition = p;
    // Recorded even when the scan finds nobody, so a still aim waits its 16 frames in that case
    // too.
    _lastRefreshFrame = platform::Time::frameCount();
    _tempCount = platform::Physics2D::OverlapCircle({p.x, p.y}, ENABLE_SKELETON_RADIUS,
                                                    std::span<platform::Collider2D*>(_tempCollider2Ds), 1);
    for (int i = 0; i < _tempCount; ++i) {
        auto* c = _tempCollider2Ds[static_cast<size_t>(i)];
        auto role = c ? NearestRole(c->gameObject()) : nullptr;
        // Several colliders can belong to one role, which is listed once.
        if (role && !Contains(_tempRoleEntity, role.get())) _tempRoleEntity.push_back(role);
    }
    for (size_t i = 0; i < _enableSkeletonRole.size();) {
        auto e = _enableSkeletonRole[i].lock();
        auto* role = platform::Alive(e) ? AsRole(e) : nullptr;
        if (role) role->SetEnableSkeleton(Contains(_tempRoleEntity, e.get()));
        // The role is asked again because a hurt one refuses to switch off. It then stays listed
        // and is tried again on the next scan. After an erase, i already points at the next entry.
        if (!role || !role->enableSkeleton())
            _enableSkeletonRole.erase(_enableSkeletonRole.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    for (auto& w : _tempRoleEntity) {
        auto e = w.lock();
        if (auto* role = AsRole(e)) {
            role->SetEnableSkeleton(true);
            if (!Contains(_enableSkeletonRole, e.get())) _enableSkeletonRole.push_back(w);
        }
    }
    _tempRoleEntity.clear();
}

std::vector<LifeEntity*> Level::enabledSkeletonRoles() const {
    std::vector<LifeEntity*> out;
    // Expired entries are left out. The raw pointers own nothing, so use them at once and don't
    // store them.
    for (auto& w : _enableSkeletonRole)
        if (auto e = w.lock()) out.push_back(e.get());
    return out;
}

}  // namespace archery
