/*
 * Advances values, transforms and timelines over time and calls back as they go. A new tween waits
 * in the system's incoming list, joins the running list at the start of a frame and is moved on
 * after the frame by that frame's delta. AdvanceTo is the single path for time: it checks that the
 * watched objects live, takes off the delay, eases the progress and hands it to Seek, which
 * applies a value or, in a sequence, walks the nested tweens. Ending a tween just marks its state;
 * a later sweep drops it from the lists. Callbacks may kill or complete tweens, so the state is
 * tested again after them.
 */
#include "platform/anim/Tween.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/anim/BezierPath.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace platform {
namespace {

// Frame times are floats: sixty frames of 1/60 s must finish a one-second tween, not leave a sliver.
constexpr double kTimeSlack = 1e-5;
// Also bounds the memory of a shake: the swing count is capped at a thousand times this, 100000.
constexpr int kMaxVibrato = 100;

// Negative, NaN and infinite input all become 0, so delay_ + duration_ stays finite and a tween
// given an endless duration ends at once instead of never.
double NonNegative(double v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}

// The order matters: key is a raw pointer and may be dereferenced only while the weak pointer
// shows its object still exists. An object can also be destroyed while something still holds a
// reference to it, hence the second test.
bool Alive(const std::weak_ptr<const Object>& w, const Object* key) {
    return !w.expired() && !key->IsDestroyed();
}

}  // namespace

// --- Tween ---

Tween& Tween::SetDelay(float seconds) {
    delay_ = NonNegative(seconds);
    return *this;
}
Tween& Tween::SetEase(Ease ease) {
    ease_ = ease;
    return *this;
}
Tween& Tween::SetId(std::string id) {
    id_ = std::move(id);
    return *this;
}
// The target serves two purposes: its death ends the tween, and Tweens::KillTarget and the other
// lookups find the tween by it. Null removes the tie, leaving a tween that does not depend on any
// target.
Tween& Tween::SetTarget(const Object* target) {
    targetKey_ = target;
    target_ = target ? target->weak_from_this() : std::weak_ptr<const Object>();
    if (target && target_.expired()) {
        // Only shared objects can be watched; a tween must not outlive what it writes to unseen.
        Log::Warning("Tween target " + target->Name() + " is not a shared object; the tween is killed");
        state_ = State::Killed;
    }
    return *this;
}
Tween& Tween::SetUnscaled(bool unscaled) {
    unscaled_ = unscaled;
    return *this;
}
// A scale of 0 freezes the time but is not a pause: the system still calls AdvanceTo each frame,
// so past the delay the update callback keeps running.
Tween& Tween::SetTimeScale(float scale) {
    timeScale_ = static_cast<float>(NonNegative(scale));
    return *this;
}
// There is one completion slot, so a second call replaces the first callback. On a DelayedCall
// that slot holds the delayed function itself.
Tween& Tween::OnComplete(std::function<void()> f) {
    onComplete_ = std::move(f);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> f) {
    onUpdate_ = std::move(f);
    return *this;
}
Tween& Tween::Play() {
    playing_ = true;
    return *this;
}
// Only the system's frame update looks at this flag. Complete, or a sequence that holds this
// tween, still advances it while paused.
Tween& Tween::Pause() {
    playing_ = false;
    return *this;
}

void Tween::SetDuration(double seconds) {
    duration_ = NonNegative(seconds);
}

// Ties the tween to a second object besides its target, for one it reads from rather than writes
// to. As with SetTarget, an object not owned by a shared pointer cannot be watched and the tween
// is killed, here without a warning.
Tween& Tween::Watch(const Object* other) {
    guardKey_ = other;
    guard_ = other ? other->weak_from_this() : std::weak_ptr<const Object>();
    if (other && guard_.expired()) state_ = State::Killed;
    return *this;
}

bool Tween::TargetsAlive() const {
    return (!targetKey_ || Alive(target_, targetKey_)) && (!guardKey_ || Alive(guard_, guardKey_));
}

// Killing leaves the value where it is and runs no completion callback; with complete set, the
// tween first jumps to its end and calls back. An already ended tween is left alone, so a repeated
// kill does nothing.
void Tween::Kill(bool complete) {
    if (state_ != State::Running) return;
    if (complete) {
        Complete(true);
        if (state_ != State::Running) return;
    }
    state_ = State::Killed;
    OnKilled();
}

// Jumps to the end of delay and duration together, so a tween still waiting out its delay is
// started and finished in this one call.
void Tween::Complete(bool withCallbacks) {
    if (state_ != State::Running) return;
    AdvanceTo(delay_ + duration_, withCallbacks);
}

// Runs a user callback and tells the caller whether the tween is still running; on false the
// caller must return without touching the target. An exception is logged and goes no further, and
// does not by itself end the tween.
bool Tween::Call(const std::function<void()>& f, const char* what) {
    if (!f) return state_ == State::Running;
    // The callback may drop the last outside handle on this tween.
    auto keep = weak_from_this().lock();
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in tween ") + what + (id_.empty() ? "" : " (" + id_ + ")") + ": " +
                   e.what());
    } catch (...) {
        Log::Error(std::string("Exception in tween ") + what + (id_.empty() ? "" : " (" + id_ + ")"));
    }
    // A callback that destroyed the target ends the tween before anything else touches it.
    if (state_ == State::Running && !TargetsAlive()) state_ = State::Killed;
    return state_ == State::Running;
}

// A plain tween needs just the eased progress. TweenSequence overrides this to use the local time
// and the callback flag instead.
void Tween::Seek(double, float eased, bool) {
    Apply(eased);
}

// Takes an absolute time that includes the delay, not a step. With a delay of 0.5 and a duration
// of 1, time 1.2 gives local 0.7 and progress 0.7.
void Tween::AdvanceTo(double time, bool callbacks) {
    if (state_ != State::Running) return;
    if (!TargetsAlive()) {
        state_ = State::Killed;
        return;
    }
    elapsed_ = time;
    // Returning before the start block means OnStart runs once the delay is over, so what it
    // reads, such as a shake's base rotation, is the state at that moment.
    if (time + kTimeSlack < delay_) return;
    double local = std::max(0.0, time - delay_);
    const bool done = local + kTimeSlack >= duration_;
    // Snapping to the exact duration makes progress exactly 1, so the end value is not missed by
    // the slack.
    if (done) local = duration_;
    if (!started_) {
        started_ = true;
        OnStart();
        if (state_ != State::Running) return;
    }
    // Completing from its own update callback comes back in here: the end is written and the completion
    // runs, but the update callback is not called again (it would recurse).
    const bool outermost = !advancing_;
    advancing_ = true;
    // Clears advancing_ on every way out of the function, but only for the call that set it; a
    // nested call must leave the flag to the outer one.
    struct Reset {
        Tween& t;
        bool on;
        ~Reset() {
            if (on) t.advancing_ = false;
        }
    } reset{*this, outermost};
    // A zero duration has no fraction to compute, so it goes straight to the end.
    const float progress = duration_ > 0 ? static_cast<float>(local / duration_) : 1.f;
    Seek(local, Evaluate(ease_, progress), callbacks);
    if (state_ != State::Running) return;
    if (callbacks && outermost && !Call(onUpdate_, "update")) return;
    if (!done) return;
    // Set before the callback, so that Kill or Complete called from inside it finds the tween
    // ended and returns, and the completion cannot run twice.
    state_ = State::Complete;
    if (callbacks) Call(onComplete_, "completion");
}

// --- IntTween ---

IntTween::IntTween(int from, int to, float duration, std::function<void(int)> set)
    : from_(from), to_(to), set_(std::move(set)) {
    SetDuration(duration);
}

void IntTween::Apply(float eased) {
    // Overshooting eases may go past either end; the value stays in the integer range.
    const double v = from_ + (static_cast<double>(to_) - from_) * eased;
    // Clamped before rounding because the result must fit an int. Halves round away from zero:
    // from 0 to 10 at 0.25 gives 2.5, which becomes 3.
    const long long n = std::llround(std::clamp(v, double{INT32_MIN}, double{INT32_MAX}));
    // Many frames round to the same integer; the setter hears only of changes.
    if (n == last_) return;
    last_ = n;
    if (set_) set_(static_cast<int>(n));
}

// --- ShakeRotationTween ---

ShakeRotationTween::ShakeRotationTween(Transform* t, float duration, float strength, int vibrato,
                                       float randomness, bool fadeOut)
    : transform_(t),
      strength_(std::isfinite(strength) ? strength : 0),
      randomness_(std::clamp(std::isfinite(randomness) ? randomness : 0.f, 0.f, 180.f)),
      vibrato_(std::clamp(vibrato, 0, kMaxVibrato)),
      fadeOut_(fadeOut) {
    SetDuration(duration);
    SetEase(Ease::Linear);
}

// Lays out the whole shake in advance as offsets from the rotation found now; Apply then just
// interpolates between them. With vibrato 10 and a duration of 0.5 there are 5 swings and 6
// offsets, the first and last of them 0.
void ShakeRotationTween::OnStart() {
    base_ = transform_->localRotation();
    // One swing per 1/vibrato seconds, at least one; the last point is the start again. Counted in double and
    // bounded before rounding, whatever the duration.
    const double wanted = std::clamp(static_cast<double>(vibrato_) * duration(), 1.0, kMaxVibrato * 1000.0);
    const int swings = static_cast<int>(std::lround(wanted));
    // At least two entries, as swings is at least 1. Apply relies on this when it subtracts 2 from
    // the size.
    offsets_.assign(static_cast<size_t>(swings) + 1, 0.f);
    Random fallback(1);
    Engine* e = Engine::Current();
    Random& random = e ? e->random() : fallback;
    constexpr float kDegToRad = 3.14159265358979f / 180.f;
    for (int i = 1; i < swings; ++i) {
        // Shrinks the swings toward the end: with 5 swings the factors are 0.8, 0.6, 0.4 and 0.2.
        const float fade = fadeOut_ ? 1.f - static_cast<float>(i) / static_cast<float>(swings) : 1.f;
        // The random angle only scales the swing through its cosine: 0 keeps full strength, near
        // 90 degrees almost cancels it, and beyond 90 the swing flips to the other side.
        const float turn = random.Range(-randomness_, randomness_) * kDegToRad;
        const float side = (i % 2) ? 1.f : -1.f;
        offsets_[static_cast<size_t>(i)] = side * strength_ * fade * std::cos(turn);
    }
}

// Eased progress is clamped because an overshooting ease would index outside the offsets. With 6
// offsets, 0.5 gives position 2.5, halfway between offsets 2 and 3.
void ShakeRotationTween::Apply(float eased) {
    const float last = static_cast<float>(offsets_.size() - 1);
    const float at = Clamp(eased, 0, 1) * last;
    // At progress 1 the position is the last index; stepping back one keeps i + 1 in range and
    // makes f 1, which lands on the final offset.
    const size_t i = std::min(static_cast<size_t>(at), offsets_.size() - 2);
    const float f = at - static_cast<float>(i);
    transform_->SetLocalRotation(base_ + offsets_[i] + (offsets_[i + 1] - offsets_[i]) * f);
}

// --- PathTween ---

PathTween::PathTween(Transform* t, const BezierPath* path, float duration) : transform_(t), path_(path) {
    SetDuration(duration);
    SetEase(Ease::Linear);
}

PathTween& PathTween::OnWaypoint(std::function<void(int)> f) {
    onWaypoint_ = std::move(f);
    return *this;
}

void PathTween::OnStart() {
    nextWaypoint_ = 0;
}

// Moves by distance along the path, then reports every anchor reached in this step, in order, so a
// long frame skips none.
void PathTween::Apply(float eased) {
    const float length = path_->Length();
    const float distance = Clamp(eased, 0, 1) * length;
    transform_->SetPosition(path_->PointAtDistance(distance));
    const int anchors = path_->anchorCount();
    // The small tolerance absorbs float error in the distances, and reaching the end releases the
    // remaining anchors whatever their measured distance.
    while (nextWaypoint_ < anchors &&
           (path_->AnchorDistance(nextWaypoint_) <= distance + 1e-4f || eased >= 1)) {
        // Advanced before the callback, so that if the callback completes this tween the nested
        // pass goes on with the next anchor instead of reporting this one again.
        const int index = nextWaypoint_++;
        if (onWaypoint_ && !Call([this, index] { onWaypoint_(index); }, "waypoint")) return;
    }
}

// --- TweenSequence ---

TweenSequence::TweenSequence() {
    SetEase(Ease::Linear);
}

// Guards every change to the timeline. Intervals and callbacks pass null, since for them only the
// lock matters; a tween must also be unstarted, still active and not held by another sequence.
bool TweenSequence::Accepts(const std::shared_ptr<Tween>* t) {
    if (locked_) {
        Log::Warning("A tween sequence takes nothing once it has started");
        return false;
    }
    if (t) {
        const Tween* item = t->get();
        if (!item || item == this || item->IsNested() || item->IsStarted() || !item->IsActive()) {
            Log::Warning("A tween sequence takes only a fresh tween of its own");
            return false;
        }
    }
    return true;
}

// From here the sequence drives the tween: the system skips it and later drops it. Its pause, time
// scale and unscaled settings then have no effect, since only the system's update reads them.
void TweenSequence::Place(double at, const std::shared_ptr<Tween>& t) {
    t->nested_ = true;
    Item item;
    item.start = at;
    item.tween = t;
    items_.push_back(std::move(item));
    lastStart_ = at;
    // The item's delay and duration are read now, so set them before adding it; a later change
    // does not lengthen the sequence.
    SetDuration(std::max(duration_, at + t->delay_ + t->duration_));
}

TweenSequence& TweenSequence::Append(const std::shared_ptr<Tween>& t) {
    if (Accepts(&t)) Place(duration_, t);
    return *this;
}

// Starts together with the tween placed last. Append 1 s, append 2 s, join 3 s: the last two start
// at 1 and the sequence lasts 4. Intervals and callbacks do not move that start.
TweenSequence& TweenSequence::Join(const std::shared_ptr<Tween>& t) {
    if (Accepts(&t)) Place(lastStart_, t);
    return *this;
}

TweenSequence& TweenSequence::Insert(float at, const std::shared_ptr<Tween>& t) {
    if (Accepts(&t)) Place(NonNegative(at), t);
    return *this;
}

// A gap is not an item, just a longer duration, which the next Append starts after.
TweenSequence& TweenSequence::AppendInterval(float seconds) {
    if (Accepts(nullptr)) SetDuration(duration_ + NonNegative(seconds));
    return *this;
}

TweenSequence& TweenSequence::AppendCallback(std::function<void()> f) {
    return InsertCallback(static_cast<float>(duration_), std::move(f));
}

TweenSequence& TweenSequence::InsertCallback(float at, std::function<void()> f) {
    if (!Accepts(nullptr)) return *this;
    Item item;
    item.start = NonNegative(at);
    item.callback = std::move(f);
    items_.push_back(std::move(item));
    SetDuration(std::max(duration_, item.start));
    return *this;
}

// Freezes the item list. Visit holds a reference into it across callbacks, and an append from a
// callback could otherwise reallocate it.
void TweenSequence::OnStart() {
    locked_ = true;
}

// The system no longer drives the nested tweens, so they are ended along with their sequence.
void TweenSequence::OnKilled() {
    for (auto& item : items_)
        if (item.tween) item.tween->Kill();
}

// Uses the local time, not the eased progress, so setting an ease on a sequence does not change
// its pace.
void TweenSequence::Seek(double localTime, float, bool callbacks) {
    // Every start and end passed in this step is visited in time order, so what ends first calls back first
    // however long the step.
    // Local: a callback may complete this sequence, which seeks again from inside this walk.
    std::vector<double> stops;
    for (auto& item : items_) {
        // For A over 0 to 1 and B over 1 to 2, a single step from 0 to 2 stops at 1, 1 and 2: A
        // completes before B moves on. The repeated stop does no harm, as Visit passes over items
        // already at that time.
        for (double s :
             {item.start, item.tween ? item.start + item.tween->delay_ + item.tween->duration_ : item.start})
            if (s > done_ && s < localTime) stops.push_back(s);
    }
    std::sort(stops.begin(), stops.end());
    stops.push_back(localTime);
    for (double stop : stops) {
        Visit(stop, callbacks);
        if (state_ != State::Running) return;
    }
    done_ = localTime;
}

// Brings every item whose start has been reached up to the given time, in the order added.
void TweenSequence::Visit(double localTime, bool callbacks) {
    for (size_t i = 0; i < items_.size(); ++i) {
        Item& item = items_[i];
        if (localTime + kTimeSlack < item.start) continue;
        if (item.tween) {
            // A killed item (its target died) is skipped; the rest of the timeline goes on.
            const double at = localTime - item.start;
            // A callback that completes the sequence may already have taken this tween further;
            // the outer walk must not pull it back. An unstarted tween goes through even at time
            // 0, so that it starts.
            if (item.tween->IsStarted() && at <= item.tween->elapsed_) continue;
            item.tween->AdvanceTo(at, callbacks);
        } else if (!item.fired) {
            // Marked before the call, so a callback that completes the sequence is not fired again
            // by the nested walk. It is also marked when callbacks are off, and then never runs.
            item.fired = true;
            if (callbacks && !Call(item.callback, "sequence callback")) return;
        }
        if (state_ != State::Running) return;
    }
}

// --- DelayedCall ---

DelayedCall::DelayedCall(float seconds, std::function<void()> f) {
    SetDuration(seconds);
    SetEase(Ease::Linear);
    // The function is the completion callback, so killing the tween without completing it cancels
    // the call.
    OnComplete(std::move(f));
}

// --- TweenSystem ---

TweenSystem::TweenSystem(Engine* engine) : engine_(engine) {}

TweenSystem::~TweenSystem() {
    if (engine_) engine_->RemoveSystem(this);
}

TweenSystem* TweenSystem::Current() {
    return Engine::CurrentSystem<TweenSystem>();
}

// Goes to the waiting list, not the running one, because this may be called from a callback while
// Update walks running_.
void TweenSystem::Add(std::shared_ptr<Tween> t) {
    if (t) incoming_.push_back(std::move(t));
}

// Keeps active, unnested tweens in their order by moving them to the front, and collects the rest.
void TweenSystem::Sweep(std::vector<std::shared_ptr<Tween>>& list) {
    // The list is whole again before any ended tween is freed: freeing one may free objects whose teardown
    // asks for tweens.
    std::vector<std::shared_ptr<Tween>> ended;
    size_t kept = 0;
    for (auto& t : list) {
        if (t->IsActive() && !t->IsNested())
            list[kept++] = std::move(t);
        else
            ended.push_back(std::move(t));
    }
    list.resize(kept);
}

// Sweeping first drops tweens that were killed or put in a sequence since they were added, so they
// never enter the running list.
void TweenSystem::BeginFrame() {
    Sweep(incoming_);
    running_.insert(running_.end(), std::make_move_iterator(incoming_.begin()),
                    std::make_move_iterator(incoming_.end()));
    incoming_.clear();
}

void TweenSystem::AfterFrame() {
    const TimeState& time = engine_->time();
    Update(time.deltaTime, time.unscaledDeltaTime);
}

void TweenSystem::Update(float scaledDelta, float unscaledDelta) {
    // Callbacks add to incoming_ only and kill by marking, so this list keeps its shape during the walk.
    const size_t n = running_.size();
    for (size_t i = 0; i < n; ++i) {
        Tween* t = running_[i].get();
        if (t->state_ != Tween::State::Running || t->nested_) continue;
        // A paused tween is not advanced, so its watched objects are checked here; otherwise it
        // would stay listed after they died.
        if (!t->playing_) {
            if (!t->TargetsAlive()) t->state_ = Tween::State::Killed;
            continue;
        }
        // The delta is multiplied and added up in double, so long tweens do not gather float
        // rounding in their elapsed time.
        const double dt = static_cast<double>(t->unscaled_ ? unscaledDelta : scaledDelta) * t->timeScale_;
        t->AdvanceTo(t->elapsed_ + dt, true);
    }
    Sweep(running_);
}

size_t TweenSystem::ActiveCount() const {
    size_t n = 0;
    ForEachActive([&n](const std::shared_ptr<Tween>&) { ++n; });
    return n;
}

// --- Tweens ---

void Tweens::AddToSystem(const std::shared_ptr<Tween>& t) {
    if (auto* s = TweenSystem::Current()) {
        s->Add(t);
        return;
    }
    Log::Warning("A tween was made with no engine running; nothing will advance it");
}

namespace {
// Shared by the property tweens below. Their getters and setters capture raw pointers, so the
// target must be set: AdvanceTo checks it before each write.
template <class T>
std::shared_ptr<ValueTween<T>> Bound(const Object* target, std::function<T()> get, std::function<void(T)> set,
                                     T to, float duration) {
    auto t = std::make_shared<ValueTween<T>>(std::move(get), std::move(set), to, duration);
    t->SetTarget(target);
    return Tweens::Register(std::move(t));
}
}  // namespace

std::shared_ptr<ValueTween<float>> Tweens::Value(float from, float to, float duration,
                                                 std::function<void(float)> onValue) {
    auto t = std::make_shared<ValueTween<float>>(nullptr, std::move(onValue), to, duration);
    t->From(from);
    return Register(std::move(t));
}

std::shared_ptr<IntTween> Tweens::Int(int from, int to, float duration, std::function<void(int)> onValue) {
    return Register(std::make_shared<IntTween>(from, to, duration, std::move(onValue)));
}

std::shared_ptr<ValueTween<Vector3>> Tweens::Move(Transform* t, Vector3 to, float duration) {
    return Bound<Vector3>(
        t, [t] { return t->position(); }, [t](Vector3 v) { t->SetPosition(v); }, to, duration);
}

std::shared_ptr<ValueTween<Vector3>> Tweens::MoveLocal(Transform* t, Vector3 to, float duration) {
    return Bound<Vector3>(
        t, [t] { return t->localPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); }, to, duration);
}

std::shared_ptr<ValueTween<float>> Tweens::MoveLocalX(Transform* t, float x, float duration) {
    return Bound<float>(
        t, [t] { return t->localPosition().x; },
        [t](float v) {
            // Reads the position afresh on each write and replaces x alone, so y and z stay free
            // for other code or tweens to move.
            Vector3 p = t->localPosition();
            p.x = v;
            t->SetLocalPosition(p);
        },
        x, duration);
}

std::shared_ptr<ValueTween<Vector3>> Tweens::Scale(Transform* t, Vector3 to, float duration) {
    return Bound<Vector3>(
        t, [t] { return t->localScale(); }, [t](Vector3 v) { t->SetLocalScale(v); }, to, duration);
}

std::shared_ptr<ValueTween<Vector3>> Tweens::Scale(Transform* t, float to, float duration) {
    return Scale(t, Vector3{to, to, to}, duration);
}

std::shared_ptr<ValueTween<float>> Tweens::Rotate(Transform* t, float degrees, float duration) {
    return Bound<float>(
        t, [t] { return t->localRotation(); }, [t](float v) { t->SetLocalRotation(v); }, degrees, duration);
}

std::shared_ptr<ValueTween<Vector2>> Tweens::Size(RectTransform* t, Vector2 to, float duration) {
    return Bound<Vector2>(
        t, [t] { return t->sizeDelta(); }, [t](Vector2 v) { t->SetSizeDelta(v); }, to, duration);
}

std::shared_ptr<ValueTween<float>> Tweens::Fade(CanvasGroup* g, float alpha, float duration) {
    return Bound<float>(
        g, [g] { return g->alpha(); }, [g](float v) { g->SetAlpha(v); }, alpha, duration);
}

std::shared_ptr<ValueTween<float>> Tweens::Fade(Graphic* g, float alpha, float duration) {
    return Bound<float>(
        g, [g] { return g->color().a; },
        [g](float v) {
            // Only alpha is replaced, so a colour change made during the fade is kept.
            Color c = g->color();
            c.a = v;
            g->SetColor(c);
        },
        alpha, duration);
}

std::shared_ptr<ValueTween<Color>> Tweens::ToColor(Graphic* g, Color to, float duration) {
    return Bound<Color>(
        g, [g] { return g->color(); }, [g](Color c) { g->SetColor(c); }, to, duration);
}

std::shared_ptr<ShakeRotationTween> Tweens::ShakeRotation(Transform* t, float duration, float strength,
                                                          int vibrato, float randomness, bool fadeOut) {
    auto s = std::make_shared<ShakeRotationTween>(t, duration, strength, vibrato, randomness, fadeOut);
    s->SetTarget(t);
    return Register(std::move(s));
}

std::shared_ptr<PathTween> Tweens::Path(Transform* t, const BezierPath* path, float duration) {
    auto p = std::make_shared<PathTween>(t, path, duration);
    p->SetTarget(t);
    // The tween reads the path through a raw pointer, so the path's death must end it just as the
    // transform's does.
    p->Watch(path);
    return Register(std::move(p));
}

std::shared_ptr<TweenSequence> Tweens::Sequence() {
    return Register(std::make_shared<TweenSequence>());
}

std::shared_ptr<DelayedCall> Tweens::Delayed(float seconds, std::function<void()> f, bool unscaled) {
    auto d = std::make_shared<DelayedCall>(seconds, std::move(f));
    d->SetUnscaled(unscaled);
    return Register(std::move(d));
}

namespace {
// Collected first: what is done to one tween may make or end others.
template <class P>
std::vector<std::shared_ptr<Tween>> Matching(P&& pred) {
    // The copied shared pointers also keep each match alive while the caller works through the
    // list.
    std::vector<std::shared_ptr<Tween>> out;
    if (auto* s = TweenSystem::Current())
        s->ForEachActive([&](const std::shared_ptr<Tween>& t) {
            if (pred(*t)) out.push_back(t);
        });
    return out;
}
}  // namespace

// Null matches nothing rather than the tweens that have no target.
int Tweens::KillTarget(const Object* target, bool complete) {
    if (!target) return 0;
    auto list = Matching([target](const Tween& t) { return t.target() == target; });
    for (auto& t : list) t->Kill(complete);
    // Counts the tweens matched at the start, including one that a callback of an earlier kill has
    // ended in the meantime.
    return static_cast<int>(list.size());
}

int Tweens::KillById(std::string_view id, bool complete) {
    auto list = Matching([id](const Tween& t) { return t.id() == id; });
    for (auto& t : list) t->Kill(complete);
    return static_cast<int>(list.size());
}

// Nothing is completed: values stay where they are and completion callbacks do not run.
int Tweens::KillAll() {
    auto list = Matching([](const Tween&) { return true; });
    for (auto& t : list) t->Kill();
    return static_cast<int>(list.size());
}

int Tweens::PlayById(std::string_view id) {
    auto list = Matching([id](const Tween& t) { return t.id() == id; });
    for (auto& t : list) t->Play();
    return static_cast<int>(list.size());
}

int Tweens::PlayById(const Object* target, std::string_view id) {
    auto list = Matching([target, id](const Tween& t) { return t.target() == target && t.id() == id; });
    for (auto& t : list) t->Play();
    return static_cast<int>(list.size());
}

bool Tweens::IsTweening(const Object* target) {
    return target && !Matching([target](const Tween& t) { return t.target() == target; }).empty();
}

std::vector<std::shared_ptr<Tween>> Tweens::OfTarget(const Object* target) {
    if (!target) return {};
    return Matching([target](const Tween& t) { return t.target() == target; });
}

}  // namespace platform
