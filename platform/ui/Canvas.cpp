/*
 * Sizes and places root canvases from the screen or a camera, works out their scale, and finds the
 * graphics under a screen point. Enabled canvases and raycasters keep themselves in two lists of
 * raw pointers, which the event system walks for layout and for hit tests. UpdateLayout gets its
 * factor from the scaler on the root canvas, then writes rect, scale, rotation and position to the
 * transform. A raycast walks the whole tree from the root canvas to number the graphics, then
 * filters and sorts the hits of one raycaster. Group interactivity is cached per object by version
 * numbers, while group alpha is multiplied afresh on each call.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Camera.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"

namespace platform {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.f;

// Built on first use, so it does not depend on the order of static initialisation. The pointers do
// not own their canvases, so a canvas must leave the list before its memory goes.
std::vector<Canvas*>& CanvasList() {
    static std::vector<Canvas*> list;
    return list;
}
std::vector<GraphicRaycaster*>& RaycasterList() {
    static std::vector<GraphicRaycaster*> list;
    return list;
}
// Incremented before use, so the first enabled canvas gets 1 and 0 remains for one that was never
// enabled. Enabling a canvas again gives it a new, higher number.
long long nextRenderOrder = 0;

template <class T>
void Remove(std::vector<T*>& v, T* item) {
    // Removing an item that is not in the list changes nothing, so OnDisabled and the destructor
    // can both call this for the same object.
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
}

// Nothing is compared here; all four values go straight to the setters.
void SetIfDifferent(RectTransform& rt, Vector2 aMin, Vector2 aMax, Vector2 pivot, Vector2 size) {
    rt.SetAnchorMin(aMin);
    rt.SetAnchorMax(aMax);
    rt.SetPivot(pivot);
    rt.SetSizeDelta(size);
}

}  // namespace

// ---- Canvas ----

void Canvas::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("renderMode", renderMode_);
    v("worldCamera", worldCamera_);
    v("pixelPerfect", pixelPerfect_);
    v("planeDistance", planeDistance_);
    v("overrideSorting", overrideSorting_);
    v("sortingOrder", sortingOrder_);
    v("scaleFactor", scaleFactor_);
    v("referencePixelsPerUnit", referencePixelsPerUnit_);
}

void Canvas::OnCreated() {
    if (auto* go = gameObject()) go->UseTransform<RectTransform>();
}

// Also here: an object freed without being destroyed never disables its components.
Canvas::~Canvas() {
    Remove(CanvasList(), this);
}

// The canvas is listed and laid out at once, so it has its size before the next frame begins.
// EventSystem::Current() is called for its side effect: it creates the event system if the engine
// has none yet.
void Canvas::OnEnabled() {
    renderOrder_ = ++nextRenderOrder;
    CanvasList().push_back(this);
    EventSystem::Current();
    UpdateLayout();
}

void Canvas::OnDisabled() {
    Remove(CanvasList(), this);
}

// This is the live list, which changes as canvases are enabled and disabled. Copy it before a loop
// that may run other code, as ForceUpdateCanvases does.
const std::vector<Canvas*>& Canvas::allCanvases() {
    return CanvasList();
}

void Canvas::SetRenderMode(RenderMode m) {
    renderMode_ = m;
    UpdateLayout();
}

// A destroyed camera can still be locked while something holds it, hence the second test. The
// shared pointer ends here, so the result does not keep the camera alive.
Camera* Canvas::worldCamera() const {
    auto c = worldCamera_.lock();
    return c && !c->IsDestroyed() ? c.get() : nullptr;
}

void Canvas::SetWorldCamera(const std::shared_ptr<Camera>& camera) {
    worldCamera_ = camera;
    UpdateLayout();
}

void Canvas::SetPlaneDistance(float d) {
    if (std::isfinite(d)) planeDistance_ = d;
    UpdateLayout();
}

// Zero, negative and non-finite values leave the old factor in place, because UpdateLayout divides
// by it. No layout runs here; the next UpdateLayout picks up the new value.
void Canvas::SetScaleFactor(float f) {
    if (std::isfinite(f) && f > 0) scaleFactor_ = f;
}

RectTransform* Canvas::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

namespace {
// Tests the component's own enabled flag, not whether its object is active, so a canvas on an
// inactive ancestor still counts as one.
Canvas* EnabledCanvasOn(const GameObject* g) {
    for (auto& c : g->components())
        if (!c->IsDestroyed() && c->Type().Is(Canvas::StaticType()) && c->enabled())
            return static_cast<Canvas*>(c.get());
    return nullptr;
}
}  // namespace

bool Canvas::isRootCanvas() const {
    auto* go = gameObject();
    for (const GameObject* g = go ? go->parent() : nullptr; g; g = g->parent())
        if (EnabledCanvasOn(g)) return false;
    return true;
}

// The walk does not stop at the first canvas found, so the outermost enabled one wins. With none
// above, the result is this canvas itself, so it is never null.
Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    auto* go = gameObject();
    for (const GameObject* g = go ? go->parent() : nullptr; g; g = g->parent())
        if (auto* c = EnabledCanvasOn(g)) root = c;
    return root;
}

// The walk starts on the canvas's own object. A nested canvas with order 5 under a root with order
// 2 gives 2, or 5 once overrideSorting is set. The last line serves a canvas that is disabled and
// has no enabled canvas above it.
int Canvas::effectiveSortingOrder() const {
    for (const GameObject* g = gameObject(); g; g = g->parent())
        if (auto* c = EnabledCanvasOn(g); c && (c->overrideSorting_ || c->isRootCanvas()))
            return c->sortingOrder_;
    return sortingOrder_;
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    if (auto* go = root->gameObject())
        if (auto* scaler = go->GetComponent<CanvasScaler>(); scaler && scaler->enabled())
            return scaler->ComputeScaleFactor(Screen::size());
    return root->scaleFactor_;
}

float Canvas::referencePixelsPerUnit() const {
    const Canvas* root = rootCanvas();
    if (auto* go = root->gameObject())
        if (auto* scaler = go->GetComponent<CanvasScaler>(); scaler && scaler->enabled()) {
            float p = scaler->referencePixelsPerUnit();
            if (scaler->uiScaleMode() == ScaleMode::ConstantPhysicalSize && scaler->defaultSpriteDPI() > 0) {
                // Units per inch, indexed by PhysicalUnit, so the entries must stay in the order
                // of that enum. ComputeScaleFactor has the same table, and the two must agree.
                static const float unitDpi[5] = {2.54f, 25.4f, 1.f, 72.f, 6.f};
                // Rescales from the sprite DPI to the physical unit: 100 pixels per unit, points
                // and a sprite DPI of 96 give 100 * 72 / 96 = 75.
                p = p * unitDpi[static_cast<int>(scaler->physicalUnit())] / scaler->defaultSpriteDPI();
            }
            return p;
        }
    return root->referencePixelsPerUnit_;
}

// The root's mode decides, so a nested canvas's own mode and camera are ignored. A null result
// makes Collect work directly in screen pixels.
Camera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode_ == RenderMode::ScreenSpaceOverlay) return nullptr;
    return root->worldCamera();
}

void Canvas::UpdateLayout() {
    // World-space canvases keep the placement they were given, and nested ones are not sized from
    // the screen.
    if (!IsActiveAndEnabled() || renderMode_ == RenderMode::WorldSpace || !isRootCanvas()) return;
    auto* rt = rectTransform();
    if (!rt) return;
    Camera* cam = renderMode_ == RenderMode::ScreenSpaceCamera ? worldCamera() : nullptr;
    Rect px = cam ? cam->pixelRect()
                  : Rect{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    // An empty screen or viewport keeps the last layout; going on would divide by a zero height
    // below.
    if (px.width <= 0 || px.height <= 0) return;
    float sf = scaleFactor();
    // With both anchors on the same corner the size delta is the whole size. A 1600x1200 screen
    // with factor 2 gives a rect of 800x600 units.
    SetIfDifferent(*rt, {0, 0}, {0, 0}, {0.5f, 0.5f}, {px.width / sf, px.height / sf});

    Vector3 worldPos;
    float worldRot = 0;
    float k = sf;
    if (cam) {
        Transform* ct = cam->transform();
        Vector3 cp = ct ? ct->position() : Vector3{};
        worldRot = ct ? ct->rotation() : 0.f;
        worldPos = {cp.x, cp.y, cp.z + planeDistance_};
        // Height of the camera's view at the canvas plane. In perspective, a field of view of 60
        // degrees at distance 100 gives 2 * 100 * tan(30°), about 115.5.
        float viewHeight = cam->orthographic()
                               ? 2 * cam->orthographicSize()
                               : 2 * planeDistance_ * std::tan(cam->fieldOfView() * 0.5f * kDegToRad);
        // World units per canvas unit, chosen so that the rect fills the view. With a view 10
        // high, 1000 pixels and factor 2, k is 0.02, and the rect's 500 units become 10 again.
        k = viewHeight * sf / px.height;
    } else {
        // For an overlay one world unit is one pixel. The pivot is the middle of the rect, so the
        // position is the middle of the screen.
        worldPos = {px.x + px.width / 2, px.y + px.height / 2, 0};
    }
    Transform* parent = rt->parent();
    Vector3 ps = parent ? parent->lossyScale() : Vector3{1, 1, 1};
    // Divides out the parents' scale so that the canvas ends up at k in the world. An axis on
    // which the parent's scale is zero takes k undivided.
    Vector3 scale{ps.x != 0 ? k / ps.x : k, ps.y != 0 ? k / ps.y : k, ps.z != 0 ? k / ps.z : k};
    if (!(rt->localScale() == scale)) rt->SetLocalScale(scale);
    if (rt->rotation() != worldRot) rt->SetRotation(worldRot);
    // The tolerance keeps rounding in the computed world position from causing a write on each
    // call.
    Vector3 now = rt->position();
    if (std::fabs(now.x - worldPos.x) > 1e-4f || std::fabs(now.y - worldPos.y) > 1e-4f ||
        std::fabs(now.z - worldPos.z) > 1e-4f)
        rt->SetPosition(worldPos);
}

// Order matters: roots get their new size first, layout groups then run against it, and the
// subtrees are synced last, after the groups have placed their children. The copy keeps the loops
// valid if the list changes meanwhile.
void Canvas::ForceUpdateCanvases() {
    auto canvases = CanvasList();
    for (auto* c : canvases) c->UpdateLayout();
    LayoutGroup::RunAll();
    for (auto* c : canvases)
        if (c->isRootCanvas())
            if (auto* rt = c->rectTransform()) rt->SyncSubtree();
}

// ---- CanvasScaler ----

void CanvasScaler::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("uiScaleMode", mode_);
    v("scaleFactor", scaleFactor_);
    v("referenceResolution", referenceResolution_);
    v("screenMatchMode", matchMode_);
    // Goes through the setter, so a value written by a visitor is clamped to 0..1 as well.
    v.Visit("matchWidthOrHeight",
            PropertyField<&CanvasScaler::matchWidthOrHeight, &CanvasScaler::SetMatchWidthOrHeight>(*this));
    v("physicalUnit", physicalUnit_);
    v("fallbackScreenDPI", fallbackScreenDPI_);
    v("defaultSpriteDPI", defaultSpriteDPI_);
    v("referencePixelsPerUnit", referencePixelsPerUnit_);
    v("dynamicPixelsPerUnit", dynamicPixelsPerUnit_);
}

float CanvasScaler::currentScaleFactor() const {
    return ComputeScaleFactor(Screen::size());
}

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
    float f = 1;
    switch (mode_) {
        case ScaleMode::ConstantPixelSize:
            f = scaleFactor_;
            break;
        case ScaleMode::ScaleWithScreenSize: {
            // A size that is zero or negative has no usable ratio or logarithm, so the factor
            // stays 1.
            if (referenceResolution_.x <= 0 || referenceResolution_.y <= 0 || screen.x <= 0 || screen.y <= 0)
                break;
            float rw = screen.x / referenceResolution_.x, rh = screen.y / referenceResolution_.y;
            switch (matchMode_) {
                case ScreenMatchMode::MatchWidthOrHeight: {
                    // Blending logarithms treats doubling and halving as equal and opposite. A
                    // 1600x300 screen over 800x600 has ratios 2 and 0.5; at match 0.5 the logs 1
                    // and -1 blend to 0, giving factor 1, where a plain average would give 1.25.
                    float logWeighted = Lerp(std::log2(rw), std::log2(rh), match_);
                    f = std::pow(2.f, logWeighted);
                    break;
                }
                case ScreenMatchMode::Expand:
                    // The smaller ratio keeps the canvas at least as large as the reference on
                    // both axes. 1600x900 over 800x600 has ratios 2 and 1.5, so Expand gives 1.5
                    // and Shrink gives 2.
                    f = std::min(rw, rh);
                    break;
                case ScreenMatchMode::Shrink:
                    f = std::max(rw, rh);
                    break;
            }
            break;
        }
        case ScaleMode::ConstantPhysicalSize: {
            static const float unitDpi[5] = {2.54f, 25.4f, 1.f, 72.f, 6.f};
            // Pixels per physical unit: 96 DPI in points is 96 / 72, about 1.33.
            f = fallbackScreenDPI_ / unitDpi[static_cast<int>(physicalUnit_)];
            break;
        }
    }
    // Catches settings such as a zero scale factor or DPI, so that callers can divide by the
    // result.
    return std::isfinite(f) && f > 0 ? f : 1.f;
}

// ---- CanvasGroup ----

void CanvasGroup::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Visit("alpha", PropertyField<&CanvasGroup::alpha, &CanvasGroup::SetAlpha>(*this));
    v("interactable", interactable_);
    v("blocksRaycasts", blocksRaycasts_);
    v("ignoreParentGroups", ignoreParentGroups_);
    // A visitor may have written the fields.
    GameObject::ComponentsChanged();
}

// An unchanged value returns early, because ComponentsChanged makes cached group answers stale and
// they must then be worked out again.
void CanvasGroup::SetInteractable(bool on) {
    if (interactable_ == on) return;
    interactable_ = on;
    GameObject::ComponentsChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool on) {
    if (ignoreParentGroups_ == on) return;
    ignoreParentGroups_ = on;
    GameObject::ComponentsChanged();
}

// Two cached layers: the final answer holds while the structure version matches, and the object's
// own groups are read again only after a component change. A null object allows interaction, which
// ends the recursion above the topmost parent.
bool CanvasGroup::GroupsAllowInteraction(const GameObject* go) {
    if (!go) return true;
    auto& state = go->inheritedState();
    if (state.version == GameObject::StructureVersion()) return state.interactable;
    // The object's own groups are looked at again only when components changed: moving a pooled instance
    // in and out of its pool re-reads none.
    if (state.ownVersion != GameObject::ComponentsVersion()) {
        bool allows = true, stop = false;
        for (auto& c : go->components()) {
            if (c->IsDestroyed() || !c->Type().Is(CanvasGroup::StaticType())) continue;
            auto* group = static_cast<CanvasGroup*>(c.get());
            if (!group->enabled()) continue;
            if (!group->interactable_) allows = false;
            // Gathered over the object's groups before it is used, so a group that ignores its
            // parents cuts off the ancestors but not the other groups on the same object.
            if (group->ignoreParentGroups_) stop = true;
        }
        state.ownVersion = GameObject::ComponentsVersion();
        state.ownInteractable = allows;
        state.ownStopsInheritance = stop;
    }
    // The parent's answer is kept on the parent too, so the controls of one panel share the walk up.
    bool allows =
        state.ownInteractable && (state.ownStopsInheritance || GroupsAllowInteraction(go->parent()));
    state.version = GameObject::StructureVersion();
    state.interactable = allows;
    return allows;
}

// Alpha 0.5 under a parent group of 0.8 gives 0.4; if the lower group ignores its parents the
// result is 0.5. Nothing is cached here, so SetAlpha needs no version change.
float CanvasGroup::GroupAlpha(const GameObject* go) {
    float a = 1;
    for (const GameObject* g = go; g; g = g->parent()) {
        bool stop = false;
        for (auto& c : g->components()) {
            if (c->IsDestroyed() || !c->Type().Is(CanvasGroup::StaticType())) continue;
            auto* group = static_cast<CanvasGroup*>(c.get());
            if (!group->enabled()) continue;
            a *= group->alpha_;
            if (group->ignoreParentGroups_) stop = true;
        }
        if (stop) break;
    }
    return a;
}

// ---- GraphicRaycaster ----

void GraphicRaycaster::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("ignoreReversedGraphics", ignoreReversedGraphics_);
}

GraphicRaycaster::~GraphicRaycaster() {
    Remove(RaycasterList(), this);
}

void GraphicRaycaster::OnEnabled() {
    RaycasterList().push_back(this);
    EventSystem::Current();
}

void GraphicRaycaster::OnDisabled() {
    Remove(RaycasterList(), this);
}

const std::vector<GraphicRaycaster*>& GraphicRaycaster::all() {
    return RaycasterList();
}

Canvas* GraphicRaycaster::canvas() const {
    auto* go = gameObject();
    return go ? go->GetComponent<Canvas>() : nullptr;
}

Camera* GraphicRaycaster::eventCamera() const {
    auto* c = canvas();
    return c ? c->eventCamera() : nullptr;
}

// RaycastAll compares these to tell whether two hits were numbered by the same walk. Falls back to
// itself when there is no canvas, or no raycaster on the root.
const GraphicRaycaster* GraphicRaycaster::rootRaycaster() const {
    auto* c = canvas();
    Canvas* root = c ? c->rootCanvas() : nullptr;
    if (!root || !root->gameObject()) return this;
    auto* r = root->gameObject()->GetComponent<GraphicRaycaster>();
    return r ? r : this;
}

namespace {

// State of one Collect walk. The depth counter and the hits build up across the recursion; the ray
// and camZ are set only when there is a camera.
struct RaycastPass {
    const GraphicRaycaster* self;
    const Camera* cam;
    Vector2 screen;
    Ray ray;
    float camZ = 0;
    int depth = 0;
    struct Hit {
        Graphic* graphic;
        int depth;
        Vector3 world;
        float distance;
    };
    std::vector<Hit> hits;
};

template <class T>
T* ComponentOf(const GameObject* go) {
    for (auto& c : go->components())
        if (!c->IsDestroyed() && c->Type().Is(T::StaticType())) return static_cast<T*>(c.get());
    return nullptr;
}

// Walks the root canvas top-down once: numbers every drawn graphic in drawing order, composes each element's
// placement on the way, and keeps the raycast targets of `self` (the nearest raycaster above them) whose rect
// holds the point.
void Collect(const GameObject* go, const GraphicRaycaster* owner, const Affine2D& parentWorld,
             const Rect& parentRect, bool parentIsRect, RaycastPass& pass) {
    if (!go->activeInHierarchy()) return;
    if (auto* cv = ComponentOf<Canvas>(go)) {
        // A disabled canvas ends the walk for its whole subtree, so graphics below it get no depth
        // number either.
        if (!cv->enabled()) return;
        // The new owner is passed down by value, so it applies to this subtree and siblings keep
        // the one above.
        if (auto* gr = ComponentOf<GraphicRaycaster>(go); gr && gr->enabled()) owner = gr;
    }
    Transform* t = go->transform();
    auto* rt = t && t->Type().Is(RectTransform::StaticType()) ? static_cast<RectTransform*>(t) : nullptr;
    Rect own{};
    if (rt) own = rt->SyncWithParent(parentIsRect ? parentRect : Rect{});
    Affine2D world = t ? parentWorld * t->LocalMatrix() : parentWorld;
    for (auto& c : go->components()) {
        if (!c->Type().Is(Graphic::StaticType())) continue;
        auto* g = static_cast<Graphic*>(c.get());
        if (!g->IsActiveAndEnabled()) continue;
        // The number is taken before the filters below, so non-targets and other raycasters'
        // graphics use up numbers too. That keeps depths comparable between raycasters under one
        // root.
        int d = pass.depth++;
        if (owner != pass.self || !g->raycastTarget() || !rt) continue;
        // The point where the pointer's ray meets the element's plane.
        Vector3 point;
        float distance = 0;
        if (pass.cam) {
            // A ray almost parallel to the plane would make the division below blow up.
            if (std::fabs(pass.ray.direction.z) < 1e-6f) continue;
            distance = (world.tz - pass.ray.origin.z) / pass.ray.direction.z;
            // Written as a negated test so that NaN is rejected along with planes behind the ray's
            // origin.
            if (!(distance >= 0)) continue;
            if (world.tz - pass.camZ > pass.cam->farClipPlane()) continue;
            point = pass.ray.GetPoint(distance);
        } else {
            point = {pass.screen.x, pass.screen.y, world.tz};
        }
        // Taken into the element's own space, where its rect is axis-aligned, so rotation and
        // scale need no special test.
        Vector3 local = world.Inverse().Apply(point);
        if (!own.Contains({local.x, local.y})) continue;
        pass.hits.push_back({g, d, point, distance});
    }
    // Children come after their parent's graphics and in order, so they get higher depths and
    // count as in front.
    for (auto& child : go->children()) Collect(child.get(), owner, world, own, rt != nullptr, pass);
}

}  // namespace

void GraphicRaycaster::Raycast(Vector2 screen, std::vector<RaycastResult>& results) const {
    Canvas* c = canvas();
    if (!IsActiveAndEnabled() || !c || !c->IsActiveAndEnabled()) return;
    Camera* cam = eventCamera();
    if (cam) {
        // A point outside the camera's viewport hits nothing; the edges at 0 and 1 still count as
        // inside.
        Vector3 vp = cam->ScreenToViewportPoint({screen.x, screen.y, 0});
        if (vp.x < 0 || vp.x > 1 || vp.y < 0 || vp.y > 1) return;
    }
    Canvas* root = c->rootCanvas();
    GameObject* rootObject = root->gameObject();
    if (!rootObject) return;
    RaycastPass pass;
    pass.self = this;
    pass.cam = cam;
    pass.screen = screen;
    if (cam) {
        pass.ray = cam->ScreenPointToRay(screen);
        pass.camZ = cam->transform() ? cam->transform()->position().z : 0.f;
    }
    // The root's parents place it in the world.
    Transform* rootParent = rootObject->transform() ? rootObject->transform()->parent() : nullptr;
    Affine2D parentWorld = rootParent ? rootParent->LocalToWorld() : Affine2D{};
    // Starts at the root even for a nested raycaster, so that numbering covers the whole tree. The
    // owner is null until a canvas with an enabled raycaster is met.
    Collect(rootObject, nullptr, parentWorld, Rect{}, false, pass);

    // Filters (masks, groups, cut-outs) only for the graphics under the point.
    std::vector<RaycastPass::Hit> hits;
    for (auto& h : pass.hits)
        if (h.graphic->Raycast(screen, cam)) hits.push_back(h);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastPass::Hit& a, const RaycastPass::Hit& b) { return a.depth > b.depth; });
    for (auto& h : hits) {
        Graphic* g = h.graphic;
        RaycastResult r;
        r.gameObject = g->gameObject()->Self();
        r.graphic = std::static_pointer_cast<Graphic>(g->shared_from_this());
        r.module = this;
        r.eventCamera = cam;
        r.distance = h.distance;
        r.depth = h.depth;
        r.worldPosition = h.world;
        Canvas* gc = g->canvas();
        r.sortingOrder = gc ? gc->effectiveSortingOrder() : 0;
        // Counts on from hits that earlier raycasters appended, which makes it unique in the list
        // and a final tie-breaker for RaycastAll.
        r.index = static_cast<int>(results.size());
        r.screenPosition = screen;
        results.push_back(std::move(r));
    }
}

}  // namespace platform
