/*
 * Describes collider shapes as convex pieces in local coordinates and reports changes to
 * Physics2D, which owns the Box2D side. Setters store a value and mark the shape; nothing is
 * rebuilt at that moment. At a later sync Physics2D calls LocalPieces, applies offset and
 * transform to the pieces and makes one fixture of each. Enabling adds the collider to physics,
 * disabling or destroying it takes it out.
 */
#include "platform/physics/Collider2D.h"

#include <box2d/box2d.h>

#include <cmath>

#include "platform/physics/Physics2D.h"
#include "platform/ui/UiFields.h"

namespace platform {

PLATFORM_ENUM_NAMES(CapsuleDirection,
                    {{CapsuleDirection::Vertical, "Vertical"}, {CapsuleDirection::Horizontal, "Horizontal"}});

namespace {

using Piece = Collider2D::Piece;

Piece Polygon(std::vector<Vector2> points) {
    Piece p;
    p.kind = Piece::Kind::Polygon;
    p.points = std::move(points);
    return p;
}

Piece Circle(Vector2 center, float radius) {
    Piece p;
    p.kind = Piece::Kind::Circle;
    p.points = {center};
    p.radius = radius;
    return p;
}

Piece Box(Vector2 center, Vector2 half) {
    return Polygon({{center.x - half.x, center.y - half.y},
                    {center.x + half.x, center.y - half.y},
                    {center.x + half.x, center.y + half.y},
                    {center.x - half.x, center.y + half.y}});
}

// Rejects infinity as well as zero, negatives and NaN, before the value reaches Box2D.
bool Positive(float v) {
    return std::isfinite(v) && v > 0;
}

}  // namespace

// Physics2D holds raw pointers to its colliders, so this must run even if the collider was never
// disabled; after OnDisabled it does nothing.
Collider2D::~Collider2D() {
    Physics2D::Remove(this);
}

void Collider2D::MarkShapeChanged() {
    Physics2D::Changed(this);
}

void Collider2D::SetOffset(Vector2 o) {
    offset_ = o;
    MarkShapeChanged();
}

void Collider2D::SetIsTrigger(bool on) {
    isTrigger_ = on;
    MarkShapeChanged();
}

void Collider2D::SetDensity(float d) {
    density_ = d;
    MarkShapeChanged();
}

// Asks the fixtures as last built, so a transform moved since the last sync is not seen. Edge
// colliders answer false, as a Box2D edge contains no point.
bool Collider2D::OverlapPoint(Vector2 p) const {
    for (auto* f : fixtures_)
        if (f->TestPoint({p.x, p.y})) return true;
    return false;
}

void Collider2D::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("offset", offset_);
    v("isTrigger", isTrigger_);
    v("density", density_);
    v("friction", friction_);
    v("bounciness", bounciness_);
}

void Collider2D::OnEnabled() {
    Physics2D::Add(this);
}

void Collider2D::OnDisabled() {
    Physics2D::Remove(this);
}

void BoxCollider2D::SetSize(Vector2 s) {
    size_ = s;
    MarkShapeChanged();
}

void BoxCollider2D::VisitFields(FieldVisitor& v) {
    Collider2D::VisitFields(v);
    v("size", size_);
}

// out is filled only after the checks pass. The box is centred on the origin because Physics2D
// adds the offset together with the transform.
bool BoxCollider2D::LocalPieces(std::vector<Piece>& out, std::string& why) const {
    if (!Positive(size_.x) || !Positive(size_.y)) {
        why = "the box has no size";
        return false;
    }
    out.push_back(Box({}, size_ / 2));
    return true;
}

void CircleCollider2D::SetRadius(float r) {
    radius_ = r;
    MarkShapeChanged();
}

void CircleCollider2D::VisitFields(FieldVisitor& v) {
    Collider2D::VisitFields(v);
    v("radius", radius_);
}

bool CircleCollider2D::LocalPieces(std::vector<Piece>& out, std::string& why) const {
    if (!Positive(radius_)) {
        why = "the radius is zero";
        return false;
    }
    out.push_back(Circle({}, radius_));
    return true;
}

void PointsCollider2D::SetPoints(std::vector<Vector2> points) {
    points_ = std::move(points);
    MarkShapeChanged();
}

void PointsCollider2D::VisitFields(FieldVisitor& v) {
    Collider2D::VisitFields(v);
    v("points", points_);
}

// Counts corners only; hull, area and the upper limit are checked by Physics2D once the points are
// placed.
bool PolygonCollider2D::LocalPieces(std::vector<Piece>& out, std::string& why) const {
    if (points_.size() < 3) {
        why = "a polygon needs three corners";
        return false;
    }
    out.push_back(Polygon(points_));
    return true;
}

void CapsuleCollider2D::SetSize(Vector2 s) {
    size_ = s;
    MarkShapeChanged();
}

void CapsuleCollider2D::SetDirection(CapsuleDirection d) {
    direction_ = d;
    MarkShapeChanged();
}

void CapsuleCollider2D::VisitFields(FieldVisitor& v) {
    Collider2D::VisitFields(v);
    v("size", size_);
    v("direction", direction_);
}

bool CapsuleCollider2D::LocalPieces(std::vector<Piece>& out, std::string& why) const {
    if (!Positive(size_.x) || !Positive(size_.y)) {
        why = "the capsule has no size";
        return false;
    }
    // Example, vertical with size (0.5, 1): r is 0.25 and half is 0.5 - 0.25 = 0.25, so the box
    // reaches 0.25 each way and the circles sit at y = 0.25 and -0.25, ending at 0.5 and -0.5.
    const bool vertical = direction_ == CapsuleDirection::Vertical;
    const float across = vertical ? size_.x : size_.y;
    const float along = vertical ? size_.y : size_.x;
    const float r = across / 2;
    // Shorter than it is wide: a circle.
    const float half = std::max(0.f, along / 2 - r);
    // Size (2, 1) vertical gives half 0 and one circle of radius 1: the width wins over the
    // height.
    if (half <= 0) {
        out.push_back(Circle({}, r));
        return true;
    }
    Vector2 axis = vertical ? Vector2{0, half} : Vector2{half, 0};
    out.push_back(Box({}, vertical ? Vector2{r, half} : Vector2{half, r}));
    out.push_back(Circle(axis, r));
    out.push_back(Circle(Vector2{} - axis, r));
    return true;
}

bool EdgeCollider2D::LocalPieces(std::vector<Piece>& out, std::string& why) const {
    if (points_.size() < 2) {
        why = "an edge needs two points";
        return false;
    }
    // n points give n - 1 segments. Two equal neighbours make a segment without length, which
    // keeps the whole collider out of physics.
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        Piece p;
        p.kind = Piece::Kind::Segment;
        p.points = {points_[i], points_[i + 1]};
        out.push_back(std::move(p));
    }
    return true;
}

}  // namespace platform
