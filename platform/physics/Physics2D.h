#pragma once
// 2D physics over Box2D. One world per scene, stepped in the engine's fixed step (which never runs at time
// scale 0). Each step: bodies and colliders take their transforms, the world steps, dynamic bodies write
// their placement back, then the contacts begun (and ended) during the step are delivered to the components
// of both objects (OnContactBegin2D, or OnOverlapBegin2D when either collider is a trigger) - never from
// inside Box2D's callbacks.
//
// Layers are the objects' layers (0..31) as collision categories; the collision table says which pairs
// of layers collide (all do at first), checked by the worlds' contact filter. Queries see triggers too and
// read each object's layer as it is now.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace platform {

class Collider2D;
class Rigidbody2D;
class GameObject;
class Scene;
class PhysicsWorld2D;

// What a contact hook receives: the receiver's own collider and the other one.
struct Contact2D {
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
    Rigidbody2D* rigidbody = nullptr;
    Rigidbody2D* otherRigidbody = nullptr;
    GameObject* otherObject() const;
};

class Physics2D : public EngineSystem {
public:
    static constexpr int kAllLayers = -1;
    static constexpr int kLayerCount = 32;

    explicit Physics2D(Engine* engine);
    ~Physics2D() override;
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    // The running engine's physics (made on first use); null without an engine.
    static Physics2D* Current();

    // Every collider whose shape contains the point, on the layers of the mask, in no set order (callers that
    // need one sort). `out` is cleared first; keeping it between calls saves the allocation.
    static void OverlapPointAll(Vector2 point, std::vector<Collider2D*>& out, int layerMask = kAllLayers);
    static std::vector<Collider2D*> OverlapPointAll(Vector2 point, int layerMask = kAllLayers);
    // The colliders overlapping the circle, on the layers of the mask, into the caller's buffer; returns how
    // many were written. Once the buffer is full the rest are left out.
    static int OverlapCircle(Vector2 center, float radius, std::span<Collider2D*> results,
                             int layerMask = kAllLayers);

    static void SetLayerCollision(int layerA, int layerB, bool collide);
    static bool LayersCollide(int layerA, int layerB);
    static void SetGravity(Vector2 g);
    static Vector2 gravity();
    // Brings bodies and colliders to their transforms now (a step does this itself).
    static void SyncTransforms();

    void FixedStep(float dt) override;
    void EndFrame() override;

    // Internal: components join and leave.
    static void Add(Collider2D* c);
    static void Remove(Collider2D* c);
    static void Add(Rigidbody2D* b);
    static void Remove(Rigidbody2D* b);
    // A collider's shape or settings changed: rebuilt before the next query or step.
    static void Changed(Collider2D* c);
    // Queued by the contact listener.
    struct PendingContact {
        std::weak_ptr<Object> a, b;
        bool begin = true;
        bool overlap = false;
    };
    void QueueContact(PendingContact c) { contacts_.push_back(std::move(c)); }

private:
    static Physics2D* Find();
    PhysicsWorld2D& WorldFor(Scene* scene);
    void Sync(bool all);
    void SyncBody(Rigidbody2D& b);
    void SyncCollider(Collider2D& c);
    void DropFixtures(Collider2D& c);
    void DropBody(Rigidbody2D& b);
    void Deliver();
    template <class F>
    void Query(Vector2 lo, Vector2 hi, int layerMask, F&& visit);

    Engine* engine_;
    Vector2 gravity_{0, -9.81f};
    std::array<std::uint32_t, kLayerCount> collision_;
    std::vector<std::unique_ptr<PhysicsWorld2D>> worlds_;
    std::vector<Rigidbody2D*> bodies_;
    std::vector<Collider2D*> colliders_;
    std::vector<Object*> pending_;  // joined or changed since the last sync
    std::vector<PendingContact> contacts_;
    std::vector<PendingContact> delivering_;
    std::uint32_t queryStamp_ = 0;
};

}  // namespace platform
