/*
 * Checks what entities do when they are hit, changed by a prop, touched by a widget, sent after a
 * target or told to play a tween. Most tests build a fresh level and add entities to it; where
 * order matters, Watch records messages and events in one shared trace. That trace and the log
 * outlive a single case, so loops and multi-step tests clear them before comparing. Damage and
 * contacts are checked right after the call, while props and missiles need frames, 60 to the
 * second.
 */
#include <gtest/gtest.h>

#include "platform/physics/Collider2D.h"
#include "platform/physics/Physics2D.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace gameplay_test {
namespace {

using Trace = std::vector<std::string>;

class EntityTest : public GameplayFixture {};

TEST_F(EntityTest, HitPointsScaleInSinglePrecision) {
    struct Case {
        int recommendDamage, hp, expected;
    };
    // hp works as a percentage of the recommended damage, and the fraction is cut off: 333 at 50
    // is 166.5 and gives 166. 53 at 100 gives 52, because single precision leaves the product just
    // below 53; integer arithmetic would give 53 and fail here.
    const Case cases[] = {{250, 100, 250}, {333, 50, 166}, {53, 100, 52}, {100, 37, 37}, {0, 80, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(std::to_string(c.recommendDamage) + " x " + std::to_string(c.hp));
        EXPECT_EQ(archery::LifeEntity::ScaleHp(c.recommendDamage, c.hp), c.expected);
        MakeLevel();
        auto& e = AddEntity<archery::LifeEntity>("E", c.hp);
        // The row is applied after the entity was added, so the level has to rescale entities it
        // already holds.
        level->UseLevel(Row(c.recommendDamage));
        EXPECT_EQ(e.initHp(), c.expected);
        EXPECT_EQ(e.currentHp(), c.expected);
    }
}

TEST_F(EntityTest, HitsSendMessagesBeforeEventsAndALethalHitSendsNoDamage) {
    struct Case {
        const char* name;
        int hp, damage;
        Trace expected;
        // The red damage line belongs to hits that are survived; a lethal or ignored hit doesn't
        // write it.
        bool damageLogged;
        int hpAfter;
    };
    // Hit points stay within 0 and the int maximum: 30 on 20 ends at 0, not -10, and taking the
    // smallest int from 20 ends at 2147483647 instead of wrapping round. That smallest int is
    // written as a subtraction because 2147483648 itself doesn't fit an int.
    const Case cases[] = {
        {"10 on 20",
         20,
         10,
         {"msg:PreDamage A", "evt:onPreDamage A", "msg:Damage A", "evt:onDamage A"},
         true,
         10},
        {"30 on 20", 20, 30, {"msg:PreDie A", "evt:onPreDie A", "msg:Die A", "evt:onDie A"}, false, 0},
        {"a hit at 0", 0, 10, {}, false, 0},
        {"a hit beyond the int range",
         20,
         -2147483647 - 1,
         {"msg:PreDamage A", "evt:onPreDamage A", "msg:Damage A", "evt:onDamage A"},
         true,
         2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLevel();
        trace.clear();
        log().Clear();
        auto& a = AddEntity<archery::LifeEntity>("A", c.hp);
        Watch(a);
        a.Damage(c.damage, {0, 0}, nullptr);
        // No frame has run since the hit, so messages and events, up to the completed death, all
        // happen inside Damage.
        EXPECT_EQ(trace, c.expected);
        EXPECT_EQ(
            log().Contains("<color=#ff0000>Damage " + std::to_string(c.damage) + " ,name=A ,layer=Default"),
            c.damageLogged);
        EXPECT_EQ(a.currentHp(), c.hpAfter);
    }
}

TEST_F(EntityTest, AnUpwardMessageWithoutReceiverIsAnError) {
    // Created without a parent, so nothing above it can take the message.
    auto lone = platform::GameObject::Create("Lone");
    auto e = lone->AddComponent<archery::LifeEntity>();
    e->Damage(5, {0, 0}, nullptr);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "\"Msg_EntityPreDamage\""));
}

TEST_F(EntityTest, ScriptedDamageCreditsTheKillerOnlyForTheKill) {
    MakeLevel();
    auto& widget = AddEntity<archery::WidgetEntity>("Rock");
    auto& a = AddEntity<archery::LifeEntity>("A", 50);
    Watch(a);

    a.EditSetKiller(&widget);
    a.EditDamage(20);  // survives: no pre-damage, and the credit is dropped
    EXPECT_EQ(trace, (Trace{"msg:Damage A", "evt:onDamage A"}));
    EXPECT_TRUE(log().Contains("<color=#ff0000>Editor Damage 20 ,name=A ,layer=Default</color>"));
    EXPECT_EQ(a.killer(), nullptr);

    // Cleared so that the next comparison holds the lethal hit alone.
    trace.clear();
    // Has to be set again, as the first credit was dropped with the survived hit. 50 - 20 leaves
    // 30, so the 40 below kills.
    a.EditSetKiller(&widget);
    a.EditDamage(40);
    EXPECT_EQ(trace, (Trace{"msg:PreDie A", "msg:Die A", "evt:onDie A"}));  // no onPreDie
    EXPECT_EQ(a.killer(), &widget);

    a.EditSetKiller(nullptr);  // the dead keep their killer
    EXPECT_EQ(a.killer(), &widget);
}

TEST_F(EntityTest, PropHitPointsTweenWithinBoundsAndNeverRaiseTheDead) {
    MakeLevel();
    auto& a = AddEntity<archery::LifeEntity>("A", 100);
    auto& b = AddEntity<archery::LifeEntity>("B", 100);
    auto prop = std::make_shared<archery::PropRowData>();
    // A factor on the hit points, reached over the duration: 100 goes to 50, for the initial and
    // the current value alike.
    prop->effectHp = 0.5f;
    prop->duration = 1;
    a.Msg_UseProp(prop);
    b.Msg_UseProp(prop);
    Frames(10);
    // B dies after 10 of the tween's 60 frames. The rest of the tween must not write hit points
    // into a dead entity.
    b.Damage(1000, {0, 0}, nullptr);
    Frames(70);
    EXPECT_EQ(a.initHp(), 50);
    EXPECT_EQ(a.currentHp(), 50);
    EXPECT_EQ(b.currentHp(), 0);
}

TEST_F(EntityTest, PropTogglesPairsOfNameAndFlagAfterTheDuration) {
    MakeLevel();
    auto& shown = AddEntity<archery::LifeEntity>("Shown");
    auto& hidden = AddEntity<archery::LifeEntity>("Hidden");
    hidden.gameObject()->SetActive(false);
    auto& odd = AddEntity<archery::LifeEntity>("Odd");
    auto& bad = AddEntity<archery::LifeEntity>("Bad");
    auto prop = std::make_shared<archery::PropRowData>();
    prop->effectHp = 1;
    prop->duration = 0.5f;
    // Read in pairs of name and flag, where "0" switches off and "1" switches on. "x" is no flag
    // and the last name has none, so Bad and Odd stay as they are.
    prop->togEntity = {"Shown", "0", "Hidden", "1", "Bad", "x", "Odd"};
    // Called directly on each entity, so Hidden gets the prop although its object is inactive.
    for (auto* e : {&shown, &hidden, &odd, &bad}) e->Msg_UseProp(prop);
    // The half second is 30 frames: 20 are short of it, and 40 after the second wait are past it.
    Frames(20);
    EXPECT_TRUE(shown.gameObject()->activeSelf());  // not yet
    Frames(20);
    EXPECT_FALSE(shown.gameObject()->activeSelf());
    EXPECT_TRUE(hidden.gameObject()->activeSelf());
    EXPECT_TRUE(odd.gameObject()->activeSelf());
    EXPECT_TRUE(bad.gameObject()->activeSelf());
}

TEST_F(EntityTest, AnAttackWidgetHurtsOnceAndOnlyWhenArmed) {
    for (bool armed : {true, false}) {
        SCOPED_TRACE(armed ? "on layer 10" : "off layer 10");
        MakeLevel();
        auto& widget = AddEntity<archery::AttackWidgetEntity>("Log");
        platform::ReadFields(widget, platform::Json{{"_force", 30}});
        auto& victim = AddEntity<archery::LifeEntity>("Victim", 100);
        // The collider sits on a child of the victim, so the widget has to find the entity above
        // the object it touched.
        auto limb = platform::GameObject::Create("Limb", victim.gameObject());
        auto collider = limb->AddComponent<platform::CircleCollider2D>();
        victim.gameObject()->SetLayer(static_cast<int>(archery::ESceneLayer::Oppose));
        limb->SetLayer(static_cast<int>(archery::ESceneLayer::Oppose));
        // ESceneLayer::Oppose is layer 10; 12 is just another layer, on which the widget must do
        // no harm.
        widget.gameObject()->SetLayer(armed ? static_cast<int>(archery::ESceneLayer::Oppose) : 12);
        platform::Contact2D contact;
        contact.otherCollider = collider.get();
        widget.OnContactBegin2D(contact);
        // The first contact puts the widget on layer 0, so this second one does nothing: 100 - 30
        // stays 70 and doesn't become 40.
        widget.OnContactBegin2D(contact);
        EXPECT_EQ(victim.currentHp(), armed ? 70 : 100);
        EXPECT_EQ(widget.gameObject()->layer(), 0);
        EXPECT_EQ(limb->layer(), armed ? 0 : 10);
    }
}

TEST_F(EntityTest, AMissileFliesToItsTargetAndStopsWhenItIsGone) {
    MakeLevel();
    auto& m = AddEntity<archery::MissilesEntity>("Missile");
    platform::ReadFields(m, platform::Json{{"_flySpeed", 600}});  // 10 units a frame, far past the target
    int caught = 0;
    m.onCatchTarget.AddListener([&] { ++caught; });
    auto target = platform::GameObject::Create("Target");
    // At (3, 4) the target is 5 units away, half of one frame's flight, so the missile has to stop
    // at the target instead of overshooting it.
    target->transform()->SetPosition({3, 4, 0});

    // Without a target the missile switches itself off instead of flying.
    m.Shoot(nullptr);
    EXPECT_FALSE(m.gameObject()->activeSelf());
    EXPECT_FALSE(m.flying());

    m.Shoot(target->transform());
    EXPECT_TRUE(m.gameObject()->activeSelf());
    Frames(3);
    EXPECT_EQ(caught, 1);
    EXPECT_TRUE(log().Contains("追踪完成"));
    EXPECT_FALSE(m.gameObject()->activeSelf());
    EXPECT_NEAR(m.gameObject()->transform()->position().x, 3, 1e-4);

    // Back at the start with speed 1, two frames cover about 0.03 of the 5 units, so the target
    // vanishes well before the missile could arrive.
    m.gameObject()->transform()->SetPosition({0, 0, 0});
    platform::ReadFields(m, platform::Json{{"_flySpeed", 1}});
    m.Shoot(target->transform());
    Frames(2);
    platform::GameObject::DestroyImmediate(target);
    Frames(2);
    EXPECT_FALSE(m.flying());
    EXPECT_FALSE(m.gameObject()->activeSelf());
    // Losing the target ends the flight without a catch event.
    EXPECT_EQ(caught, 1);
}

}  // namespace
}  // namespace gameplay_test

namespace gameplay_test {
namespace {

TEST_F(EntityTest, ScriptedTweensPlayOnlyWhileAlive) {
    MakeLevel();
    auto& a = AddEntity<archery::LifeEntity>("A", 10);
    auto& b = AddEntity<archery::LifeEntity>("B", 10);
    // Both tweens share the id "wave" and differ only in their target object. They last 5 s and no
    // frames run here, so IsPlaying() changes only through the calls below.
    auto paused = [](archery::LifeEntity& e) {
        auto t = platform::Tweens::Value(0, 1, 5, [](float) {});
        t->SetId("wave").SetTarget(e.gameObject()).Pause();
        return t;
    };
    auto ta = paused(a);
    auto tb = paused(b);
    a.EditPlayTweenSurvival("wave");  // its own tween only
    EXPECT_TRUE(ta->IsPlaying());
    EXPECT_FALSE(tb->IsPlaying());

    ta->Pause();
    a.Damage(10, {0, 0}, nullptr);  // death kills the entity's tweens
    // A dead entity starts nothing, not even B's tween through the fallback for entities without
    // one of their own.
    a.EditPlayTweenSurvival("wave");
    EXPECT_FALSE(ta->IsPlaying());
    EXPECT_FALSE(tb->IsPlaying());

    auto& c = AddEntity<archery::LifeEntity>("C", 10);
    c.EditPlayTweenSurvival("wave");  // none of its own: every tween of the id
    EXPECT_TRUE(tb->IsPlaying());
}

}  // namespace
}  // namespace gameplay_test
