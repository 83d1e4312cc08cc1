/*
 * Scrolls a content rectangle behind a viewport by moving its anchored position. Drag and wheel
 * events move it at once; OnLateFrame then applies spring or inertia, measures the drag's speed
 * and reports changes to the scrollbars and listeners. All limits are judged in the viewport's
 * local space: ViewBounds and ContentBounds measure, and CalculateOffset says how far the content
 * must go back to cover the view. The drag's start points, velocity_ and the prev values carry
 * state between events and frames.
 */
#include "platform/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace platform {
namespace {

// Turns a pull past the edge into the smaller distance shown, which nears viewSize but never
// reaches it. With a view of 100, a pull of 100 shows about 35.5, and the sign is kept.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize *
           (overStretching < 0 ? -1.f : 1.f);
}

// Critically damped spring towards the target (as a game engine's SmoothDamp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps the division below away from zero.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    // A cheap approximation of exp(-x).
    float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float output = target + (change + temp) * e;
    // The step has passed the target, so it stops there instead of swinging back.
    if ((target - current > 0) == (output > target)) {
        output = target;
        velocity = dt > 0 ? (output - target) / dt : 0;
    }
    return output;
}

// Let the loops below treat both axes alike; 0 is x and anything else is y.
float& At(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float At(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

}  // namespace

void ScrollRect::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("content", content_);
    v("viewport", viewport_);
    v("horizontal", horizontal_);
    v("vertical", vertical_);
    v("movementType", movementType_);
    v("elasticity", elasticity_);
    v("inertia", inertia_);
    v("decelerationRate", decelerationRate_);
    v("scrollSensitivity", scrollSensitivity_);
    v("horizontalScrollbar", horizontalScrollbar_);
    v("verticalScrollbar", verticalScrollbar_);
    v("onValueChanged", onValueChanged_);
}

void ScrollRect::OnCreated() {
    if (auto* go = gameObject()) go->UseTransform<RectTransform>();
}

void ScrollRect::OnEnabled() {
    // Changes are reported from here on, not the state it starts in.
    if (auto* c = content()) {
        prevViewBounds_ = ViewBounds();
        prevContentBounds_ = ContentBounds();
        prevPosition_ = c->anchoredPosition();
        hasPrev_ = true;
    }
}

void ScrollRect::OnDisabled() {
    // Further drag events are ignored until a new OnBeginDrag.
    dragging_ = false;
    scrolling_ = false;
    velocity_ = {};
}

// The pointer is borrowed: the lock ends with this call, so use it at once and don't store it.
RectTransform* ScrollRect::content() const {
    auto c = content_.lock();
    return c && !c->IsDestroyed() ? c.get() : nullptr;
}
void ScrollRect::SetContent(const std::shared_ptr<RectTransform>& r) {
    content_ = r;
}

RectTransform* ScrollRect::viewport() const {
    auto c = viewport_.lock();
    if (c && !c->IsDestroyed()) return c.get();
    // With no viewport set, or a destroyed one, the element's own rectangle serves as the view.
    return dynamic_cast<RectTransform*>(transform());
}
void ScrollRect::SetViewport(const std::shared_ptr<RectTransform>& r) {
    viewport_ = r;
}

Scrollbar* ScrollRect::horizontalScrollbar() const {
    auto s = horizontalScrollbar_.lock();
    return s && !s->IsDestroyed() ? s.get() : nullptr;
}
void ScrollRect::SetHorizontalScrollbar(const std::shared_ptr<Scrollbar>& s) {
    horizontalScrollbar_ = s;
}
Scrollbar* ScrollRect::verticalScrollbar() const {
    auto s = verticalScrollbar_.lock();
    return s && !s->IsDestroyed() ? s.get() : nullptr;
}
void ScrollRect::SetVerticalScrollbar(const std::shared_ptr<Scrollbar>& s) {
    verticalScrollbar_ = s;
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
    auto* vp = viewport();
    if (!vp) return {};
    Rect r = vp->rect();
    return {{r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
    auto* c = content();
    auto* vp = viewport();
    if (!c || !vp) return {};
    auto corners = c->GetWorldCorners();
    Affine2D toView = vp->WorldToLocal();
    // Start at the opposite extremes so the first corner replaces them. Taking the box around all
    // four corners also covers rotated content.
    Vector2 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vector2 mx{-mn.x, -mn.y};
    for (auto& w : corners) {
        Vector3 p = toView.Apply(w);
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    Bounds b{mn, mx};
    // Content smaller than the view counts as view-sized, placed by its pivot.
    Bounds view = ViewBounds();
    Vector2 pivot = c->pivot();
    for (int axis = 0; axis < 2; ++axis) {
        float excess = At(view.size(), axis) - At(b.size(), axis);
        if (excess > 0) {
            // Shifts the center so that the enlarged box grows away from the pivot. Content from
            // 10 to 50 in a view of 100 with pivot 1 has excess 60; its center goes from 30 to 0
            // and the box becomes -50 to 50, with the top edge unmoved.
            float center = At(b.center(), axis) - excess * (At(pivot, axis) - 0.5f);
            float half = At(view.size(), axis) / 2;
            At(b.min, axis) = center - half;
            At(b.max, axis) = center + half;
        }
    }
    return b;
}

// The correction needed if the content were moved by delta; zero on an axis that is locked or
// already covers the view.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset{};
    if (movementType_ == MovementType::Unrestricted) return offset;
    Bounds view = ViewBounds(), cb = ContentBounds();
    Vector2 mn = cb.min + delta, mx = cb.max + delta;
    for (int axis = 0; axis < 2; ++axis) {
        if (axis == 0 ? !horizontal_ : !vertical_) continue;
        float maxOffset = At(view.max, axis) - At(mx, axis);
        float minOffset = At(view.min, axis) - At(mn, axis);
        // With a view of 0 to 100, content at 10 to 310 gives -10 and content at -210 to 90 gives
        // 10. Content counts as at least view-sized, so both gaps can't be open together. The
        // tolerance ignores rounding noise.
        if (minOffset < -0.001f)
            At(offset, axis) = minOffset;
        else if (maxOffset > 0.001f)
            At(offset, axis) = maxOffset;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    auto* c = content();
    if (!c) return;
    Vector2 now = c->anchoredPosition();
    // A locked axis keeps its current value whatever the caller computed.
    if (!horizontal_) p.x = now.x;
    if (!vertical_) p.y = now.y;
    if (!(p == now)) c->SetAnchoredPosition(p);
}

float ScrollRect::NormalizedOn(int axis) const {
    Bounds view = ViewBounds(), cb = ContentBounds();
    float cs = At(cb.size(), axis), vs = At(view.size(), axis);
    // Nothing is hidden, so the division below would have no meaning; the answer is just one end
    // or the other.
    if (cs <= vs || Approximately(cs, vs)) return At(view.min, axis) > At(cb.min, axis) ? 1.f : 0.f;
    // The hidden part below the view over all that is hidden: view 0 to 100 and content -50 to 250
    // give 50 / 200 = 0.25. It isn't clamped, so overstretched content reads below 0 or above 1.
    return (At(view.min, axis) - At(cb.min, axis)) / (cs - vs);
}

void ScrollRect::SetNormalizedOn(int axis, float value) {
    auto* c = content();
    if (!c || !std::isfinite(value)) return;
    Bounds view = ViewBounds(), cb = ContentBounds();
    float hidden = At(cb.size(), axis) - At(view.size(), axis);
    // The inverse of NormalizedOn: 0.25 with 200 hidden puts the content's lower edge at -50. The
    // content then moves by the difference to its present edge.
    float contentMin = At(view.min, axis) - value * hidden;
    Vector3 local = c->localPosition();
    float next = (axis == 0 ? local.x : local.y) + contentMin - At(cb.min, axis);
    // Tiny differences are dropped, which also leaves the running velocity alone.
    if (std::fabs((axis == 0 ? local.x : local.y) - next) > 0.01f) {
        (axis == 0 ? local.x : local.y) = next;
        // Writes the plain local position; the content's next Sync derives the anchored position
        // from it.
        c->SetLocalPosition(local);
        At(velocity_, axis) = 0;
    }
}

Vector2 ScrollRect::normalizedPosition() const {
    return {NormalizedOn(0), NormalizedOn(1)};
}
void ScrollRect::SetNormalizedPosition(Vector2 p) {
    SetNormalizedOn(0, p.x);
    SetNormalizedOn(1, p.y);
}
float ScrollRect::horizontalNormalizedPosition() const {
    return NormalizedOn(0);
}
void ScrollRect::SetHorizontalNormalizedPosition(float v) {
    SetNormalizedOn(0, v);
}
float ScrollRect::verticalNormalizedPosition() const {
    return NormalizedOn(1);
}
void ScrollRect::SetVerticalNormalizedPosition(float v) {
    SetNormalizedOn(1, v);
}

void ScrollRect::OnBeginDrag(const PointerEvent& e) {
    if (e.button != PointerButton::Left || !IsActiveAndEnabled() || !content()) return;
    auto* vp = viewport();
    // Stays the starting point if the pointer's ray misses the viewport's plane.
    pointerStartLocal_ = {};
    RectTransform::ScreenPointToLocalPointInRectangle(*vp, e.position, e.pressEventCamera(),
                                                      pointerStartLocal_);
    contentStartPosition_ = content()->anchoredPosition();
    // Grabbing moving content stops it.
    velocity_ = {};
    dragging_ = true;
}

void ScrollRect::OnDrag(const PointerEvent& e) {
    if (!dragging_ || e.button != PointerButton::Left || !IsActiveAndEnabled() || !content()) return;
    Vector2 local;
    if (!RectTransform::ScreenPointToLocalPointInRectangle(*viewport(), e.position, e.pressEventCamera(),
                                                           local))
        return;
    // Measured from the start of the drag rather than from the last event, so rounding doesn't add
    // up.
    Vector2 position = contentStartPosition_ + (local - pointerStartLocal_);
    Vector2 offset = CalculateOffset(position - content()->anchoredPosition());
    // First pulls the content fully back to the edge; Elastic then gives part of the pull back.
    // Dragged 100 too far in a view of 100, offset is -100 and the content rests about 35.5 past
    // the edge.
    position = position + offset;
    if (movementType_ == MovementType::Elastic) {
        Bounds view = ViewBounds();
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(const PointerEvent& e) {
    if (e.button != PointerButton::Left) return;
    // velocity_ is kept, so OnLateFrame can let the content glide on.
    dragging_ = false;
}

void ScrollRect::OnScroll(const PointerEvent& e) {
    if (!IsActiveAndEnabled() || !content()) return;
    Vector2 delta = e.scrollDelta;
    // Wheel "up" moves the content down.
    delta.y *= -1;
    if (vertical_ && !horizontal_) {
        // With one free axis the stronger component drives it: on a vertical-only view, a delta of
        // (3, -1) scrolls y by 3.
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal_ && !vertical_) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = content()->anchoredPosition() + delta * scrollSensitivity_;
    // Elastic content may overshoot here; OnLateFrame springs it back.
    if (movementType_ == MovementType::Clamped)
        position = position + CalculateOffset(position - content()->anchoredPosition());
    SetContentAnchoredPosition(position);
    // Holds until the end of the next OnLateFrame and makes the spring there three times slower.
    scrolling_ = true;
}

void ScrollRect::OnLateFrame() {
    auto* c = content();
    if (!c) return;
    float dt = Time::unscaledDeltaTime();
    Vector2 offset = CalculateOffset({});
    // While a drag is on, OnDrag alone places the content.
    if (!dragging_ && dt > 0 && (!(offset == Vector2{}) || !(velocity_ == Vector2{}))) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (movementType_ == MovementType::Elastic && At(offset, axis) != 0) {
                float speed = At(velocity_, axis);
                float smoothTime = scrolling_ ? elasticity_ * 3 : elasticity_;
                At(position, axis) =
                    SmoothDamp(At(c->anchoredPosition(), axis),
                               At(c->anchoredPosition(), axis) + At(offset, axis), speed, smoothTime, dt);
                // Below one unit per second the motion counts as finished; otherwise it would fade
                // without ever reaching zero.
                if (std::fabs(speed) < 1) speed = 0;
                At(velocity_, axis) = speed;
            } else if (inertia_) {
                // The rate is the share of speed left after one second, whatever the frame rate:
                // at 0.25, two half-second frames each keep half.
                At(velocity_, axis) *= std::pow(decelerationRate_, dt);
                if (std::fabs(At(velocity_, axis)) < 1) At(velocity_, axis) = 0;
                At(position, axis) += At(velocity_, axis) * dt;
            } else {
                At(velocity_, axis) = 0;
            }
        }
        // Inertia may have carried the content past the edge in this step.
        if (movementType_ == MovementType::Clamped)
            position = position + CalculateOffset(position - c->anchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia_ && dt > 0) {
        Vector2 now = c->anchoredPosition();
        // prevPosition_ still holds the last reported position, so this must come before the
        // update below.
        Vector2 newVelocity = (now - prevPosition_) * (1 / dt);
        // Blends towards the new speed to smooth out jerky input: a frame of 0.02 s takes over 20
        // percent, one of 0.1 s or longer takes all of it.
        float t = Clamp01(dt * 10);
        velocity_ = {velocity_.x + (newVelocity.x - velocity_.x) * t,
                     velocity_.y + (newVelocity.y - velocity_.y) * t};
    }
    Bounds view = ViewBounds(), cb = ContentBounds();
    Vector2 now = c->anchoredPosition();
    if (!hasPrev_ || !(view == prevViewBounds_) || !(cb == prevContentBounds_) || !(now == prevPosition_)) {
        UpdateScrollbars();
        onValueChanged_.Invoke(normalizedPosition());
        // Stores what was measured before the callbacks ran, so a listener that moves the content
        // causes another report next frame.
        prevViewBounds_ = view;
        prevContentBounds_ = cb;
        prevPosition_ = now;
        hasPrev_ = true;
    }
    scrolling_ = false;
}

void ScrollRect::UpdateScrollbars() {
    Bounds view = ViewBounds(), cb = ContentBounds();
    if (auto* h = horizontalScrollbar()) {
        float cs = cb.size().x;
        // The handle shows the visible share of the content and shrinks when overstretched: view
        // 100 and content 400 give 0.25, and 20 past the edge gives 80 / 400 = 0.2. Content
        // without size fills the bar.
        h->SetSize(cs > 0 ? Clamp01((view.size().x - std::fabs(CalculateOffset({}).x)) / cs) : 1.f);
        h->SetValueWithoutNotify(horizontalNormalizedPosition());
    }
    if (auto* v = verticalScrollbar()) {
        float cs = cb.size().y;
        v->SetSize(cs > 0 ? Clamp01((view.size().y - std::fabs(CalculateOffset({}).y)) / cs) : 1.f);
        v->SetValueWithoutNotify(verticalNormalizedPosition());
    }
}

}  // namespace platform
