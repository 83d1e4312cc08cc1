#pragma once
// One of the in-level screen's animated graphics (the scope, the bow): it plays named animations on track 0
// with a completion callback. With its skeleton present it is a skeleton graphic; without it a stand-in image
// under the holder plays the same animations as short tweens of the same roles, so the screen plays the same
// way (the draw still has to finish before a release shoots).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/Tween.h"

namespace platform {
class GameObject;
class Image;
class RectTransform;
class SkeletonGraphic;
}  // namespace platform

namespace archery {

class HudSkeleton {
public:
    // Seconds each stand-in animation takes.
    static constexpr float kStandInAim = 0.25f;
    static constexpr float kStandInDraw = 0.5f;
    static constexpr float kStandInRelease = 0.15f;
    static constexpr float kStandInEnd = 0.2f;
    // Canvas units the stand-in bow is pulled down by a full draw.
    static constexpr float kStandInPull = 60;
    // The stand-in image under the holder.
    static constexpr const char* kStandInName = "standin";

    HudSkeleton() = default;
    HudSkeleton(const HudSkeleton&) = delete;
    HudSkeleton& operator=(const HudSkeleton&) = delete;
    ~HudSkeleton();

    // Uses the skeleton at `skeletonPath` when it has every animation in `needed`, else the stand-in.
    // False (nothing logged) when it fell back; `missing` then says why.
    bool Bind(platform::RectTransform* holder, const std::string& skeletonPath,
              const std::vector<std::string>& needed, std::string& missing);

    bool usesSkeleton() const;
    platform::GameObject* gameObject() const;
    void SetActive(bool on);
    bool active() const;
    // Stops what plays (its completion does not come).
    void ClearTracks();
    // Plays `name` on track 0, not looped; `onComplete` runs once when it completes.
    void Play(const std::string& name, std::function<void()> onComplete);
    // The initial skin, then a fresh pose from it; the stand-in has no skins.
    void SetSkin(const std::string& skin);
    // The animation playing on track 0 (empty when none).
    const std::string& current() const { return _current; }

private:
    void PlayStandIn(const std::string& name, std::function<void()> onComplete);
    void KillStandIn();

    std::weak_ptr<platform::GameObject> _holder;
    std::weak_ptr<platform::SkeletonGraphic> _graphic;
    std::weak_ptr<platform::Image> _standIn;
    std::shared_ptr<platform::Tween> _standInTween;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    std::string _current;
    int _play = 0;
};

}  // namespace archery
