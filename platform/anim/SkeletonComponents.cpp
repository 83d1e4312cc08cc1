/*
 * Plays skeleton animations for components and moves child objects along with the bones. A player
 * owns one skeleton, its animation state and a mesh; the scene renderer and the canvas graphic
 * each hold a player and register it with AnimationSystem while enabled. Data comes in through
 * SetData or a lookup by path, and both end in Initialize, which builds the first pose. From then
 * on Advance updates the state and poses the skeleton, and Mesh builds triangles from that pose on
 * request. The bone follower reads the same pose through the renderer, so it has to run after the
 * pose is up to date.
 */
#include "platform/anim/SkeletonComponents.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/UiFields.h"

namespace platform {

// ---- player

void SkeletonPlayer::VisitFields(FieldVisitor& v) {
    v("skeleton", path_);
    v("skin", skin_);
    v("animation", animation_);
    v("loop", loop_);
    v.Visit("timeScale", PropertyField<&SkeletonPlayer::timeScale, &SkeletonPlayer::SetTimeScale>(*this));
    v("unscaledTime", unscaled_);
}

void SkeletonPlayer::SetData(std::shared_ptr<const SkeletonData> data) {
    data_ = std::move(data);
    // Set even for null data, so a later enable does not bring back the skeleton named by the
    // path.
    resolveTried_ = true;
    Initialize();
}

void SkeletonPlayer::ResolveIfNeeded(const Component& owner) {
    if (data_ || resolveTried_ || path_.empty()) return;
    // Set before the lookup, so a path that is not found is logged once and not again at every
    // enable.
    resolveTried_ = true;
    auto data = SkeletonData::Resolve(path_);
    if (!data) {
        std::string where = owner.gameObject() ? owner.gameObject()->Path() : owner.Name();
        Log::Error(owner.Type().Name() + " on " + where + ": no skeleton \"" + path_ + "\"");
        return;
    }
    data_ = std::move(data);
    Initialize();
}

void SkeletonPlayer::Initialize() {
    skeleton_.reset();
    // While Advance runs, this state may be calling the listener that led here, so it is kept
    // alive in retired_ instead of being destroyed inside its own Update.
    if (advancing_ && state_) retired_.push_back(std::move(state_));
    state_.reset();
    mesh_.Clear();
    if (!data_) return;
    skeleton_ = std::make_unique<Skeleton>(data_);
    state_ = std::make_unique<AnimationState>(data_);
    state_->SetTimeScale(timeScale_);
    if (!skin_.empty()) skeleton_->SetSkin(skin_);
    if (!animation_.empty()) state_->SetAnimation(0, animation_, loop_);
    // Poses at once, so bones and mesh can be read before the first Advance.
    state_->Apply(*skeleton_);
    skeleton_->UpdateWorldTransform();
}

std::string SkeletonPlayer::currentAnimation() const {
    auto e = state_ ? state_->GetCurrent(0) : nullptr;
    return e ? e->animationName() : std::string();
}

bool SkeletonPlayer::currentLoop() const {
    auto e = state_ ? state_->GetCurrent(0) : nullptr;
    return e && e->loop();
}

std::string SkeletonPlayer::skin() const {
    if (skeleton_ && skeleton_->skin()) return skeleton_->skin()->name;
    return skin_;
}

// Without a skeleton the name is stored unchecked and tried by the next Initialize. With one,
// skin_ keeps its value, so Initialize goes back to the initial skin.
bool SkeletonPlayer::SetSkin(const std::string& name) {
    if (!skeleton_) {
        skin_ = name;
        return true;
    }
    if (!skeleton_->SetSkin(name)) return false;
    state_->Apply(*skeleton_);
    skeleton_->UpdateWorldTransform();
    return true;
}

void SkeletonPlayer::SetTimeScale(float s) {
    if (!std::isfinite(s)) return;
    timeScale_ = s;
    if (state_) state_->SetTimeScale(s);
}

float SkeletonPlayer::FrameDeltaTime() const {
    return unscaled_ ? Time::unscaledDeltaTime() : Time::deltaTime();
}

void SkeletonPlayer::Advance(float deltaTime) {
    // Ignores a nested call from a listener, which would otherwise free a retired state that is
    // still updating.
    if (advancing_) return;
    retired_.clear();
    if (!state_) return;
    // The state's scale may have been set on the state itself (a tween on it); keep the field in step.
    timeScale_ = state_->timeScale();
    advancing_ = true;
    state_->Update(deltaTime);
    advancing_ = false;
    // A listener may have changed the data (a new skeleton) during the update.
    if (!state_ || !skeleton_) return;
    state_->Apply(*skeleton_);
    skeleton_->UpdateWorldTransform();
}

const SkeletonMesh& SkeletonPlayer::Mesh() {
    if (skeleton_)
        skeleton_->BuildMesh(mesh_);
    else
        mesh_.Clear();
    return mesh_;
}

// ---- scene renderer

SkeletonRenderer::~SkeletonRenderer() {
    // Covers destruction while still registered, since AnimationSystem was handed a plain pointer
    // to player_.
    AnimationSystem::Remove(this);
}

void SkeletonRenderer::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    player_.VisitFields(v);
    v("color", color_);
    v("sortingOrder", sortingOrder_);
}

void SkeletonRenderer::OnEnabled() {
    player_.ResolveIfNeeded(*this);
    AnimationSystem::Add(this, &player_);
}

void SkeletonRenderer::OnDisabled() {
    AnimationSystem::Remove(this);
}

// ---- canvas graphic

SkeletonGraphic::~SkeletonGraphic() {
    AnimationSystem::Remove(this);
}

void SkeletonGraphic::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    player_.VisitFields(v);
    v.Visit("scale", PropertyField<&SkeletonGraphic::scale, &SkeletonGraphic::SetScale>(*this));
}

void SkeletonGraphic::SetScale(float s) {
    if (std::isfinite(s)) scale_ = s;
}

void SkeletonGraphic::OnEnabled() {
    Graphic::OnEnabled();
    player_.ResolveIfNeeded(*this);
    AnimationSystem::Add(this, &player_);
}

void SkeletonGraphic::OnDisabled() {
    Graphic::OnDisabled();
    AnimationSystem::Remove(this);
}

// ---- bone follower

void BoneFollower::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("bones", bones_);
    v("followRotation", followRotation_);
    v("followScale", followScale_);
}

void BoneFollower::OnEnabled() {
    Place();
}

void BoneFollower::OnLateFrame() {
    Place();
}

void BoneFollower::Place() {
    GameObject* go = gameObject();
    if (!go) return;
    auto* renderer = go->GetComponentInParent<SkeletonRenderer>();
    Skeleton* skeleton = renderer ? renderer->skeleton() : nullptr;
    if (!skeleton || !renderer->transform() || !go->transform()) return;
    // Skeleton space to the follower's local space.
    Affine2D toLocal = go->transform()->WorldToLocal() * renderer->transform()->LocalToWorld();
    for (const auto& child : go->children()) {
        if (!child || child->IsDestroyed()) continue;
        const std::string& name = child->Name();
        if (!bones_.empty() && std::find(bones_.begin(), bones_.end(), name) == bones_.end()) continue;
        Bone* bone = skeleton->FindBone(name);
        if (!bone) continue;
        Affine2D m = toLocal * bone->world();
        Transform* t = child->transform();
        Vector3 p = t->localPosition();
        // Keeps the child's own z, as the bone gives a position in the plane only.
        t->SetLocalPosition({m.tx, m.ty, p.z});
        // Length of the transformed x axis, whose direction is the rotation: a = 0, b = 2 gives
        // scale 2 and 90 degrees. A zero length has no direction, so rotation and scale are then
        // left alone.
        float sx = std::hypot(m.a, m.b);
        if (followRotation_ && sx > 0) t->SetLocalRotation(std::atan2(m.b, m.a) * 180.f / 3.14159265358979f);
        if (followScale_ && sx > 0) {
            // The determinant divided by sx keeps the sign of a mirrored bone: a = 2, d = -3 with
            // b = c = 0 gives -6 / 2 = -3.
            float sy = (m.a * m.d - m.b * m.c) / sx;
            t->SetLocalScale({sx, sy, t->localScale().z});
        }
    }
}

}  // namespace platform
