#pragma once
// Tweens: values driven from a start to an end over a duration, once per frame after OnFrame.
//
// A tween waits out its delay, takes its start value (a getter's value at that moment, so a tween appended to
// a sequence starts from where the one before left off), then writes the eased value every frame until its
// duration has passed. It runs on the scaled clock (standing still while the time scale is 0) or on the
// unscaled one, times its own time scale. A tween made during a frame is first advanced in the next frame.
//
// A tween may have a target (an object or component): tweens are killed, played and listed by target or by
// id. When the target (or the component the tween writes to) is destroyed, the tween ends quietly at its
// next update: no value is written and no callback runs. Killing or completing any tween from inside a
// callback is safe. An exception from a callback is logged and the frame goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/Ease.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace platform {

class Object;
class Transform;
class RectTransform;
class CanvasGroup;
class Graphic;
class BezierPath;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    enum class State { Running, Complete, Killed };

    Tween() = default;
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Seconds before it starts (negative counts as 0).
    Tween& SetDelay(float seconds);
    // Out-quad unless set.
    Tween& SetEase(Ease ease);
    Tween& SetId(std::string id);
    // The object the tween is about; also watched for destruction. Null clears it.
    Tween& SetTarget(const Object* target);
    // On unscaled time the tween runs while the global time scale is 0.
    Tween& SetUnscaled(bool unscaled);
    // Another object (the component it writes to, when the target is something else) whose destruction ends
    // the tween as the target's does. One at a time; null clears it.
    Tween& Watch(const Object* other);
    // Its own speed on top of the clock's (negative counts as 0).
    Tween& SetTimeScale(float scale);
    Tween& OnComplete(std::function<void()> f);
    // After each frame's value is written (not while the delay runs).
    Tween& OnUpdate(std::function<void()> f);

    // A tween plays when made; a paused one keeps its place and resumes where it stood.
    Tween& Play();
    Tween& Pause();
    // Ends it; with `complete` it first jumps to its end with callbacks.
    void Kill(bool complete = false);
    // Jumps to the end now: the end value is written, and with callbacks its update and completion run (a
    // sequence runs what lies between in time order).
    void Complete(bool withCallbacks = true);

    State state() const { return state_; }
    bool IsActive() const { return state_ == State::Running; }
    bool IsComplete() const { return state_ == State::Complete; }
    bool IsPlaying() const { return state_ == State::Running && playing_; }
    // The delay has run out and the start value is taken.
    bool IsStarted() const { return started_; }
    // Inside a sequence: driven by it, not by the tween system.
    bool IsNested() const { return nested_; }

    float delay() const { return static_cast<float>(delay_); }
    float duration() const { return static_cast<float>(duration_); }
    // Seconds on its clock since it was made, the delay included.
    float elapsed() const { return static_cast<float>(elapsed_); }
    Ease ease() const { return ease_; }
    const std::string& id() const { return id_; }
    const Object* target() const { return targetKey_; }
    bool unscaled() const { return unscaled_; }
    float timeScale() const { return timeScale_; }

protected:
    // The delay is over: take the start value.
    virtual void OnStart() {}
    // Writes the value at `localTime` seconds past the delay (eased progress already in `eased`).
    virtual void Seek(double localTime, float eased, bool callbacks);
    // Writes the eased progress; what most tweens do.
    virtual void Apply(float /*eased*/) {}
    virtual void OnKilled() {}
    void SetDuration(double seconds);
    // Runs a callback, logging what it throws. Returns whether the tween is still running afterwards.
    bool Call(const std::function<void()>& f, const char* what);

private:
    friend class TweenSystem;
    friend class TweenSequence;
    // Sets the clock to `time` (seconds since made, delay included), writing and calling back as it goes.
    void AdvanceTo(double time, bool callbacks);
    bool TargetsAlive() const;

    std::string id_;
    const Object* targetKey_ = nullptr;
    std::weak_ptr<const Object> target_;
    const Object* guardKey_ = nullptr;
    std::weak_ptr<const Object> guard_;
    std::function<void()> onComplete_;
    std::function<void()> onUpdate_;
    double delay_ = 0;
    double duration_ = 0;
    double elapsed_ = 0;
    float timeScale_ = 1;
    Ease ease_ = Ease::OutQuad;
    State state_ = State::Running;
    bool playing_ = true;
    bool started_ = false;
    bool unscaled_ = false;
    bool nested_ = false;
    bool advancing_ = false;  // inside AdvanceTo (a callback of its own is running)
};

namespace detail {
// The value a share `e` of the way from a to b (e may leave [0, 1] on overshooting eases).
template <class T>
T Mix(T a, T b, float e) {
    return a + (b - a) * e;
}
inline Color Mix(Color a, Color b, float e) {
    return {a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e, a.a + (b.a - a.a) * e};
}
}  // namespace detail

// A value tween through a setter: start value from the getter (or given), end value fixed.
template <class T>
class ValueTween : public Tween {
public:
    ValueTween(std::function<T()> get, std::function<void(T)> set, T to, float duration)
        : get_(std::move(get)), set_(std::move(set)), to_(to) {
        SetDuration(duration);
    }
    ValueTween& From(T from) {
        from_ = from;
        hasFrom_ = true;
        return *this;
    }
    T startValue() const { return from_; }
    T endValue() const { return to_; }

protected:
    void OnStart() override {
        if (!hasFrom_ && get_) from_ = get_();
    }
    void Apply(float eased) override {
        // The end is written exactly, not as a sum that rounds beside it.
        if (set_) set_(eased == 1 ? to_ : detail::Mix(from_, to_, eased));
    }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
    T from_{};
    T to_{};
    bool hasFrom_ = false;
};

// Counts in whole numbers: the setter hears each new integer once (rounded to the nearest).
class IntTween : public Tween {
public:
    IntTween(int from, int to, float duration, std::function<void(int)> set);

protected:
    void Apply(float eased) override;

private:
    int from_, to_;
    std::function<void(int)> set_;
    long long last_ = INT64_MIN;  // nothing written yet
};

// Swings a transform's local rotation about its start and comes back to it.
class ShakeRotationTween : public Tween {
public:
    // strength: degrees of the widest swing; vibrato: swings per second (at most 100); randomness: degrees
    // (0 to 180) by which each swing's direction may turn, so a swing may shrink (and, past 90, flip);
    // fadeOut: the swings shrink to nothing by the end.
    ShakeRotationTween(Transform* t, float duration, float strength, int vibrato, float randomness,
                       bool fadeOut);

protected:
    void OnStart() override;
    void Apply(float eased) override;

private:
    Transform* transform_;
    float strength_, randomness_;
    int vibrato_;
    bool fadeOut_;
    float base_ = 0;
    std::vector<float> offsets_;
};

// Moves a transform along a Bezier path at an even speed (world positions); the eased progress is the
// fraction of the path's length. Each anchor of the path is a waypoint: reaching one calls the waypoint
// callback with its index, the start (0) included, every one in order however far a frame goes.
class PathTween : public Tween {
public:
    PathTween(Transform* t, const BezierPath* path, float duration);
    PathTween& OnWaypoint(std::function<void(int)> f);

protected:
    void OnStart() override;
    void Apply(float eased) override;

private:
    Transform* transform_;
    const BezierPath* path_;
    std::function<void(int)> onWaypoint_;
    int nextWaypoint_ = 0;
};

// Tweens, intervals and callbacks on one timeline. Append puts an item after everything so far, Join at the
// start of the item added last, Insert at a time. A sequence fixes its timeline when it starts; what is added
// later is refused with a warning, as is a tween that has started or belongs to another sequence. Its own
// ease is not applied (the items keep theirs); the items' clocks and time scales give way to its own.
class TweenSequence : public Tween {
public:
    TweenSequence();
    TweenSequence& Append(const std::shared_ptr<Tween>& t);
    TweenSequence& Join(const std::shared_ptr<Tween>& t);
    TweenSequence& Insert(float at, const std::shared_ptr<Tween>& t);
    TweenSequence& AppendInterval(float seconds);
    TweenSequence& AppendCallback(std::function<void()> f);
    TweenSequence& InsertCallback(float at, std::function<void()> f);

protected:
    void OnStart() override;
    void Seek(double localTime, float eased, bool callbacks) override;
    void OnKilled() override;

private:
    struct Item {
        double start = 0;
        std::shared_ptr<Tween> tween;
        std::function<void()> callback;
        bool fired = false;
    };
    bool Accepts(const std::shared_ptr<Tween>* t);
    void Place(double at, const std::shared_ptr<Tween>& t);
    void Visit(double localTime, bool callbacks);

    std::vector<Item> items_;
    double lastStart_ = 0;
    double done_ = -1;  // local time reached so far
    bool locked_ = false;
};

// A callback after a delay; cancel it with Kill.
class DelayedCall : public Tween {
public:
    DelayedCall(float seconds, std::function<void()> f);
};

// Drives the tweens of one engine; made and installed on the running engine on first use.
class TweenSystem : public EngineSystem {
public:
    explicit TweenSystem(Engine* engine);
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // The running engine's system; null without an engine.
    static TweenSystem* Current();

    void Add(std::shared_ptr<Tween> t);
    // Tweens made before this frame take part in it.
    void BeginFrame() override;
    void AfterFrame() override;
    // Advances every playing tween by the frame times; ended tweens are dropped afterwards.
    void Update(float scaledDelta, float unscaledDelta);

    // Active tweens that are not inside a sequence, in the order they were made.
    template <class F>
    void ForEachActive(F&& f) const {
        for (auto* list : {&running_, &incoming_})
            for (size_t i = 0; i < list->size(); ++i) {
                const auto& t = (*list)[i];
                if (t->IsActive() && !t->IsNested()) f(t);
            }
    }
    size_t ActiveCount() const;

private:
    void Sweep(std::vector<std::shared_ptr<Tween>>& list);

    Engine* engine_;
    std::vector<std::shared_ptr<Tween>> running_;
    std::vector<std::shared_ptr<Tween>> incoming_;  // made since the last BeginFrame
};

// Making and finding tweens on the running engine. A tween made with no engine running is never advanced
// (logged as a warning).
struct Tweens {
    template <class T>
    static std::shared_ptr<ValueTween<T>> To(std::function<T()> get, std::function<void(T)> set, T to,
                                             float duration) {
        return Register(std::make_shared<ValueTween<T>>(std::move(get), std::move(set), to, duration));
    }
    // From a given start, reporting each value.
    static std::shared_ptr<ValueTween<float>> Value(float from, float to, float duration,
                                                    std::function<void(float)> onValue);
    static std::shared_ptr<IntTween> Int(int from, int to, float duration, std::function<void(int)> onValue);

    // Transform tweens have the transform as target.
    static std::shared_ptr<ValueTween<Vector3>> Move(Transform* t, Vector3 to, float duration);
    static std::shared_ptr<ValueTween<Vector3>> MoveLocal(Transform* t, Vector3 to, float duration);
    static std::shared_ptr<ValueTween<float>> MoveLocalX(Transform* t, float x, float duration);
    static std::shared_ptr<ValueTween<Vector3>> Scale(Transform* t, Vector3 to, float duration);
    static std::shared_ptr<ValueTween<Vector3>> Scale(Transform* t, float to, float duration);
    // The local rotation about z, in degrees.
    static std::shared_ptr<ValueTween<float>> Rotate(Transform* t, float degrees, float duration);
    // The rect transform's size (its size delta).
    static std::shared_ptr<ValueTween<Vector2>> Size(RectTransform* t, Vector2 to, float duration);
    static std::shared_ptr<ValueTween<float>> Fade(CanvasGroup* g, float alpha, float duration);
    static std::shared_ptr<ValueTween<float>> Fade(Graphic* g, float alpha, float duration);
    static std::shared_ptr<ValueTween<Color>> ToColor(Graphic* g, Color to, float duration);
    static std::shared_ptr<ShakeRotationTween> ShakeRotation(Transform* t, float duration,
                                                             float strength = 90, int vibrato = 10,
                                                             float randomness = 90, bool fadeOut = true);
    // Linear unless eased otherwise; target the transform, the path watched too.
    static std::shared_ptr<PathTween> Path(Transform* t, const BezierPath* path, float duration);

    static std::shared_ptr<TweenSequence> Sequence();
    static std::shared_ptr<DelayedCall> Delayed(float seconds, std::function<void()> f,
                                                bool unscaled = false);

    // Each returns how many tweens it reached.
    static int KillTarget(const Object* target, bool complete = false);
    static int KillById(std::string_view id, bool complete = false);
    static int KillAll();
    static int PlayById(std::string_view id);
    static int PlayById(const Object* target, std::string_view id);
    // Any active tween with this target (playing or paused).
    static bool IsTweening(const Object* target);
    static std::vector<std::shared_ptr<Tween>> OfTarget(const Object* target);

    template <class T>
    static std::shared_ptr<T> Register(std::shared_ptr<T> t) {
        AddToSystem(t);
        return t;
    }

private:
    static void AddToSystem(const std::shared_ptr<Tween>& t);
};

}  // namespace platform
