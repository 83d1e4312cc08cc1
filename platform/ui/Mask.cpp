/*
 * Both masks answer raycasts from the RectTransform that OnCreated requests for their object.
 * While inactive or disabled they let every point through. Otherwise Mask tests the plain rect,
 * while RectMask2D brings the point into local space and tests it against the padded clipRect.
 */
#include "platform/ui/Mask.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace platform {

void Mask::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("showMaskGraphic", showMaskGraphic_);
}

void Mask::OnCreated() {
    if (auto* go = gameObject()) go->UseTransform<RectTransform>();
}

Graphic* Mask::graphic() const {
    return gameObject() ? gameObject()->GetComponent<Graphic>() : nullptr;
}

RectTransform* Mask::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

bool Mask::MaskEnabled() const {
    auto* g = graphic();
    return IsActiveAndEnabled() && g && g->IsActiveAndEnabled();
}

bool Mask::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
    if (!IsActiveAndEnabled()) return true;
    auto* rt = rectTransform();
    // Without a rect transform no point passes.
    return rt && RectTransform::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

void RectMask2D::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("padding", padding_);
}

void RectMask2D::OnCreated() {
    if (auto* go = gameObject()) go->UseTransform<RectTransform>();
}

RectTransform* RectMask2D::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

Rect RectMask2D::clipRect() const {
    auto* rt = rectTransform();
    if (!rt) return {};
    Rect r = rt->rect();
    // The origin moves by the near insets and the size loses both: x -50, width 100 with insets 10
    // and 20 gives x -40, width 70.
    return {r.x + padding_.x, r.y + padding_.y, r.width - padding_.x - padding_.z,
            r.height - padding_.y - padding_.w};
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) {
    if (!IsActiveAndEnabled()) return true;
    auto* rt = rectTransform();
    if (!rt) return true;
    Vector2 local;
    // Yields the point in the element's local space, which clipRect() also uses.
    if (!RectTransform::ScreenPointToLocalPointInRectangle(*rt, screenPoint, eventCamera, local))
        return false;
    return clipRect().Contains(local);
}

}  // namespace platform
