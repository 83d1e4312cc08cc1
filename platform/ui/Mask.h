#pragma once
// Masks: a Mask clips its children to its own graphic (a stencil the renderer writes) and lets raycasts hit
// them only inside its rect; a RectMask2D clips to its rect without a graphic.
#include "platform/core/Component.h"
#include "platform/ui/Graphic.h"

namespace platform {

class RectTransform;

class Mask : public Component, public RaycastFilter {
    QTYPE(Mask, Component)
public:
    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    bool WantsFrameHooks() const override { return false; }

    // Whether the mask's own graphic is drawn (it masks either way).
    bool showMaskGraphic() const { return showMaskGraphic_; }
    void SetShowMaskGraphic(bool on) { showMaskGraphic_ = on; }
    // Active, enabled and with an active graphic on its object.
    bool MaskEnabled() const;
    Graphic* graphic() const;
    RectTransform* rectTransform() const;

    // Inside the rect while active and enabled; everywhere otherwise.
    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;

private:
    bool showMaskGraphic_ = true;
};

class RectMask2D : public Component, public RaycastFilter {
    QTYPE(RectMask2D, Component)
public:
    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    bool WantsFrameHooks() const override { return false; }

    // Insets of the clip rect from the element's rect: left, bottom, right, top.
    Vector4 padding() const { return padding_; }
    void SetPadding(Vector4 p) { padding_ = p; }
    RectTransform* rectTransform() const;
    // The clip rect in the element's local space.
    Rect clipRect() const;

    bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) override;

private:
    Vector4 padding_;
};

}  // namespace platform
