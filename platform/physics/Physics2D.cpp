/*
 * Keeps Box2D worlds, one per scene, in step with the transforms of colliders and rigid bodies,
 * and brings motion and contacts back. Enabling an object or changing its shape only records it in
 * pending_; Sync then handles bodies first and fixtures second, since a collider looks for a
 * finished body. FixedStep syncs everything, steps the worlds, writes dynamic bodies back to their
 * transforms and delivers the queued contacts. Queries sync just the pending objects before they
 * look.
 */
#include "platform/physics/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Hooks.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"

namespace platform {

// The Box2D world of one scene, serving as its contact listener and filter too. Box2D keeps plain
// pointers to this object, so it must not move in memory; worlds_ holds it by unique_ptr, which
// keeps its address when the vector grows.
class PhysicsWorld2D : public b2ContactListener, public b2ContactFilter {
public:
    PhysicsWorld2D(Physics2D& owner, Scene* scene, Vector2 gravity)
        : owner_(owner), scene_(scene), world_(b2Vec2(gravity.x, gravity.y)) {
        world_.SetContactListener(this);
        world_.SetContactFilter(this);
    }
    ~PhysicsWorld2D() override {
        world_.SetContactListener(nullptr);
        world_.SetContactFilter(nullptr);
    }

    // The collision table decides by the layers the fixtures were built on (a layer change rebuilds them).
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        auto* ca = reinterpret_cast<Collider2D*>(a->GetUserData().pointer);
        auto* cb = reinterpret_cast<Collider2D*>(b->GetUserData().pointer);
        if (!ca || !cb) return false;
        return Physics2D::LayersCollide(ca->builtLayer_, cb->builtLayer_);
    }

    Scene* scene() const { return scene_; }
    b2World& world() { return world_; }

    // Box2D calls these inside Step (and when fixtures go); they only queue.
    void BeginContact(b2Contact* contact) override { Queue(contact, true); }
    void EndContact(b2Contact* contact) override { Queue(contact, false); }

private:
    // The Box2D world is locked during Step, so hooks cannot run here. Only weak references are
    // kept, since either collider may be gone by the time Deliver runs.
    void Queue(b2Contact* contact, bool begin) {
        auto* a = reinterpret_cast<Collider2D*>(contact->GetFixtureA()->GetUserData().pointer);
        auto* b = reinterpret_cast<Collider2D*>(contact->GetFixtureB()->GetUserData().pointer);
        if (!a || !b || a == b) return;
        Physics2D::PendingContact p;
        p.a = a->weak_from_this();
        p.b = b->weak_from_this();
        // True for a collider in its destructor: dropping its fixtures ends its contacts, but
        // nothing can lock a reference to it any more.
        if (p.a.expired() || p.b.expired()) return;
        p.begin = begin;
        p.overlap = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
        owner_.QueueContact(std::move(p));
    }

    Physics2D& owner_;
    Scene* scene_;
    b2World world_;
};

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.f;
constexpr float kRadToDeg = 180.f / 3.14159265358979f;

bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

b2Vec2 B2(Vector2 v) {
    return {v.x, v.y};
}

bool SamePlacement(const Affine2D& p, const Affine2D& q) {
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.tx == q.tx && p.ty == q.ty;
}

// The rigid part of a transform's world placement (position and rotation, no scale).
struct Pose {
    Vector2 position;
    float radians = 0;
};

Pose PoseOf(const Transform& t) {
    Vector3 p = t.position();
    return {{p.x, p.y}, t.rotation() * kDegToRad};
}

// Scale is left at 1, as a Box2D body has none; the object's scale ends up in the collider's
// placement instead.
Affine2D PoseMatrix(const Pose& p) {
    return Affine2D::TRS({p.position.x, p.position.y, 0}, p.radians * kRadToDeg, {1, 1, 1});
}

// Twice the signed area of the triangle o, a, b: positive when b lies left of the line from o to
// a, zero when all three are in line.
float Cross(Vector2 o, Vector2 a, Vector2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull, counter-clockwise, with points closer than Box2D welds them merged and collinear ones
// dropped; empty when fewer than three corners remain.
std::vector<Vector2> Hull(std::vector<Vector2> pts) {
    const float weld = 0.5f * b2_linearSlop;
    std::vector<Vector2> unique;
    for (auto& p : pts) {
        bool near = false;
        for (auto& u : unique)
            if ((p - u).x * (p - u).x + (p - u).y * (p - u).y < weld * weld) near = true;
        if (!near) unique.push_back(p);
    }
    if (unique.size() < 3) return {};
    std::sort(unique.begin(), unique.end(),
              [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Vector2> h(2 * unique.size());
    size_t k = 0;
    // Builds the lower chain from left to right, popping corners that do not turn left; the next
    // loop builds the upper chain on the way back, and t stops it from popping the lower one.
    for (size_t i = 0; i < unique.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], unique[i]) <= 0) --k;
        h[k++] = unique[i];
    }
    for (size_t i = unique.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], unique[i - 1]) <= 0) --k;
        h[k++] = unique[i - 1];
    }
    // The second pass ends on the starting point again, so the last entry goes. The unit square
    // gives (0,0), (1,0), (1,1), (0,1), (0,0), of which four corners remain.
    h.resize(k - 1);
    if (h.size() < 3) return {};
    return h;
}

// Shoelace sum, positive for counter-clockwise corners as Hull returns them: the unit square sums
// to 2 and gives 1.
float Area(const std::vector<Vector2>& poly) {
    float a = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vector2& p = poly[i];
        const Vector2& q = poly[(i + 1) % poly.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

// The shapes of one piece placed by `m`; false with a reason when Box2D could not take it.
bool BuildShape(const Collider2D::Piece& piece, const Affine2D& m, b2PolygonShape& polygon,
                b2CircleShape& circle, b2EdgeShape& edge, b2Shape*& shape, std::string& why) {
    // shape ends up pointing at one of the three objects passed in, so the caller must keep them
    // in place until the fixture exists.
    std::vector<Vector2> pts;
    pts.reserve(piece.points.size());
    for (auto& p : piece.points) {
        Vector3 w = m.Apply({p.x, p.y, 0});
        pts.push_back({w.x, w.y});
        if (!Finite(pts.back())) {
            why = "a corner is not a finite number";
            return false;
        }
    }
    switch (piece.kind) {
        case Collider2D::Piece::Kind::Circle: {
            // A Box2D circle cannot become an ellipse, so the larger stretch counts: with a = 2, d
            // = 3 and b = c = 0 a radius of 0.5 becomes 1.5.
            float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
            float r = piece.radius * std::max(sx, sy);
            if (pts.size() != 1 || !std::isfinite(r) || r <= b2_linearSlop * 0.5f) {
                why = "the radius is zero";
                return false;
            }
            circle.m_p = B2(pts[0]);
            circle.m_radius = r;
            shape = &circle;
            return true;
        }
        case Collider2D::Piece::Kind::Segment: {
            if (pts.size() != 2 || (pts[1] - pts[0]).Length() <= b2_linearSlop) {
                why = "a segment has no length";
                return false;
            }
            edge.SetTwoSided(B2(pts[0]), B2(pts[1]));
            shape = &edge;
            return true;
        }
        case Collider2D::Piece::Kind::Polygon: {
            auto hull = Hull(std::move(pts));
            if (hull.size() < 3 || Area(hull) <= 1e-6f) {
                why = "the polygon has no area";
                return false;
            }
            // The limit applies to the hull: nine points with one inside the outline of the others
            // give eight corners and pass. Testing before the copy keeps v within its bounds.
            if (hull.size() > b2_maxPolygonVertices) {
                why = "the polygon has more than 8 corners";
                return false;
            }
            b2Vec2 v[b2_maxPolygonVertices];
            for (size_t i = 0; i < hull.size(); ++i) v[i] = B2(hull[i]);
            polygon.Set(v, static_cast<int32>(hull.size()));
            shape = &polygon;
            return true;
        }
    }
    return false;
}

// Removes every occurrence, which pending_ needs: adding a rigid body can list a collider there
// twice.
template <class T>
void EraseOne(std::vector<T*>& v, T* item) {
    v.erase(std::remove(v.begin(), v.end(), item), v.end());
}

int LayerOf(const GameObject* go) {
    int l = go ? go->layer() : 0;
    return l >= 0 && l < Physics2D::kLayerCount ? l : 0;
}

// Reads the object's present layer, not the one last built. Layer 3 passes with mask 8, and mask
// -1 lets all layers through.
bool InMask(const Collider2D* c, int layerMask) {
    return (static_cast<std::uint32_t>(layerMask) >> LayerOf(c->gameObject())) & 1u;
}

}  // namespace

GameObject* Contact2D::otherObject() const {
    return otherCollider ? otherCollider->gameObject() : nullptr;
}

Physics2D::Physics2D(Engine* engine) : engine_(engine) {
    collision_.fill(0xFFFFFFFFu);
}

Physics2D::~Physics2D() {
    if (engine_) engine_->RemoveSystem(this);
    // The worlds take their bodies and fixtures with them; nobody may keep pointing at them.
    for (auto* c : colliders_) {
        c->fixtures_.clear();
        c->ownBody_ = nullptr;
        c->attached_ = nullptr;
        c->registered_ = false;
    }
    for (auto* b : bodies_) b->body_ = nullptr;
}

Physics2D* Physics2D::Find() {
    Engine* e = Engine::Current();
    return e ? e->services().Find<Physics2D>() : nullptr;
}

Physics2D* Physics2D::Current() {
    return Engine::CurrentSystem<Physics2D>();
}

// The reference stays valid when more worlds are added, because the vector holds pointers. A new
// world starts with the current gravity.
PhysicsWorld2D& Physics2D::WorldFor(Scene* scene) {
    for (auto& w : worlds_)
        if (w->scene() == scene) return *w;
    worlds_.push_back(std::make_unique<PhysicsWorld2D>(*this, scene, gravity_));
    return *worlds_.back();
}

void Physics2D::Add(Collider2D* c) {
    auto* p = Current();
    if (!p || c->registered_) return;
    c->registered_ = true;
    c->shapeChanged_ = true;
    p->colliders_.push_back(c);
    p->pending_.push_back(c);
}

// Runs on disabling and again on destruction, where registered_ ends the second call at once. The
// pending_ entry has to go too, or the next partial sync would follow a dead pointer.
void Physics2D::Remove(Collider2D* c) {
    if (!c->registered_) return;
    c->registered_ = false;
    auto* p = Find();
    if (!p) return;
    p->DropFixtures(*c);
    EraseOne(p->colliders_, c);
    EraseOne(p->pending_, static_cast<Object*>(c));
}

// The flag is set even for a collider outside physics; the pending entry lets a query see the
// change before the next fixed step.
void Physics2D::Changed(Collider2D* c) {
    c->shapeChanged_ = true;
    if (!c->registered_) return;
    if (auto* p = Find(); p && std::find(p->pending_.begin(), p->pending_.end(), c) == p->pending_.end())
        p->pending_.push_back(c);
}

void Physics2D::Add(Rigidbody2D* b) {
    auto* p = Current();
    if (!p || std::find(p->bodies_.begin(), p->bodies_.end(), b) != p->bodies_.end()) return;
    b->settingsChanged_ = true;
    p->bodies_.push_back(b);
    p->pending_.push_back(b);
    // Colliders below it move onto its body at the next sync.
    for (auto* c : p->colliders_) c->shapeChanged_ = true;
    p->pending_.insert(p->pending_.end(), p->colliders_.begin(), p->colliders_.end());
}

void Physics2D::Remove(Rigidbody2D* b) {
    auto* p = Find();
    if (!p) return;
    if (std::find(p->bodies_.begin(), p->bodies_.end(), b) == p->bodies_.end()) return;
    // Puts the body's colliders into pending_, so the next sync moves them to another enabled body
    // above them or to static bodies of their own.
    p->DropBody(*b);
    EraseOne(p->bodies_, b);
    EraseOne(p->pending_, static_cast<Object*>(b));
}

void Physics2D::DropFixtures(Collider2D& c) {
    // The body that holds the fixtures is found through attached_, so both pointers are cleared
    // only at the end. Destroying a touching fixture makes Box2D call EndContact, which queues the
    // end of the pair.
    b2Body* body = c.attached_ && c.attached_->body_ ? c.attached_->body_ : c.ownBody_;
    if (!c.fixtures_.empty() && body)
        for (auto* f : c.fixtures_) body->DestroyFixture(f);
    c.fixtures_.clear();
    if (c.ownBody_) c.ownBody_->GetWorld()->DestroyBody(c.ownBody_);
    c.ownBody_ = nullptr;
    c.attached_ = nullptr;
    c.shapeChanged_ = true;
}

void Physics2D::DropBody(Rigidbody2D& b) {
    // Box2D would free the fixtures with the body; the colliders on it let go of theirs first.
    for (auto* c : colliders_)
        if (c->attached_ == &b) {
            DropFixtures(*c);
            pending_.push_back(c);
        }
    if (b.body_) b.body_->GetWorld()->DestroyBody(b.body_);
    b.body_ = nullptr;
    b.settingsChanged_ = true;
}

void Physics2D::SyncBody(Rigidbody2D& b) {
    GameObject* go = b.gameObject();
    if (!go || !b.IsActiveAndEnabled()) return;
    b2World& world = WorldFor(go->scene()).world();
    // A Box2D body cannot change worlds, so one whose object went to another scene is dropped and
    // made anew below.
    if (b.body_ && b.body_->GetWorld() != &world) DropBody(b);
    Pose pose = PoseOf(*go->transform());
    // Without a finite pose no body is made, and SyncCollider passes over a rigid body that has
    // none.
    if (!Finite(pose.position) || !std::isfinite(pose.radians)) return;
    if (!b.body_) {
        b2BodyDef def;
        def.position = B2(pose.position);
        def.angle = pose.radians;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&b);
        b.body_ = world.CreateBody(&def);
        b.settingsChanged_ = true;
    }
    if (b.settingsChanged_) {
        b.settingsChanged_ = false;
        b.body_->SetType(b.bodyType_ == BodyType2D::Static      ? b2_staticBody
                         : b.bodyType_ == BodyType2D::Kinematic ? b2_kinematicBody
                                                                : b2_dynamicBody);
        b.body_->SetGravityScale(b.gravityScale_);
        b.body_->SetLinearDamping(b.linearDamping_);
        b.body_->SetAngularDamping(b.angularDamping_);
        b.body_->SetFixedRotation(b.fixedRotation_);
    }
    // The transform leads unless the simulation moved the body there itself (a dynamic body written back).
    b2Vec2 at = b.body_->GetPosition();
    float angle = b.body_->GetAngle();
    // Compares angles modulo a full turn: a body at 2 pi + 0.1 and a transform at 0.1 differ by
    // about 0. The tolerance below absorbs the rounding of a pose written back in degrees.
    float turn = std::remainder(angle - pose.radians, 2 * 3.14159265358979f);
    if (std::fabs(at.x - pose.position.x) > 1e-5f || std::fabs(at.y - pose.position.y) > 1e-5f ||
        std::fabs(turn) > 1e-5f) {
        b.body_->SetTransform(B2(pose.position), pose.radians);
        // A body that fell asleep at rest would otherwise be moved into others without a contact.
        if (b.bodyType_ != BodyType2D::Static) b.body_->SetAwake(true);
    }
}

void Physics2D::SyncCollider(Collider2D& c) {
    GameObject* go = c.gameObject();
    if (!go || !c.IsActiveAndEnabled()) return;
    Rigidbody2D* rb = nullptr;
    // Takes the nearest enabled rigid body, starting at the collider's own object. One without a
    // Box2D body is skipped, which is why bodies are synced before colliders.
    for (GameObject* g = go; g && !rb; g = g->parent())
        if (auto* r = g->GetComponent<Rigidbody2D>(); r && r->IsActiveAndEnabled() && r->body_) rb = r;
    PhysicsWorld2D& world = WorldFor(go->scene());
    b2Body* currentBody = c.attached_ && c.attached_->body_ ? c.attached_->body_ : c.ownBody_;
    bool moved = rb != c.attached_ || (currentBody && currentBody->GetWorld() != &world.world());

    Affine2D placement =
        go->transform()->LocalToWorld() * Affine2D::TRS({c.offset_.x, c.offset_.y, 0}, 0, {1, 1, 1});
    // Taking out the body's pose leaves the placement in body coordinates: a body at (10, 0) and a
    // collider at (12, 0), both unrotated and without offset, give (2, 0).
    if (rb) placement = PoseMatrix(PoseOf(*rb->transform())).Inverse() * placement;
    int layer = LayerOf(go);
    // With nothing changed the fixtures stay, or the collider stays out if this same input already
    // failed.
    if (!moved && !c.shapeChanged_ && layer == c.builtLayer_ && SamePlacement(placement, c.builtPlacement_) &&
        (!c.fixtures_.empty() || c.loggedDegenerate_))
        return;

    // Must come before attached_ and shapeChanged_ are written: it finds the old body through
    // attached_ and sets shapeChanged_ itself.
    DropFixtures(c);
    c.shapeChanged_ = false;
    c.builtPlacement_ = placement;
    c.builtLayer_ = layer;
    c.attached_ = rb;

    std::vector<Collider2D::Piece> pieces;
    std::string why;
    bool ok = c.LocalPieces(pieces, why);
    // Sized once, as shapes stores pointers into these vectors and growth would invalidate them.
    std::vector<b2PolygonShape> polygons(pieces.size());
    std::vector<b2CircleShape> circles(pieces.size());
    std::vector<b2EdgeShape> edges(pieces.size());
    std::vector<b2Shape*> shapes(pieces.size(), nullptr);
    // Stops at the first piece that fails; one bad piece keeps the whole collider out.
    for (size_t i = 0; ok && i < pieces.size(); ++i)
        ok = BuildShape(pieces[i], placement, polygons[i], circles[i], edges[i], shapes[i], why);
    if (!ok || pieces.empty()) {
        if (!c.loggedDegenerate_)
            Log::Warning("Collider " + c.Type().Name() + " on " + go->Path() +
                         " is left out of physics: " + (why.empty() ? std::string("it has no shape") : why));
        c.loggedDegenerate_ = true;
        return;
    }
    // Reset after a good build, so a later failure is logged again.
    c.loggedDegenerate_ = false;

    b2Body* body = rb ? rb->body_ : nullptr;
    if (!body) {
        b2BodyDef def;  // a static body at the origin: the shapes are in world coordinates
        c.ownBody_ = world.world().CreateBody(&def);
        body = c.ownBody_;
    }
    // CreateFixture clones the shape, so the local vectors can go. The user data leads contacts
    // and queries from a fixture back to its collider.
    for (auto* shape : shapes) {
        b2FixtureDef def;
        def.shape = shape;
        def.density = c.density_;
        def.friction = c.friction_;
        def.restitution = c.bounciness_;
        def.isSensor = c.isTrigger_;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&c);
        c.fixtures_.push_back(body->CreateFixture(&def));
    }
}

void Physics2D::Sync(bool all) {
    // The full pass visits each body and collider, so it also catches moved transforms that were
    // not reported, and covers the pending entries.
    if (all) {
        for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(*bodies_[i]);
        for (size_t i = 0; i < colliders_.size(); ++i) SyncCollider(*colliders_[i]);
        pending_.clear();
        return;
    }
    if (pending_.empty()) return;
    // Moved out first: SyncBody may call DropBody, which appends to pending_, and that must not
    // disturb these loops. Such additions wait for the next sync.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto* o : pending)
        if (auto* b = dynamic_cast<Rigidbody2D*>(o)) SyncBody(*b);
    for (auto* o : pending)
        if (auto* c = dynamic_cast<Collider2D*>(o)) SyncCollider(*c);
}

void Physics2D::SyncTransforms() {
    if (auto* p = Find()) p->Sync(true);
}

void Physics2D::FixedStep(float dt) {
    Sync(true);
    for (auto& w : worlds_) w->world().Step(dt, 8, 3);
    for (auto* b : bodies_) {
        // Sleeping bodies have not moved, and static and kinematic ones follow their transforms,
        // so only awake dynamic bodies are written back.
        if (!b->body_ || b->bodyType_ != BodyType2D::Dynamic || !b->body_->IsAwake()) continue;
        Transform* t = b->transform();
        b2Vec2 p = b->body_->GetPosition();
        t->SetPosition({p.x, p.y, t->position().z});
        t->SetRotation(b->body_->GetAngle() * kRadToDeg);
    }
    // Comes after the steps and the write-back, so hooks see the new positions and may create or
    // destroy bodies, which Box2D forbids inside Step.
    Deliver();
}

void Physics2D::Deliver() {
    if (contacts_.empty()) return;
    // A hook may disable a collider, which queues new contacts; those go to contacts_ and wait for
    // the next delivery while delivering_ stays unchanged.
    delivering_.swap(contacts_);
    contacts_.clear();
    for (auto& p : delivering_) {
        // The locks keep both colliders alive through both sends; a pair with one side gone is
        // dropped.
        auto a = std::static_pointer_cast<Collider2D>(p.a.lock());
        auto b = std::static_pointer_cast<Collider2D>(p.b.lock());
        if (!a || !b) continue;
        auto send = [&p](Collider2D& self, Collider2D& other) {
            GameObject* go = self.gameObject();
            if (!Alive(go)) return;
            Contact2D contact{&self, &other, self.attachedRigidbody(), other.attachedRigidbody()};
            auto deliver = [&](GameObject& target) {
                // Taken by value, so a hook may change the component list; the check inside skips
                // components that an earlier hook destroyed or disabled.
                auto components = target.components();
                for (auto& comp : components) {
                    if (comp->IsDestroyed() || !comp->IsActiveAndEnabled()) continue;
                    Component* c = comp.get();
                    if (p.overlap)
                        SafeHook(c, p.begin ? "OnOverlapBegin2D" : "OnOverlapEnd2D", [&] {
                            p.begin ? c->OnOverlapBegin2D(contact) : c->OnOverlapEnd2D(contact);
                        });
                    else
                        SafeHook(c, p.begin ? "OnContactBegin2D" : "OnContactEnd2D", [&] {
                            p.begin ? c->OnContactBegin2D(contact) : c->OnContactEnd2D(contact);
                        });
                }
            };
            deliver(*go);
            // A collider on a child also reports to its rigid body's object; the last test avoids
            // telling one object twice.
            if (contact.rigidbody && contact.rigidbody->gameObject() && contact.rigidbody->gameObject() != go)
                deliver(*contact.rigidbody->gameObject());
        };
        send(*a, *b);
        send(*b, *a);
    }
    delivering_.clear();
}

// Fixtures exist only on bodies, so a world without bodies holds nothing a collider could still
// point at.
void Physics2D::EndFrame() {
    // A world whose scene has no bodies left goes (a later scene at the same address gets a fresh one).
    worlds_.erase(std::remove_if(worlds_.begin(), worlds_.end(),
                                 [](const auto& w) { return w->world().GetBodyCount() == 0; }),
                  worlds_.end());
}

// Passes on the fixtures whose bounding boxes meet the given box. Box2D's boxes carry a margin, so
// visit must test the real shape. It also has to set queryStamp_ on a hit: Query cannot do that
// itself, because a miss on one piece must not hide the collider's other pieces.
template <class F>
void Physics2D::Query(Vector2 lo, Vector2 hi, int layerMask, F&& visit) {
    // Brings in pending changes only; transforms moved without a report are seen after
    // SyncTransforms or a fixed step.
    Sync(false);
    // A new number makes the marks of earlier queries stale without touching any collider.
    ++queryStamp_;
    struct Callback : b2QueryCallback {
        F* visit;
        std::uint32_t stamp;
        int mask;
        bool ReportFixture(b2Fixture* f) override {
            auto* c = reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
            // A collider of several pieces is reported once.
            if (!c || c->queryStamp_ == stamp || !InMask(c, mask)) return true;
            return (*visit)(f, c);
        }
    } cb;
    cb.visit = &visit;
    cb.stamp = queryStamp_;
    cb.mask = layerMask;
    b2AABB box;
    box.lowerBound = B2(lo);
    box.upperBound = B2(hi);
    for (auto& w : worlds_) w->world().QueryAABB(&cb, box);
}

void Physics2D::OverlapPointAll(Vector2 point, std::vector<Collider2D*>& out, int layerMask) {
    // Cleared before the checks, so a refused query leaves no old results.
    out.clear();
    auto* p = Find();
    if (!p || !Finite(point)) return;
    b2Vec2 at = B2(point);
    p->Query(point, point, layerMask, [&](b2Fixture* f, Collider2D* c) {
        if (f->TestPoint(at)) {
            c->queryStamp_ = p->queryStamp_;
            out.push_back(c);
        }
        return true;
    });
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, int layerMask) {
    std::vector<Collider2D*> out;
    OverlapPointAll(point, out, layerMask);
    return out;
}

int Physics2D::OverlapCircle(Vector2 center, float radius, std::span<Collider2D*> results, int layerMask) {
    auto* p = Find();
    if (!p || results.empty() || !Finite(center) || !std::isfinite(radius) || radius < 0) return 0;
    b2CircleShape circle;
    circle.m_p = B2(center);
    circle.m_radius = radius;
    // The circle is already in world coordinates, so it needs no transform of its own.
    b2Transform identity;
    identity.SetIdentity();
    int count = 0;
    const int capacity = static_cast<int>(results.size());
    p->Query(center - Vector2{radius, radius}, center + Vector2{radius, radius}, layerMask,
             [&](b2Fixture* f, Collider2D* c) {
                 if (b2TestOverlap(&circle, 0, f->GetShape(), 0, identity, f->GetBody()->GetTransform())) {
                     c->queryStamp_ = p->queryStamp_;
                     results[static_cast<size_t>(count++)] = c;
                 }
                 return count < capacity;
             });
    return count;
}

void Physics2D::SetLayerCollision(int layerA, int layerB, bool collide) {
    auto* p = Current();
    if (!p) return;
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) {
        Log::Warning("Layer collision " + std::to_string(layerA) + "/" + std::to_string(layerB) +
                     " refused: layers are 0 to 31");
        return;
    }
    // Both rows are written to keep the table symmetric: switching off 2 and 5 clears bit 5 of row
    // 2 and bit 2 of row 5.
    auto set = [&](int a, int b) {
        if (collide)
            p->collision_[static_cast<size_t>(a)] |= 1u << b;
        else
            p->collision_[static_cast<size_t>(a)] &= ~(1u << b);
    };
    set(layerA, layerB);
    set(layerB, layerA);
    // Box2D asks the filter when it makes a contact, so existing pairs need new fixtures; the next
    // full sync builds them.
    for (auto* c : p->colliders_) c->shapeChanged_ = true;
}

bool Physics2D::LayersCollide(int layerA, int layerB) {
    // Layer -1, a collider's value before its first build, collides with nothing.
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount) return false;
    auto* p = Find();
    return !p || ((p->collision_[static_cast<size_t>(layerA)] >> layerB) & 1u);
}

void Physics2D::SetGravity(Vector2 g) {
    auto* p = Current();
    if (!p || !Finite(g)) return;
    // Kept for worlds made later, which WorldFor starts with this value.
    p->gravity_ = g;
    for (auto& w : p->worlds_) w->world().SetGravity(B2(g));
}

Vector2 Physics2D::gravity() {
    auto* p = Find();
    return p ? p->gravity_ : Vector2{0, -9.81f};
}

}  // namespace platform
