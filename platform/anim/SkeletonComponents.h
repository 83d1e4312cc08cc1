#pragma once
// Components that show skeletons: a skeleton renderer in the scene, a skeleton graphic on a canvas, and a
// bone follower that moves child objects along bones.
//
// Both showing components take the template fields "skeleton" (the asset path of a skeleton bundle,
// resolved through SkeletonData::Resolve when the component is enabled), "skin", "animation" (started on
// track 0 when the skeleton is set), "loop", "timeScale" and "unscaledTime". The engine advances every
// enabled one once per frame after OnFrame: its animation state, then the pose.
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationState.h"
#include "platform/core/Component.h"
#include "platform/ui/Graphic.h"

namespace platform {

// What the scene renderer and the skeleton graphic share: the skeleton, its animation state and the fields.
class SkeletonPlayer {
public:
    void VisitFields(FieldVisitor& v);

    // Builds the skeleton and its state from the data with the initial skin and start animation (null:
    // shows nothing).
    void SetData(std::shared_ptr<const SkeletonData> data);
    // Resolves the asset path when no data is set yet; `owner` names the component in the error.
    void ResolveIfNeeded(const Component& owner);
    // A new skeleton and state from the same data (the initial skin, the start animation).
    void Initialize();

    bool valid() const { return skeleton_ != nullptr; }
    Skeleton* skeleton() { return skeleton_.get(); }
    AnimationState* state() { return state_.get(); }

    const std::string& assetPath() const { return path_; }
    void SetAssetPath(std::string path) { path_ = std::move(path); }
    // The skin the next Initialize starts with.
    const std::string& initialSkin() const { return skin_; }
    void SetInitialSkin(std::string skin) { skin_ = std::move(skin); }
    const std::string& startAnimation() const { return animation_; }
    void SetStartAnimation(std::string name) { animation_ = std::move(name); }
    bool startLoop() const { return loop_; }
    void SetStartLoop(bool on) { loop_ = on; }
    // The name and loop flag of what track 0 plays now (empty and false when nothing).
    std::string currentAnimation() const;
    bool currentLoop() const;
    // The current skin; changing it re-initialises the pose with the skin's attachments.
    std::string skin() const;
    bool SetSkin(const std::string& name);
    bool unscaledTime() const { return unscaled_; }
    void SetUnscaledTime(bool on) { unscaled_ = on; }

    // The state's time scale (kept when the data changes).
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s);

    void Advance(float deltaTime);
    float FrameDeltaTime() const;
    // The pose as triangles in the skeleton's space.
    const SkeletonMesh& Mesh();

private:
    std::string path_;
    std::string skin_;
    std::string animation_;
    bool loop_ = true;
    float timeScale_ = 1;
    bool unscaled_ = false;
    bool resolveTried_ = false;
    std::shared_ptr<const SkeletonData> data_;
    std::unique_ptr<Skeleton> skeleton_;
    std::unique_ptr<AnimationState> state_;
    // States replaced while one of them was delivering its callbacks; freed at the next advance.
    std::vector<std::unique_ptr<AnimationState>> retired_;
    bool advancing_ = false;
    SkeletonMesh mesh_;
};

class SkeletonRenderer : public Component {
    QTYPE(SkeletonRenderer, Component)
public:
    ~SkeletonRenderer() override;
    // The shared fields, then "color" and "sortingOrder".
    void VisitFields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnDisabled() override;
    bool WantsFrameHooks() const override { return false; }

    SkeletonPlayer& player() { return player_; }
    void SetSkeletonData(std::shared_ptr<const SkeletonData> data) { player_.SetData(std::move(data)); }
    // Null until a skeleton is set.
    Skeleton* skeleton() { return player_.skeleton(); }
    AnimationState* state() { return player_.state(); }

    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int o) { sortingOrder_ = o; }

private:
    SkeletonPlayer player_;
    Color color_{};
    int sortingOrder_ = 0;
};

// Drawn in its canvas like an image: skeleton units times "scale" canvas units, the skeleton's origin at the
// rect transform's pivot.
class SkeletonGraphic : public Graphic {
    QTYPE(SkeletonGraphic, Graphic)
public:
    ~SkeletonGraphic() override;
    // The shared fields, then "scale".
    void VisitFields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnDisabled() override;

    SkeletonPlayer& player() { return player_; }
    void SetSkeletonData(std::shared_ptr<const SkeletonData> data) { player_.SetData(std::move(data)); }
    Skeleton* skeleton() { return player_.skeleton(); }
    AnimationState* state() { return player_.state(); }
    float scale() const { return scale_; }
    void SetScale(float s);

private:
    SkeletonPlayer player_;
    float scale_ = 100;
};

// Places child objects at bones of the skeleton renderer on its object (or the nearest one above it) every
// late frame and when enabled: a child named like a bone (restricted to "bones" when that list is not
// empty) takes the bone's position and, with "followRotation", its rotation; with "followScale" its scale
// too. Colliders on those children follow their transforms.
class BoneFollower : public Component {
    QTYPE(BoneFollower, Component)
public:
    void VisitFields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnLateFrame() override;

    const std::vector<std::string>& bones() const { return bones_; }
    void SetBones(std::vector<std::string> names) { bones_ = std::move(names); }
    bool followRotation() const { return followRotation_; }
    void SetFollowRotation(bool on) { followRotation_ = on; }
    bool followScale() const { return followScale_; }
    void SetFollowScale(bool on) { followScale_ = on; }
    // Moves the children now.
    void Place();

private:
    std::vector<std::string> bones_;
    bool followRotation_ = true;
    bool followScale_ = false;
};

}  // namespace platform
