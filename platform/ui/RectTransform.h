#pragma once
// The placement of a UI element: a rectangle anchored to its parent's rectangle.
//
// The anchors (anchorMin, anchorMax, 0..1 of the parent's rectangle), the pivot (0..1 of the own rectangle),
// the size delta and the anchored position (the pivot's offset from the anchors' reference point) are the
// element's own values, and they are kept when the parent's rectangle changes size or the element moves to
// another parent: the local position follows from them. Writing the local position through the plain
// Transform interface is still allowed; the anchored position follows from it at the next rect query.
//
// Read positions through this class (it shadows the Transform reads and brings the chain up to date first).
#include <array>

#include "platform/core/Transform.h"

namespace platform {

class Camera;

class RectTransform : public Transform {
    QTYPE(RectTransform, Transform)
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    // anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition (templates: the node's "rect" member).
    void VisitFields(FieldVisitor& v) override;
    void CopyFrom(const Transform& other) override;

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v);
    Vector2 anchoredPosition() const;
    void SetAnchoredPosition(Vector2 v);
    Vector3 anchoredPosition3D() const;
    void SetAnchoredPosition3D(Vector3 v);
    // Lower-left and upper-right corners relative to the anchors.
    Vector2 offsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 offsetMax() const;
    void SetOffsetMax(Vector2 v);

    // The rectangle in the element's own local space (the pivot at the origin).
    Rect rect() const;
    // The parent's rectangle, or an empty one at the origin when the parent is no rect transform.
    Rect parentRect() const;
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one edge of the parent, `inset` from it, with the given size along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // Corners in the order bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    // Transform reads, after bringing this element and its rect ancestors up to date.
    Vector3 localPosition() const;
    Vector3 position() const;
    void SetPosition(Vector3 world);
    Affine2D LocalToWorld() const;
    Affine2D WorldToLocal() const { return LocalToWorld().Inverse(); }
    Vector3 TransformPoint(Vector3 local) const { return LocalToWorld().Apply(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return WorldToLocal().Apply(world); }

    // Brings the local positions of this element and every rect descendant in line with their anchored
    // values (renderers call it once per canvas before drawing through plain Transform reads).
    void SyncSubtree();
    // For passes that walk a canvas top-down: brings the local position in line for the given parent rect
    // (the parent's own rect; empty under a plain transform) and returns this element's rect.
    Rect SyncWithParent(const Rect& parentRect);

    // The screen-point tests of the UI: through the camera, or in screen space when the camera is null
    // (an overlay canvas). False when the point's ray misses the element's plane.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rt, Vector2 screen,
                                                   const Camera* camera, Vector2& local);
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rt, Vector2 screen,
                                                   const Camera* camera, Vector3& world);
    static bool RectangleContainsScreenPoint(const RectTransform& rt, Vector2 screen, const Camera* camera);
    // Screen pixels of a world point (the camera's projection, or the point itself without a camera).
    static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 world);

private:
    // Local position from the anchored values, taking over a local position written from outside first.
    void Sync() const;
    void Sync(const Rect& parent) const;
    void SyncChain() const;
    void SyncDescendants(const Rect& ownRect) const;
    Rect RectIn(const Rect& parent) const;
    Vector2 ReferencePoint(const Rect& parent) const;
    template <class F>
    void ChangeRect(F&& change);

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    mutable Vector2 anchoredPosition_{};
    // The local x and y this class last derived; anything else there was written from outside.
    mutable Vector2 derivedLocal_{};
};

}  // namespace platform
