/*
 * Checks events whose calls are listed in a template and run named operations on target objects.
 * Three test operations are registered before main() runs, and each appends a line to one shared
 * list when called. The tests parse a template holding a Trigger component, fire its event and
 * compare the list, which shows which calls ran, in what order and with which arguments. Load
 * errors are read from the engine's log.
 */
#include "platform/ui/UIEvent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

// Shared by all the operations, which capture nothing; SetUp empties it before each test.
std::vector<std::string> gCalls;

// An event list component as a game layer would declare one, with an event of two arguments.
class Trigger : public Component {
    // The templates below name this type with its namespaces, so moving or renaming the class
    // means changing their JSON as well.
    QTYPE(Trigger, Component)
public:
    UIEvent<int, std::string> onFire;
    void VisitFields(FieldVisitor& v) override {
        Component::VisitFields(v);
        // This name is the key under which the template lists the event's calls, and it also
        // appears in load errors.
        v("onFire", onFire);
    }
};
QREGISTER(Trigger);

// The operations a game layer adds at start-up.
const bool kRegistered = [] {
    // The number is the count of arguments the operation takes. The function returns false with an
    // error text to report a failed call.
    PersistentOperations::Register("Test.Ring", 0, [](GameObject& g, const CallArgs&, std::string&) {
        gCalls.push_back("ring " + g.Name());
        return true;
    });
    PersistentOperations::Register("Test.Pair", 2, [](GameObject& g, const CallArgs& a, std::string& error) {
        // The types are tested before use because get<std::string>() throws on a value of another
        // type.
        if (!a[0].is_number_integer() || !a[1].is_string()) {
            error = "expected a number and a text";
            return false;
        }
        gCalls.push_back("pair " + g.Name() + " " + a[0].dump() + " " + a[1].get<std::string>());
        return true;
    });
    PersistentOperations::Register("Test.Blame", 1, [](GameObject& g, const CallArgs& a, std::string& error) {
        // The argument is a path, which Resolve turns into an object; anything but a string counts
        // as not found.
        GameObject* killer = a[0].is_string() ? a.Resolve(a[0].get<std::string>()) : nullptr;
        if (!killer) {
            error = "no such object";
            return false;
        }
        gCalls.push_back("blame " + g.Name() + " by " + killer->Name());
        return true;
    });
    return true;
}();

class UIEventTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        gCalls.clear();
    }
};

TEST_F(UIEventTest, RegisteredOperationsTakeZeroToTwoArguments) {
    std::string error;
    auto t = ObjectTemplate::Parse(R"({"name": "level", "children": [
        {"name": "bell"}, {"name": "hero"}, {"name": "villain"},
        {"name": "switch", "components": [{"type": "platform::{anonymous}::Trigger", "onFire": [
            {"target": "bell", "call": "Test.Ring"},
            {"target": "hero", "call": "Test.Pair", "args": [3, "arrows"]},
            {"target": "hero", "call": "Test.Pair"},
            {"target": "hero", "call": "Test.Blame", "arg": "level/villain"}]}]}]})",
                                   &error, "assets/levels/level1.prefab");
    ASSERT_TRUE(t) << error;
    auto root = t->Instantiate();
    auto* trigger = root->Find("switch")->GetComponent<Trigger>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->onFire.GetPersistentEventCount(), 4);
    // The entries run in the order listed. Test.Ring takes no arguments and ignores the event's
    // two, the first Test.Pair uses its own 3 and "arrows", and the second receives 7 and "own".
    trigger->onFire.Invoke(7, "own");
    // Without arguments in the entry, the event's own two are passed.
    EXPECT_THAT(gCalls,
                ElementsAre("ring bell", "pair hero 3 arrows", "pair hero 7 own", "blame hero by villain"));
    EXPECT_FALSE(log().Contains(LogLevel::Error, "Event"));
}

TEST_F(UIEventTest, UnknownCallsAndWrongCountsAreLoadErrorsNamingTheTemplate) {
    std::string error;
    auto t = ObjectTemplate::Parse(R"({"name": "level", "children": [
        {"name": "switch", "components": [{"type": "platform::{anonymous}::Trigger", "onFire": [
            {"target": "", "call": "Test.Missing"},
            {"target": "", "call": "Test.Pair", "arg": 1},
            {"target": "", "call": "Test.Ring", "args": [1, 2, 3]},
            {"target": "", "call": "Test.Ring", "arg": 1, "args": []},
            {"target": "", "call": "Test.Ring"}]}]}]})",
                                   &error, "assets/levels/level2.prefab");
    // Bad entries do not make parsing fail; they are only logged, so the template is still usable.
    ASSERT_TRUE(t) << error;
    // Each message leads from the template's path through the object and the component to the
    // field, followed by the reason. Giving both argument forms is an error even when the list is
    // empty.
    for (const char* why :
         {"unknown operation \"Test.Missing\"", "\"Test.Pair\" takes 2 arguments, the entry gives 1",
          "\"Test.Ring\": \"args\" must be a list of at most 2 values",
          "\"Test.Ring\": both \"arg\" and \"args\""})
        EXPECT_TRUE(
            log().Contains(LogLevel::Error, std::string("Template assets/levels/level2.prefab: level/switch: "
                                                        "platform::{anonymous}::Trigger.onFire: ") +
                                                why))
            << why;
    // Emptying the log lets the last check see only what instantiating and invoking add.
    log().Clear();
    // The bad entries are gone; instances neither repeat the errors nor run them.
    auto root = t->Instantiate();
    auto* trigger = root->Find("switch")->GetComponent<Trigger>();
    // Of the five entries only the last, a plain Test.Ring, is valid.
    EXPECT_EQ(trigger->onFire.GetPersistentEventCount(), 1);
    trigger->onFire.Invoke(1, "x");
    // The call lands on the template's root object, not on the switch that holds the trigger.
    EXPECT_THAT(gCalls, ElementsAre("ring level"));
    EXPECT_FALSE(log().Contains(LogLevel::Error, "Test."));
}

TEST_F(UIEventTest, RegistrationRefusesMoreThanTwoArguments) {
    EXPECT_FALSE(PersistentOperations::Register(
        "Test.Three", 3, [](GameObject&, const CallArgs&, std::string&) { return true; }));
    // A refused registration must leave no entry behind under its name.
    EXPECT_EQ(PersistentOperations::Find("Test.Three"), nullptr);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "\"Test.Three\" not registered"));
    // This operation is not registered by the tests, so it has to be built in; the next line
    // dereferences the result.
    ASSERT_NE(PersistentOperations::Find("ParticleSystem.Play"), nullptr);
    EXPECT_EQ(PersistentOperations::Find("ParticleSystem.Play")->arity, 0);
    EXPECT_EQ(PersistentOperations::Find("GameObject.SetActive")->arity, 1);
}

}  // namespace
}  // namespace platform
