/*
 * Keeps a body's settings on the component and passes velocity and force calls to its Box2D body.
 * The setters store a value and raise settingsChanged_, leaving the Box2D body untouched. Enabling
 * and disabling join and leave Physics2D, and body_ may be null, so each call that uses it checks
 * first.
 */
#include "platform/physics/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <cmath>

#include "platform/physics/Physics2D.h"
#include "platform/ui/UiFields.h"

namespace platform {

PLATFORM_ENUM_NAMES(BodyType2D, {{BodyType2D::Static, "Static"},
                                 {BodyType2D::Kinematic, "Kinematic"},
                                 {BodyType2D::Dynamic, "Dynamic"}});

Rigidbody2D::~Rigidbody2D() {
    Physics2D::Remove(this);
}

void Rigidbody2D::SetBodyType(BodyType2D t) {
    bodyType_ = t;
    settingsChanged_ = true;
}

void Rigidbody2D::SetGravityScale(float g) {
    gravityScale_ = g;
    settingsChanged_ = true;
}

Vector2 Rigidbody2D::velocity() const {
    // Without a Box2D body the velocity reads as zero, and SetVelocity drops its value instead of
    // keeping it for later.
    if (!body_) return {};
    b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 v) {
    if (body_ && std::isfinite(v.x) && std::isfinite(v.y)) body_->SetLinearVelocity({v.x, v.y});
}

void Rigidbody2D::AddForceAtPosition(Vector2 force, Vector2 worldPoint) {
    if (!body_ || bodyType_ != BodyType2D::Dynamic) return;
    if (!std::isfinite(force.x) || !std::isfinite(force.y) || !std::isfinite(worldPoint.x) ||
        !std::isfinite(worldPoint.y))
        return;
    // The final true wakes a sleeping body, which would otherwise ignore the force.
    body_->ApplyForce({force.x, force.y}, {worldPoint.x, worldPoint.y}, true);
}

void Rigidbody2D::AddForce(Vector2 force) {
    if (!body_) return;
    // Pushing through the centre of mass adds no torque.
    b2Vec2 c = body_->GetWorldCenter();
    AddForceAtPosition(force, {c.x, c.y});
}

void Rigidbody2D::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("bodyType", bodyType_);
    v("gravityScale", gravityScale_);
    v("linearDamping", linearDamping_);
    v("angularDamping", angularDamping_);
    v("fixedRotation", fixedRotation_);
}

void Rigidbody2D::OnEnabled() {
    Physics2D::Add(this);
}

void Rigidbody2D::OnDisabled() {
    Physics2D::Remove(this);
}

}  // namespace platform
