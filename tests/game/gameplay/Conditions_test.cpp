/*
 * Feeds deaths and passing time to a level's win and lose rules and checks the verdict. A case
 * builds a level with one condition, adds entities, has the condition read its fields, which refer
 * to entities by name, and only then starts play. Deaths come either as direct calls on the
 * condition, which fix their order exactly, or from real damage; time comes from one-second engine
 * steps under a chosen time scale. The verdict is read from the level as its state and lostFlag: 1
 * goes with Success, 0 with a level still in Gaming, and 70002 to 70007 with a loss.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/core/Time.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace gameplay_test {
namespace {

using archery::ELevelState;

class ConditionTest : public GameplayFixture {};

// Scripted steps: "P:X" hit points of X reach zero, "D:X" X's death completes, "F" the next frame.
// Targets A, B, C (kill rules) or T (defend, with murderers K1, K2); X is a bystander, W a widget.
struct ConditionCase {
    const char* name;
    // Picks the condition type the level is built with, and with it which of the fields below are
    // used.
    enum Kind { Kill, Defend } kind;
    // Both are passed on only for Kill; the Defend cases leave them false.
    bool oneShot, ordered;
    std::vector<const char*> targets;
    // Steps are split at white space. A name has to be one of the entities the test creates, since
    // the lookup uses at(), which throws on an unknown key.
    const char* steps;
    ELevelState state;
    int flag;
};

TEST_F(ConditionTest, ScriptedDeathsDecideTheLevel) {
    using C = ConditionCase;
    // Order and one-shot are judged when hit points reach zero, not when the death completes. "P:A
    // F P:B D:B F D:A" wins although B finishes first, while "P:B P:A D:A D:B" loses with 70005
    // although the deaths complete in order. A win, in turn, waits for the completed deaths: with
    // A and B both at zero and only D:A seen, the level stays in Gaming.
    const C cases[] = {
        {"one shot in one frame",
         C::Kill,
         true,
         false,
         {"A", "B"},
         "P:A P:B D:A F D:B",
         ELevelState::Success,
         1},
        {"one shot in two frames",
         C::Kill,
         true,
         false,
         {"A", "B"},
         "P:A F P:B D:A",
         ELevelState::Lose,
         70004},
        {"ordered with one alive",
         C::Kill,
         false,
         true,
         {"A", "B", "C"},
         "P:A D:A P:C D:C",
         ELevelState::Lose,
         70005},
        {"ordered",
         C::Kill,
         false,
         true,
         {"A", "B", "C"},
         "P:A D:A P:B D:B P:C D:C",
         ELevelState::Success,
         1},
        {"ordered, the first dies slowest",
         C::Kill,
         false,
         true,
         {"A", "B"},
         "P:A F P:B D:B F D:A",
         ELevelState::Success,
         1},
        {"ordered, the last falls first",
         C::Kill,
         false,
         true,
         {"A", "B"},
         "P:B P:A D:A D:B",
         ELevelState::Lose,
         70005},
        {"a bystander", C::Kill, false, false, {"A"}, "P:X D:X", ELevelState::Lose, 70003},
        {"a widget is no bystander",
         C::Kill,
         false,
         false,
         {"A"},
         "P:W D:W P:A D:A",
         ELevelState::Success,
         1},
        {"a pending death delays the win",
         C::Kill,
         false,
         false,
         {"A", "B"},
         "P:A P:B D:A",
         ELevelState::Gaming,
         0},
        {"all dead", C::Kill, false, false, {"A", "B"}, "P:A P:B D:A D:B", ELevelState::Success, 1},
        {"defended", C::Defend, false, false, {"T"}, "P:K1 D:K1 P:K2 D:K2", ELevelState::Success, 1},
        {"defend, a murderer still dying",
         C::Defend,
         false,
         false,
         {"T"},
         "P:K1 P:K2 D:K2",
         ELevelState::Gaming,
         0},
        {"defend failed, later deaths change nothing",
         C::Defend,
         false,
         false,
         {"T"},
         "P:K1 D:K1 P:T D:T P:K2 D:K2",
         ELevelState::Lose,
         70007},
        {"defend, a bystander", C::Defend, false, false, {"T"}, "P:X D:X", ELevelState::Lose, 70003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool kill = c.kind == C::Kill;
        MakeLevel(kill ? &archery::KillTargetCondition::StaticType()
                       : &archery::DefendTargetCondition::StaticType());
        std::map<std::string, archery::LifeEntity*> e;
        // Every case gets the full cast, so an entity the case doesn't list as target or killer is
        // present as a bystander.
        for (const char* n : {"A", "B", "C", "T", "K1", "K2", "X"}) e[n] = &AddEntity<archery::LifeEntity>(n);
        e["W"] = &AddEntity<archery::WidgetEntity>("W");
        auto* condition = root->GetComponent<archery::AbsCondition>();
        platform::Json fields = {{"_targets", platform::Json::array()}};
        for (const char* t : c.targets) fields["_targets"].push_back(t);
        if (kill) {
            fields["_oneShotDead"] = c.oneShot;
            fields["_limitSequence"] = c.ordered;
        } else {
            fields["_killers"] = {"K1", "K2"};
        }
        // Read after the entities exist and before play starts, because the fields hold only their
        // names.
        ReadAsTemplate(*condition, fields);
        level->Play();
        std::istringstream steps(c.steps);
        for (std::string s; steps >> s;) {
            if (s == "F") {
                // Steps without an F between them fall in the same frame, which is what the
                // one-shot cases depend on.
                Frames(1);
                continue;
            }
            // "P:K1" splits into the letter P and, from index 2 on, the name K1.
            auto* who = e.at(s.substr(2));
            // The condition is called directly and the entities keep their hit points. That lets a
            // case place the two halves of a death anywhere, even with other deaths in between.
            if (s[0] == 'P')
                condition->Msg_EntityPreDie(who);
            else
                condition->Msg_EntityDie(who);
        }
        EXPECT_EQ(level->currentState(), c.state);
        EXPECT_EQ(level->lostFlag(), c.flag);
    }
}

// The third case dies by the right killer and still loses with 70003, so the bystander rule holds
// whatever the killer.
TEST_F(ConditionTest, AKillBWantsEveryTargetKilledByTheKiller) {
    struct Case {
        const char* name;
        bool byKiller;  // else the player's shot
        bool bystander;
        ELevelState state;
        int flag;
    };
    const Case cases[] = {
        {"killed by the widget", true, false, ELevelState::Success, 1},
        {"shot by the player", false, false, ELevelState::Lose, 70006},
        {"a bystander dies", true, true, ELevelState::Lose, 70003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLevel(&archery::AKillBCondition::StaticType());
        auto& killer = AddEntity<archery::AttackWidgetEntity>("Log");
        AddEntity<archery::LifeEntity>("B", 20);
        AddEntity<archery::LifeEntity>("X", 20);
        ReadAsTemplate(*Condition<archery::AKillBCondition>(), {{"_killer", "Log"}, {"_targets", {"B"}}});
        level->Play();
        auto* victim = root->Find(c.bystander ? "X" : "B")->GetComponent<archery::LifeEntity>();
        // 50 damage on 20 hit points is lethal, and the whole death runs inside this call, so the
        // verdict can be read without a frame. A null attacker stands for the player's shot.
        victim->Damage(50, {0, 0}, c.byKiller ? &killer : nullptr);
        EXPECT_EQ(level->currentState(), c.state);
        EXPECT_EQ(level->lostFlag(), c.flag);
    }
}

TEST_F(ConditionTest, TheTimeLimitRunsOnScaledTime) {
    MakeLevel(&archery::KillTargetCondition::StaticType());
    AddEntity<archery::LifeEntity>("A");
    level->UseLevel(Row(100));  // no countdown in the row: the rule's own 60 s
    level->Play();
    // At scale 0 these ten steps of a second must add nothing to the limit.
    platform::Time::SetTimeScale(0);
    for (int i = 0; i < 10; ++i) engine().Step(1.0);
    EXPECT_EQ(level->currentState(), ELevelState::Gaming);
    platform::Time::SetTimeScale(1);
    // 59 scaled seconds leave the level running; the single step after the check is the 60th and
    // loses it.
    for (int i = 0; i < 59; ++i) engine().Step(1.0);
    EXPECT_EQ(level->currentState(), ELevelState::Gaming);  // 69 s of wall time
    engine().Step(1.0);
    EXPECT_EQ(level->currentState(), ELevelState::Lose);
    EXPECT_EQ(level->lostFlag(), 70002);
    // A decided level keeps its verdict: a late Win() must not replace the time-out flag.
    level->Win();
    EXPECT_EQ(level->lostFlag(), 70002);
}

TEST_F(ConditionTest, TheLevelRowsCountdownIsTheLimit) {
    MakeLevel(&archery::DefendTargetCondition::StaticType());
    level->UseLevel(Row(100, 30));
    // The row's countdown replaces the rule's own limit as soon as the level takes the row, before
    // play starts.
    EXPECT_FLOAT_EQ(root->GetComponent<archery::AbsCondition>()->timeOutTime(), 30);
    level->Play();
    // At half speed 59 steps make 29.5 s and the 60th makes 30. Halves add up exactly in floating
    // point, so the limit falls on that very step.
    platform::Time::SetTimeScale(0.5f);
    for (int i = 0; i < 59; ++i) engine().Step(1.0);
    EXPECT_EQ(level->currentState(), ELevelState::Gaming);
    engine().Step(1.0);
    EXPECT_EQ(level->lostFlag(), 70002);
}

}  // namespace
}  // namespace gameplay_test
