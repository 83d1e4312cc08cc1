/*
 * Sends named messages up and down a small object tree and checks who hears them. QMESSAGE ties a
 * message name to a handler of a component type, and SendDown and SendUp return how many receivers
 * they found. Handlers write to gHeard, so a test can compare both the order and the count. The
 * tree mixes active, inactive, disabled and deaf members to show that activity does not matter to
 * delivery.
 */
#include "platform/core/Messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

using ::testing::ElementsAre;

// Outlives the single test, so SetUp empties it.
std::vector<std::string> gHeard;

class Listener : public Component {
    QTYPE(Listener, Component)
public:
    virtual void Msg_UseLevel(const int& level) { gHeard.push_back(Name() + ":" + std::to_string(level)); }
    void Msg_Ping() { gHeard.push_back(Name() + ":ping"); }
};

// Takes its base's messages; overrides one of them.
class LoudListener : public Listener {
    QTYPE(LoudListener, Listener)
public:
    // Needs no QMESSAGE of its own: the pointer registered for Listener is to a virtual method, so
    // calling it lands here.
    void Msg_UseLevel(const int& level) override {
        gHeard.push_back(Name() + ":loud" + std::to_string(level));
    }
};

class Deaf : public Component {
    QTYPE(Deaf, Component)
};

// The object Killer destroys. It is a global because Msg_Ping carries no argument that could name
// it.
std::shared_ptr<GameObject> gVictim;

class Killer : public Component {
    QTYPE(Killer, Component)
public:
    void Msg_Ping() {
        gHeard.push_back(Name() + ":kill");
        GameObject::DestroyImmediate(gVictim);
    }
};

QMESSAGE(Killer, "Msg_Ping", &Killer::Msg_Ping);
QMESSAGE(Listener, "Msg_UseLevel", &Listener::Msg_UseLevel);
QMESSAGE(Listener, "Msg_Ping", &Listener::Msg_Ping);

class MessagesTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        gHeard.clear();
        // level -> [a (inactive) -> [b], c]
        level = GameObject::Create("level");
        level->AddComponent<Deaf>();
        level->AddComponent<Listener>();
        a = GameObject::Create("a", level.get());
        b = GameObject::Create("b", a.get());
        c = GameObject::Create("c", level.get());
        // a is closed twice over, by its disabled component and by its inactive object, and b is
        // inactive through a.
        a->AddComponent<Listener>()->SetEnabled(false);
        b->AddComponent<LoudListener>();
        c->AddComponent<Deaf>();
        a->SetActive(false);
    }
    std::shared_ptr<GameObject> level, a, b, c;
};

TEST_F(MessagesTest, DownReachesDisabledComponentsAndInactiveObjects) {
    // c is visited too, but its only added component has no handler and so does not count.
    EXPECT_EQ(SendDown(level.get(), "Msg_UseLevel", 3), 3);
    EXPECT_THAT(gHeard, ElementsAre("level:3", "a:3", "b:loud3"));
    EXPECT_FALSE(log().Contains(LogLevel::Error, "Msg_UseLevel"));
}

TEST_F(MessagesTest, UpReachesTheObjectAndItsAncestorsOnly) {
    // b answers through the Msg_Ping it inherits from Listener.
    EXPECT_EQ(SendUp(b.get(), "Msg_Ping"), 3);
    EXPECT_THAT(gHeard, ElementsAre("b:ping", "a:ping", "level:ping"));
    gHeard.clear();
    EXPECT_EQ(SendUp(c.get(), "Msg_Ping"), 1);
    EXPECT_THAT(gHeard, ElementsAre("level:ping"));
}

TEST_F(MessagesTest, RequiredMessageWithoutReceiverNamesMessageAndObject) {
    // The last argument makes a missing receiver an error; the final case here passes false and
    // stays silent.
    EXPECT_EQ(SendDown(c.get(), "Msg_UseLevel", 1, true), 0);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "\"Msg_UseLevel\" sent down from level/c has no receiver"));
    log().Clear();
    EXPECT_EQ(SendUp(level.get(), "Msg_Unknown", {}, true), 0);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "\"Msg_Unknown\" sent up from level has no receiver"));
    log().Clear();
    EXPECT_EQ(SendDown(c.get(), "Msg_LevelChange", {}, false), 0);
    EXPECT_FALSE(log().Contains(LogLevel::Error, "Msg_LevelChange"));
}

TEST_F(MessagesTest, WrongArgumentTypeIsLoggedAndOthersStillHear) {
    // The three receivers are still counted although none of their handlers ran, so the result
    // tells who was found, not who succeeded.
    EXPECT_EQ(SendDown(level.get(), "Msg_UseLevel", std::string("x")), 3);
    EXPECT_TRUE(gHeard.empty());
    EXPECT_TRUE(log().Contains(
        LogLevel::Error,
        "\"Msg_UseLevel\" to platform::{anonymous}::Listener on level: the argument is not of type int"));
}

TEST_F(MessagesTest, HandlerThatDestroysALaterReceiverSkipsIt) {
    // A handler on the level destroys "a" before its turn: "a" and "b" hear nothing, the send goes on.
    gVictim = a;
    // Added after the level's Listener, so "level:ping" comes before the kill.
    level->AddComponent<Killer>();
    // b goes with its parent a. Receivers destroyed before their turn are neither called nor
    // counted.
    EXPECT_EQ(SendDown(level.get(), "Msg_Ping"), 2);
    EXPECT_THAT(gHeard, ElementsAre("level:ping", "level:kill"));
    EXPECT_TRUE(a->IsDestroyed());
}

}  // namespace
}  // namespace platform
