/*
 * Computes what a renderer and raycasts need to know about a UI element: its final colour, its
 * mask depth, whether a screen point may hit it, and which part of an image a fill leaves visible.
 * Most answers come from walking the object hierarchy upwards at call time, so nothing is cached
 * and hierarchy changes need no notification. Image fills share one description of method, origin,
 * direction and amount. FillContains turns it into a sector through GetRadialFill or a rectangle
 * through FilledRect, then tests the point against that shape.
 */
#include "platform/ui/Graphic.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectTransform.h"

namespace platform {
namespace {
constexpr float kRadToDeg = 57.29577951308232f;

// fmod keeps the sign of its input, so negative angles need one more turn: -450 becomes -90, then
// 270.
float Wrap360(float degrees) {
    float r = std::fmod(degrees, 360.f);
    return r < 0 ? r + 360.f : r;
}
}  // namespace

// ---- Graphic ----

void Graphic::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("color", color_);
    v("raycastTarget", raycastTarget_);
    v("maskable", maskable_);
}

void Graphic::OnCreated() {
    if (auto* go = gameObject()) go->UseTransform<RectTransform>();
}

RectTransform* Graphic::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

// The search starts at the graphic's own object. A disabled canvas does not end it; the walk goes
// on to the next one above.
Canvas* Graphic::canvas() const {
    for (const GameObject* g = gameObject(); g; g = g->parent())
        for (auto& c : g->components())
            if (!c->IsDestroyed() && c->Type().Is(Canvas::StaticType()) && c->enabled())
                return static_cast<Canvas*>(c.get());
    return nullptr;
}

Color Graphic::EffectiveColor() const {
    Color c{color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b, color_.a * tint_.a};
    c.a *= rendererAlpha_ * CanvasGroup::GroupAlpha(gameObject());
    return c;
}

bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) const {
    bool ignoreParentGroups = false;
    for (const GameObject* g = gameObject(); g;) {
        // Cleared by a sort-overriding canvas but read only after the component loop, so the other
        // filters on the canvas's own object are still asked before the walk ends.
        bool continueTraversal = true;
        const auto& components = g->components();
        for (size_t i = 0; i < components.size(); ++i) {
            Component* c = components[i].get();
            if (c->IsDestroyed()) continue;
            if (auto* cv = dynamic_cast<Canvas*>(c); cv && cv->overrideSorting()) continueTraversal = false;
            auto* filter = dynamic_cast<RaycastFilter*>(c);
            if (!filter) continue;
            if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
                if (!group->enabled()) continue;
                if (!ignoreParentGroups && group->ignoreParentGroups()) {
                    // The group that ignores its parents is itself still asked. The flag then
                    // stays set for the rest of the walk, so groups met later are skipped while
                    // masks and other filters keep their say.
                    ignoreParentGroups = true;
                    if (!filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
                } else if (!ignoreParentGroups) {
                    if (!filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
                }
                continue;
            }
            if (!c->IsActiveAndEnabled()) continue;
            if (!filter->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
        }
        g = continueTraversal ? g->parent() : nullptr;
    }
    return true;
}

int Graphic::StencilDepth() const {
    if (!maskable_ || !gameObject()) return 0;
    // Stop at the nearest root or sort-overriding canvas.
    const GameObject* stop = nullptr;
    for (const GameObject* g = gameObject(); g; g = g->parent()) {
        auto* cv = g->GetComponent<Canvas>();
        if (cv && cv->enabled() && (cv->overrideSorting() || cv->isRootCanvas())) {
            stop = g;
            break;
        }
    }
    int depth = 0;
    // A graphic on the stopping canvas's own object has no ancestor inside that canvas. Without
    // this return the walk below would start at the parent, already past the stop, and count masks
    // outside.
    if (gameObject() == stop) return 0;
    for (const GameObject* g = gameObject()->parent(); g; g = g->parent()) {
        for (auto& c : g->components())
            if (!c->IsDestroyed() && c->Type().Is(Mask::StaticType()) &&
                static_cast<Mask*>(c.get())->MaskEnabled()) {
                ++depth;
                // Several masks on one object count as one level.
                break;
            }
        // Tested after counting, so a mask on the canvas object itself is included.
        if (g == stop) break;
    }
    return depth;
}

// ---- Image ----

void Image::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    // Not "type": that key names the component itself in templates.
    v("imageType", type_);
    v("preserveAspect", preserveAspect_);
    v("fillCenter", fillCenter_);
    v.Visit("fillMethod", PropertyField<&Image::fillMethod, &Image::SetFillMethod>(*this));
    v.Visit("fillAmount", PropertyField<&Image::fillAmount, &Image::SetFillAmount>(*this));
    v("fillClockwise", fillClockwise_);
    // Must come after fillMethod: changing the method resets the origin, and the origin is clamped
    // against the current method. Reading origin 1 first and then Horizontal into a default
    // Radial360 image would end with origin 0.
    v.Visit("fillOrigin", PropertyField<&Image::fillOrigin, &Image::SetFillOrigin>(*this));
}

std::shared_ptr<Sprite> Image::activeSprite() const {
    if (auto o = overrideSprite()) return o;
    return sprite();
}

void Image::SetFillMethod(FillMethod m) {
    if (m == fillMethod_) return;
    fillMethod_ = m;
    // Origin numbers mean different edges or corners for each method, so an old one is not carried
    // over. Setting the same method again returns earlier and keeps it.
    fillOrigin_ = 0;
}

void Image::SetFillAmount(float amount) {
    if (std::isfinite(amount)) fillAmount_ = Clamp01(amount);
}

void Image::SetFillOrigin(int origin) {
    // Linear fills have two origins, radial ones four: 3 becomes 1 for Horizontal but stays 3 for
    // Radial90.
    int count = (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) ? 2 : 4;
    fillOrigin_ = origin < 0 ? 0 : (origin >= count ? count - 1 : origin);
}

// Sprite and canvas each fall back to 100 when absent. A sprite at 200 on a canvas at 100 gives 2,
// so 256 sprite pixels span 128 units.
float Image::pixelsPerUnit() const {
    auto s = activeSprite();
    float spritePpu = s ? s->pixelsPerUnit() : 100.f;
    auto* c = canvas();
    float referencePpu = c ? c->referencePixelsPerUnit() : 100.f;
    return referencePpu > 0 ? spritePpu / referencePpu : spritePpu / 100.f;
}

void Image::SetNativeSize() {
    auto s = activeSprite();
    auto* rt = rectTransform();
    if (!s || !rt) return;
    float ppu = pixelsPerUnit();
    // Written as a negation so that NaN is rejected along with zero and negative values before the
    // divisions below.
    if (!(ppu > 0)) return;
    rt->SetAnchorMax(rt->anchorMin());
    rt->SetSizeDelta({s->rect().width / ppu, s->rect().height / ppu});
}

bool Image::GetRadialFill(RadialFill& out) const {
    if (type_ != ImageType::Filled) return false;
    // Angles grow counter-clockwise, so a clockwise sweep is negative. Radial360 from the bottom,
    // clockwise at 0.25, starts at 270 and sweeps -90, ending at 180, the left side.
    float sign = fillClockwise_ ? -1.f : 1.f;
    switch (fillMethod_) {
        case FillMethod::Radial360: {
            static const float starts[4] = {270, 0, 90, 180};  // bottom, right, top, left
            out.center = {0.5f, 0.5f};
            out.startDegrees = starts[fillOrigin_ & 3];
            out.sweepDegrees = sign * 360.f * fillAmount_;
            return true;
        }
        case FillMethod::Radial180: {
            // The half disc stands on the origin edge; a clockwise fill starts at the edge's clockwise-first
            // end.
            static const Vector2 centers[4] = {
                {0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};  // bottom, left, top, right
            static const float cwStarts[4] = {180, 90, 0, 270};
            static const float ccwStarts[4] = {0, 270, 180, 90};
            int o = fillOrigin_ & 3;
            out.center = centers[o];
            out.startDegrees = fillClockwise_ ? cwStarts[o] : ccwStarts[o];
            out.sweepDegrees = sign * 180.f * fillAmount_;
            return true;
        }
        case FillMethod::Radial90: {
            static const Vector2 centers[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // BL, TL, TR, BR
            // The two start tables hold opposite ends of the same quarter. At the bottom left,
            // clockwise runs from 90 down to 0 and counter-clockwise from 0 up to 90.
            static const float cwStarts[4] = {90, 0, 270, 180};
            static const float ccwStarts[4] = {0, 270, 180, 90};
            int o = fillOrigin_ & 3;
            out.center = centers[o];
            out.startDegrees = fillClockwise_ ? cwStarts[o] : ccwStarts[o];
            out.sweepDegrees = sign * 90.f * fillAmount_;
            return true;
        }
        default:
            return false;
    }
}

Rect Image::FilledRect() const {
    auto* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    if (type_ != ImageType::Filled) return r;
    if (fillMethod_ == FillMethod::Horizontal) {
        float w = r.width * fillAmount_;
        // A right-origin fill keeps its right edge fixed: x -100, width 200 and amount 0.25 give a
        // strip 50 wide starting at x 50.
        return {fillOrigin_ == 1 ? r.xMax() - w : r.x, r.y, w, r.height};
    }
    if (fillMethod_ == FillMethod::Vertical) {
        float h = r.height * fillAmount_;
        return {r.x, fillOrigin_ == 1 ? r.yMax() - h : r.y, r.width, h};
    }
    return r;
}

bool Image::FillContains(Vector2 p) const {
    auto* rt = rectTransform();
    if (!rt) return false;
    Rect r = rt->rect();
    bool inside = p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
    if (!inside) return false;
    if (type_ != ImageType::Filled) return true;
    // Needed because the tests below include their boundaries: an empty fill would otherwise still
    // contain its origin edge or its centre point.
    if (fillAmount_ <= 0) return false;
    RadialFill f;
    if (!GetRadialFill(f)) {
        Rect fr = FilledRect();
        return p.x >= fr.xMin() && p.x <= fr.xMax() && p.y >= fr.yMin() && p.y <= fr.yMax();
    }
    float sweep = std::fabs(f.sweepDegrees);
    if (sweep >= 360.f) return true;
    Vector2 c{r.x + r.width * f.center.x, r.y + r.height * f.center.y};
    float dx = p.x - c.x, dy = p.y - c.y;
    // The centre has no direction to measure, and it belongs to every non-empty sector.
    if (dx == 0 && dy == 0) return true;
    float angle = std::atan2(dy, dx) * kRadToDeg;
    // Measures how far the point lies from the start in the direction of the fill. With start 270
    // and sweep -90, a point at -135 gives 405, wrapped to 45, and is shown; a point at 0 gives
    // 270 and is not.
    float delta = f.sweepDegrees >= 0 ? Wrap360(angle - f.startDegrees) : Wrap360(f.startDegrees - angle);
    return delta <= sweep;
}

// ---- Text ----

void Text::VisitFields(FieldVisitor& v) {
    Graphic::VisitFields(v);
    v("text", text_);
    // Visited through the setter, which raises sizes below 1 to 1.
    v.Visit("fontSize", PropertyField<&Text::fontSize, &Text::SetFontSize>(*this));
    v("alignment", alignment_);
    v("fontStyle", fontStyle_);
    v("richText", richText_);
    v("lineSpacing", lineSpacing_);
    v("font", font_);
}

void RichLabel::VisitFields(FieldVisitor& v) {
    Text::VisitFields(v);
    v("enableWordWrapping", wordWrap_);
    v("enableAutoSizing", autoSize_);
    v("fontSizeMin", fontSizeMin_);
    v("fontSizeMax", fontSizeMax_);
}

}  // namespace platform
