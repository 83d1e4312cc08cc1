#pragma once
// The tutorial overlay's cut-out: MHole is a mask sized and placed to the hole that lets touches through
// inside its rectangle; MHoleImage, the dark full-screen image below it, draws everywhere except inside the
// masks above it (the inverted stencil comparison).
#include "platform/ui/Graphic.h"
#include "platform/ui/Mask.h"

namespace archery {

class MHole : public platform::Mask {
    QTYPE(MHole, platform::Mask)
public:
    // While active and enabled: true only outside the rectangle, so a touch inside the hole reaches what
    // lies below the overlay. Inactive or disabled: true everywhere.
    bool IsRaycastLocationValid(platform::Vector2 screenPoint, const platform::Camera* eventCamera) override;
};

class MHoleImage : public platform::Image {
    QTYPE(MHoleImage, platform::Image)
public:
    // NotEqual under at least one mask, unless a mask of its own object is active (then it draws as a plain
    // image does).
    MaskCompare maskComparison() const override;
};

}  // namespace archery
