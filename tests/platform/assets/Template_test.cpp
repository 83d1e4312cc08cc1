/*
 * Turns JSON text into object trees and whole scenes and checks what comes out. Templates are
 * parsed first and instantiated separately, so one group of tests looks at refused text and the
 * others at the objects built from accepted text. Small registered components stand in for game
 * code: two of them append to a shared list, reached through a global pointer that the fixture
 * sets for each test, and the captured log shows which problems were reported rather than treated
 * as fatal.
 */
#include "platform/assets/Template.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "tests/support/EngineFixture.h"

namespace templatetest {

// Points at the running fixture's list between SetUp and TearDown and is null otherwise, which is
// why OnCreated tests it before writing.
std::vector<std::string>* gCreated = nullptr;

class Target : public platform::Component {
    QTYPE(Target, platform::Component)
public:
    int value = 0;
    void VisitFields(platform::FieldVisitor& v) override { v("value", value); }
};

// Adds no fields; the inherited VisitFields still reads "value". It lets a test fill a Target
// reference with a derived component.
class FancyTarget : public Target {
    QTYPE(FancyTarget, Target)
};

// Holds references into its own template; records in OnCreated what it could already see.
class Linker : public platform::Component {
    QTYPE(Linker, platform::Component)
public:
    std::shared_ptr<Target> target;
    std::weak_ptr<platform::GameObject> anchor;
    std::shared_ptr<Target> missing;
    std::string label = "default";
    // Stays -1 if target was still null in OnCreated; no template here uses that value, so it
    // can't be mistaken for one that was read.
    int seenTargetValue = -1;
    bool anchorSeen = false;
    bool enabledSeen = false;

    void VisitFields(platform::FieldVisitor& v) override {
        // These names are the JSON keys. For the three references the JSON holds a path string,
        // which has to be turned into a pointer to an object or component of the same instance.
        v("target", target);
        v("anchor", anchor);
        v("missing", missing);
        v("label", label);
    }
    void OnCreated() override {
        if (gCreated) gCreated->push_back("Linker@" + gameObject()->Name());
        if (target) seenTargetValue = target->value;
        anchorSeen = !anchor.expired();
    }
    void OnEnabled() override { enabledSeen = true; }
};

class Counter : public platform::Component {
    QTYPE(Counter, platform::Component)
public:
    // enables only goes up, so 0 means the component has not been enabled at any point, not merely
    // that it is disabled now.
    int created = 0, enables = 0;
    void OnCreated() override {
        ++created;
        if (gCreated) gCreated->push_back("Counter@" + gameObject()->Name());
    }
    void OnEnabled() override { ++enables; }
};

// The JSON asks for these types by qualified name, such as templatetest::Counter, so renaming a
// type or the namespace breaks the strings in the templates below.
QREGISTER(Target);
QREGISTER(FancyTarget);
QREGISTER(Linker);
QREGISTER(Counter);

}  // namespace templatetest

namespace platform {
namespace {

using templatetest::Counter;
using templatetest::gCreated;
using templatetest::Linker;
using templatetest::Target;
using ::testing::ElementsAre;

// Three tests share this tree, so a change to its shape or order moves expectations in all of
// them. The root's Linker comes before the objects it refers to, so its paths can't be resolved
// while reading straight through. "Nowhere" matches no object, and unknownField is a key that no
// VisitFields asks for.
constexpr const char* kPanel = R"({
  "name": "Panel",
  "layer": 5,
  "pos": [1, 2, 3],
  "rot": 45,
  "scale": [2, 2, 1],
  "components": [
    {"type": "templatetest::Linker", "target": "Body/Icon", "anchor": "Body", "missing": "Nowhere",
     "label": "hello", "unknownField": 12},
    {"type": "templatetest::Counter"}
  ],
  "children": [
    {"name": "Body", "components": [{"type": "templatetest::Counter"}], "children": [
      {"name": "Icon", "components": [{"type": "templatetest::FancyTarget", "value": 42}]}
    ]},
    {"name": "Hidden", "active": false, "components": [
      {"type": "templatetest::Counter"},
      {"type": "templatetest::Linker", "target": "Panel/Body/Icon", "anchor": ""}
    ], "children": [{"name": "Deep", "components": [{"type": "templatetest::Counter"}]}]},
    {"name": "Quiet", "components": [{"type": "templatetest::Counter", "enabled": false}]}
  ]
})";

class TemplateTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        gCreated = &created;
    }
    void TearDown() override {
        EngineFixture::TearDown();
        // Cleared before the fixture's vector is destroyed, so a component created later can't
        // write to a dead list.
        gCreated = nullptr;
    }
    // Returns null after recording a failure if the text doesn't parse, so callers assert on the
    // result before using it. The local template handle is gone on return; the instance has to
    // live without it.
    std::shared_ptr<GameObject> Build(const char* text) {
        std::string error;
        auto t = ObjectTemplate::Parse(text, &error);
        EXPECT_NE(t, nullptr) << error;
        return t ? t->Instantiate() : nullptr;
    }
    std::vector<std::string> created;
};

TEST_F(TemplateTest, BuildsTheTreeWithItsPlacementAndFields) {
    auto root = Build(kPanel);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "Panel");
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(root->transform()->localPosition(), Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(root->transform()->localRotation(), 45);
    EXPECT_EQ(root->transform()->localScale(), Vector3(2, 2, 1));
    ASSERT_EQ(root->children().size(), 3u);
    EXPECT_EQ(root->Find("Body/Icon")->GetComponent<Target>()->value, 42);
    EXPECT_EQ(root->GetComponent<Linker>()->label, "hello");
    // With no parent given, the new object becomes a root of the active scene.
    EXPECT_THAT(engine().activeScene().roots(), ::testing::Contains(root));
    EXPECT_FALSE(root->Find("Hidden")->activeSelf());
    // Deep has no "active" key of its own; it is inactive through its parent, so the check is on
    // the hierarchy state, not activeSelf.
    EXPECT_FALSE(root->Find("Hidden/Deep")->activeInHierarchy());
    EXPECT_FALSE(root->Find("Quiet")->GetComponent<Counter>()->enabled());
}

TEST_F(TemplateTest, ReferencesPointInsideTheInstanceAndAreSetBeforeOnCreated) {
    auto root = Build(kPanel);
    ASSERT_NE(root, nullptr);
    auto* linker = root->GetComponent<Linker>();
    auto* icon = root->Find("Body/Icon");
    EXPECT_EQ(linker->target.get(), icon->GetComponent<Target>());  // a subclass serves a base-typed field
    EXPECT_EQ(linker->anchor.lock().get(), root->Find("Body"));
    EXPECT_EQ(linker->missing, nullptr);
    // An unresolved path costs a warning and leaves the field null; the rest of the tree is still
    // built.
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "\"Nowhere\" not found"));
    // 42 rather than -1 shows that both the reference and the fields of the component it points at
    // were in place before OnCreated ran, although Icon sits two levels below the Linker.
    EXPECT_EQ(linker->seenTargetValue, 42);
    EXPECT_TRUE(linker->anchorSeen);

    // A path may also name the root itself first; an empty path is the root.
    auto* hidden = root->Find("Hidden")->GetComponent<Linker>();
    EXPECT_EQ(hidden->target.get(), icon->GetComponent<Target>());
    EXPECT_EQ(hidden->anchor.lock(), root);

    // A second instance refers to its own objects.
    auto again = Build(kPanel);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetComponent<Linker>()->target.get(), again->Find("Body/Icon")->GetComponent<Target>());
    EXPECT_NE(again->GetComponent<Linker>()->target, linker->target);
}

TEST_F(TemplateTest, EveryComponentIsCreatedOnceIncludingInactiveOnes) {
    auto root = Build(kPanel);
    ASSERT_NE(root, nullptr);
    // Components follow their order in the JSON, and a parent comes before its children. Icon is
    // absent because FancyTarget records nothing; the inactive Hidden and Deep and the disabled
    // Quiet component are still created.
    EXPECT_THAT(created, ElementsAre("Linker@Panel", "Counter@Panel", "Counter@Body", "Counter@Hidden",
                                     "Linker@Hidden", "Counter@Deep", "Counter@Quiet"));
    auto* hidden = root->Find("Hidden")->GetComponent<Counter>();
    EXPECT_EQ(hidden->created, 1);
    EXPECT_EQ(hidden->enables, 0);
    EXPECT_FALSE(root->Find("Hidden")->GetComponent<Linker>()->enabledSeen);
    EXPECT_EQ(root->Find("Quiet")->GetComponent<Counter>()->enables, 0);
    EXPECT_EQ(root->Find("Body")->GetComponent<Counter>()->enables, 1);
    // Activating Hidden also enables Deep's counter below it, and neither is created a second
    // time.
    root->Find("Hidden")->SetActive(true);
    EXPECT_EQ(hidden->enables, 1);
    EXPECT_EQ(root->Find("Hidden/Deep")->GetComponent<Counter>()->enables, 1);
}

TEST_F(TemplateTest, UnknownComponentTypesAreLoggedAndSkipped) {
    // The second name is an engine class that is not a component; it is refused like a name that
    // doesn't exist. The Counter listed after both shows that the remaining entries are still
    // handled.
    auto root = Build(R"({"name": "R", "components": [
        {"type": "templatetest::Nope"}, {"type": "platform::GameObject"}, {"type": "templatetest::Counter"}],
        "children": [{"name": "C", "components": [{"type": "templatetest::Counter", "enabled": true}]}]})");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "unknown component type templatetest::Nope"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "unknown component type platform::GameObject"));
    EXPECT_NE(root->GetComponent<Counter>(), nullptr);
    EXPECT_NE(root->Find("C")->GetComponent<Counter>(), nullptr);
}

TEST_F(TemplateTest, BadFieldsAreLoggedAndTheRestIsBuilt) {
    // Here the structure is valid and only field values have the wrong type, so parsing succeeds
    // and the errors appear in the log. Each bad field keeps its default: value stays 0 and target
    // stays null.
    auto root = Build(R"({"name": "R", "pos": "left", "components": [
        {"type": "templatetest::Target", "value": "many"}, {"type": "templatetest::Linker", "target": 5}],
        "children": [{"name": "C"}]})");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "bad transform"));
    EXPECT_TRUE(log().Contains(LogLevel::Error, "value"));
    EXPECT_EQ(root->GetComponent<Target>()->value, 0);
    EXPECT_EQ(root->GetComponent<Linker>()->target, nullptr);
    EXPECT_NE(root->Find("C"), nullptr);
}

TEST_F(TemplateTest, MalformedTemplatesAreRefusedWithAMessage) {
    // The brackets balance, so this is well-formed JSON, and its 2000 nested levels are what gets
    // it refused.
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += R"({"name": "n", "children": [)";
    deep += "{}";
    for (int i = 0; i < 2000; ++i) deep += "]}";
    const std::string texts[] = {
        "",
        "{",
        "[]",
        "42",
        R"({"name": 3})",
        R"({"active": "yes"})",
        R"({"layer": "ui"})",
        R"({"components": {}})",
        R"({"components": [3]})",
        R"({"components": [{"value": 1}]})",
        R"({"components": [{"type": 7}]})",
        R"({"components": [{"type": "templatetest::Counter", "enabled": "no"}]})",
        R"({"children": {}})",
        R"({"children": [5]})",
        R"({"children": [{"name": ["x"]}]})",
        R"({"children": [{"children": [{"active": 1}]}]})",
        deep,
    };
    for (const auto& text : texts) {
        std::string error;
        // The message is cut to 60 characters because the nested text runs to more than 50,000.
        EXPECT_EQ(ObjectTemplate::Parse(text, &error), nullptr) << text.substr(0, 60);
        EXPECT_FALSE(error.empty()) << text.substr(0, 60);
    }
    EXPECT_TRUE(engine().activeScene().roots().empty());
}

TEST_F(TemplateTest, InstantiatesUnderAParent) {
    auto t = ObjectTemplate::Parse(R"({"name": "Item", "components": [{"type": "templatetest::Counter"}]})");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name(), "Item");
    auto holder = GameObject::Create("holder");
    // The parent is made inactive before the item is added, so the item is created but has no
    // moment at which it is enabled.
    holder->SetActive(false);
    auto item = t->Instantiate(holder.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->parent(), holder.get());
    EXPECT_EQ(item->GetComponent<Counter>()->created, 1);
    EXPECT_EQ(item->GetComponent<Counter>()->enables, 0);  // under an inactive parent
    EXPECT_THAT(engine().activeScene().roots(), ::testing::Not(::testing::Contains(item)));
}

TEST_F(TemplateTest, BuildsAScene) {
    auto scene = ParseJson(R"({"name": "Launch", "roots": [
        {"name": "A", "components": [{"type": "templatetest::Counter"}]},
        {"name": "B", "children": [{"name": "C"}]}]})");
    ASSERT_TRUE(scene);
    std::string error;
    auto built = BuildScene(*scene, &error);
    ASSERT_NE(built, nullptr) << error;
    EXPECT_EQ(built->name(), "Launch");
    ASSERT_EQ(built->roots().size(), 2u);
    // C is a grandchild of the scene, so this shows that scene membership reaches below the roots,
    // even though the scene is not yet the active one.
    EXPECT_EQ(built->roots()[1]->Find("C")->scene(), built.get());
    // Building leaves the active scene alone; the objects only come into play with the explicit
    // switch below.
    EXPECT_TRUE(engine().activeScene().roots().empty());
    engine().SwitchSceneNow(built);
    EXPECT_EQ(&engine().activeScene(), built.get());

    // Each text is valid JSON, since the parsed result is dereferenced, so the refusal comes from
    // BuildScene: roots missing, roots not an array, a root that is not an object, and a top level
    // that is not an object.
    for (const char* bad : {R"({"name": "x"})", R"({"roots": {}})", R"({"roots": [1]})", R"([])"}) {
        // Emptied each time, or the message from the previous text would satisfy the check below.
        error.clear();
        EXPECT_EQ(BuildScene(*ParseJson(bad), &error), nullptr) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

}  // namespace
}  // namespace platform
