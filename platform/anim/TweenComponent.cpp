/*
 * Builds tweens from settings kept in serialized component fields. Reading the fields comes first:
 * a value that fails to read or is out of range flags the component, and Build then refuses to
 * make a tween. The first enabling, or a call to Play, runs Build, which has the subclass's Make
 * pick the concrete tween and then puts the shared settings and event callbacks on it. The
 * component keeps that tween in tween_, resumes it in Play while it is active, and kills it when
 * the component is destroyed or freed.
 */
#include "platform/anim/TweenComponent.h"

#include <cmath>
#include <stdexcept>
#include <type_traits>

#include "platform/anim/BezierPath.h"
#include "platform/anim/StrictJson.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace platform {
namespace {

// A field whose bad value marks its component, so that the component makes no tween of half-read settings.
template <class C, class T, T C::*Member, void (*Check)(const T&)>
FieldRef Strict(C& owner) {
    // Member and Check are template arguments, so the lambdas below capture nothing and find the
    // owner again through the pointer they are handed.
    FieldRef f;
    f.ptr = &owner;
    f.type = &typeid(T);
    f.write = [](const void* p, Json& j) {
        const T& v = static_cast<const C*>(p)->*Member;
        if constexpr (std::is_same_v<T, float>)
            j = detail::ShortFloat(v);
        else
            j = v;
    };
    f.read = [](void* p, const Json& j) {
        C& c = *static_cast<C*>(p);
        try {
            // Read into a local and checked before it is assigned, so a refused value leaves the
            // member as it was. The flag outlives the rethrown error, which is what stops Build
            // later even if the caller carries on.
            T v{};
            if constexpr (std::is_same_v<T, float>)
                v = detail::FiniteFloat(j);
            else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>)
                v = detail::CheckedInteger<T>(j);
            else
                j.get_to(v);
            Check(v);
            c.*Member = std::move(v);
        } catch (...) {
            c.MarkBadField();
            throw;
        }
    };
    return f;
}

// For fields where reading the type is check enough.
template <class T>
void Any(const T&) {}

void ShortId(const std::string& id) {
    if (id.size() > TweenComponentBase::kMaxIdLength)
        throw std::runtime_error("an id is at most " + std::to_string(TweenComponentBase::kMaxIdLength) +
                                 " bytes");
}
// The comparison is false for NaN, so this check does not stop one; it relies on the read before
// it.
void Seconds(const float& v) {
    if (v < 0) throw std::runtime_error("seconds must be a finite number of at least 0");
}
void Vibrato(const int& v) {
    if (v < 0 || v > 100) throw std::runtime_error("vibrato runs from 0 to 100");
}
void Randomness(const float& v) {
    if (v < 0 || v > 180) throw std::runtime_error("randomness runs from 0 to 180");
}

// The end value lives in two members, the numbers and their count, and its JSON form varies, so it
// goes through the component's own methods instead of Strict.
FieldRef EndValueField(TweenComponent& c) {
    FieldRef f;
    f.ptr = &c;
    f.type = &typeid(Vector4);
    f.write = [](const void* p, Json& j) { static_cast<const TweenComponent*>(p)->WriteEndValue(j); };
    f.read = [](void* p, const Json& j) { static_cast<TweenComponent*>(p)->ReadEndValue(j); };
    return f;
}

}  // namespace

// --- TweenComponentBase ---

TweenComponentBase::~TweenComponentBase() {
    // Also here: a component freed without being destroyed must not leave its tween calling back into it.
    if (tween_) tween_->Kill();
}

void TweenComponentBase::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    using B = TweenComponentBase;
    v.Visit("id", Strict<B, std::string, &B::id_, ShortId>(*this));
    v.Visit("duration", Strict<B, float, &B::duration_, Seconds>(*this));
    v.Visit("ease", Strict<B, Ease, &B::ease_, Any<Ease>>(*this));
    v.Visit("delay", Strict<B, float, &B::delay_, Seconds>(*this));
    v.Visit("unscaled", Strict<B, bool, &B::unscaled_, Any<bool>>(*this));
    v.Visit("autoplay", Strict<B, bool, &B::autoplay_, Any<bool>>(*this));
    v("onComplete", onComplete_);
    v("onUpdate", onUpdate_);
}

std::string TweenComponentBase::Where() const {
    return Type().Name() + " on " + (gameObject() ? gameObject()->Path() : std::string("nothing"));
}

void TweenComponentBase::OnEnabled() {
    // Set before Build and whatever Build returns, so enabling again neither restarts a finished
    // tween nor retries a failed one. A Play before the first enabling sets it too, which keeps
    // enabling from making a second tween.
    if (made_) return;
    made_ = true;
    tween_ = Build(autoplay_);
}

void TweenComponentBase::OnDestroyed() {
    // Killed without completing, so onComplete does not run.
    if (tween_) tween_->Kill();
}

// Resumes an active tween where it stood; one that has ended, or was never made, is built afresh
// from the present fields. False means that Build made none.
bool TweenComponentBase::Play() {
    if (tween_ && tween_->IsActive()) {
        tween_->Play();
        return true;
    }
    made_ = true;
    tween_ = Build(true);
    return tween_ != nullptr;
}

std::shared_ptr<Tween> TweenComponentBase::Build(bool play) {
    if (badField_) {
        Log::Error(Where() + ": no tween, its fields could not be read");
        return nullptr;
    }
    if (!gameObject()) return nullptr;
    auto t = Make();
    if (!t) return nullptr;
    // The ease set here also replaces the linear one a path tween starts with.
    t->SetId(id_).SetDelay(delay_).SetEase(ease_).SetUnscaled(unscaled_).SetTarget(gameObject());
    // The tween ends with this component (OnDestroyed), so the callbacks never outlive it.
    t->OnComplete([this] { onComplete_.Invoke(); });
    // Listeners are counted once, here: if the event is empty now, listeners added later are heard
    // only by a tween built after them.
    if (onUpdate_.GetPersistentEventCount() > 0 || onUpdate_.GetRuntimeListenerCount() > 0)
        t->OnUpdate([this] { onUpdate_.Invoke(); });
    // Tweens play from the moment they are made, so one without autoplay has to be paused before
    // its first frame.
    if (!play) t->Pause();
    return t;
}

// --- TweenComponent ---

void TweenComponent::VisitFields(FieldVisitor& v) {
    TweenComponentBase::VisitFields(v);
    using T = TweenComponent;
    v("target", target_);
    v.Visit("kind", Strict<T, TweenKind, &T::kind_, Any<TweenKind>>(*this));
    v.Visit("endValue", EndValueField(*this));
    v.Visit("strength", Strict<T, float, &T::strength_, Any<float>>(*this));
    v.Visit("vibrato", Strict<T, int, &T::vibrato_, Vibrato>(*this));
    v.Visit("randomness", Strict<T, float, &T::randomness_, Randomness>(*this));
    v.Visit("fadeOut", Strict<T, bool, &T::fadeOut_, Any<bool>>(*this));
}

void TweenComponent::ReadEndValue(const Json& j) {
    // Zero-filled, so unused places are 0: [3, 4] gives 3, 4, 0, 0 with a count of 2. An array of
    // one number counts as a plain number.
    float values[4] = {};
    int count = 0;
    try {
        if (j.is_number()) {
            values[count++] = detail::FiniteFloat(j);
        } else if (j.is_array() && !j.empty() && j.size() <= 4) {
            for (const auto& n : j) values[count++] = detail::FiniteFloat(n);
        } else {
            throw std::runtime_error("expected a number");
        }
    } catch (const std::exception&) {
        MarkBadField();
        throw std::runtime_error("an end value is a finite number or an array of 2 to 4 of them");
    }
    // Numbers and count change together, and only after every number has been read.
    std::copy(values, values + 4, end_);
    endCount_ = count;
}

void TweenComponent::WriteEndValue(Json& j) const {
    if (endCount_ == 0) {
        j = nullptr;
    } else if (endCount_ == 1) {
        j = detail::ShortFloat(end_[0]);
    } else {
        // Only the counted numbers are written: 3, 4, 0, 0 with a count of 2 becomes [3, 4], so
        // reading it back gives the same count.
        j = Json::array();
        for (int i = 0; i < endCount_; ++i) j.push_back(detail::ShortFloat(end_[i]));
    }
}

GameObject* TweenComponent::targetObject() const {
    // The returned pointer owns nothing once the lock ends here, so use it at once and do not
    // store it.
    if (auto t = target_.lock()) return t.get();
    return gameObject();
}

std::shared_ptr<Tween> TweenComponent::Make() {
    GameObject* go = targetObject();
    if (!Alive(go)) {
        Log::Error(Where() + ": its target is gone");
        return nullptr;
    }
    Transform* t = go->transform();
    // Refuses a count the kind cannot use; otherwise the zeros filling the unused places would
    // pass for real end values.
    auto shape = [this](std::initializer_list<int> counts) {
        for (int c : counts)
            if (c == endCount_) return true;
        Log::Error(Where() + ": endValue of " + std::to_string(endCount_) + " numbers does not suit " +
                   EnumName(kind_));
        return false;
    };
    const float d = duration();
    const Vector3 end{end_[0], end_[1], end_[2]};
    std::shared_ptr<Tween> made;
    switch (kind_) {
        case TweenKind::Move:
            if (!shape({2, 3})) return nullptr;
            // With two numbers z stays put: [3, 4] on an object at z 5 goes to (3, 4, 5). That z
            // is taken now, not when the delay ends.
            made = Tweens::Move(t, endCount_ == 3 ? end : Vector3{end.x, end.y, t->position().z}, d);
            break;
        case TweenKind::LocalMove:
            if (!shape({2, 3})) return nullptr;
            made =
                Tweens::MoveLocal(t, endCount_ == 3 ? end : Vector3{end.x, end.y, t->localPosition().z}, d);
            break;
        case TweenKind::LocalMoveX:
            if (!shape({1})) return nullptr;
            made = Tweens::MoveLocalX(t, end.x, d);
            break;
        case TweenKind::Scale:
            if (!shape({1, 2, 3})) return nullptr;
            // One number scales all axes alike: 2 becomes (2, 2, 2). Two leave z as it is at this
            // moment.
            made = Tweens::Scale(t,
                                 endCount_ == 1   ? Vector3{end.x, end.x, end.x}
                                 : endCount_ == 2 ? Vector3{end.x, end.y, t->localScale().z}
                                                  : end,
                                 d);
            break;
        case TweenKind::Rotate:
            if (!shape({1})) return nullptr;
            made = Tweens::Rotate(t, end.x, d);
            break;
        case TweenKind::Size: {
            if (!shape({2})) return nullptr;
            auto* rt = dynamic_cast<RectTransform*>(t);
            if (!rt) {
                Log::Error(Where() + ": Size needs a rect transform on " + go->Path());
                return nullptr;
            }
            made = Tweens::Size(rt, Vector2{end.x, end.y}, d);
            break;
        }
        case TweenKind::Fade:
            if (!shape({1})) return nullptr;
            // A canvas group wins over a graphic on the same object. With neither, made stays
            // null.
            if (auto* g = go->GetComponent<CanvasGroup>())
                made = Tweens::Fade(g, end.x, d);
            else if (auto* gr = go->GetComponent<Graphic>())
                made = Tweens::Fade(gr, end.x, d);
            else
                Log::Error(Where() + ": Fade needs a canvas group or a graphic on " + go->Path());
            break;
        case TweenKind::Color:
            if (!shape({3, 4})) return nullptr;
            if (auto* gr = go->GetComponent<Graphic>())
                made =
                    Tweens::ToColor(gr, Color{end_[0], end_[1], end_[2], endCount_ == 4 ? end_[3] : 1.f}, d);
            else
                Log::Error(Where() + ": Color needs a graphic on " + go->Path());
            break;
        case TweenKind::ShakeRotation:
            // No count check, since a shake does not use the end value.
            made = Tweens::ShakeRotation(t, d, strength_, vibrato_, randomness_, fadeOut_);
            break;
    }
    // The tween's target becomes this component's object; what it writes to stays watched.
    if (made) made->Watch(made->target());
    // Watch has to come before Build's SetTarget, which replaces the target that Watch reads. Null
    // when Fade or Color found nothing to write to.
    return made;
}

// --- PathTweenComponent ---

void PathTweenComponent::VisitFields(FieldVisitor& v) {
    TweenComponentBase::VisitFields(v);
    v("path", path_);
    v("onWaypoint", onWaypoint_);
}

std::shared_ptr<Tween> PathTweenComponent::Make() {
    auto path = path_.lock();
    if (!Alive(path)) {
        Log::Error(Where() + ": no Bezier path to follow");
        return nullptr;
    }
    // Moves this component's own transform. The path tween already watches its path, and a tween
    // watches one object at a time, so another Watch here would drop the path.
    auto t = Tweens::Path(transform(), path.get(), duration());
    t->OnWaypoint([this](int index) { onWaypoint_.Invoke(index); });
    return t;
}

QREGISTER(TweenComponent);
QREGISTER(PathTweenComponent);

}  // namespace platform
