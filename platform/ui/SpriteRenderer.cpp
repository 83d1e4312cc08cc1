/*
 * Passes colour, flips and sorting order to a field visitor and derives local bounds from the
 * sprite.
 */
#include "platform/ui/SpriteRenderer.h"

#include "platform/io/Fields.h"

namespace platform {

void SpriteRenderer::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("color", color_);
    v("flipX", flipX_);
    v("flipY", flipY_);
    v("sortingOrder", sortingOrder_);
}

Rect SpriteRenderer::localBounds() const {
    auto s = sprite();
    if (!s) return {};
    Vector2 size = s->size();
    Vector2 pivot = s->pivot();
    // Pivot (0.5, 0.5) and size 2 by 1 give {-1, -0.5, 2, 1}.
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

}  // namespace platform
