#pragma once
// Tweens set up on object templates. Each component makes its tween when created (paused when "autoplay" is
// off) with the component's object as the tween's target, so the object's tweens are played, listed and
// killed through the tween functions (Tweens::PlayById(object, id)). Destroying the component kills its
// tween.
//
// Fields are read strictly: a value of the wrong kind, an unknown name for "kind" or "ease", a negative or
// non-finite time or an end value of the wrong shape is a load error; a component with one makes no tween.
#include <memory>
#include <string>

#include "platform/anim/Ease.h"
#include "platform/anim/Tween.h"
#include "platform/core/Component.h"
#include "platform/ui/UIEvent.h"

namespace platform {

class BezierPath;

// What the tween components share: "id", "duration", "ease", "delay", "unscaled", "autoplay", "onComplete"
// and "onUpdate" (event lists).
class TweenComponentBase : public Component {
    QTYPE(TweenComponentBase, Component)
public:
    static constexpr size_t kMaxIdLength = 256;

    ~TweenComponentBase() override;
    void VisitFields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnDestroyed() override;
    bool WantsFrameHooks() const override { return false; }

    // Plays the tween (making it first if need be); makes it again when the last one has ended. False when it
    // cannot be made.
    bool Play();
    // Null before it is made or when it could not be.
    const std::shared_ptr<Tween>& tween() const { return tween_; }
    const std::string& id() const { return id_; }
    float duration() const { return duration_; }
    Ease ease() const { return ease_; }
    bool autoplay() const { return autoplay_; }
    UIEvent<>& onComplete() { return onComplete_; }
    UIEvent<>& onUpdate() { return onUpdate_; }

    // A strict reader found a bad value (the component makes no tween).
    void MarkBadField() { badField_ = true; }

protected:
    explicit TweenComponentBase(Ease ease) : ease_(ease) {}
    // The kind's own tween, not yet configured; null (with a log line) when it cannot be made.
    virtual std::shared_ptr<Tween> Make() = 0;
    std::string Where() const;

private:
    std::shared_ptr<Tween> Build(bool play);

    std::string id_;
    float duration_ = 1;
    Ease ease_;
    float delay_ = 0;
    bool unscaled_ = false;
    bool autoplay_ = true;
    UIEvent<> onComplete_;
    UIEvent<> onUpdate_;
    std::shared_ptr<Tween> tween_;
    bool made_ = false;
    bool badField_ = false;
};

enum class TweenKind { Move, LocalMove, LocalMoveX, Scale, Rotate, Size, Fade, Color, ShakeRotation };
PLATFORM_ENUM_NAMES(TweenKind, {{TweenKind::Move, "Move"},
                                {TweenKind::LocalMove, "LocalMove"},
                                {TweenKind::LocalMoveX, "LocalMoveX"},
                                {TweenKind::Scale, "Scale"},
                                {TweenKind::Rotate, "Rotate"},
                                {TweenKind::Size, "Size"},
                                {TweenKind::Fade, "Fade"},
                                {TweenKind::Color, "Color"},
                                {TweenKind::ShakeRotation, "ShakeRotation"}});

// A tween of one kind on a target object (its own object when "target" is left out). "endValue": a number
// (LocalMoveX, Rotate in degrees, Fade, Scale uniformly) or an array: [x, y] or [x, y, z] for Move,
// LocalMove and Scale (with two, z stays as it was when the tween was made), [w, h] for Size, [r, g, b] or
// [r, g, b, a] for Color. Fade takes the target's canvas group, else its graphic. ShakeRotation needs no end
// value and reads "strength" (degrees), "vibrato" (swings per second, 0 to 100), "randomness" (0 to 180) and
// "fadeOut".
class TweenComponent : public TweenComponentBase {
    QTYPE(TweenComponent, TweenComponentBase)
public:
    TweenComponent() : TweenComponentBase(Ease::OutQuad) {}
    void VisitFields(FieldVisitor& v) override;

    TweenKind kind() const { return kind_; }
    GameObject* targetObject() const;

    // Field readers (strict).
    void ReadEndValue(const Json& j);
    void WriteEndValue(Json& j) const;

protected:
    std::shared_ptr<Tween> Make() override;

private:
    std::weak_ptr<GameObject> target_;
    TweenKind kind_ = TweenKind::Move;
    float end_[4] = {};
    int endCount_ = 0;  // numbers given
    float strength_ = 90;
    int vibrato_ = 10;
    float randomness_ = 90;
    bool fadeOut_ = true;
};

// Moves its own object along a Bezier path ("path": a reference to the path's object), linear unless eased
// otherwise; "onWaypoint" is raised with each anchor's index as it is reached.
class PathTweenComponent : public TweenComponentBase {
    QTYPE(PathTweenComponent, TweenComponentBase)
public:
    PathTweenComponent() : TweenComponentBase(Ease::Linear) {}
    void VisitFields(FieldVisitor& v) override;

    BezierPath* path() const { return path_.lock().get(); }
    void SetPath(const std::shared_ptr<BezierPath>& path) { path_ = path; }
    UIEvent<int>& onWaypoint() { return onWaypoint_; }

protected:
    std::shared_ptr<Tween> Make() override;

private:
    std::weak_ptr<BezierPath> path_;
    UIEvent<int> onWaypoint_;
};

}  // namespace platform
