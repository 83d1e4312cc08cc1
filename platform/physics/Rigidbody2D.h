#pragma once
// A 2D body. Static and kinematic bodies follow their transform every fixed step; a dynamic body moves by
// the simulation and writes its position and rotation back to its transform after each step.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

class b2Body;

namespace platform {

enum class BodyType2D { Static, Kinematic, Dynamic };

class Rigidbody2D : public Component {
    QTYPE(Rigidbody2D, Component)
public:
    ~Rigidbody2D() override;

    BodyType2D bodyType() const { return bodyType_; }
    void SetBodyType(BodyType2D t);
    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float g);
    bool fixedRotation() const { return fixedRotation_; }
    Vector2 velocity() const;
    void SetVelocity(Vector2 v);

    // Force and point are both in world coordinates (newtons and world units); the force acts through the
    // next fixed step. Only a dynamic body in the world takes it; others ignore it.
    void AddForceAtPosition(Vector2 force, Vector2 worldPoint);
    void AddForce(Vector2 force);

    void VisitFields(FieldVisitor& v) override;
    void OnEnabled() override;
    void OnDisabled() override;
    bool WantsFrameHooks() const override { return false; }

private:
    friend class PhysicsWorld2D;
    friend class Physics2D;
    BodyType2D bodyType_ = BodyType2D::Dynamic;
    float gravityScale_ = 1;
    float linearDamping_ = 0;
    float angularDamping_ = 0.05f;
    bool fixedRotation_ = false;
    b2Body* body_ = nullptr;
    bool settingsChanged_ = true;
};

}  // namespace platform
