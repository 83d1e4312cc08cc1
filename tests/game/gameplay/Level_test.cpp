/*
 * Drives a level through its states, broadcasts, props, skin draws, slow motion and the switching
 * of bone colliders around the aim. Most tests build a level with MakeLevel, hang entities under
 * it, call the level and then read back its fields, the log or a shared trace. Time scale and the
 * sheet registry outlive a single level, so tests touching them also check or perform the
 * clean-up. Refresh tests either call the update directly or let frames run it.
 */
#include <gtest/gtest.h>

#include "framework/data/QSheetRegistry.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider2D.h"
#include "platform/ui/EventSystem.h"
#include "tests/game/gameplay/GameplayFixture.h"

namespace gameplay_test {
namespace {

using archery::ELevelState;

class LevelStateTest : public GameplayFixture {};

// One row of the transition table: the operations run in order on a new level, then the state and
// flag expected at the end. A flag of 0 means no result yet, 1 a win, and other values are the
// code passed to Lost.
struct TransitionCase {
    const char* name;
    std::vector<std::string> ops;  // "play", "win", "lost:<code>"
    ELevelState state;
    int flag;
};

// Results count only while the level is in Gaming, so a win or loss before Play changes nothing,
// and once ended neither the opposite result nor another Play can replace the first one.
TEST_F(LevelStateTest, TransitionsKeepTheFirstResult) {
    const TransitionCase cases[] = {
        {"play starts", {"play"}, ELevelState::Gaming, 0},
        {"play twice", {"play", "play"}, ELevelState::Gaming, 0},
        {"win before play", {"win"}, ELevelState::Watting, 0},
        {"lost before play", {"lost:70002"}, ELevelState::Watting, 0},
        {"win", {"play", "win"}, ELevelState::Success, 1},
        {"lost", {"play", "lost:70003"}, ELevelState::Lose, 70003},
        {"win then lost", {"play", "win", "lost:70002"}, ELevelState::Success, 1},
        {"lost then win", {"play", "lost:70003", "win"}, ELevelState::Lose, 70003},
        {"play after the end", {"play", "lost:70009", "play"}, ELevelState::Lose, 70009},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& l = MakeLevel();
        // For a loss, substr(5) cuts the "lost:" prefix, so "lost:70002" passes 70002 to Lost. An
        // op without that prefix would make stoi throw or read a wrong code.
        for (const auto& op : c.ops) {
            if (op == "play")
                l.Play();
            else if (op == "win")
                l.Win();
            else
                l.Lost(std::stoi(op.substr(5)));
        }
        EXPECT_EQ(l.currentState(), c.state);
        EXPECT_EQ(l.lostFlag(), c.flag);
    }
}

TEST_F(LevelStateTest, DispatchLogsThenStatesThenRaisesThenSendsDown) {
    auto& l = MakeLevel();
    auto child = platform::GameObject::Create("Child", root.get());
    child->AddComponent<MessageRecorder>()->trace = &trace;
    // Runs inside the dispatch, so what it sees proves the order: the log line is already written
    // and currentState already holds the new value. The trace then shows the messages arriving
    // after the event.
    l.onLevelStateChange.AddListener([&](archery::Level* from, ELevelState to) {
        EXPECT_EQ(from, &l);
        EXPECT_EQ(l.currentState(), to);
        EXPECT_TRUE(log().Contains("<color=#ffff00>关卡状态发生改变,Watting>Gaming</color>"));
        trace.push_back(std::string("evt:") + archery::LevelStateName(to));
    });
    l.Play();
    EXPECT_EQ(trace,
              (std::vector<std::string>{"evt:Gaming", "msg:LevelChange Gaming", "msg:LevelChange Gaming"}));

    // Both records must be emptied first, or the entries from Play would hide whether dispatching
    // the current state again does anything.
    trace.clear();
    log().Clear();
    l.DispatchLevelEvent(ELevelState::Gaming);
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(log().Contains("关卡状态发生改变"));
}

TEST_F(LevelStateTest, UseLevelReachesEveryEntityAndNeedsAReceiver) {
    auto& l = MakeLevel();
    auto& a = AddEntity<archery::LifeEntity>("A", 100);
    // B hangs under A, not directly under the level, so the broadcast has to reach nested objects.
    // Row(250) turns its 50 into 125.
    auto& b = AddEntity<archery::LifeEntity>("B", 50, a.gameObject());
    l.UseLevel(Row(250));
    EXPECT_EQ(a.currentHp(), 250);
    EXPECT_EQ(b.currentHp(), 125);

    // With no entity below to take the message, the broadcast reports an error that names it.
    auto bare = platform::GameObject::Create("Bare");
    bare->AddComponent<archery::Level>()->UseLevel(Row(100));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "\"Msg_UseLevel\""));
}

TEST_F(LevelStateTest, APropAppliesOnceAndOnlyAHeadScaleAboveOneWidensTheAim) {
    struct Case {
        float headScale;
        float radius;
    };
    // A head scale of 1.4 becomes the radius itself, while 1.0 and 0.8 leave the radius at 0.5.
    for (auto c : {Case{1.0f, 0.5f}, Case{0.8f, 0.5f}, Case{1.4f, 1.4f}}) {
        SCOPED_TRACE(c.headScale);
        auto& l = MakeLevel(&archery::KillTargetCondition::StaticType());
        auto& a = AddEntity<archery::LifeEntity>("A");
        auto prop = std::make_shared<archery::PropRowData>();
        prop->headScale = c.headScale;
        prop->effectHp = 1;
        l.UseProp(prop);
        EXPECT_FLOAT_EQ(l.ENABLE_SKELETON_RADIUS, c.radius);
        EXPECT_EQ(a.currentProp(), prop);
        // The entity is given another prop behind the level's back. A second broadcast would put
        // the first prop back, so finding the other one still there proves that none was sent.
        auto other = std::make_shared<archery::PropRowData>();
        a.Msg_UseProp(other);
        l.UseProp(prop);  // the second time nothing at all: no broadcast
        EXPECT_EQ(a.currentProp(), other);
        EXPECT_EQ(l.propList().size(), 1u);
    }
}

// Skin rows for the replacement draws; registered for the test and removed after.
class SkinTest : public GameplayFixture {
protected:
    // Keeps only the latest sheet for TearDown, so a test that registers twice must remove the
    // first one itself.
    void UseSkins(const std::vector<std::pair<int, std::string>>& rows) { sheet = RegisterSkinRows(rows); }
    void TearDown() override {
        if (sheet) qelto::QSheetRegistry::Remove(sheet);
        GameplayFixture::TearDown();
    }
    archery::PropRow Skin(int mode) {
        auto prop = std::make_shared<archery::PropRowData>();
        prop->skinReplace = static_cast<std::uint8_t>(mode);
        prop->effectHp = 1;
        return prop;
    }
    std::shared_ptr<qelto::QSheetData> sheet;
};

// The excepted looks are those of the kill condition's targets, matched by skeleton name against
// the file name in the row: "hero" rules out "roles/hero.json". With hero and thief excepted only
// key 3 is left. The draw is repeated for 20 levels because one lucky pick would prove little.
TEST_F(SkinTest, ModeTwoNeverTakesAnExceptedLookAndGivesUpWhenAllAre) {
    UseSkins({{1, "roles/hero.json"}, {2, "roles/thief.json"}, {3, "roles/guard.json"}});
    for (int round = 0; round < 20; ++round) {
        auto& l = MakeLevel(&archery::KillTargetCondition::StaticType());
        auto& hero = AddEntity<StandInRole>("Hero");
        hero.skeletonName = "hero";
        auto& thief = AddEntity<StandInRole>("Thief");
        thief.skeletonName = "thief";
        auto* kill = Condition<archery::KillTargetCondition>();
        kill->AddTarget(&hero);
        kill->AddTarget(&thief);
        l.UseProp(Skin(2));
        EXPECT_EQ(l.exceptRoleList, kill->targetList());  // the condition's own list
        EXPECT_EQ(l.replaceSkinKey, 3);
    }
    // Now all three rows are excepted, so the key stays 0 and a warning is logged instead of the
    // draw looking for a free row forever.
    auto& l = MakeLevel(&archery::KillTargetCondition::StaticType());
    auto* kill = Condition<archery::KillTargetCondition>();
    for (const char* n : {"hero", "thief", "guard"}) {
        auto& r = AddEntity<StandInRole>(n);
        r.skeletonName = n;
        kill->AddTarget(&r);
    }
    l.UseProp(Skin(2));
    EXPECT_EQ(l.replaceSkinKey, 0);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "换肤失败"));
}

TEST_F(SkinTest, ModeOneDrawsAnyRowAndAnEmptySheetLeavesNoChange) {
    UseSkins({});
    auto& l = MakeLevel(&archery::KillTargetCondition::StaticType());
    AddEntity<archery::LifeEntity>("A");
    l.UseProp(Skin(1));
    EXPECT_EQ(l.replaceSkinKey, 0);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "换肤失败"));
    // The next UseSkins overwrites the pointer, after which TearDown could no longer remove this
    // empty sheet.
    qelto::QSheetRegistry::Remove(sheet);

    UseSkins({{7, "roles/a.json"}, {8, "roles/b.json"}});
    std::set<int> seen;
    // Enough draws that, if both rows are equally likely, missing one of them has a chance of
    // about 2 in 2^40.
    for (int i = 0; i < 40; ++i) {
        auto& again = MakeLevel(&archery::KillTargetCondition::StaticType());
        AddEntity<archery::LifeEntity>("A");
        again.UseProp(Skin(1));
        seen.insert(again.replaceSkinKey);
    }
    EXPECT_EQ(seen, (std::set<int>{7, 8}));
}

// The ramp has to count unscaled time: measured in scaled time it would slow itself down as the
// scale falls and not be finished after these frames.
TEST_F(LevelStateTest, SlowMotionRunsOnUnscaledTimeAndLetsAPauseStand) {
    auto& l = MakeLevel();
    l.Pause();
    Frames(70);  // a little over its second
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), archery::Level::kPauseTimeScale);

    l.Resume();
    Frames(20);
    EXPECT_GT(platform::Time::timeScale(), archery::Level::kPauseTimeScale);
    // The ramp back is still under way here. It must give up when someone else sets the scale, or
    // it would restart a paused game.
    platform::Time::SetTimeScale(0);  // the game pauses while the scale comes back
    Frames(70);
    EXPECT_EQ(platform::Time::timeScale(), 0);

    l.Pause();
    Frames(10);
    // The time scale is global, so a level destroyed in slow motion has to restore 1 or whatever
    // runs next would inherit the slow pace.
    platform::GameObject::DestroyImmediate(root);  // an attempt ends in slow motion
    EXPECT_EQ(platform::Time::timeScale(), 1);
}

class SkeletonRefreshTest : public GameplayFixture {
protected:
    // The collider sits on a child object, so the level must get from the collider it hits to the
    // role above it.
    StandInRole& RoleAt(const std::string& name, float x) {
        auto& r = AddEntity<StandInRole>(name);
        r.gameObject()->transform()->SetLocalPosition({x, 0, 0});
        auto body = platform::GameObject::Create("Body", r.gameObject());
        body->AddComponent<platform::CircleCollider2D>();
        return r;
    }
    void Aim(float x) { follow->transform()->SetLocalPosition({x, 0, 0}); }
    std::shared_ptr<platform::GameObject> follow = platform::GameObject::Create("Follow");
};

// Aiming at 0 covers A and Hurt, 0.2 away, but not B at 5. After the aim moves to 5, A is switched
// off and B on, while Hurt stays on because it has lost hit points, leaving B and Hurt in the
// list.
TEST_F(SkeletonRefreshTest, OnlyCharactersUnderTheAimKeepTheirBoneColliders) {
    auto& l = MakeLevel();
    auto& a = RoleAt("A", 0);
    auto& b = RoleAt("B", 5);
    auto& hurt = RoleAt("Hurt", 0.2f);
    l.EnableSkeletonOption(follow->transform());
    Aim(0);
    l.OptionSkeletonUtility();
    EXPECT_TRUE(a.on);
    EXPECT_TRUE(hurt.on);
    EXPECT_FALSE(b.on);

    hurt.Damage(10, {0, 0}, nullptr);
    Aim(5);
    l.OptionSkeletonUtility();
    EXPECT_FALSE(a.on);
    EXPECT_TRUE(b.on);
    EXPECT_TRUE(hurt.on);  // hit points differ from the start: stays on, and stays listed
    EXPECT_EQ(l.enabledSkeletonRoles().size(), 2u);
}

// Adds one condition at a time, with the aim already on A: waiting, playing but untouched, then
// touched. Only the last switches A on.
TEST_F(SkeletonRefreshTest, RefreshRunsOnlyWhilePlayingAndTouched) {
    auto& l = MakeLevel();
    auto& a = RoleAt("A", 1);
    l.EnableSkeletonOption(follow->transform());
    Aim(1);
    Frames(8);
    EXPECT_FALSE(a.on);  // waiting
    l.Play();
    Frames(8);
    EXPECT_FALSE(a.on);  // not touched
    platform::EventSystem::Current()->PointerDown({100, 100});
    Frames(8);
    EXPECT_TRUE(a.on);
    l.Win();
    // The aim is now 3 units from A and the pointer is still down, so a refresh would switch A
    // off. Its staying on shows that none ran.
    Aim(4);
    Frames(8);
    EXPECT_TRUE(a.on);  // the level has ended: no refresh
}

}  // namespace
}  // namespace gameplay_test
