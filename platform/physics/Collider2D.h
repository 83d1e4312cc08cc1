#pragma once
// 2D colliders. A collider joins the body of the nearest enabled Rigidbody2D on its object or an ancestor;
// without one it stands on a static body of its own. Its shape is its geometry placed by its transform
// (position, rotation and scale, the parents' included), re-read every fixed step, so a collider on an object
// that something else moves (a bone follower, a tween) goes along.
//
// A shape that cannot be built (zero scale, zero size, a polygon without area, non-finite numbers) takes no
// part in physics until it becomes valid again; it is logged once when it turns degenerate.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

class b2Body;
class b2Fixture;

namespace platform {

class Rigidbody2D;

class Collider2D : public Component {
    QTYPE(Collider2D, Component)
public:
    ~Collider2D() override;

    Vector2 offset() const { return offset_; }
    void SetOffset(Vector2 o);
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool on);
    float density() const { return density_; }
    void SetDensity(float d);
    float friction() const { return friction_; }
    float bounciness() const { return bounciness_; }

    // The body the collider is on; null when it stands alone (or is not in the world).
    Rigidbody2D* attachedRigidbody() const { return attached_; }
    // False while the shape is degenerate (or the collider is not in the world).
    bool HasShape() const { return !fixtures_.empty(); }
    // Does the shape contain the world point? False without a shape.
    bool OverlapPoint(Vector2 worldPoint) const;

    void VisitFields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnDisabled() override;
    bool WantsFrameHooks() const override { return false; }

    // One convex piece of the shape, in world coordinates: a polygon (3..8 corners), a circle (one point and
    // a radius) or a segment (two points).
    struct Piece {
        enum class Kind { Polygon, Circle, Segment } kind = Kind::Polygon;
        std::vector<Vector2> points;
        float radius = 0;
    };
    // The pieces in the collider's local frame, before its transform; false with a reason when degenerate.
    virtual bool LocalPieces(std::vector<Piece>& out, std::string& why) const = 0;

protected:
    void MarkShapeChanged();

    Vector2 offset_{};
    bool isTrigger_ = false;
    float density_ = 1;
    float friction_ = 0.4f;
    float bounciness_ = 0;

private:
    friend class Physics2D;
    friend class PhysicsWorld2D;
    Rigidbody2D* attached_ = nullptr;
    b2Body* ownBody_ = nullptr;  // the static body of a collider without a rigid body
    std::vector<b2Fixture*> fixtures_;
    Affine2D builtPlacement_{};  // the collider's placement relative to its body when last built
    int builtLayer_ = -1;
    bool shapeChanged_ = true;
    bool loggedDegenerate_ = false;
    bool registered_ = false;
    unsigned queryStamp_ = 0;
};

class BoxCollider2D : public Collider2D {
    QTYPE(BoxCollider2D, Collider2D)
public:
    Vector2 size() const { return size_; }
    void SetSize(Vector2 s);
    void VisitFields(FieldVisitor& v) override;
    bool LocalPieces(std::vector<Piece>& out, std::string& why) const override;

private:
    Vector2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
    QTYPE(CircleCollider2D, Collider2D)
public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    void VisitFields(FieldVisitor& v) override;
    bool LocalPieces(std::vector<Piece>& out, std::string& why) const override;

private:
    float radius_ = 0.5f;
};

// A collider whose shape is a list of points in its local frame.
class PointsCollider2D : public Collider2D {
    QTYPE(PointsCollider2D, Collider2D)
public:
    const std::vector<Vector2>& points() const { return points_; }
    void SetPoints(std::vector<Vector2> points);
    void VisitFields(FieldVisitor& v) override;

protected:
    explicit PointsCollider2D(std::vector<Vector2> points) : points_(std::move(points)) {}
    std::vector<Vector2> points_;
};

// A convex polygon of 3 to 8 corners (its convex hull is used).
class PolygonCollider2D : public PointsCollider2D {
    QTYPE(PolygonCollider2D, PointsCollider2D)
public:
    PolygonCollider2D() : PointsCollider2D({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}) {}
    bool LocalPieces(std::vector<Piece>& out, std::string& why) const override;
};

enum class CapsuleDirection { Vertical, Horizontal };

// A box with round ends: two circles joined by a box, along its direction.
class CapsuleCollider2D : public Collider2D {
    QTYPE(CapsuleCollider2D, Collider2D)
public:
    Vector2 size() const { return size_; }
    void SetSize(Vector2 s);
    CapsuleDirection direction() const { return direction_; }
    void SetDirection(CapsuleDirection d);
    void VisitFields(FieldVisitor& v) override;
    bool LocalPieces(std::vector<Piece>& out, std::string& why) const override;

private:
    Vector2 size_{0.5f, 1};
    CapsuleDirection direction_ = CapsuleDirection::Vertical;
};

// An open line through its points (at least two), one segment between each pair.
class EdgeCollider2D : public PointsCollider2D {
    QTYPE(EdgeCollider2D, PointsCollider2D)
public:
    EdgeCollider2D() : PointsCollider2D({{-0.5f, 0}, {0.5f, 0}}) {}
    bool LocalPieces(std::vector<Piece>& out, std::string& why) const override;
};

}  // namespace platform
