/*
 * Declares a component that scrolls a content rect in answer to drag, wheel and late-frame calls.
 * These hooks have one set of private motion state between them: the velocity, two activity flags,
 * the start positions, and the previous position and bounds. The settings above that state are
 * plain values with inline accessors. Content, viewport and scrollbars are linked through weak
 * pointers, so this component does not keep them alive.
 */
#pragma once
// A scroll view: the content rect moves inside the viewport by dragging or the scroll wheel, with elastic or
// clamped edges and inertia (on unscaled time, in the late frame pass). The normalized position is 0..1 per
// axis: (0, 0) shows the content's bottom-left, (1, 1) its top-right.
#include <memory>

#include "platform/core/Component.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UiFields.h"

namespace platform {

// Forward declarations are enough here, because the header names these types only in pointers,
// references and smart pointers.
class RectTransform;
class Scrollbar;

// The numbers are written out and each value has a row in the name table below, so a new value
// needs both.
enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
PLATFORM_ENUM_NAMES(MovementType, {{MovementType::Unrestricted, "Unrestricted"},
                                   {MovementType::Elastic, "Elastic"},
                                   {MovementType::Clamped, "Clamped"}});

class ScrollRect : public Component, public DragHandler, public ScrollHandler {
    QTYPE(ScrollRect, Component)
public:
    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnLateFrame() override;

    // The raw pointer gives the caller no ownership. The link behind it is weak, so fetch it again
    // rather than storing it.
    RectTransform* content() const;
    void SetContent(const std::shared_ptr<RectTransform>& r);
    // The visible area; the scroll rect's own rect when none is set.
    RectTransform* viewport() const;
    void SetViewport(const std::shared_ptr<RectTransform>& r);
    bool horizontal() const { return horizontal_; }
    void SetHorizontal(bool on) { horizontal_ = on; }
    bool vertical() const { return vertical_; }
    void SetVertical(bool on) { vertical_ = on; }
    MovementType movementType() const { return movementType_; }
    void SetMovementType(MovementType m) { movementType_ = m; }
    float elasticity() const { return elasticity_; }
    // Stored as given, with no range check. Like the other inline setters, it neither moves the
    // content nor raises onValueChanged.
    void SetElasticity(float e) { elasticity_ = e; }
    bool inertia() const { return inertia_; }
    void SetInertia(bool on) { inertia_ = on; }
    float decelerationRate() const { return decelerationRate_; }
    void SetDecelerationRate(float r) { decelerationRate_ = r; }
    float scrollSensitivity() const { return scrollSensitivity_; }
    void SetScrollSensitivity(float s) { scrollSensitivity_ = s; }
    Scrollbar* horizontalScrollbar() const;
    void SetHorizontalScrollbar(const std::shared_ptr<Scrollbar>& s);
    Scrollbar* verticalScrollbar() const;
    void SetVerticalScrollbar(const std::shared_ptr<Scrollbar>& s);
    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    UIEvent<Vector2>& onValueChanged() { return onValueChanged_; }

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v);
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v);
    // Clears only the velocity; the content stays where it is and a drag in progress is not ended.
    void StopMovement() { velocity_ = {}; }

    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void OnEndDrag(const PointerEvent& e) override;
    void OnScroll(const PointerEvent& e) override;

private:
    // An axis-aligned box kept as two corners. For min (0, 0) and max (4, 2) the size is (4, 2)
    // and the center (2, 1).
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
        Vector2 center() const { return (min + max) * 0.5f; }
        // Compares both corners, so boxes of equal size at different places are unequal.
        bool operator==(const Bounds&) const = default;
    };
    Bounds ViewBounds() const;
    Bounds ContentBounds() const;
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 p);
    float NormalizedOn(int axis) const;
    void SetNormalizedOn(int axis, float v);
    void UpdateScrollbars();

    std::weak_ptr<RectTransform> content_;
    std::weak_ptr<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = true;
    MovementType movementType_ = MovementType::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    float scrollSensitivity_ = 1;
    std::weak_ptr<Scrollbar> horizontalScrollbar_;
    std::weak_ptr<Scrollbar> verticalScrollbar_;
    UIEvent<Vector2> onValueChanged_;

    Vector2 velocity_{};
    bool dragging_ = false;
    bool scrolling_ = false;
    Vector2 pointerStartLocal_{};
    Vector2 contentStartPosition_{};
    Vector2 prevPosition_{};
    Bounds prevContentBounds_{}, prevViewBounds_{};
    // Starts false because the prev fields above begin as zeros, which could otherwise pass for
    // recorded values.
    bool hasPrev_ = false;
};

}  // namespace platform
