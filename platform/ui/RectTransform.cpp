/*
 * Derives each element's local position as a reference point between its anchors plus its anchored
 * position. derivedLocal_ remembers the last derived result, so Sync can tell a position written
 * from outside and turn it into an anchored position instead of overwriting it. Reads sync lazily,
 * up the chain where world placement matters. Setters that change the rectangle go through
 * ChangeRect, which syncs the descendants before and after the change.
 */
#include "platform/ui/RectTransform.h"

#include <cmath>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/Camera.h"
#include "platform/ui/UiFields.h"

namespace platform {
namespace {
// A type test without dynamic_cast: the sync passes run over whole canvases every frame.
RectTransform* AsRect(Transform* t) {
    return t && t->Type().Is(RectTransform::StaticType()) ? static_cast<RectTransform*>(t) : nullptr;
}
}  // namespace

void RectTransform::VisitFields(FieldVisitor& v) {
    Transform::VisitFields(v);
    v.Visit("anchorMin", PropertyField<&RectTransform::anchorMin, &RectTransform::SetAnchorMin>(*this));
    v.Visit("anchorMax", PropertyField<&RectTransform::anchorMax, &RectTransform::SetAnchorMax>(*this));
    v.Visit("pivot", PropertyField<&RectTransform::pivot, &RectTransform::SetPivot>(*this));
    v.Visit("sizeDelta", PropertyField<&RectTransform::sizeDelta, &RectTransform::SetSizeDelta>(*this));
    v.Visit("anchoredPosition",
            PropertyField<&RectTransform::anchoredPosition, &RectTransform::SetAnchoredPosition>(*this));
}

void RectTransform::CopyFrom(const Transform& other) {
    Transform::CopyFrom(other);
    if (auto* r = dynamic_cast<const RectTransform*>(&other)) {
        anchorMin_ = r->anchorMin_;
        anchorMax_ = r->anchorMax_;
        pivot_ = r->pivot_;
        sizeDelta_ = r->sizeDelta_;
        anchoredPosition_ = r->anchoredPosition_;
        // Sync compares this with localPosition_; keeping the old value would make the copied
        // position look like an outside write and replace the anchored position just copied.
        derivedLocal_ = r->derivedLocal_;
    } else {
        // A plain transform's local position becomes the offset from the anchors.
        anchoredPosition_ = {localPosition_.x, localPosition_.y};
        // Equal to the local position, so the next Sync keeps the offset instead of subtracting
        // the reference point from it.
        derivedLocal_ = anchoredPosition_;
    }
}

Rect RectTransform::RectIn(const Rect& parent) const {
    float w = parent.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
    float h = parent.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
    return {-pivot_.x * w, -pivot_.y * h, w, h};
}

// The point at the pivot's fraction between the anchors, in the parent's local space. For a parent
// at x -200 with width 400 and anchors 0.25 to 0.75, pivot 0 gives -100 and pivot 0.5 gives 0.
Vector2 RectTransform::ReferencePoint(const Rect& parent) const {
    float rx = anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x;
    float ry = anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y;
    return {parent.x + parent.width * rx, parent.y + parent.height * ry};
}

Rect RectTransform::parentRect() const {
    auto* p = AsRect(parent());
    return p ? p->rect() : Rect{};
}

// Recurses through parentRect() up to the first parent that is no rect transform. It needs no
// Sync, since sizes don't depend on local positions.
Rect RectTransform::rect() const {
    return RectIn(parentRect());
}

void RectTransform::Sync() const {
    Sync(parentRect());
}

void RectTransform::Sync(const Rect& parent) const {
    // Const reads call this, yet it has to write the inherited localPosition_.
    auto* self = const_cast<RectTransform*>(this);
    Vector2 ref = ReferencePoint(parent);
    // An outside write counts against the reference point passed in, so this must run before that
    // point changes. With reference 50 and anchored 10, local is 60; if someone writes 80,
    // anchored becomes 30, and a later reference of 70 gives local 100.
    if (localPosition_.x != derivedLocal_.x || localPosition_.y != derivedLocal_.y)
        anchoredPosition_ = {localPosition_.x - ref.x, localPosition_.y - ref.y};
    self->localPosition_.x = ref.x + anchoredPosition_.x;
    self->localPosition_.y = ref.y + anchoredPosition_.y;
    // Stored from the final value, so the exact float comparison above holds until someone else
    // writes.
    derivedLocal_ = {localPosition_.x, localPosition_.y};
}

void RectTransform::SyncChain() const {
    // Top down, so each element sees its parent's final rectangle (only sizes matter for that, but every
    // ancestor's local position feeds the world placement).
    Transform* chain[64];
    int n = 0;
    // chain[0] is this element and the highest ancestor comes last, hence the backward loop below.
    // The bound keeps the walk inside the array.
    for (const Transform* t = this; t && n < 64; t = t->parent()) chain[n++] = const_cast<Transform*>(t);
    Rect parent{};
    bool parentIsRect = false;
    for (int i = n - 1; i >= 0; --i) {
        if (auto* r = AsRect(chain[i])) {
            Rect pr = parentIsRect ? parent : Rect{};
            r->Sync(pr);
            parent = r->RectIn(pr);
            parentIsRect = true;
        } else {
            // The next rect element below starts from an empty parent rectangle, as parentRect()
            // would give it.
            parentIsRect = false;
        }
    }
}

namespace {
// Rect elements under a plain transform have no parent rectangle; their own subtrees still need a pass.
void SyncUnderPlain(GameObject* go) {
    // Descends through plain transforms only until it meets a rect element, whose SyncSubtree
    // handles everything below it.
    for (auto& child : go->children()) {
        if (auto* r = AsRect(child->transform()))
            r->SyncSubtree();
        else
            SyncUnderPlain(child.get());
    }
}
}  // namespace

// Hands each rectangle down as it goes, so no child has to climb to the root through parentRect().
void RectTransform::SyncDescendants(const Rect& ownRect) const {
    auto* go = gameObject();
    if (!go) return;
    for (auto& child : go->children()) {
        if (auto* r = AsRect(child->transform())) {
            r->Sync(ownRect);
            r->SyncDescendants(r->RectIn(ownRect));
        } else {
            SyncUnderPlain(child.get());
        }
    }
}

void RectTransform::SyncSubtree() {
    Rect pr = parentRect();
    Sync(pr);
    SyncDescendants(RectIn(pr));
}

Rect RectTransform::SyncWithParent(const Rect& parentRect) {
    Sync(parentRect);
    return RectIn(parentRect);
}

// Runs one change to an anchor, pivot or size value and keeps the whole subtree consistent. The
// change may touch only this element's own values, because pr is reused afterwards.
template <class F>
void RectTransform::ChangeRect(F&& change) {
    // Settles this element's own pending outside write while the old anchors and pivot still
    // apply.
    SyncChain();
    Rect pr = parentRect();
    // Take over positions written from outside against the old rectangle before it changes.
    SyncDescendants(RectIn(pr));
    // Suppose a child was written to local 30 at reference 0 and the change moves its reference to
    // 50. Thanks to the pass above its anchored value is 30 and it ends at 80; without it, the
    // child would stay at 30 with an anchored value of -20.
    change();
    Sync(pr);
    SyncDescendants(RectIn(pr));
}

void RectTransform::SetAnchorMin(Vector2 v) {
    // An equal value returns early and saves two passes over the subtree.
    if (v == anchorMin_) return;
    ChangeRect([&] { anchorMin_ = v; });
}

void RectTransform::SetAnchorMax(Vector2 v) {
    if (v == anchorMax_) return;
    ChangeRect([&] { anchorMax_ = v; });
}

void RectTransform::SetPivot(Vector2 v) {
    if (v == pivot_) return;
    ChangeRect([&] { pivot_ = v; });
}

void RectTransform::SetSizeDelta(Vector2 v) {
    if (v == sizeDelta_) return;
    ChangeRect([&] { sizeDelta_ = v; });
}

Vector2 RectTransform::anchoredPosition() const {
    Sync();
    return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    Rect pr = parentRect();
    // Absorbs any outside write first; otherwise the second Sync would find the mismatch and
    // replace v. Descendants need no pass, because the rectangle keeps its size.
    Sync(pr);
    anchoredPosition_ = v;
    Sync(pr);
}

Vector3 RectTransform::anchoredPosition3D() const {
    Vector2 a = anchoredPosition();
    return {a.x, a.y, localPosition_.z};
}

void RectTransform::SetAnchoredPosition3D(Vector3 v) {
    SetAnchoredPosition({v.x, v.y});
    // Anchoring covers x and y only, so z is stored directly.
    localPosition_.z = v.z;
}

Vector2 RectTransform::offsetMin() const {
    Vector2 a = anchoredPosition();
    return {a.x - sizeDelta_.x * pivot_.x, a.y - sizeDelta_.y * pivot_.y};
}

// Moves the lower-left corner and leaves the upper-right one in place. With pivot 0.5, size 100
// and anchored 0, going from -50 to -30 gives d 20, size 80 and anchored 10, so offsetMax stays
// 50.
void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 current = offsetMin();
    Vector2 d{v.x - current.x, v.y - current.y};
    Vector2 a = anchoredPosition();
    SetSizeDelta({sizeDelta_.x - d.x, sizeDelta_.y - d.y});
    SetAnchoredPosition({a.x + d.x * (1 - pivot_.x), a.y + d.y * (1 - pivot_.y)});
}

Vector2 RectTransform::offsetMax() const {
    Vector2 a = anchoredPosition();
    return {a.x + sizeDelta_.x * (1 - pivot_.x), a.y + sizeDelta_.y * (1 - pivot_.y)};
}

// The mirror case, with the lower-left corner fixed: from 50 to 70 the same element gets size 120
// and anchored 10, and offsetMin stays -50.
void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 current = offsetMax();
    Vector2 d{v.x - current.x, v.y - current.y};
    Vector2 a = anchoredPosition();
    SetSizeDelta({sizeDelta_.x + d.x, sizeDelta_.y + d.y});
    SetAnchoredPosition({a.x + d.x * pivot_.x, a.y + d.y * pivot_.y});
}

// Solves RectIn for sizeDelta: a width of 180 in a parent 400 wide with anchors 0.25 to 0.75 needs
// 180 - 200 = -20.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Rect pr = parentRect();
    Vector2 s = sizeDelta_;
    if (axis == Axis::Horizontal)
        s.x = size - pr.width * (anchorMax_.x - anchorMin_.x);
    else
        s.y = size - pr.height * (anchorMax_.y - anchorMin_.y);
    SetSizeDelta(s);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    bool vertical = edge == Edge::Top || edge == Edge::Bottom;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float anchor = end ? 1.f : 0.f;
    Vector2 aMin = anchorMin_, aMax = anchorMax_, s = sizeDelta_, a = anchoredPosition();
    float p = vertical ? pivot_.y : pivot_.x;
    // Both anchors meet on the edge, so the position counts from it and sizeDelta is the full
    // size. Right edge, inset 10, size 100 and pivot 0.5 give -60, a span from -110 to -10. The
    // other axis keeps its values.
    float pos = end ? -inset - size * (1 - p) : inset + size * p;
    if (vertical) {
        aMin.y = aMax.y = anchor;
        s.y = size;
        a.y = pos;
    } else {
        aMin.x = aMax.x = anchor;
        s.x = size;
        a.x = pos;
    }
    SetAnchorMin(aMin);
    SetAnchorMax(aMax);
    SetSizeDelta(s);
    SetAnchoredPosition(a);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
            Vector3{r.xMax(), r.yMin(), 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    auto c = GetLocalCorners();
    Affine2D m = LocalToWorld();
    for (auto& p : c) p = m.Apply(p);
    return c;
}

Vector3 RectTransform::localPosition() const {
    Sync();
    return localPosition_;
}

Vector3 RectTransform::position() const {
    SyncChain();
    return Transform::position();
}

void RectTransform::SetPosition(Vector3 world) {
    // The ancestors must be current before the world position is converted to a local one; the
    // Sync afterwards turns the result into an anchored position.
    SyncChain();
    Transform::SetPosition(world);
    Sync();
}

Affine2D RectTransform::LocalToWorld() const {
    SyncChain();
    return Transform::LocalToWorld();
}

bool RectTransform::ScreenPointToWorldPointInRectangle(const RectTransform& rt, Vector2 screen,
                                                       const Camera* camera, Vector3& world) {
    Vector3 planePoint = rt.position();
    if (!camera) {
        // Without a camera, screen pixels are world units and only the depth comes from the
        // element.
        world = {screen.x, screen.y, planePoint.z};
        return true;
    }
    Ray ray = camera->ScreenPointToRay(screen);
    // Elements only turn about z, so their plane always faces along z.
    if (std::fabs(ray.direction.z) < 1e-6f) return false;
    float distance = (planePoint.z - ray.origin.z) / ray.direction.z;
    // Rejects planes behind the ray's origin, and NaN as well because the test is negated.
    if (!(distance >= 0)) return false;
    world = ray.GetPoint(distance);
    return true;
}

bool RectTransform::ScreenPointToLocalPointInRectangle(const RectTransform& rt, Vector2 screen,
                                                       const Camera* camera, Vector2& local) {
    Vector3 world;
    // On a miss, local keeps the caller's value.
    if (!ScreenPointToWorldPointInRectangle(rt, screen, camera, world)) return false;
    Vector3 l = rt.InverseTransformPoint(world);
    local = {l.x, l.y};
    return true;
}

bool RectTransform::RectangleContainsScreenPoint(const RectTransform& rt, Vector2 screen,
                                                 const Camera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rt, screen, camera, local)) return false;
    return rt.rect().Contains(local);
}

Vector2 RectTransform::WorldToScreenPoint(const Camera* camera, Vector3 world) {
    if (!camera) return {world.x, world.y};
    Vector3 s = camera->WorldToScreenPoint(world);
    return {s.x, s.y};
}

}  // namespace platform
