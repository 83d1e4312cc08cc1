/*
 * Exercises 2D physics through game objects: point and circle queries, contact and trigger hooks,
 * layer filtering, bodies moved by forces or by their transforms, shapes too degenerate to build,
 * and loading from templates. The fixture's Make builds an object with a collider, Frames advances
 * the engine, and ContactProbe hooks append to the global gHeard, which SetUp empties before each
 * test. Where a query finds several colliders, the tests sort them or compare without order.
 */
#include "platform/physics/Physics2D.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/physics/Rigidbody2D.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// One hook call: its kind and the name of the other object, held as text so that it can still be
// read after that object is destroyed.
struct Heard {
    std::string what;
    std::string other;
};
// Shared by all probes and filled in the order of delivery. An entry tells what was met, not which
// probe met it.
std::vector<Heard> gHeard;

// Records contact hooks; destroying the other object from inside shows the world is not locked then.
class ContactProbe : public Component {
    QTYPE(ContactProbe, Component)
public:
    bool destroyOther = false;
    void OnContactBegin2D(const Contact2D& c) override {
        // The name is copied before the destroy below, because the other object must not be read
        // after it.
        gHeard.push_back({"begin", c.otherObject()->Name()});
        if (destroyOther) GameObject::DestroyImmediate(c.otherObject());
    }
    void OnContactEnd2D(const Contact2D& c) override { gHeard.push_back({"end", c.otherObject()->Name()}); }
    void OnOverlapBegin2D(const Contact2D& c) override {
        gHeard.push_back({"overlap", c.otherObject()->Name()});
    }
};

class Physics2DTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        gHeard.clear();
    }

    // Creates an object and adds the collider last, when place and layer are already set. With a
    // parent, pos is relative to that parent. The pointer returned does not own the collider and
    // holds only as long as the object lives.
    template <class C = BoxCollider2D>
    C* Make(const std::string& name, Vector3 pos, int layer = 0, GameObject* parent = nullptr) {
        auto go = GameObject::Create(name, parent);
        go->transform()->SetLocalPosition(pos);
        go->SetLayer(layer);
        return go->AddComponent<C>().get();
    }

    // Keeps the order of its input, so a test can check a sort it has made itself.
    static std::vector<std::string> Names(const std::vector<Collider2D*>& cs) {
        std::vector<std::string> out;
        for (auto* c : cs) out.push_back(c->gameObject()->Name());
        return out;
    }
};

TEST_F(Physics2DTest, PointQueryFindsEveryOverlappingColliderOnAllLayersForTheCallerToSort) {
    Make("wall", {0.2f, 0, 3}, 12);
    Make("glass", {-0.2f, 0.1f, -1}, 2)->SetIsTrigger(true);
    auto* body = Make("body", {0, 0.3f, 1});
    // As a child of the body the head sits at (0, 0.3 - 0.1) = (0, 0.2), centred on the point
    // queried below.
    Make<CircleCollider2D>("head", {0, -0.1f, -0.5f}, 0, body->gameObject())->SetRadius(0.2f);
    Make("far", {5, 5, 0});
    // A capsule is three pieces but one collider.
    Make<CapsuleCollider2D>("pole", {0, 0, 2})->SetSize({0.3f, 3});

    auto hits = Physics2D::OverlapPointAll({0, 0.2f});
    // Sorting by world z gives one fixed order: glass -1, head 0.5 (its own -0.5 plus the body's
    // 1), body 1, pole 2, wall 3.
    std::sort(hits.begin(), hits.end(), [](Collider2D* a, Collider2D* b) {
        return a->transform()->position().z < b->transform()->position().z;
    });
    EXPECT_THAT(Names(hits), ElementsAre("glass", "head", "body", "pole", "wall"));
    EXPECT_EQ(hits.front()->gameObject()->layer(), 2);

    // Bit n of the mask stands for layer n, so 1 << 12 keeps the wall alone. The call without a
    // mask also returned the trigger on layer 2.
    EXPECT_THAT(Names(Physics2D::OverlapPointAll({0, 0.2f}, 1 << 12)), ElementsAre("wall"));
    EXPECT_TRUE(Physics2D::OverlapPointAll({9, 9}).empty());
}

TEST_F(Physics2DTest, CircleQueryHonoursTheMaskAndStopsAtAFullBuffer) {
    // Centres run from x = 0 to 1.29. A query of radius 0.5 about x = 0.5 touches circles of
    // radius 0.1 centred up to about x = 1.1, some 110 of them, which is more than the buffer's
    // 100 slots.
    for (int i = 0; i < 130; ++i)
        Make<CircleCollider2D>(std::string("c").append(std::to_string(i)), {0.01f * i, 0, 0})
            ->SetRadius(0.1f);
    // These lie among the circles but on layer 8, so a query that ignored its mask could put them
    // in the buffer.
    for (int i = 0; i < 3; ++i) Make(std::string("floor").append(std::to_string(i)), {0, 0.1f * i, 0}, 8);
    Make("outside", {3, 0, 0});

    std::array<Collider2D*, 100> buffer{};
    // The mask 1 is bit 0, layer 0. The result is the number of slots written, so it stops at the
    // buffer's size instead of telling how many colliders were touched.
    EXPECT_EQ(Physics2D::OverlapCircle({0.5f, 0}, 0.5f, buffer, 1), 100);
    for (auto* c : buffer) EXPECT_EQ(c->gameObject()->layer(), 0);
    // No collider twice.
    std::vector<Collider2D*> sorted(buffer.begin(), buffer.end());
    // std::unique drops equal neighbours only, so the pointers are sorted first. An unchanged end
    // then means that no pointer came twice.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());

    EXPECT_EQ(Physics2D::OverlapCircle({0, 0}, 0.3f, buffer, 1 << 8), 3);
    // Layer 12 holds nothing in this test, so adding its bit leaves the count at 3.
    EXPECT_EQ(Physics2D::OverlapCircle({0, 0}, 0.3f, buffer, (1 << 8) | (1 << 12)), 3);
    EXPECT_EQ(Physics2D::OverlapCircle({3, 0}, 0.1f, buffer, 1 << 8), 0);
    EXPECT_EQ(Physics2D::OverlapCircle({3, 0}, 0.1f, buffer, 1), 1);
}

TEST_F(Physics2DTest, ContactsAreDeliveredAfterTheStepToBothObjects) {
    Make("ground", {0, 0, 0})->SetSize({10, 1});
    auto* crate = Make("crate", {0, 1.2f, 0});
    crate->gameObject()->AddComponent<Rigidbody2D>();
    auto probe = crate->gameObject()->AddComponent<ContactProbe>();
    probe->destroyOther = true;  // Box2D asserts on this inside its own callback
    crate->gameObject()->transform()->SetLocalPosition({0, 1.2f, 0});
    // The crate starts clear of the ground and has to fall first, so one frame brings no contact.
    Frames(1);
    EXPECT_TRUE(gHeard.empty());
    // Stops at the first contact, and after 60 frames at the latest, so a contact that never comes
    // fails at the assertion below instead of looping forever.
    for (int i = 0; i < 60 && gHeard.empty(); ++i) Frames(1);
    ASSERT_FALSE(gHeard.empty());
    EXPECT_EQ(gHeard[0].what, "begin");
    EXPECT_EQ(gHeard[0].other, "ground");
    // The ground went from inside the hook; the crate falls on.
    float y = crate->transform()->position().y;
    Frames(5);
    // Were the ground still there, the crate would be resting on it at about the height read
    // before.
    EXPECT_LT(crate->transform()->position().y, y);
}

TEST_F(Physics2DTest, ABodyMovedByItsTransformAfterRestingStillMeetsWhatItIsMovedInto) {
    // A weightless body that has rested long enough to sleep, then is carried by a tween.
    auto* rock = Make<CircleCollider2D>("rock", {0, 3, 0});
    rock->gameObject()->AddComponent<Rigidbody2D>()->SetGravityScale(0);
    rock->gameObject()->AddComponent<ContactProbe>();
    Make("head", {0, 0, 0});
    // Box2D does not update contacts between a sleeping body and a static one, so the moves below
    // have to wake the rock for its contact to begin.
    Frames(120);
    ASSERT_TRUE(gHeard.empty());
    for (int i = 0; i < 30 && gHeard.empty(); ++i) {
        // Steps of 0.1 take the rock from y = 3 down to 3 - 2.9 = 0.1 on the last pass, which is
        // deep inside the head unless a contact has ended the loop sooner.
        rock->transform()->SetPosition({0, 3 - 0.1f * static_cast<float>(i), 0});
        Frames(1);
    }
    ASSERT_FALSE(gHeard.empty());
    EXPECT_EQ(gHeard[0].what, "begin");
    EXPECT_EQ(gHeard[0].other, "head");
}

TEST_F(Physics2DTest, TriggersOverlapAndTheLayerTableKeepsPairsApart) {
    auto* zone = Make("zone", {0, 0, 0}, 13);
    zone->SetIsTrigger(true);
    zone->SetSize({4, 4});
    auto* ball = Make<CircleCollider2D>("ball", {0, 0, 0}, 8);
    ball->gameObject()->AddComponent<Rigidbody2D>()->SetGravityScale(0);
    ball->gameObject()->AddComponent<ContactProbe>();
    auto* ghost = Make<CircleCollider2D>("ghost", {1.5f, 0, 0}, 10);
    ghost->gameObject()->AddComponent<Rigidbody2D>()->SetGravityScale(0);
    ghost->gameObject()->AddComponent<ContactProbe>();
    // The table is symmetric: the pair is set as (10, 13) and read back as (13, 10).
    Physics2D::SetLayerCollision(10, 13, false);
    EXPECT_FALSE(Physics2D::LayersCollide(13, 10));
    Frames(3);
    // The zone reaches from -2 to 2, so the ghost at x = 1.5 lies inside it as well, but its layer
    // pair is switched off. That leaves the ball's one event, which is an overlap and not a begin
    // because the zone is a trigger, and which is not repeated in later frames.
    ASSERT_EQ(gHeard.size(), 1u);
    EXPECT_EQ(gHeard[0].what, "overlap");
    EXPECT_EQ(gHeard[0].other, "zone");
}

TEST_F(Physics2DTest, NoStepAtTimeScaleZero) {
    auto* crate = Make("crate", {0, 5, 0});
    crate->gameObject()->AddComponent<Rigidbody2D>();
    Time::SetTimeScale(0);
    Frames(30);
    // Exact equality is right here: with no step run, gravity has not moved the crate at all.
    EXPECT_FLOAT_EQ(crate->transform()->position().y, 5);
    // Back to 1, so that the fall that follows shows the body was merely held up and not left out
    // of the world.
    Time::SetTimeScale(1);
    Frames(30);
    EXPECT_LT(crate->transform()->position().y, 5);
}

TEST_F(Physics2DTest, CollidersFollowTheirTransformsEachStep) {
    // A static rig with a child collider moved by something else (as a bone follower does).
    auto rig = GameObject::Create("rig");
    // Gravity does not move a kinematic body, so the collider's place changes through the
    // transforms alone.
    rig->AddComponent<Rigidbody2D>()->SetBodyType(BodyType2D::Kinematic);
    auto* hand = Make<CircleCollider2D>("hand", {1, 0, 0}, 0, rig.get());
    hand->SetRadius(0.25f);
    // No frame has run yet, so a new collider must be found by queries at once.
    EXPECT_THAT(Names(Physics2D::OverlapPointAll({1, 0})), ElementsAre("hand"));
    hand->transform()->SetLocalPosition({0, 2, 0});
    rig->transform()->SetLocalRotation(90);  // the child now sits at (-2, 0)
    Frames(2);
    EXPECT_TRUE(Physics2D::OverlapPointAll({1, 0}).empty());
    EXPECT_THAT(Names(Physics2D::OverlapPointAll({-2, 0})), ElementsAre("hand"));
    // The hand has no body of its own and belongs to the one on its parent.
    EXPECT_EQ(hand->attachedRigidbody(), rig->GetComponent<Rigidbody2D>());
    // Scale reaches the shape: the circle grows with the largest axis.
    rig->transform()->SetLocalScale({1, 3, 1});
    Frames(2);
    // The child's local (0, 2) is scaled to (0, 6) and turned to (-6, 0), and the radius grows to
    // 0.25 * 3 = 0.75. The point at -6.5 is 0.5 from the centre: inside the grown circle, outside
    // one of the old radius.
    EXPECT_THAT(Names(Physics2D::OverlapPointAll({-6.5f, 0})), ElementsAre("hand"));
}

TEST_F(Physics2DTest, DegenerateShapesAreLeftOutAndLoggedOnce) {
    // Each maker gives a collider without usable extent: a box scaled to no height, three points
    // on one line, a zero radius, an edge of no length. They are functions so that each object is
    // made after the log is cleared for its case.
    const std::vector<std::function<Collider2D*()>> cases = {
        [this] {
            auto* b = Make("flat", {0, 0, 0});
            b->transform()->SetLocalScale({1, 0, 1});
            return b;
        },
        [this] {
            auto* p = Make<PolygonCollider2D>("line", {0, 0, 0});
            p->SetPoints({{0, 0}, {1, 1}, {2, 2}});
            return p;
        },
        [this] {
            auto* c = Make<CircleCollider2D>("dot", {0, 0, 0});
            c->SetRadius(0);
            return c;
        },
        [this] {
            auto* e = Make<EdgeCollider2D>("stub", {0, 0, 0});
            e->SetPoints({{0, 0}, {0, 0}});
            return e;
        },
    };
    for (auto& make : cases) {
        log().Clear();
        Collider2D* c = make();
        c->gameObject()->AddComponent<Rigidbody2D>();
        Frames(5);
        EXPECT_FALSE(c->HasShape()) << c->gameObject()->Name();
        // Five frames have passed and the count is still one, so the message is not repeated at
        // every step.
        EXPECT_EQ(log().Count("is left out of physics"), 1) << c->gameObject()->Name();
        EXPECT_TRUE(Physics2D::OverlapPointAll({0, 0}).empty());
        // Removed before the next case, which queries the same spot.
        GameObject::DestroyImmediate(c->gameObject());
    }
    // A scale that comes back brings the shape back.
    auto* box = Make("box", {0, 0, 0});
    box->transform()->SetLocalScale({0, 0, 1});
    Frames(1);
    EXPECT_FALSE(box->HasShape());
    box->transform()->SetLocalScale({1, 1, 1});
    Frames(1);
    EXPECT_TRUE(box->HasShape());
    EXPECT_THAT(Names(Physics2D::OverlapPointAll({0, 0})), ElementsAre("box"));
}

TEST_F(Physics2DTest, ForceAtAWorldPointPushesAndTurnsADynamicBody) {
    // Without gravity, the upward speed checked below can come from the force alone.
    Physics2D::SetGravity({0, 0});
    auto* crate = Make("crate", {0, 0, 0});
    auto* rb = crate->gameObject()->AddComponent<Rigidbody2D>().get();
    Frames(2);
    // Upward at the right edge: up and counter-clockwise.
    rb->AddForceAtPosition({0, 50}, {0.5f, 0});
    Frames(3);
    // The arm from the centre to the point is (0.5, 0), so the torque is 0.5 * 50 = 25. Its
    // positive sign means counter-clockwise, hence a rotation above zero.
    EXPECT_GT(rb->velocity().y, 0);
    EXPECT_NEAR(rb->velocity().x, 0, 1e-4);
    EXPECT_GT(crate->transform()->rotation(), 0);
    // A static body takes none.
    auto* wall = Make("wall", {5, 0, 0});
    auto* fixed = wall->gameObject()->AddComponent<Rigidbody2D>().get();
    fixed->SetBodyType(BodyType2D::Static);
    Frames(1);
    fixed->AddForceAtPosition({100, 0}, {5, 0});
    Frames(3);
    EXPECT_FLOAT_EQ(wall->transform()->position().x, 5);
}

TEST_F(Physics2DTest, CollidersLoadFromTemplates) {
    std::string error;
    auto t = ObjectTemplate::Parse(R"({"name": "enemy", "layer": 8, "pos": [2, 0, 0], "components": [
        {"type": "platform::Rigidbody2D", "bodyType": "Kinematic"},
        {"type": "platform::CapsuleCollider2D", "size": [1, 2], "direction": "Vertical"}],
        "children": [{"name": "head", "pos": [0, 1.0, 0],
          "components": [{"type": "platform::CircleCollider2D", "radius": 0.3, "offset": [0, 0.1]}]}]})",
                                   &error);
    ASSERT_TRUE(t) << error;
    auto root = t->Instantiate();
    EXPECT_EQ(root->GetComponent<Rigidbody2D>()->bodyType(), BodyType2D::Kinematic);
    // The capsule is 2 high about y = 0, so it ends at y = 1. The head's circle is centred at 1.0
    // + 0.1 = 1.1 with radius 0.3 and spans 0.8 to 1.4. Height 0.9 lies in both, height 1.3 in the
    // head alone.
    EXPECT_THAT(Names(Physics2D::OverlapPointAll({2, 0.9f})), UnorderedElementsAre("enemy", "head"));
    EXPECT_THAT(Names(Physics2D::OverlapPointAll({2, 1.3f})), ElementsAre("head"));
}

}  // namespace
}  // namespace platform
