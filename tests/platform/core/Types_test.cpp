/*
 * Checks the runtime type information that QTYPE and QREGISTER give a class: its names, its base
 * chain, the dynamic type of an object and creation by name. The small types in typestest supply
 * the cases, some registered and some not. Types are compared by the address of their TypeInfo, so
 * the tests rely on one such object per type. The same types are then offered to a GameObject, and
 * the last test covers Alive before and after destruction.
 */
#include "platform/core/Types.h"

#include <gtest/gtest.h>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/io/Fields.h"

namespace typestest {

// The middle step between Circle and Component, so the subclass tests cover an indirect base as
// well as a direct one.
class Shape : public platform::Component {
    QTYPE(Shape, platform::Component)
};
class Circle : public Shape {
    QTYPE(Circle, Shape)
};
// Has type information but no QREGISTER line, so Find gives null for its name and
// AddComponentOfType refuses it.
class Unregistered : public platform::Component {
    QTYPE(Unregistered, platform::Component)
};
// A Record and not a Component: once registered it has a record factory, while GetFactory stays
// empty.
struct Score : platform::Record {
    QTYPE(Score, platform::Record)
public:
    int points = 0;
};
template <class T>
class Box : public platform::Component {
    QTYPE(Box<T>, platform::Component)
};

QREGISTER(Circle);
QREGISTER(Score);

}  // namespace typestest

namespace platform {
namespace {

TEST(TypesTest, FullNamesAreQualifiedAndShortNamesAreNot) {
    struct Case {
        const TypeInfo& type;
        const char* full;
        const char* name;
    } cases[] = {
        {Object::StaticType(), "platform::Object", "Object"},
        {Component::StaticType(), "platform::Component", "Component"},
        {GameObject::StaticType(), "platform::GameObject", "GameObject"},
        {Transform::StaticType(), "platform::Transform", "Transform"},
        {typestest::Circle::StaticType(), "typestest::Circle", "Circle"},
        {Record::StaticType(), "platform::Record", "Record"},
        {typestest::Box<int>::StaticType(), "typestest::Box<int>", "Box<int>"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.type.FullName(), c.full);
        EXPECT_EQ(c.type.Name(), c.name);
    }
}

TEST(TypesTest, SubclassTestIsStrict) {
    const TypeInfo& shape = typestest::Shape::StaticType();
    const TypeInfo& circle = typestest::Circle::StaticType();
    EXPECT_TRUE(circle.IsSubclassOf(shape));
    EXPECT_TRUE(circle.IsSubclassOf(Component::StaticType()));
    EXPECT_TRUE(circle.IsSubclassOf(Object::StaticType()));
    // IsSubclassOf leaves out the type itself, whereas Is, tested below, accepts it.
    EXPECT_FALSE(circle.IsSubclassOf(circle));
    EXPECT_FALSE(shape.IsSubclassOf(circle));
    EXPECT_FALSE(circle.IsSubclassOf(GameObject::StaticType()));
    EXPECT_TRUE(circle.Is(circle));
    EXPECT_TRUE(circle.Is(shape));
    EXPECT_FALSE(shape.Is(circle));
    EXPECT_EQ(circle.Base(), &shape);
    // Object ends the chain, so a walk along Base() stops at null here.
    EXPECT_EQ(Object::StaticType().Base(), nullptr);
}

TEST(TypesTest, VirtualTypeIsTheDynamicType) {
    std::shared_ptr<Component> c = std::make_shared<typestest::Circle>();
    EXPECT_EQ(&c->Type(), &typestest::Circle::StaticType());
    EXPECT_EQ(&TypeOf<typestest::Circle>(), &typestest::Circle::StaticType());
}

TEST(TypesTest, RegisteredTypesAreCreatableByFullName) {
    const TypeInfo* circle = TypeInfo::Find("typestest::Circle");
    ASSERT_NE(circle, nullptr);
    // ASSERT and not EXPECT, because the factory is invoked on the next line and must not be
    // empty.
    ASSERT_TRUE(circle->GetFactory());
    auto made = circle->GetFactory()();
    EXPECT_EQ(&made->Type(), circle);

    const TypeInfo* score = TypeInfo::Find("typestest::Score");
    ASSERT_NE(score, nullptr);
    EXPECT_FALSE(score->GetFactory());
    ASSERT_TRUE(score->GetRecordFactory());
    auto record = score->GetRecordFactory()();
    EXPECT_EQ(&record->Type(), score);

    EXPECT_EQ(TypeInfo::Find("typestest::Unregistered"), nullptr);
    EXPECT_EQ(TypeInfo::Find("Circle"), nullptr);  // only full names
    EXPECT_EQ(TypeInfo::Find(""), nullptr);
}

TEST(TypesTest, AddComponentOfTypeNeedsARegisteredComponent) {
    auto go = GameObject::Create("holder");
    EXPECT_NE(go->AddComponentOfType(typestest::Circle::StaticType()), nullptr);
    EXPECT_NE(go->GetComponent<typestest::Shape>(), nullptr);
    EXPECT_EQ(go->AddComponentOfType(typestest::Unregistered::StaticType()), nullptr);
    // Score is registered, but it is no Component, so registration alone is not enough.
    EXPECT_EQ(go->AddComponentOfType(typestest::Score::StaticType()), nullptr);
    EXPECT_NE(go->GetComponent(typestest::Shape::StaticType()), nullptr);
    EXPECT_EQ(go->GetComponent(typestest::Unregistered::StaticType()), nullptr);
}

TEST(ObjectTest, AliveMeansNeitherNullNorDestroyed) {
    std::shared_ptr<GameObject> none;
    EXPECT_FALSE(Alive(none));
    auto go = GameObject::Create("x");
    std::weak_ptr<GameObject> weak = go;
    EXPECT_TRUE(Alive(go));
    EXPECT_TRUE(Alive(weak));
    EXPECT_TRUE(Alive(go.get()));
    GameObject::DestroyImmediate(go);
    // go still owns the object, so the pointer is not null and weak has not expired: Alive has to
    // look at the destroyed state.
    EXPECT_FALSE(Alive(go));
    EXPECT_FALSE(Alive(weak));
    EXPECT_FALSE(Alive(static_cast<const GameObject*>(go.get())));
    EXPECT_NE(GameObject::Create("y")->InstanceId(), go->InstanceId());
}

}  // namespace
}  // namespace platform
