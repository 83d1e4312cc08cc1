/*
 * Parses one level template from JSON, instantiates it and plays it to a win through its own event
 * lists. The instantiated tree supplies the fixture's root and level, so loading, wiring and
 * scaling are checked before a single blow sets off both deaths. Steps share that tree, so their
 * order matters.
 */
#include <gtest/gtest.h>

#include "platform/assets/Template.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace gameplay_test {
namespace {

using archery::ELevelState;

class LevelTemplateTest : public GameplayFixture {};

// Two targets in order; the first one's death brings a rock down on the second, which the rock kills.
constexpr const char* kLevel = R"({
  "name": "level_test",
  "components": [
    {"type": "archery::Level", "_currentState": "Watting", "ENABLE_SKELETON_RADIUS": 0.75},
    {"type": "archery::KillTargetCondition", "_timeOutTime": 45, "_limitSequence": true,
     "_targets": ["Guard", "Boss"]}
  ],
  "children": [
    {"name": "Guard", "pos": [0, 0, 1],
     "components": [{"type": "archery::LifeEntity", "_initHp": 40, "_currentHp": 40, "_dieAudio": 0,
                     "onDie": [{"target": "Boss", "call": "LifeEntity.EditSetKiller", "arg": "Rock"},
                               {"target": "Boss", "call": "DamageEntity.EditDamage", "arg": 500}]}]},
    {"name": "Boss", "pos": [1, 0, 2],
     "components": [{"type": "archery::LifeEntity", "_initHp": 200, "_currentHp": 200}]},
    {"name": "Rock", "pos": [1, 3, 3], "layer": 13,
     "components": [{"type": "archery::AttackWidgetEntity", "_force": 999,
                     "onDie": [{"target": "", "call": "Level.Nowhere"}]}]}
  ]
})";

TEST_F(LevelTemplateTest, ALevelLoadsWithItsEntitiesConditionAndEventLists) {
    auto tpl = platform::ObjectTemplate::Parse(kLevel, nullptr, "levels/level_test.json");
    ASSERT_TRUE(tpl);
    // An operation name that can't be resolved is logged during Parse, yet the template is still
    // returned and the other entries keep working.
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "unknown operation \"Level.Nowhere\""));
    root = tpl->Instantiate();
    ASSERT_TRUE(root);
    level = root->GetComponent<archery::Level>();
    ASSERT_NE(level, nullptr);
    auto* rule = root->GetComponent<archery::KillTargetCondition>();
    ASSERT_NE(rule, nullptr);
    EXPECT_FLOAT_EQ(level->ENABLE_SKELETON_RADIUS, 0.75f);
    EXPECT_FLOAT_EQ(rule->timeOutTime(), 45);
    ASSERT_EQ(rule->targets().size(), 2u);
    auto* guard = root->Find("Guard")->GetComponent<archery::LifeEntity>();
    auto* boss = root->Find("Boss")->GetComponent<archery::LifeEntity>();
    auto* rock = root->Find("Rock")->GetComponent<archery::AttackWidgetEntity>();
    // Targets are held weakly and are named as strings in the template, so locking them shows that
    // each name resolved, in list order.
    EXPECT_EQ(rule->targets()[0].lock().get(), guard);
    EXPECT_EQ(rule->targets()[1].lock().get(), boss);
    EXPECT_EQ(guard->level(), level);
    EXPECT_EQ(rock->force(), 999);

    // The row value acts as a percentage: 40 * 150 / 100 = 60 and 200 * 150 / 100 = 300.
    level->UseLevel(Row(150));
    EXPECT_EQ(guard->currentHp(), 60);
    EXPECT_EQ(boss->currentHp(), 300);
    level->Play();
    // Exactly the Guard's scaled hit points. Its onDie sets the Boss's killer, then deals 500
    // against 300, which leaves 0 rather than a negative value.
    guard->Damage(60, {0, 0}, nullptr);
    EXPECT_EQ(boss->currentHp(), 0);
    EXPECT_EQ(boss->killer(), rock);
    EXPECT_EQ(level->currentState(), ELevelState::Success);
    EXPECT_EQ(level->lostFlag(), 1);
}

}  // namespace
}  // namespace gameplay_test
