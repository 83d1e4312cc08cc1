/*
 * Lets touches through the hole and picks the stencil test that keeps the dark image out of it.
 */
#include "game/screens/MHole.h"

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace archery {

QREGISTER(MHole);
QREGISTER(MHoleImage);

bool MHole::IsRaycastLocationValid(platform::Vector2 screenPoint, const platform::Camera* eventCamera) {
    if (!IsActiveAndEnabled()) return true;
    auto* rt = rectTransform();
    // Without a rect transform there is no hole, so the point counts as outside.
    return !(rt && platform::RectTransform::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera));
}

platform::Graphic::MaskCompare MHoleImage::maskComparison() const {
    // Depth 0 means no mask applies, so there is nothing to invert.
    if (StencilDepth() == 0) return MaskCompare::Equal;
    if (const platform::GameObject* go = gameObject())
        for (auto& c : go->components())
            if (!c->IsDestroyed() && c->Type().Is(platform::Mask::StaticType()) &&
                static_cast<platform::Mask*>(c.get())->MaskEnabled())
                return MaskCompare::Equal;
    return MaskCompare::NotEqual;
}

}  // namespace archery
