#pragma once
// A sprite drawn in the world (not on a canvas): at its transform, sized by the sprite's pixels per unit,
// ordered by sorting order; drawn by the cameras that see its object's layer.
#include <memory>

#include "platform/core/Component.h"
#include "platform/ui/Sprite.h"

namespace platform {

class SpriteRenderer : public Component {
    QTYPE(SpriteRenderer, Component)
public:
    void VisitFields(FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    // Null when none is set or the sprite has been released.
    std::shared_ptr<Sprite> sprite() const { return Alive(sprite_) ? sprite_ : nullptr; }
    void SetSprite(std::shared_ptr<Sprite> s) { sprite_ = std::move(s); }
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool flipX() const { return flipX_; }
    void SetFlipX(bool on) { flipX_ = on; }
    bool flipY() const { return flipY_; }
    void SetFlipY(bool on) { flipY_ = on; }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int o) { sortingOrder_ = o; }

    // The sprite's rectangle in the object's local space (the pivot at the origin); empty without a sprite.
    Rect localBounds() const;

private:
    std::shared_ptr<Sprite> sprite_;
    Color color_{};
    bool flipX_ = false;
    bool flipY_ = false;
    int sortingOrder_ = 0;
};

}  // namespace platform
