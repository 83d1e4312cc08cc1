// The shooting controller as the running game makes it: a real entry with the save, weapon and level
// modules, the shipped game scene, a level template and effect templates built into the test's own package.
#include "game/gameplay/GameShootStage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/Q.h"
#include "framework/data/QSheetRegistry.h"
#include "framework/ui/QPanel.h"
#include "framework/ui/QUIModule.h"
#include "game/gameplay/Entities.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/Level.h"
#include "game/progression/MArchive.h"
#include "game/progression/MLevelModule.h"
#include "game/progression/MWeaponModule.h"
#include "platform/core/Transform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/SpriteRenderer.h"
#include "tests/framework/resources/LaunchFixture.h"
#include "tests/game/gameplay/GameSceneHooks.h"
#include "tests/game/progression/ProgressionFixture.h"
#include "tests/support/TestFiles.h"

namespace launch_test {

namespace {

using archery::GameScene;
using archery::ShootGameController;
using progression_test::RegisterSheet;

// The load paths are all lower case, while SetUp writes the same assets under mixed-case names, so
// a renamed asset has to change in both spellings. The folders in batches.json follow the
// lower-case form.
constexpr const char* kScenePath = "uiproject/assets/qbundles/scenes/gamescene.scene";
constexpr const char* kLevelPath = "uiproject/assets/qbundles/levels/stage_test.prefab";
constexpr const char* kPanelPath = "uiproject/assets/qbundles/qpanels/p00.prefab";
// For row 10001 this gives ".../effects/effect_10001.prefab". The same string goes into the effect
// sheet as resPath and into the bundle lookups, so the tests look at the very bundle the sheet row
// names.
std::string EffectPath(int row) {
    return "uiproject/assets/qbundles/effects/effect_" + std::to_string(row) + ".prefab";
}

// One target under the first aim point; it takes two arrows of 60.
constexpr const char* kLevel = R"({
  "name": "stage_test",
  "dependencies": ["assets/qbundles/spriteatlas/levels.spriteatlas"],
  "components": [
    {"type": "archery::Level"},
    {"type": "archery::KillTargetCondition", "_targets": ["Target"]},
    {"type": "qelto::QSpriteAtlasCollector", "spriteAtlas": ["Levels"], "spRenderers": ["Target"],
     "spriteRendererSpriteNames": ["beam"]}
  ],
  "children": [
    {"name": "Target", "pos": [0, 0, 1], "layer": 10,
     "components": [{"type": "archery::LifeEntity", "_initHp": 100, "_currentHp": 100},
                    {"type": "platform::CircleCollider2D", "radius": 0.5},
                    {"type": "platform::SpriteRenderer"}]}
  ]
})";

// The screens the controller calls, noting how they are opened.
class StandInHud : public qelto::QPanel {
    QTYPE(StandInHud, qelto::QPanel)
public:
    StandInHud() : QPanel(kPanelPath) {}
};
class StandInLevelEnd : public qelto::QPanel {
    QTYPE(StandInLevelEnd, qelto::QPanel)
public:
    StandInLevelEnd() : QPanel(kPanelPath) {}
    // The base class opens the panel first, then the arguments are copied, so the test can still
    // read the message many frames after the call that carried it.
    void Open(bool direct, const platform::Args& args) override {
        QPanel::Open(direct, args);
        opens.push_back(args);
    }
    std::vector<platform::Args> opens;
};

// The entry decides which modules exist after launch, so the save, weapon and level modules that
// EnterGame and the tests fetch through Q have to be added here.
class StageEntry : public LaunchEntry {
    QTYPE(StageEntry, LaunchEntry)
public:
    // The call names QEntry directly, so whatever an override in LaunchEntry would add is passed
    // over and the list below is complete on top of QEntry's own.
    void AddAllModules() override {
        QEntry::AddAllModules();
        AddModule(qelto::QArchiveModule::ReadFromPrefs<archery::MArchive>());
        AddModule(std::make_shared<archery::MWeaponModule>());
        AddModule(std::make_shared<archery::MLevelModule>());
    }
};

// SetUp builds a package from written content, EnterGame launches it and fills in the sheets, the
// scene and the controller, and the tests then drive the controller while frames run. Sheets,
// CameraMsg and the panel types are static state shared between tests, which is why they are set
// again for each one.
class GameShootStageTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        // The sheet registry outlives a test, so rows left by an earlier one are dropped before
        // this launch.
        qelto::QSheetRegistry::Clear();
        // Assigning a fresh value puts the shared camera message back to its defaults, so a
        // position left by another test cannot shift the aim.
        archery::CameraMsg::Instance() = archery::CameraMsg{};
        WriteContent("uiproject/Assets/QBundles/Scenes/GameScene.scene",
                     testing_support::ReadAll(std::filesystem::path(ARCHERY_SOURCE_DIR) /
                                              "content/uiproject/Assets/QBundles/Scenes/GameScene.scene"));
        WriteContent("uiproject/Assets/QBundles/Levels/stage_test.prefab", kLevel);
        // The atlas lists no settings for single sprites; "beam" exists through its image file,
        // written next, and is the name that the level's collector binds to Target.
        WriteContent("sprites/uiproject/Levels/atlas.json", R"({"pixelsPerUnit": 100, "sprites": {}})");
        WriteContent("sprites/uiproject/Levels/beam.png",
                     testing_support::ReadAll(std::filesystem::path(ARCHERY_SOURCE_DIR) /
                                              "content/sprites/uiproject/Levels/beam.png"));
        // The effects are bare named objects without components, because the tests check only
        // where they are placed and when they return.
        for (int row : {10001, 10002, 10003, 10004})
            WriteContent("uiproject/Assets/QBundles/Effects/effect_" + std::to_string(row) + ".prefab",
                         "{\"name\":\"effect_" + std::to_string(row) + "\"}");
        WriteContent("batches.json",
                     R"({"uiproject": [["assets/qbundles/qpanels/", "assets/qbundles/xlsxassets/",
                                        "assets/qbundles/scenes/", "assets/qbundles/levels/",
                                        "assets/qbundles/effects/"], []]})");
        // Everything the package should hold must be written above this call, since the package is
        // built from those files.
        BuildPackage();
        Configure("UPDATE_MODE=off");
    }
    // The base teardown runs first, so the sheets are still registered while the launched objects
    // are being taken down.
    void TearDown() override {
        LaunchFixture::TearDown();
        qelto::QSheetRegistry::Clear();
    }

    // Launches, registers the sheets, enters the game scene and the game.
    void EnterGame() {
        entry_ = platform::GameObject::Create("Entry")->AddComponent<StageEntry>();
        // The modules are fetched only after the launch has finished; before that the save
        // asserted below may not be there.
        ASSERT_TRUE(RunUntilLaunched());
        auto save = qelto::Q::ArchiveModule<archery::MArchive>();
        ASSERT_TRUE(save);
        // The level sheet is registered under the name the save gives in levelConfig(), not a
        // fixed one, because the level rows come in several variants. Its two arrows are just
        // enough: 60 damage each against 100 hit points.
        RegisterSheet<archery::LevelSheetData>(
            save->levelConfig(),
            {{{"key", 10001}, {"path", kLevelPath}, {"arrowCount", 2}, {"recommendDamage", 100}}});
        platform::Json effects = platform::Json::array();
        for (int row : {10001, 10002, 10003, 10004})
            effects.push_back({{"key", row}, {"resPath", EffectPath(row)}, {"lastTime", 0.5}});
        RegisterSheet<archery::EffectSheetData>("effect", effects);
        RegisterSheet<archery::WeaponSheetData>("weapon", {{{"key", 10001},
                                                            {"weaponLevel", 1},
                                                            {"maxStar", 5},
                                                            {"baseDamage", 60},
                                                            {"headShotDamageRate", 2.0}}});
        // Init is called by hand after the weapon sheet is registered, so the row with 60 base
        // damage is there when the module looks for its current weapon.
        qelto::Q::Module<archery::MWeaponModule>()->Init();

        auto loader = std::make_shared<archery::GameSceneLoader>(kScenePath);
        scene = std::make_shared<GameScene>(loader);
        bool entered = false;
        // The callback's bool is ignored; the flag only tells the frame loop that entering the
        // scene has ended.
        qelto::Q::Launch2Scene(loader, scene, [&](bool) { entered = true; });
        ASSERT_TRUE(FramesUntil([&] { return entered; }));

        ui = qelto::Q::UIModule();
        hud = qelto::QPanel::Create<StandInHud>();
        levelEnd = qelto::QPanel::Create<StandInLevelEnd>();
        ASSERT_TRUE(ui->AddLogic(hud, false));
        ASSERT_TRUE(ui->AddLogic(levelEnd, false));
        // The scene learns which screens to close and open through these static hooks, so they are
        // set before the game is entered and no real panel class is needed.
        GameScene::InLevelPanelType() = &StandInHud::StaticType();
        GameScene::LevelEndPanelType() = &StandInLevelEnd::StaticType();
        scene->EntryGame();
        // EntryGame makes the controller, so it can be fetched only after that call.
        controller = scene->GameControllerAs<ShootGameController>();
        ASSERT_TRUE(controller) << "the gameplay registration sets the maker";
    }

    // Counts the instances of a prefab that are out of its pool. A bundle that is not found gives
    // -1, which keeps "never loaded" distinct from 0, "loaded and all returned".
    int Busy(const std::string& path) {
        auto bundle = qelto::QLoadModule::FindBundle(path);
        return bundle ? static_cast<int>(bundle->busyInstanceList().size()) : -1;
    }

    std::shared_ptr<GameScene> scene;
    std::shared_ptr<qelto::QUIModule> ui;
    std::shared_ptr<StandInHud> hud;
    std::shared_ptr<StandInLevelEnd> levelEnd;
    std::shared_ptr<ShootGameController> controller;
    gameplay_test::KeepGameSceneHooks gameSceneHooks;
};

TEST_F(GameShootStageTest, AnAttemptRunsOverTheGamesModulesFromLoadToTheLevelEndScreen) {
    EnterGame();
    // The in-level screen has to be open before the attempt, otherwise its closing at the end
    // would prove nothing.
    ui->OpenPanel(hud);
    ASSERT_TRUE(RunUntil([&] { return hud->isOpened(); }));

    controller->LoadGame(10001);
    // Loading spreads over frames, so the wait covers the level and the effects together; shooting
    // earlier could find no hit effect to take.
    ASSERT_TRUE(RunUntil([&] {
        auto load = qelto::QLoadModule::Current();
        return controller->LevelEntity && load->IsAssetLoaded(EffectPath(10001)) &&
               load->IsAssetLoaded(EffectPath(10002)) && load->IsAssetLoaded(EffectPath(10004));
    }));
    EXPECT_EQ(controller->ArrowCount(), 2);
    EXPECT_EQ(controller->levelData->key, 10001);
    EXPECT_EQ(Busy(kLevelPath), 1) << "the level is a pooled instance";

    controller->StartGame();
    EXPECT_EQ(controller->LevelEntity->currentState(), archery::ELevelState::Gaming);
    auto* aim = scene->gameCamera->gameCameraTransform();
    EXPECT_EQ(aim->position(), (platform::Vector3{0, 0, 0})) << "the camera came back to the start";

    auto* target = controller->LevelEntity->gameObject()->transform()->Find("Target");
    ASSERT_NE(target, nullptr);
    auto* life = target->gameObject()->GetComponent<archery::LifeEntity>();
    auto* look = target->gameObject()->GetComponent<platform::SpriteRenderer>();
    ASSERT_TRUE(look);
    ASSERT_TRUE(RunUntil([&] { return look->sprite() != nullptr; }, 10))
        << "the level's sprites are bound from its atlas";
    EXPECT_EQ(look->sprite()->Name(), "beam");
    platform::Transform* stuck = controller->Shoot(0);
    EXPECT_EQ(stuck, target) << "the arrow sticks where the aim target is";
    EXPECT_EQ(life->currentHp(), 40) << "the current weapon's damage";
    ASSERT_EQ(Busy(EffectPath(10001)), 1) << "the hit effect came from its pool";
    // Taking the first entry is valid because the assertion above has just established that
    // exactly one instance is busy.
    auto spark = qelto::QLoadModule::FindBundle(EffectPath(10001))->busyInstanceList()[0];
    EXPECT_EQ(spark->transform()->parent(), target) << "on the collider it struck";
    const platform::Vector3 at = spark->transform()->position();
    EXPECT_FLOAT_EQ(at.x, 0) << "at the world point in the screen's centre";
    EXPECT_FLOAT_EQ(at.y, 0);
    // The target stands at z 1 and the effect at 0.999; a smaller z is nearer to the camera.
    EXPECT_FLOAT_EQ(at.z, 1 - 0.001f) << "just in front of it";
    EXPECT_EQ(controller->ArrowCount(), 1);
    Frames(60);  // the effect's half second, and the camera's way back
    EXPECT_EQ(Busy(EffectPath(10001)), 0) << "and went back after its lifetime";
    EXPECT_TRUE(controller->PlayCanTouch);

    auto save = qelto::Q::ArchiveModule<archery::MArchive>();
    // The count is read before the winning shot, so the later check measures this attempt alone,
    // whatever the save already held.
    const int plays = save->AllPlayTimes();
    // The second arrow meets 40 hit points with 60 damage, and the result is held at 0 instead of
    // going to -20.
    controller->Shoot(0);
    EXPECT_EQ(life->currentHp(), 0);
    ASSERT_TRUE(RunUntil([&] { return !controller->isStart(); })) << "the kill wins the level";
    EXPECT_EQ(save->AllPlayTimes(), plays + 1);
    ASSERT_TRUE(RunUntil([&] { return hud->isClosed(); })) << "the in-level screen closes";
    ASSERT_TRUE(RunUntil([&] { return !levelEnd->opens.empty(); }, 120));
    ASSERT_EQ(levelEnd->opens[0].size(), 1u);
    // The cast throws if the screen was handed any other type, so it checks the kind of message as
    // well as reading it.
    const auto& msg = std::any_cast<const archery::overMsg&>(levelEnd->opens[0][0]);
    EXPECT_TRUE(msg.IsVictory);
    EXPECT_EQ(msg.faildDesKey, 1);
    EXPECT_EQ(msg.LevelData->key, 10001);
    EXPECT_EQ(Busy(kLevelPath), 0) << "the level went back, marked dirty";
    EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "GameShootStage"));
}

TEST_F(GameShootStageTest, ScreensWithoutATypeAreLoggedAndNothingOpens) {
    EnterGame();
    // The hooks are cleared after EnterGame because EnterGame sets them.
    GameScene::InLevelPanelType() = nullptr;
    GameScene::LevelEndPanelType() = nullptr;
    controller->LoadGame(10001);
    ASSERT_TRUE(RunUntil([&] { return controller->LevelEntity != nullptr; }));
    controller->StartGame();
    // The level is won directly, without an arrow, since only what follows a win matters here.
    controller->LevelEntity->Win();
    // No screen will open to wait for, so a fixed run of frames lets the delayed ending play out.
    Frames(90);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "cannot close the in-level screen: no type set"));
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "cannot open the level-end screen: no type set"));
    EXPECT_TRUE(levelEnd->opens.empty());
    // The level returns to its pool even though neither screen could be handled.
    EXPECT_EQ(Busy(kLevelPath), 0);

    // A level key without a row, and a prop key without one, change nothing.
    controller->LoadGame(4242);
    controller->triggerChooseEvent(4242);
    EXPECT_EQ(controller->LevelEntity, nullptr);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "没有关卡数据：4242"));
}

// Every call of the stage without a scene or modules is logged and answered harmlessly.
class StageAloneTest : public testing_support::EngineFixture {};

TEST_F(StageAloneTest, WithoutSceneOrModulesEveryCallLogsAndNothingCrashes) {
    archery::GameShootStage stage(nullptr);
    EXPECT_EQ(stage.AimTarget(), nullptr);
    bool called = false;
    stage.ScreenPosChange(
        {1, 1}, 1, [&] { called = true; }, 0);
    // No frame has run since the call, so the callback was invoked at once, inside
    // ScreenPosChange.
    EXPECT_TRUE(called) << "what waits for the camera still goes on";
    EXPECT_EQ(stage.LevelRowOf(10001), nullptr);
    EXPECT_EQ(stage.WeaponDamage(), 0);
    // The fallback rate of 1 leaves a head shot's damage unchanged.
    EXPECT_FLOAT_EQ(stage.HeadShotDamageRate(), 1.0f);
    bool delivered = false;
    stage.RequestInstance(kLevelPath, [&](const std::string&, std::shared_ptr<platform::GameObject> go) {
        // The flag turns true only when the callback runs and receives null, so a missing call and
        // an unexpected object both fail.
        delivered = go == nullptr;
    });
    EXPECT_TRUE(delivered);
    EXPECT_EQ(stage.TakeEffect(10001), nullptr);
    stage.CountPlay();
    stage.CloseHud();
    stage.OpenLevelEnd({});
    for (const char* line : {"no game camera to move the aim", "no level module for level 10001",
                             "no current weapon", "no load module for", "no save to count the play in",
                             "cannot close the in-level screen", "cannot open the level-end screen"})
        EXPECT_TRUE(log().Contains(platform::LogLevel::Error, line)) << line;

    // The controller works through the stage it is given, and the stage is declared first, so it
    // is destroyed last.
    auto controller = std::make_shared<ShootGameController>(stage);
    EXPECT_EQ(controller->Shoot(0), nullptr);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "没有瞄准点，无法射击"));
}

}  // namespace

}  // namespace launch_test
