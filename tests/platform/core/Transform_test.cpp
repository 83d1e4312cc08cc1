/*
 * Checks how transforms combine position, rotation and scale through the hierarchy, and how
 * reparenting, path lookup, sibling order and component searches behave. Most placement tests
 * share one parent whose offset, quarter turn and double size all differ from the neutral values,
 * so leaving out a step or swapping the order gives a wrong number. Expected values are worked out
 * by hand and compared with a small tolerance.
 */
#include "platform/core/Transform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

// Compares each axis within 0.0001, since sines and cosines of turned parents are not exact. The
// label tells which check failed.
void ExpectNear(Vector3 actual, Vector3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class TransformTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // A parent at (10, 0), turned a quarter to the left and twice as large.
        parent = GameObject::Create("parent");
        // Together these map a local point (x, y, z) to world (10 - 2y, 2x, z + 1): scale first,
        // then the turn, then the offset. The expected numbers under this parent follow from that.
        parent->transform()->SetLocalPosition({10, 0, 1});
        parent->transform()->SetLocalRotation(90);
        parent->transform()->SetLocalScale({2, 2, 1});
        child = GameObject::Create("child", parent.get());
    }
    std::shared_ptr<GameObject> parent, child;
};

TEST_F(TransformTest, WorldPlacementComposesParentRotationAndScale) {
    child->transform()->SetLocalPosition({1, 0, 2});
    child->transform()->SetLocalRotation(30);
    child->transform()->SetLocalScale({3, 0.5f, 1});
    // Local (1, 0, 2) gives (10 - 0, 2, 2 + 1). Rotations add up to 90 + 30, and scales multiply
    // per axis to 2 * 3 and 2 * 0.5.
    ExpectNear(child->transform()->position(), {10, 2, 3}, "position");
    EXPECT_NEAR(child->transform()->rotation(), 120, 1e-4);
    ExpectNear(child->transform()->lossyScale(), {6, 1, 1}, "scale");
    ExpectNear(child->transform()->localPosition(), {1, 0, 2}, "local position kept");

    // A grandchild one unit along the child's x axis.
    auto grandchild = GameObject::Create("grandchild", child.get());
    grandchild->transform()->SetLocalPosition({1, 0, 0});
    // Child x axis in world: rotated 120 degrees, scaled by 3 * 2.
    Vector3 expected{10 + 6 * std::cos(120 * 3.14159265f / 180), 2 + 6 * std::sin(120 * 3.14159265f / 180),
                     3};
    ExpectNear(grandchild->transform()->position(), expected, "grandchild");
}

TEST_F(TransformTest, SettingWorldValuesUnderARotatedParent) {
    child->transform()->SetPosition({10, 4, 5});
    // The mapping run backwards: 2x = 4 gives x = 2, 10 - 2y = 10 gives y = 0, and z is 5 - 1.
    ExpectNear(child->transform()->localPosition(), {2, 0, 4}, "local");
    ExpectNear(child->transform()->position(), {10, 4, 5}, "world");
    child->transform()->SetRotation(45);
    // The parent already contributes 90 degrees, so 45 in the world needs 45 - 90 here.
    EXPECT_NEAR(child->transform()->localRotation(), -45, 1e-4);
    EXPECT_NEAR(child->transform()->rotation(), 45, 1e-4);
}

TEST_F(TransformTest, InverseTransformPointUndoesTransformPoint) {
    // The child gets an offset and a turn of its own, so the round trip has to undo two levels in
    // the right order.
    child->transform()->SetLocalPosition({1, 1, 0});
    child->transform()->SetLocalRotation(-30);
    const Vector3 points[] = {{0, 0, 0}, {1, 0, 0}, {-3.5f, 2, 1}, {100, -40, -2}};
    for (Vector3 p : points) {
        Vector3 world = child->transform()->TransformPoint(p);
        ExpectNear(child->transform()->InverseTransformPoint(world), p, "round trip");
    }
    // In the parent's own frame, world (10, 2) is one unit along its turned x axis.
    ExpectNear(parent->transform()->InverseTransformPoint({10, 2, 1}), {1, 0, 0}, "parent frame");
    // 10 - 2y = 9 gives y = 0.5: the parent's y axis points to the world's left and is twice as
    // long.
    ExpectNear(parent->transform()->InverseTransformPoint({9, 0, 1}), {0, 0.5f, 0}, "parent frame y");
}

TEST_F(TransformTest, SetParentKeepsTheWorldPlacementWhenAsked) {
    auto loose = GameObject::Create("loose");
    loose->transform()->SetLocalPosition({4, 6, 3});
    loose->transform()->SetLocalRotation(100);
    loose->transform()->SetLocalScale({4, 2, 1});

    // With true, the local values are recomputed so that the object does not move on screen.
    loose->SetParent(parent.get(), true);
    EXPECT_EQ(loose->parent(), parent.get());
    ExpectNear(loose->transform()->position(), {4, 6, 3}, "world kept");
    EXPECT_NEAR(loose->transform()->rotation(), 100, 1e-3);
    ExpectNear(loose->transform()->lossyScale(), {4, 2, 1}, "scale kept");
    EXPECT_NEAR(loose->transform()->localRotation(), 10, 1e-3);
    // From 2x = 6 and 10 - 2y = 4 both come out as 3, and z is 3 - 1. The local rotation above is
    // 100 - 90.
    ExpectNear(loose->transform()->localPosition(), {3, 3, 2}, "new local");

    // And back out to the scene root.
    loose->SetParent(nullptr, true);
    EXPECT_EQ(loose->parent(), nullptr);
    ExpectNear(loose->transform()->localPosition(), {4, 6, 3}, "root again");
    EXPECT_THAT(engine().activeScene().roots(), ::testing::Contains(loose));
    // The object must leave the old parent's list as well as join the roots, or it would be
    // reachable twice.
    EXPECT_THAT(parent->children(), ::testing::Not(::testing::Contains(loose)));
}

TEST_F(TransformTest, SetParentWithoutKeepingTheWorldKeepsTheLocalValues) {
    auto loose = GameObject::Create("loose");
    loose->transform()->SetLocalPosition({1, 0, 0});
    loose->SetParent(parent.get(), false);
    ExpectNear(loose->transform()->localPosition(), {1, 0, 0}, "local kept");
    // The same local values now pass through the parent, so the object jumps from (1, 0, 0) to (10
    // - 0, 2, 0 + 1).
    ExpectNear(loose->transform()->position(), {10, 2, 1}, "world moved");
    EXPECT_THAT(engine().activeScene().roots(), ::testing::Not(::testing::Contains(loose)));
}

TEST_F(TransformTest, RefusesAParentInsideItsOwnSubtree) {
    auto grandchild = GameObject::Create("grandchild", child.get());
    parent->SetParent(grandchild.get());
    // Accepting this would close a loop in the tree, and walks up to the root would never end. The
    // call is refused and the old parent stays.
    EXPECT_EQ(parent->parent(), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "own descendant"));
    // An object is also refused as its own parent, the shortest possible loop.
    child->SetParent(child.get());
    EXPECT_EQ(child->parent(), parent.get());
}

TEST_F(TransformTest, ReparentingFollowsTheNewParentsActivity) {
    auto closed = GameObject::Create("closed");
    closed->SetActive(false);
    child->SetParent(closed.get());
    EXPECT_FALSE(child->activeInHierarchy());
    // The child's own switch is untouched, which is why moving it under an active parent brings it
    // back.
    EXPECT_TRUE(child->activeSelf());
    child->SetParent(parent.get());
    EXPECT_TRUE(child->activeInHierarchy());
}

TEST_F(TransformTest, FindByPath) {
    auto b = GameObject::Create("b", child.get());
    auto c = GameObject::Create("c", b.get());
    auto other = GameObject::Create("c", child.get());  // same name elsewhere
    struct Case {
        const char* path;
        GameObject* expected;
    } cases[] = {
        {"child", child.get()},   {"child/b", b.get()},     {"child/b/c", c.get()},
        {"child/c", other.get()}, {"child//b/", b.get()},   {"child/x", nullptr},
        {"b", nullptr},           {"child/b/c/d", nullptr}, {"", parent.get()},
    };
    // Names are matched one level at a time from the object's children, so "b" alone does not find
    // a deeper b. Empty parts are skipped, as in "child//b/", and an empty path gives the object
    // itself.
    for (auto& k : cases) EXPECT_EQ(parent->Find(k.path), k.expected) << k.path;
    EXPECT_EQ(parent->transform()->Find("child/b"), b->transform());
    // Unlike the argument of Find, the full path starts with the root's own name.
    EXPECT_EQ(c->Path(), "parent/child/b/c");
    EXPECT_EQ(parent->FindShared("child/b/c"), c);
}

TEST_F(TransformTest, SiblingOrder) {
    auto second = GameObject::Create("second", parent.get());
    auto third = GameObject::Create("third", parent.get());
    EXPECT_EQ(third->SiblingIndex(), 2);
    third->transform()->SetAsFirstSibling();
    EXPECT_EQ(parent->transform()->GetChild(0), third->transform());
    // The order is now third, child, second. Moving child to the end below makes it third, second,
    // child.
    EXPECT_EQ(child->SiblingIndex(), 1);
    child->transform()->SetAsLastSibling();
    EXPECT_EQ(parent->transform()->GetChild(2), child->transform());
    EXPECT_EQ(parent->transform()->childCount(), 3);
    // An index equal to the count is out of range and gives null.
    EXPECT_EQ(parent->transform()->GetChild(3), nullptr);
}

TEST_F(TransformTest, ComponentLookups) {
    struct Marker : Component {
        int id = 0;
    };
    auto grandchild = GameObject::Create("grandchild", child.get());
    auto onChild = child->AddComponent<Marker>();
    onChild->id = 1;
    auto onGrandchild = grandchild->AddComponent<Marker>();
    onGrandchild->id = 2;

    EXPECT_EQ(parent->GetComponent<Marker>(), nullptr);
    // The child comes before the grandchild in the search, so its marker is the one returned.
    EXPECT_EQ(parent->GetComponentInChildren<Marker>(), onChild.get());
    // The search upwards begins with the object itself, so its own marker wins over the one on its
    // parent.
    EXPECT_EQ(grandchild->GetComponentInParent<Marker>(), onGrandchild.get());
    EXPECT_EQ(parent->GetComponentsInChildren<Marker>().size(), 2u);
    // This makes the grandchild inactive as well, so the default search finds neither marker.
    // Passing true includes inactive objects.
    child->SetActive(false);
    EXPECT_EQ(parent->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(parent->GetComponentInChildren<Marker>(true), onChild.get());
    EXPECT_EQ(parent->GetComponentsInChildren<Marker>(true).size(), 2u);
    // The transform is also found as an ordinary component, and is the same instance.
    EXPECT_EQ(child->GetComponent<Transform>(), child->transform());
}

}  // namespace
}  // namespace platform
