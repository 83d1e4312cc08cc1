/*
 * Tests the animator controller as plain data, without an object or running frames: hashing of
 * state names, the built-in default controller, and parsing and writing of JSON. States are stored
 * per layer and refer to each other by index, while lookups go through the hash of a name. Parsing
 * either yields a controller or returns null with the reason in the error string.
 */
#include "platform/anim/AnimatorController.h"

#include <gtest/gtest.h>

namespace {

using platform::AnimatorController;

TEST(AnimatorControllerTest, StringToHashIsTheCrc32OfTheName) {
    // 0xCBF43926 is the standard check value of CRC-32 for "123456789". Its top bit is set, so the
    // hash as an int is negative; a hash below zero is still valid.
    EXPECT_EQ(AnimatorController::StringToHash("123456789"), static_cast<int>(0xCBF43926u));
    EXPECT_EQ(AnimatorController::StringToHash(""), 0);
    EXPECT_NE(AnimatorController::StringToHash("opening"), AnimatorController::StringToHash("opened"));
}

TEST(AnimatorControllerTest, DefaultControllerHasThePanelStates) {
    auto c = AnimatorController::Default();
    ASSERT_TRUE(c);
    ASSERT_EQ(c->layerCount(), 1);
    // FindState returns an index, with -1 for a miss, so 0 is a hit.
    for (const char* name : {"closed", "opening", "opened", "closing"})
        EXPECT_GE(c->FindState(0, AnimatorController::StringToHash(name)), 0) << name;
    EXPECT_EQ(c->layer(0)->states[c->layer(0)->defaultState].name, "closed");
}

TEST(AnimatorControllerTest, JsonRoundTripsThroughLayers) {
    std::string error;
    auto c = AnimatorController::Parse(R"({"name": "fx", "layers": [
        {"name": "Base", "defaultState": "b", "states": [{"name": "a", "length": 0.5, "next": "b", "nextDuration": 0.2},
                                                       {"name": "b", "loop": true, "length": 1, "speed": 2}]},
        {"name": "Overlay", "states": [{"name": "glow"}]}]})",
                                       &error);
    ASSERT_TRUE(c) << error;
    auto again = AnimatorController::FromJson(c->ToJson(), &error);
    ASSERT_TRUE(again) << error;
    // Equal text shows that FromJson reads back what ToJson writes; the checks below tie the
    // result to the source.
    EXPECT_EQ(again->ToJson(), c->ToJson());
    // The names became indices: "b" is the second state, so both the default and the next of "a"
    // are 1.
    EXPECT_EQ(again->layer(0)->defaultState, 1);
    EXPECT_EQ(again->layer(0)->states[0].next, 1);
    // A state can be found by its layer-qualified name; the index counts within its own layer.
    EXPECT_EQ(again->FindState(1, AnimatorController::StringToHash("Overlay.glow")), 0);
    EXPECT_EQ(again->FindState(0, AnimatorController::StringToHash("glow")), -1);
}

struct BadCase {
    const char* name;
    const char* json;
    const char* reason;
};

TEST(AnimatorControllerTest, InvalidControllersAreRefused) {
    // Each reason is a fragment that the error must contain, so the message has to point at the
    // actual problem.
    const BadCase cases[] = {
        {"not json", "{", "animation controller"},
        {"not an object", "[1]", "must be a JSON object"},
        {"no states", R"({"states": []})", "states"},
        {"unnamed state", R"({"states": [{"length": 1}]})", "name"},
        {"duplicate", R"({"states": [{"name": "a"}, {"name": "a"}]})", "twice"},
        {"negative length", R"({"states": [{"name": "a", "length": -1}]})", "length"},
        {"unknown default", R"({"defaultState": "z", "states": [{"name": "a"}]})", "default state \"z\""},
        {"unknown next", R"({"states": [{"name": "a", "next": "z"}]})", "next state \"z\""},
        {"length of wrong type", R"({"states": [{"name": "a", "length": "long"}]})", "animation controller"},
        {"empty layers", R"({"layers": []})", "layers"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(AnimatorController::Parse(c.json, &error), nullptr) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
