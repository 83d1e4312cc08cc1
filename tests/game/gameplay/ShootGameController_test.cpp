#include "game/gameplay/ShootGameController.h"

#include <algorithm>
#include <map>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider2D.h"
#include "tests/game/gameplay/RoleFixture.h"

namespace gameplay_test {
namespace {

using archery::ESceneLayer;
using archery::ShootGameController;
using platform::GameObject;

// The game scene as the controller sees it, noting what it is asked.
class StageStandIn : public archery::IShootStage {
public:
    // The aim target is this object's transform, so moving it is how a test points the bow.
    std::shared_ptr<GameObject> follow = GameObject::Create("Follow");
    // Handed out for whatever path is requested next; null plays the part of a bundle that failed.
    std::shared_ptr<GameObject> nextInstance;
    bool effectsReady = true;
    // Seconds a hit effect lasts. A negative value stands for an effect with no end of its own.
    float hitLastTime = 0.2f;
    std::map<int, archery::PropRow> props;
    // Names in the order they came back, so tests can check both how often and in which order.
    std::vector<std::string> givenBack;
    std::vector<int> audio;
    std::vector<float> cameraDelays;
    std::vector<archery::overMsg> levelEnds;
    int plays = 0;
    int hudCloses = 0;

    platform::Transform* AimTarget() override { return follow->transform(); }
    platform::Vector3 FirstPos() override { return {0, 0, -5}; }
    // The callback runs before this returns and the delay is only noted, so a shot is already
    // complete when Shoot returns.
    void ScreenPosChange(platform::Vector2, float distance, std::function<void()> cb, float delay) override {
        EXPECT_EQ(distance, 1.0f);
        cameraDelays.push_back(delay);
        if (cb) cb();
    }
    platform::Vector2 ScreenCentreWorld() override { return {0, 0}; }
    // Any key gets a row, with a path made from it: key 4 gives levels/level4. The arrow count is
    // read at this moment, so a test has to set it before loading.
    archery::LevelRow LevelRowOf(int key) override {
        auto row = std::make_shared<archery::LevelRowData>();
        row->key = key;
        row->path = "levels/level" + std::to_string(key);
        row->arrowCount = arrows;
        row->recommendDamage = 100;
        return row;
    }
    // The key is counted first because indexing a map with a missing key would add an empty row.
    archery::PropRow PropRowOf(int key) override { return props.count(key) ? props[key] : nullptr; }
    // A plain hit takes a character from 100 to 63; a head hit takes 37 x 1.5 = 55.5, counted as
    // 55.
    int WeaponDamage() override { return 37; }
    float HeadShotDamageRate() override { return 1.5f; }
    // Answers before returning, so a level is loaded, or has failed, by the time LoadGame returns.
    void RequestInstance(const std::string& path, InstanceFn done) override { done(path, nextInstance); }
    // Only the name is noted; nothing is destroyed, so a test that starts again drops the level
    // root itself.
    void GiveBack(const std::shared_ptr<GameObject>& go) override { givenBack.push_back(go->Name()); }
    void PreloadEffect(int) override {}
    // The row is part of the name, so an effect can be recognised later among the things given
    // back, as in "effect10001".
    std::shared_ptr<GameObject> TakeEffect(int row) override {
        return effectsReady ? GameObject::Create("effect" + std::to_string(row)) : nullptr;
    }
    float EffectLastTime(int) override { return hitLastTime; }
    void PlayAudio(int id) override { audio.push_back(id); }
    void CountPlay() override { ++plays; }
    void CloseHud() override { ++hudCloses; }
    void OpenLevelEnd(const archery::overMsg& msg) override { levelEnds.push_back(msg); }

    int arrows = 3;
};

class ShootTest : public GameplayFixture {
protected:
    void TearDown() override {
        // The controller goes first, while the scene it may still hold things from is there; a
        // test may already have destroyed it.
        if (!controller->isDestroyed()) controller->DoDestroy();
        GameplayFixture::TearDown();
    }
    // A level with `arrows` arrows, loaded and started.
    archery::Level& Start(int arrows = 3, bool special = false) {
        // MakeLevel sets root, which is then handed out as the instance LoadGame asks for. A
        // special start leaves the level waiting until triggerChooseEvent is called.
        auto& l = MakeLevel();
        stage.arrows = arrows;
        stage.nextInstance = root;
        controller->LoadGame(1);
        special ? controller->SpecialStartGame() : controller->StartGame();
        return l;
    }
    void Aim(float x, float y) { stage.follow->transform()->SetPosition({x, y, 0}); }
    // The local z decides how early an arrow meets the object: the smaller value is struck first.
    static void Place(GameObject* go, float z, int layer = 0) {
        go->transform()->SetLocalPosition({0, 0, z});
        go->SetLayer(layer);
    }
    static void Collide(GameObject* go, float z, int layer = 0) {
        Place(go, z, layer);
        go->AddComponent<platform::CircleCollider2D>();
    }
    // Has a life entity and one collider on the Oppose layer, and is watched so that its events
    // reach the trace.
    archery::LifeEntity& Character(const std::string& name, float z, int hp = 100) {
        auto& e = AddEntity<archery::LifeEntity>(name, hp);
        Collide(e.gameObject(), z, static_cast<int>(ESceneLayer::Oppose));
        Watch(e);
        return e;
    }
    // Has a collider but no life entity, so its layer alone decides how an arrow treats it.
    GameObject* Thing(const std::string& name, float z, int layer) {
        auto go = GameObject::Create(name, root.get());
        Collide(go.get(), z, layer);
        return go.get();
    }
    // A character whose skin has a head (a critical bone) and a body collider, each at its own z.
    archery::RoleEntity& Role(const std::string& name, float headZ, float bodyZ, int hp = 100) {
        auto go = GameObject::Create(name, root.get());
        // The skin is made before RoleEntity is added, in the same order as a skin placed under a
        // role before the component starts.
        auto skin = MakeSkin(go.get());
        Place(skin.head->gameObject(), headZ);
        Place(skin.body->gameObject(), bodyZ);
        auto& r = *go->AddComponent<archery::RoleEntity>();
        SetHp(r, hp);
        Watch(r);
        return r;
    }
    // The entity events of the trace ("evt:onPreDamage A").
    std::vector<std::string> Hits() const {
        std::vector<std::string> out;
        for (auto& t : trace)
            if (t.rfind("evt:onPreDamage", 0) == 0 || t.rfind("evt:onPreDie", 0) == 0) out.push_back(t);
        return out;
    }
    // Frames while the HUD reads the arrow count as it does each frame.
    void PlaySeconds(float seconds) {
        // The time is cut to whole frames at 60 a second, so 1.2 s gives 72.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            controller->ArrowCount();
            controller->DoUpdate();
            Frames(1);
        }
    }

    // 1 when `first` was given back before `second`, -1 after, 0 when either is missing.
    int Order(const std::string& first, const std::string& second) const {
        auto a = std::find(stage.givenBack.begin(), stage.givenBack.end(), first);
        auto b = std::find(stage.givenBack.begin(), stage.givenBack.end(), second);
        // A missing name gives 0, so a check for 1 also proves that both things were given back.
        if (a == stage.givenBack.end() || b == stage.givenBack.end()) return 0;
        return a < b ? 1 : -1;
    }

    // Declared before the controller, which is built on a reference to it, so that it is destroyed
    // after the controller.
    StageStandIn stage;
    std::shared_ptr<ShootGameController> controller = std::make_shared<ShootGameController>(stage);
};

// Declared ahead because the build function of a case takes the fixture, while the fixture is
// defined only after the case.
class ShotTableTest;
// What stands under the aim; built out of z order so the sort shows.
struct ShotCase {
    // The hits are compared in order and in full, stuckIn is the name of the object whose
    // transform Shoot returns, and hp lists the health expected after the shot.
    const char* what;
    std::function<void(ShotTableTest&)> build;
    std::vector<std::string> hits;
    const char* stuckIn;  // null: nowhere
    std::vector<int> audio;
    std::map<std::string, int> hp;
};

// Makes the helpers public, because the build functions call them through a plain ShotTableTest
// reference, which protected access would not allow.
class ShotTableTest : public ShootTest {
public:
    using ShootTest::Character;
    using ShootTest::Role;
    using ShootTest::Thing;
};

// Each case places its objects, shoots one arrow through them and compares the events, the place
// it sticks, the sounds and the health left.
TEST_F(ShotTableTest, AnArrowPiercesTheLivingFrontToBackAndStopsAtTheFirstBlocker) {
    const int wall = static_cast<int>(ESceneLayer::Wall);
    // Things on this layer let the arrow pass, as the two glass cases show.
    const int glass = static_cast<int>(ESceneLayer::IgnoreRaycast);
    const std::vector<ShotCase> cases = {
        {"two characters, the nearer first",
         [](ShotTableTest& t) {
             // B is created first but stands further back, so a result in order of creation would
             // be B, A. The arrow hits both and sticks in the first one struck.
             t.Character("B", 2);
             t.Character("A", 1);
         },
         {"evt:onPreDamage A", "evt:onPreDamage B"},
         "A",
         {},
         {{"A", 63}, {"B", 63}}},
        {"a wall in front",
         [](ShotTableTest& t) {
             // The wall at z 0 comes before A at z 1, so A keeps its 100 and the miss sound plays.
             t.Character("A", 1);
             t.Thing("Wall", 0, wall);
         },
         {},
         "Wall",
         {archery::kMissAudio},
         {{"A", 100}}},
        {"glass, a character, then a wall: sticks nowhere",
         [](ShotTableTest& t) {
             // It takes both the glass in front and the wall behind to get null here: with only
             // the glass, or with only a wall behind A, the other cases have the arrow stick in A.
             t.Thing("Wall", 2, wall);
             t.Character("A", 1);
             t.Thing("Glass", 0, glass);
         },
         {"evt:onPreDamage A"},
         nullptr,
         {},
         {{"A", 63}}},
        {"glass then a character: sticks in the character",
         [](ShotTableTest& t) {
             t.Character("A", 1);
             t.Thing("Glass", 0, glass);
         },
         {"evt:onPreDamage A"},
         "A",
         {},
         {{"A", 63}}},
        {"a corpse in front blocks",
         [](ShotTableTest& t) {
             // With 0 health it takes no hit and raises no event, but it stops the arrow just as a
             // wall does.
             t.Character("Corpse", 0, 0);
             t.Character("A", 1);
         },
         {},
         "Corpse",
         {archery::kMissAudio},
         {{"A", 100}}},
        {"a wall between two characters",
         [](ShotTableTest& t) {
             // A is struck and keeps the arrow; the wall at z 1 shields B, and no miss sound plays
             // since something was hit.
             t.Character("A", 0);
             t.Thing("Wall", 1, wall);
             t.Character("B", 2);
         },
         {"evt:onPreDamage A"},
         "A",
         {},
         {{"A", 63}, {"B", 100}}},
        {"head before body: one hit at the head rate (37 x 1.5 = 55)",
         [](ShotTableTest& t) { t.Role("R", 0.5f, 1); },
         {"evt:onPreDamage R"},
         "headbox",
         {},
         {{"R", 45}}},
        {"body before head: one hit at the body rate",
         [](ShotTableTest& t) { t.Role("R", 1, 0.5f); },
         {"evt:onPreDamage R"},
         "body",
         {},
         {{"R", 63}}},
        {"a character killed by its head does not block with its body",
         [](ShotTableTest& t) {
             // The head hit of 55 is more than the 50 health, so R dies at 0. Its body at z 0.5 is
             // then passed, unlike a corpse that was dead before the shot, and B behind it loses
             // 37.
             t.Role("R", 0, 0.5f, 50);
             t.Character("B", 1);
         },
         {"evt:onPreDie R", "evt:onPreDamage B"},
         "headbox",
         {},
         {{"R", 0}, {"B", 63}}},
        {"empty space", [](ShotTableTest&) {}, {}, nullptr, {}, {}},
    };
    int completes = 0;
    // Added once, outside the loop, because one controller serves all the cases; the counter is
    // set back before each shot instead.
    controller->OnCompleteShoot += [&] { ++completes; };
    float x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        trace.clear();
        stage.audio.clear();
        Start(3);
        // Each case stands apart from the ones before.
        x += 10;
        // Each level is moved 10 further along x and the aim follows, so colliders of an earlier
        // case cannot lie under the arrow.
        root->transform()->SetPosition({x, 0, 0});
        c.build(*this);
        Aim(x, 0);
        completes = 0;
        platform::Transform* stuck = controller->Shoot(0);
        EXPECT_EQ(Hits(), c.hits);
        if (c.stuckIn) {
            ASSERT_NE(stuck, nullptr);
            EXPECT_EQ(stuck->gameObject()->Name(), c.stuckIn);
        } else {
            EXPECT_EQ(stuck, nullptr);
        }
        EXPECT_EQ(stage.audio, c.audio);
        for (auto& [name, hp] : c.hp) {
            // Looks the entity up by name under the root, so the names in the hp map must match
            // those the build function gave.
            auto* go = root->transform()->Find(name);
            ASSERT_NE(go, nullptr) << name;
            EXPECT_EQ(go->gameObject()->GetComponent<archery::LifeEntity>()->currentHp(), hp) << name;
        }
        EXPECT_EQ(controller->ArrowCount(), 2);
        // Exactly one completion, whether the arrow hit, missed or met nothing.
        EXPECT_EQ(completes, 1);
        EXPECT_EQ(stage.cameraDelays.back(), ShootGameController::kCameraReturnDelay);
        EXPECT_TRUE(controller->PlayCanTouch);
        controller->CutDownGame();
        // The next Start makes a level of its own, so this one is let go after the attempt has
        // been cut down.
        root.reset();
    }
}

// The last arrow starts a wait of two seconds: the attempt still runs after 1.9 s and is over
// after 2.1 s. The health of 1000 keeps the target alive through both shots.
TEST_F(ShootTest, ArrowsCountDownPastZeroAndEndTheAttemptOnceWith70009) {
    Start(1);
    Character("A", 0, 1000);
    Aim(0, 0);
    controller->Shoot(0);
    controller->Shoot(0);
    EXPECT_EQ(controller->ArrowCount(), -1);  // kept as it is: the HUD stops firing at 0
    PlaySeconds(1.9f);
    EXPECT_TRUE(controller->isStart());
    EXPECT_TRUE(controller->outOfArrowsPending());
    PlaySeconds(0.2f);
    EXPECT_FALSE(controller->isStart());
    EXPECT_EQ(stage.plays, 1);
    EXPECT_EQ(stage.hudCloses, 1);
    level->Win();  // a death finishing after the end counts for nothing
    // The end screen follows a second after the attempt ends, so 1.2 s is enough to see it.
    PlaySeconds(1.2f);
    ASSERT_EQ(stage.levelEnds.size(), 1u);
    EXPECT_FALSE(stage.levelEnds[0].IsVictory);
    EXPECT_EQ(stage.levelEnds[0].faildDesKey, archery::kOutOfArrowsFlag);
    EXPECT_EQ(stage.plays, 1);
    EXPECT_EQ(std::count(stage.givenBack.begin(), stage.givenBack.end(), "Level"), 1);
}

TEST_F(ShootTest, TheLastTargetDyingWithinTheCheckWins) {
    Start(1);
    Aim(0, 0);
    controller->Shoot(0);
    PlaySeconds(1.0f);
    // One second into the two-second check the level is won. The 3 s afterwards pass the time the
    // check was due, and there must still be a single end, a victory.
    level->Win();
    PlaySeconds(3.0f);
    ASSERT_EQ(stage.levelEnds.size(), 1u);
    EXPECT_TRUE(stage.levelEnds[0].IsVictory);
    EXPECT_EQ(stage.levelEnds[0].faildDesKey, 1);
    EXPECT_EQ(stage.plays, 1);
}

TEST_F(ShootTest, ARestartSoonAfterTheLastArrowIsNotEndedByTheOldCheck) {
    Start(1);
    Aim(0, 0);
    controller->Shoot(0);
    PlaySeconds(1.0f);
    // The cut comes one second into the check, so a check left running would fall due one second
    // into the new attempt, well inside the 3 s played below.
    controller->CutDownGame();
    EXPECT_FALSE(controller->outOfArrowsPending());
    Start(3);
    PlaySeconds(3.0f);
    EXPECT_TRUE(controller->isStart());
    EXPECT_EQ(stage.plays, 0);
    EXPECT_TRUE(stage.levelEnds.empty());
}

TEST_F(ShootTest, TheEndWaitsASecondOfUnscaledTimeAndCarriesTheLevelsCode) {
    Start(3);
    // Held by a shared pointer that the handler copies, since the handler stays on the controller
    // after this test body has ended.
    auto starts = std::make_shared<std::vector<bool>>();
    controller->EventGameStart += [starts](bool s) { starts->push_back(s); };
    auto& r = Role("R", 0, 1);
    Aim(0, 0);
    controller->Shoot(30);  // a role takes a wound and a shaft
    EXPECT_EQ(controller->effects.size(), 2u);
    level->Lost(static_cast<int>(archery::ELostFlag::Unordered));
    // The handler was added after the start, so the only call it sees is the one with false for
    // the end.
    EXPECT_EQ(*starts, std::vector<bool>{false});
    EXPECT_EQ(stage.plays, 1);
    EXPECT_EQ(stage.hudCloses, 1);
    // The wound and the shaft go back as soon as the attempt ends, while the level itself stays
    // for another second.
    EXPECT_TRUE(controller->effects.empty());
    EXPECT_EQ(std::count(stage.givenBack.begin(), stage.givenBack.end(), "effect10004"), 1);
    // With game time stopped the end screen still comes between 0.9 s and 1.1 s, so the wait has
    // to run on unscaled time.
    platform::Time::SetTimeScale(0);
    PlaySeconds(0.9f);
    EXPECT_TRUE(stage.levelEnds.empty());
    EXPECT_EQ(std::count(stage.givenBack.begin(), stage.givenBack.end(), "Level"), 0);
    PlaySeconds(0.2f);
    ASSERT_EQ(stage.levelEnds.size(), 1u);
    EXPECT_FALSE(stage.levelEnds[0].IsVictory);
    EXPECT_EQ(stage.levelEnds[0].faildDesKey, static_cast<int>(archery::ELostFlag::Unordered));
    EXPECT_EQ(stage.levelEnds[0].LevelData->key, 1);
    EXPECT_EQ(std::count(stage.givenBack.begin(), stage.givenBack.end(), "Level"), 1);
    (void)r;
}

// Unlike a win or a loss, a cut needs no frames to clean up, counts no play, closes no HUD and
// opens no end screen, even 3 s later.
TEST_F(ShootTest, CutDownGivesEverythingBackAtOnceAndCountsNothing) {
    Start(3);
    Role("R", 0, 1);
    Aim(0, 0);
    controller->Shoot(0);
    controller->CutDownGame();
    EXPECT_FALSE(controller->isStart());
    EXPECT_EQ(std::count(stage.givenBack.begin(), stage.givenBack.end(), "Level"), 1);
    EXPECT_EQ(std::count(stage.givenBack.begin(), stage.givenBack.end(), "effect10002"), 1);
    // This effect is in the drive list rather than in the effects list, so it has to be given back
    // separately, and before the level.
    EXPECT_EQ(Order("effect10001", "Level"), 1) << "the running hit effect goes back before its level";
    EXPECT_TRUE(controller->dirveList().empty());
    PlaySeconds(3);
    EXPECT_EQ(stage.plays, 0);
    EXPECT_EQ(stage.hudCloses, 0);
    EXPECT_TRUE(stage.levelEnds.empty());
}

TEST_F(ShootTest, TheChoiceAppliesThePropAndStartsTwoSecondsLater) {
    struct Case {
        const char* what;
        int arrowNum;
        bool missing;
        int arrows;
        int msgArrows;
    };
    std::vector<archery::ChooseEventMsg> msgs;
    controller->ChooseEventOnTriggle += [&](const archery::ChooseEventMsg& m) { msgs.push_back(m); };
    // An arrowNum of 0 keeps the 3 arrows of the level and is sent on as 0; 5 replaces the count.
    // With the prop missing no message is sent, so the -1 is never compared, but the level still
    // starts.
    for (const Case& c : {Case{"keeps the level's arrows", 0, false, 3, 0}, Case{"sets five", 5, false, 5, 5},
                          Case{"missing prop", 0, true, 3, -1}}) {
        SCOPED_TRACE(c.what);
        auto prop = std::make_shared<archery::PropRowData>();
        prop->key = 7;
        prop->arrowNum = c.arrowNum;
        prop->shakeThreshold = 0.25f;
        stage.props.clear();
        if (!c.missing) stage.props[7] = prop;
        Start(3, true);
        msgs.clear();
        controller->triggerChooseEvent(7);
        EXPECT_EQ(controller->ArrowCount(), c.arrows);
        if (c.missing) {
            EXPECT_TRUE(msgs.empty());
        } else {
            ASSERT_EQ(msgs.size(), 1u);
            EXPECT_EQ(msgs[0].ArrowCount, c.msgArrows);
            EXPECT_EQ(msgs[0].aimShake, 0.25f);
            EXPECT_EQ(msgs[0].PropRowData, prop);
        }
        // The level is still waiting after 1.9 s and in play after 2.1 s, with or without a prop.
        PlaySeconds(1.9f);
        EXPECT_FALSE(controller->isStart());
        EXPECT_EQ(level->currentState(), archery::ELevelState::Watting);
        PlaySeconds(0.2f);
        EXPECT_TRUE(controller->isStart());
        EXPECT_EQ(level->currentState(), archery::ELevelState::Gaming);
        controller->CutDownGame();
    }
}

TEST_F(ShootTest, ALevelThatCannotLoadIsLoggedAndNeverStarts) {
    // An object without a level on it is an instance that loads but cannot be played, so it is
    // logged and given back.
    stage.nextInstance = GameObject::Create("NoLevel");
    controller->LoadGame(4);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "加载关卡错误，路径：levels/level4"));
    EXPECT_EQ(stage.givenBack, std::vector<std::string>{"NoLevel"});
    // With no level loaded each of these calls must pass without effect, including the end of a
    // game that never began.
    controller->StartGame();
    controller->SpecialStartGame();
    controller->triggerChooseEvent(1);
    controller->OverGame(true, 0);
    EXPECT_FALSE(controller->isStart());
    // Here there is no object at all, so the error is logged without anything to give back.
    stage.nextInstance = nullptr;  // a failed bundle
    controller->LoadGame(5);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "加载关卡错误，路径：levels/level5"));
    PlaySeconds(3);
    EXPECT_EQ(stage.plays, 0);
}

TEST_F(ShootTest, HitEffectsExpireAndLeaveTheDriveListAndEffectsNotLoadedAreSkipped) {
    // An effect without an end of its own gets kMaxLifetime instead, so it cannot stay in the
    // drive list for good.
    stage.hitLastTime = -1;  // would never expire
    Start(5);
    Character("A", 0, 1000);
    Aim(0, 0);
    controller->Shoot(0);
    ASSERT_EQ(controller->dirveList().size(), 1u);
    auto effect = std::dynamic_pointer_cast<archery::HitEffect>(controller->dirveList()[0]);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->remaining(), archery::HitEffect::kMaxLifetime);
    PlaySeconds(archery::HitEffect::kMaxLifetime + 0.1f);
    EXPECT_TRUE(controller->dirveList().empty());
    EXPECT_EQ(std::count(stage.givenBack.begin(), stage.givenBack.end(), "effect10001"), 1);

    stage.effectsReady = false;
    // R stands behind A, who survives with 1000 health, so the arrow reaches both. The effects it
    // asks for are not there, which leaves the list empty and a warning that names row 10002.
    Role("R", 0.5f, 1);
    Aim(0, 0);
    controller->Shoot(0);
    EXPECT_TRUE(controller->effects.empty());
    EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "10002"));
}

TEST_F(ShootTest, TheEffectsOfTheShotThatWinsGoBackBeforeTheLevel) {
    stage.hitLastTime = 5;  // outlives the second before the level goes back
    // Built by hand rather than with Start, because the condition has to know its target before
    // the level is loaded and started.
    MakeLevel(&archery::KillTargetCondition::StaticType());
    // With 10 health A dies from a plain hit of 37, which meets the condition and wins the level.
    Character("A", 0, 10);
    ReadAsTemplate(*Condition<archery::KillTargetCondition>(), {{"_targets", {"A"}}});
    stage.nextInstance = root;
    controller->LoadGame(1);
    controller->StartGame();
    Aim(0, 0);
    controller->Shoot(0);
    PlaySeconds(1.2f);
    ASSERT_EQ(stage.levelEnds.size(), 1u);
    EXPECT_TRUE(stage.levelEnds[0].IsVictory);
    // The effect would last 5 s but the level goes back after one, so it must be returned early,
    // ahead of the level.
    EXPECT_EQ(Order("effect10001", "Level"), 1);
    EXPECT_TRUE(controller->dirveList().empty());
}

// Two things set the time scale here: the slow motion of the level and the pause of the
// controller. The pause has to win while it lasts, and either way of ending the attempt has to
// bring the scale back to 1.
TEST_F(ShootTest, APauseStopsSlowMotionAndTheEndOfAnAttemptUndoesIt) {
    for (bool cutDown : {false, true}) {
        SCOPED_TRACE(cutDown ? "cut down" : "won");
        auto& l = Start(3);
        l.Pause();
        Frames(10);
        controller->PauseGame(true, nullptr);
        Frames(70);
        EXPECT_EQ(platform::Time::timeScale(), 0.0f) << "the slow motion does not undo the pause";
        controller->PauseGame(false, nullptr);
        // The slow motion is asked for again after the pause, so that it is in force when the
        // attempt ends.
        l.Pause();
        Frames(70);
        EXPECT_FLOAT_EQ(platform::Time::timeScale(), archery::Level::kPauseTimeScale);
        if (cutDown)
            controller->CutDownGame();
        else
            l.Win();
        EXPECT_EQ(platform::Time::timeScale(), 1.0f) << "the menus do not run in slow motion";
        PlaySeconds(1.2f);
        root.reset();
    }
}

TEST_F(ShootTest, PauseStopsInputAndTimeAndResumeGivesThemBack) {
    Start(3);
    int actions = 0;
    controller->PauseGame(true, [&] { ++actions; });
    EXPECT_FALSE(controller->PlayCanTouch);
    EXPECT_EQ(platform::Time::timeScale(), 0.0f);
    controller->PauseGame(false, nullptr);
    EXPECT_TRUE(controller->PlayCanTouch);
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    // The action given with the pause ran once, and resuming with a null action is accepted.
    EXPECT_EQ(actions, 1);
}

}  // namespace
}  // namespace gameplay_test
