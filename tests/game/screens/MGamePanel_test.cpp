#include "game/screens/MGamePanel.h"

#include <cmath>

#include "framework/core/QCallBackModule.h"
#include "framework/core/QTools.h"
#include "framework/resources/QBundle.h"
#include "framework/resources/QLoadModule.h"
#include "framework/resources/QSceneModule.h"
#include "framework/ui/QUIModule.h"
#include "game/bridges/MTTsdkModule.h"
#include "game/gameplay/Entities.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/ShootGameController.h"
#include "game/screens/MCluePanel.h"
#include "game/screens/MPausePanel.h"
#include "game/screens/MStudyPanel.h"
#include "platform/anim/CameraRig.h"
#include "platform/anim/SkeletonComponents.h"
#include "platform/core/Time.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/Screenshot.h"
#include "platform/desktop/Window.h"
#include "platform/physics/Collider2D.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "tests/game/gameplay/GameSceneHooks.h"
#include "tests/game/progression/ProgressionFixture.h"
#include "tests/platform/desktop/DesktopTestKit.h"

namespace progression_test {
namespace {

using archery::GameScene;
using archery::MGamePanel;
using archery::ShootGameController;
using platform::GameObject;
using platform::Vector2;

// The game's module order, less what a level does not reach.
class HudEntry : public qelto::QEntry {
    QTYPE(HudEntry, qelto::QEntry)
public:
    void AddAllModules() override {
        AddModule(std::make_shared<qelto::QLoadModule>());
        AddModule(std::make_shared<qelto::QCallBackModule>());
        AddModule(std::make_shared<qelto::QAudioModule>());
        AddModule(std::make_shared<qelto::QUIModule>());
        AddModule(std::make_shared<qelto::QSceneModule>());
        AddModule(qelto::QArchiveModule::ReadFromPrefs<MArchive>());
        AddModule(std::make_shared<MWeaponModule>());
        AddModule(std::make_shared<MLevelModule>());
        AddModule(std::make_shared<MItemModule>());
        AddModule(std::make_shared<MstandbyTaskModule>());
        AddModule(std::make_shared<MTimeModule>());
        AddModule(std::make_shared<MTTsdkModule>());
        AddModule(std::make_shared<MOpenModule>());
        AddModule(std::make_shared<RangersSDKModule>());
        AddModule(std::make_shared<MOnlineGiftModule>());
        AddModule(std::make_shared<UmbrellaModule>());
        AddModule(std::make_shared<MDailyLoginModule>());
        AddModule(std::make_shared<MStatisticsModule>());
    }
};

// The game scene as the controller sees it: the level template is a level with one sturdy target under the
// start view, so every shot that leaves hits it and the level goes on.
class HudStage : public archery::IShootStage {
public:
    // Set by BuildScene before the scene is entered, because AimTarget and ScreenPosChange go
    // through it without a null check.
    std::shared_ptr<GameScene> scene;
    // The level built by the latest request, kept so that a test can find the target in it.
    std::shared_ptr<GameObject> level;
    int hudCloses = 0;

    platform::Transform* AimTarget() override { return scene->gameCamera->gameCameraTransform(); }
    platform::Vector3 FirstPos() override { return archery::CameraMsg::Instance().FirstPos; }
    void ScreenPosChange(Vector2 pos, float distance, std::function<void()> cb, float delay) override {
        scene->gameCamera->ScreenPosChange(pos, distance, std::move(cb), delay);
    }
    Vector2 ScreenCentreWorld() override { return {0, 0}; }
    archery::LevelRow LevelRowOf(int key) override { return qelto::Q::RowData<LevelRowData>(key); }
    archery::PropRow PropRowOf(int key) override { return qelto::Q::RowData<PropRowData>(key); }
    int WeaponDamage() override { return 10; }
    float HeadShotDamageRate() override { return 1; }
    // The answer comes before this returns, so a level load has nothing to wait for. The path is
    // just handed back: whatever is asked for, a new level with the same target is built.
    void RequestInstance(const std::string& path, InstanceFn done) override {
        level = GameObject::Create("Level");
        level->AddComponent<archery::Level>();
        auto target = GameObject::Create("Target", level.get());
        target->SetLayer(static_cast<int>(archery::ESceneLayer::Oppose));
        target->transform()->SetPosition({0, 0, 1});
        auto life = target->AddComponent<archery::LifeEntity>();
        // With 10 damage a hit and a head shot rate of 1, the few arrows of a test cannot use up
        // 100000 life.
        platform::ReadFields(*life, platform::Json{{"_initHp", 100000}, {"_currentHp", 100000}});
        // Wide enough for any aim the screen allows: the farthest clamp corner, (5.4, 19.2), lies
        // about 19.94 from the centre.
        target->AddComponent<platform::CircleCollider2D>()->SetRadius(20);
        done(path, level);
    }
    void GiveBack(const std::shared_ptr<GameObject>&) override {}
    void PreloadEffect(int) override {}
    // No effects come from the stage, so the stuck arrow that a test finds in hud_->allArrows has
    // another source.
    std::shared_ptr<GameObject> TakeEffect(int) override { return nullptr; }
    float EffectLastTime(int) override { return 0.1f; }
    void PlayAudio(int) override {}
    void CountPlay() override {}
    void CloseHud() override { ++hudCloses; }
    void OpenLevelEnd(const archery::overMsg&) override {}
};

class MGamePanelTest : public ProgressionFixture {
protected:
    void SetUp() override {
        ProgressionFixture::SetUp();
        // The same size as the canvas reference resolution, so one screen pixel is one canvas unit
        // and (540, 960) is the centre.
        facts().SetScreen(1080, 1920);
        // The screen, its atlas and the effects come from the package the build made.
        facts().rawAssetFolder = ARCHERY_PACKAGE_DIR;
        qelto::QLoadModule::ResetStatics();
        // The source is a static that outlives the test, so it is kept here and put back in
        // TearDown. The replacement answers false without asking anything outside.
        savedBatchSource_ = qelto::QBundle::validAssetBatchFromServerSource;
        qelto::QBundle::validAssetBatchFromServerSource = [] { return false; };
        UseContentSheets();
        // The stage's FirstPos reads this singleton; a start position left by an earlier test
        // would move the view that the aim checks expect at 0.
        archery::CameraMsg::Instance() = archery::CameraMsg{};
        platform::Time::SetTimeScale(1);
        // The order matters: StartHud fills save_ and hud_, the play count is then set on save_,
        // and BuildScene waits for hud_ to get its widgets.
        StartHud();
        Launch();
        // A returning player: the first-ever play of level 1 would open the study tip and pause.
        save_->SetAllPlayTimes(1);
        BuildScene();
    }
    void TearDown() override {
        // The collected log is printed for a failed test alone, to keep passing runs quiet.
        if (HasFailure())
            for (const auto& e : log().Entries())
                std::printf("log %d %s\n", static_cast<int>(e.level), e.text.c_str());
        // A test may end while the level is paused, which leaves the global time scale at 0.
        platform::Time::SetTimeScale(1);
        // The scene is left while the modules still exist, so this comes before StopEntry. The
        // check covers a set-up that stopped before there was a scene module.
        if (auto scenes = qelto::Q::Module<qelto::QSceneModule>()) scenes->LeaveCurrent();
        StopEntry();
        qelto::QLoadModule::ResetStatics();
        qelto::QBundle::validAssetBatchFromServerSource = savedBatchSource_;
        ProgressionFixture::TearDown();
    }

    // The entry with the template canvas the UI module copies, then the in-level screen registered with its
    // content placed under its canvas (the template read from the content folder).
    void StartHud() {
        entryObject_ = GameObject::Create("entry");
        auto canvasObject = GameObject::Create("Canvas", entryObject_.get());
        auto camera = canvasObject->AddComponent<platform::Camera>();
        // Half the view height in units: 1920 pixels at 100 pixels per unit are 19.2 units, and
        // half of that is 9.6.
        camera->SetOrthographicSize(9.6f);
        auto scaler = canvasObject->AddComponent<platform::CanvasScaler>();
        scaler->SetUiScaleMode(platform::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({1080, 1920});
        // 0 scales by width alone, which gives 1080 / 1080 = 1 here.
        scaler->SetMatchWidthOrHeight(0);
        scaler->SetReferencePixelsPerUnit(100);
        auto canvas = canvasObject->AddComponent<platform::Canvas>();
        canvas->SetRenderMode(platform::RenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(camera);
        entryObject_->AddComponent<HudEntry>();
        // The entry gets a frame before TakeModules collects the modules it adds.
        Frames(1);
        TakeModules();
        ui_ = qelto::Q::UIModule();
        ASSERT_TRUE(save_ && ui_ && stats_ && levels_);
        auto loader = qelto::QLoadModule::Current();
        ASSERT_TRUE(loader);
        loader->PreLoadAsset("uiproject/uiproject", nullptr, 0);
        // Loading runs over several frames. The effect and the screens are asked for after the
        // uiproject manifest is listed.
        ASSERT_TRUE(
            RunUntil([] { return qelto::QLoadModule::folder2manifestDict().count("uiproject") == 1; }));
        loader->PreLoadAsset(qelto::Q::RowData<EffectRowData>(MGamePanel::kStuckArrowEffectRow)->resPath,
                             nullptr, 1);
        // The tests keep this one object and reopen it, so state left by one opening is there at
        // the next.
        hud_ = qelto::QPanel::Create<MGamePanel>();
        ui_->AddLogic(hud_);
        // The screens it opens, as the game registers them.
        ui_->AddLogic(qelto::QPanel::Create<archery::MPausePanel>());
        ui_->AddLogic(qelto::QPanel::Create<archery::MCluePanel>());
        ui_->AddLogic(qelto::QPanel::Create<archery::MStudyPanel>());
    }

    void BuildScene() {
        mainCamera_ = GameObject::Create("MainCamera");
        mainCamera_->transform()->SetPosition({0, 0, -5});
        auto camera = mainCamera_->AddComponent<platform::Camera>();
        follow_ = GameObject::Create("Follow");
        rig_ = GameObject::Create("QCamera");
        auto rig = rig_->AddComponent<platform::FollowCamera>();
        // The camera follows this object, so its position is the aim: Aim() reads it and the clamp
        // test moves it.
        rig->SetFollow(follow_);
        rig->SetCamera(camera);
        rig->SetFollowOffset({0, 0, -5});
        // The hook is static and the scene calls it to make its controller, so it has to be in
        // place before EnterScene. It captures this fixture to reach stage_.
        GameScene::ShootControllerMaker() = [this](const std::shared_ptr<GameScene>&) {
            return std::make_shared<ShootGameController>(stage_);
        };
        // Also static and also needed before the scene is entered: it tells the scene which screen
        // to warm up.
        GameScene::InLevelPanelType() = &MGamePanel::StaticType();
        scene_ = std::make_shared<GameScene>();
        stage_.scene = scene_;
        qelto::Q::Module<qelto::QSceneModule>()->EnterScene(scene_);
        scene_->EntryGame();
        controller_ = scene_->GameControllerAs<ShootGameController>();
        ASSERT_TRUE(controller_);
        // MV stays null until the warm-up is done, and the tests reach labels and buttons through
        // it without a check.
        ASSERT_TRUE(RunUntil([this] { return hud_->MV != nullptr; })) << "the scene warms the screen up";
    }

    // Level 1's row with a clock of `seconds`.
    archery::LevelRow Row(int countdown = 60, int arrows = 3) {
        // Works on a copy, so the changed clock and arrow count do not leak into the level table
        // that other code reads.
        auto row = std::make_shared<LevelRowData>(*levels_->getGameData(1));
        row->countdownTime = countdown;
        row->arrowCount = arrows;
        return row;
    }
    // As the level-start screen does: the level loaded, the screen opened with the row, then play.
    void Play(const archery::LevelRow& row, bool start = true) {
        // Level first, then arrows, then the screen, which receives the same row. With start false
        // the level is loaded and the screen open, but play has not begun.
        controller_->LoadGame(row->key);
        controller_->SetArrowCount(row->arrowCount);
        ui_->OpenPanel<MGamePanel>(false, nullptr, {row});
        // Opening takes a number of frames; the wait gives up after 120, about two seconds, and
        // the assert then reports it.
        for (int i = 0; i < 120 && !hud_->isOpened(); ++i) Frames(1);
        ASSERT_TRUE(hud_->isOpened());
        Frames(1);
        if (start) controller_->StartGame();
        Frames(1);
    }
    void Down(float x, float y) {
        // Positions are screen pixels with y counted from the bottom. The frame that follows lets
        // the screen act on the event, and it counts towards the timings in the tests.
        platform::EventSystem::Current()->PointerDown({x, y});
        Frames(1);
    }
    void Move(float x, float y) {
        platform::EventSystem::Current()->PointerMove({x, y});
        Frames(1);
    }
    void Up(float x, float y) {
        platform::EventSystem::Current()->PointerUp({x, y});
        Frames(1);
    }
    // Half a frame is added before the cast, so a product that float rounding leaves just under a
    // whole number still gives the full count: 0.8 s is 48 frames.
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
    platform::Vector3 Aim() const { return follow_->transform()->position(); }
    std::string Label(const std::weak_ptr<platform::RichLabel>& w) const { return w.lock()->text(); }
    template <class T>
    static bool Shown(const std::weak_ptr<T>& w) {
        // Looks at the whole hierarchy, so a widget that is itself active still counts as hidden
        // under a hidden parent.
        return w.lock()->gameObject()->activeInHierarchy();
    }
    int CountRecords(const std::string& part) {
        int n = 0;
        // A record counts once if it contains the text anywhere, so callers pass enough of it to
        // be unambiguous.
        for (const auto& r : ReleasedRecords())
            if (r.find(part) != std::string::npos) ++n;
        return n;
    }

    std::function<bool()> savedBatchSource_;
    std::shared_ptr<qelto::QUIModule> ui_;
    std::shared_ptr<MGamePanel> hud_;
    HudStage stage_;
    std::shared_ptr<GameScene> scene_;
    std::shared_ptr<ShootGameController> controller_;
    gameplay_test::KeepGameSceneHooks gameSceneHooks_;
    std::shared_ptr<GameObject> mainCamera_, follow_, rig_;
};

// What one press does, from the press at the centre to the release.
struct PressCase {
    const char* name;
    float holdSeconds;    // from the press to the release
    float releaseY;       // screen pixels from the bottom
    bool pauseWhileHeld;  // the game paused (and resumed) before the release
    int arrowsBefore;
    // Read half a second after the release; equal to arrowsBefore when no arrow left.
    int arrowsAfter;
    // False when there are no arrows: the press then does not even begin to aim.
    bool scopeRaised;
    float inputBackAfter;  // seconds after the release until a new press is taken (0: never checked)
};

TEST_F(MGamePanelTest, APressShootsOnlyWhenReleasedAfterTheDrawOutsideTheCancelBand) {
    // A shot needs a finished draw, which 0.2 s is too short for and 0.8 s is enough. It also
    // needs a release outside the bottom band: y 150 cancels, while y 200 already shoots. A pause
    // during the hold spoils the shot even though the game is running again at the release.
    const std::vector<PressCase> cases = {
        {"drawn and released", 0.8f, 960, false, 3, 2, true, 1.0f},
        {"released before the draw completes", 0.2f, 960, false, 3, 3, true, 1.0f},
        {"released in the cancel band", 0.8f, 150, false, 3, 3, true, 0.8f},
        {"released at the band's edge", 0.8f, 200, false, 3, 2, true, 1.0f},
        {"paused while held", 0.8f, 960, true, 3, 3, true, 0},
        {"out of arrows", 0.8f, 960, false, 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Play(Row(60, c.arrowsBefore));
        Down(540, 960);
        EXPECT_EQ(hud_->aim.active(), c.scopeRaised);
        if (c.scopeRaised) {
            EXPECT_TRUE(hud_->isRemoveHand);
            EXPECT_FALSE(hud_->isReady) << "the draw has only begun";
        }
        Seconds(c.holdSeconds);
        // The pointer is moved first, so the screen sees the finger there while it is still held,
        // as with a real drag.
        if (c.releaseY != 960) Move(540, c.releaseY);
        if (c.pauseWhileHeld) {
            controller_->PauseGame(true, nullptr);
            Frames(2);
            controller_->PauseGame(false, nullptr);
        }
        Up(540, c.releaseY);
        Seconds(0.5f);
        EXPECT_EQ(controller_->ArrowCount(), c.arrowsAfter);
        // Covers the cancelled presses. Among them the cancel-band case alone has moved the
        // pointer, so it is the one that could leave the aim elsewhere.
        if (c.arrowsAfter == c.arrowsBefore && c.scopeRaised) {
            EXPECT_FLOAT_EQ(Aim().x, 0) << "the aim went back to the start view";
            EXPECT_FLOAT_EQ(Aim().y, 0);
        }
        if (c.inputBackAfter > 0) {
            // Half a second has passed since the release, so the two checks fall 0.1 s before and
            // after the expected moment. For 1.0 this waits 0.4 s and looks at 0.9 s and then at
            // 1.1 s; for 0.8 it looks at 0.7 s and 0.9 s.
            Seconds(c.inputBackAfter - 0.5f - 0.1f);
            EXPECT_FALSE(hud_->PlayCanTouch) << "input is still off";
            Seconds(0.2f);
            EXPECT_TRUE(hud_->PlayCanTouch) << "input is back";
        }
        ui_->ClosePanel<MGamePanel>();
        controller_->CutDownGame();
        // Lets delayed work of this case run out before the next one opens the same screen object
        // again.
        Seconds(1.5f);
    }
}

TEST_F(MGamePanelTest, APanStepNeedsTenPixelsAndMovesTheAimTwoHundredthsOfAUnitPerPixelWithinTheClamps) {
    Play(Row());
    Down(540, 960);
    const platform::Vector3 start = Aim();
    EXPECT_NEAR(start.x, 0, 1e-4);
    EXPECT_NEAR(start.y, 0, 1e-4);

    // Pixels become units at 0.02 each, once the pointer is at least ten pixels from where the
    // last step was taken.
    Move(549, 960);
    EXPECT_NEAR(Aim().x, 0, 1e-5) << "9 px is inside the dead zone";
    // The 9 pixels ignored before are not lost: the distance still counts from the press, so 558 -
    // 540 = 18 pixels give 18 * 0.02 = 0.36.
    Move(558, 960);
    EXPECT_NEAR(Aim().x, 0.36f, 1e-5) << "18 px from the last step: 0.36 units at once";
    // 567 is 27 pixels from the press but 9 from the last step at 558, so nothing moves.
    Move(567, 960);
    EXPECT_NEAR(Aim().x, 0.36f, 1e-5) << "measured from the last step, not from the last frame";

    // Far right and up: held at the clamp.
    for (int i = 1; i <= 40; ++i) Move(558 + 20.f * i, 960 + 30.f * i);
    // Unclamped, the 800 pixels right and 1200 up would add 16 and 24 units. The limits are 5.4 to
    // either side and 19.2 upwards.
    EXPECT_FLOAT_EQ(Aim().x, 5.4f);
    EXPECT_FLOAT_EQ(Aim().y, 19.2f);
    EXPECT_FLOAT_EQ(Aim().z, 0);

    // An aim target pushed out of bounds is pulled back on the next held frame, with no step.
    follow_->transform()->SetPosition({-9, -12, 3});
    // A frame without a pointer event, which shows that the clamp runs while the finger is held
    // and not just when a step is taken.
    Frames(1);
    EXPECT_FLOAT_EQ(Aim().x, -5.4f);
    // The lower limit is -9.6, half the upper one, so the range is not symmetric. Depth is put
    // back to 0 as well.
    EXPECT_FLOAT_EQ(Aim().y, -9.6f);
    EXPECT_FLOAT_EQ(Aim().z, 0);
    Up(1358, 2160);
}

TEST_F(MGamePanelTest, TheSwayFollowsTheChosenPropOnPressAfterFiveSecondsAndOnRelease) {
    struct Case {
        const char* name;
        float shake;  // 0: no choose event
        float onPress, afterHold, afterRelease;
    };
    // The press gives half the shake and the long hold gives all of it: 1.5 gives 0.75 and then
    // 1.5, and with no event the shake counts as 1. After the release the sway is 0 in a plain
    // level, but 2 once a prop was chosen.
    for (const Case& c : {Case{"plain level", 0, 0.5f, 1, 0}, Case{"shake 1.5", 1.5f, 0.75f, 1.5f, 2}}) {
        SCOPED_TRACE(c.name);
        Play(Row());
        if (c.shake > 0) {
            archery::ChooseEventMsg msg;
            msg.aimShake = c.shake;
            hud_->DealChooseEvent(msg);
            EXPECT_FLOAT_EQ(scene_->gameCamera->Breath_AmplitudeGain(), 2) << "at once";
        }
        Down(540, 960);
        EXPECT_FLOAT_EQ(scene_->gameCamera->Breath_AmplitudeGain(), c.onPress);
        // The two waits straddle the five-second mark: 4.9 s still has the press value, 5.1 s has
        // the full one.
        Seconds(4.9f);
        EXPECT_FLOAT_EQ(scene_->gameCamera->Breath_AmplitudeGain(), c.onPress);
        Seconds(0.2f);
        EXPECT_FLOAT_EQ(scene_->gameCamera->Breath_AmplitudeGain(), c.afterHold);
        Up(540, 960);
        EXPECT_FLOAT_EQ(scene_->gameCamera->Breath_AmplitudeGain(), c.afterRelease);
        ui_->ClosePanel<MGamePanel>();
        controller_->CutDownGame();
        Seconds(1.5f);
    }
}

TEST_F(MGamePanelTest, TheClockCountsScaledSecondsFromTheGameStartAndHidesAtZero) {
    // Opened but not started, to show that the clock waits for StartGame and not for the screen.
    Play(Row(60), false);
    EXPECT_EQ(Label(hud_->MV->clock_richlabel), "60");
    Seconds(1);
    EXPECT_EQ(Label(hud_->MV->clock_richlabel), "60") << "not before the game starts";
    EXPECT_TRUE(Shown(hud_->MV->closeAllClick_button)) << "the blocker is up until the start";
    controller_->StartGame();
    Frames(1);
    EXPECT_FALSE(Shown(hud_->MV->closeAllClick_button));
    // The label drops the fraction: after one frame 59.98 s are left, which reads 59. Ten seconds
    // later 49.98 reads 49 for the same reason.
    EXPECT_EQ(Label(hud_->MV->clock_richlabel), "59") << "from the first frame it runs";
    Seconds(10);
    EXPECT_EQ(Label(hud_->MV->clock_richlabel), "49");
    // The image fills with the time used, not the time left: about 10 / 60 = 0.167.
    EXPECT_NEAR(hud_->MV->clock_image.lock()->fillAmount(), 10.f / 60, 0.01f);

    controller_->PauseGame(true, nullptr);
    // Five seconds of frames pass, but the clock adds scaled time, which is 0 during the pause.
    Seconds(5);
    EXPECT_EQ(Label(hud_->MV->clock_richlabel), "49") << "frozen at time scale 0";
    controller_->PauseGame(false, nullptr);

    EXPECT_TRUE(Shown(hud_->MV->clock_recttransform));
    // About 10 s were used before the pause, so 49.8 s more stop just short of 60 and the next 0.4
    // s go past it.
    Seconds(49.8f);
    EXPECT_TRUE(Shown(hud_->MV->clock_recttransform)) << "0.2 s left";
    Seconds(0.4f);
    EXPECT_FALSE(Shown(hud_->MV->clock_recttransform)) << "hidden once it reaches 0";
}

TEST_F(MGamePanelTest, TheArrowCountFollowsShotsAndCountsUpToAChosenPropsArrows) {
    Play(Row(60, 3));
    EXPECT_EQ(Label(hud_->MV->remaindArrows_richlabel), "x3");
    Down(540, 960);
    Seconds(0.8f);
    Up(540, 960);
    Seconds(0.5f);
    EXPECT_EQ(Label(hud_->MV->remaindArrows_richlabel), "x2");

    archery::ChooseEventMsg msg;
    msg.PropRowData =
        qelto::Q::RowData<PropRowData>(qelto::Q::SheetData<PropSheetData>()->rows().front()->key);
    // The event carries the new total, not an addition: the label ends at 7.
    msg.ArrowCount = 7;
    hud_->DealChooseEvent(msg);
    auto* icon = hud_->MV->arrow_image.lock()->transform();
    Seconds(0.5f);
    // The icon grows to double size while the number counts and is back at 1 when it has finished.
    EXPECT_NEAR(icon->localScale().x, 2, 0.05f);
    Seconds(1);
    // Taken 1.5 s after the event. Being neither end value is enough to show that the number
    // climbs and does not jump.
    const std::string midway = Label(hud_->MV->remaindArrows_richlabel);
    EXPECT_NE(midway, "x3");
    EXPECT_NE(midway, "x7");
    Seconds(1.6f);
    EXPECT_EQ(Label(hud_->MV->remaindArrows_richlabel), "x7") << "from the row's 3 to the prop's 7";
    EXPECT_NEAR(icon->localScale().x, 1, 1e-4);
}

TEST_F(MGamePanelTest, TheChooseBannerSlidesInWithThePropTextAndOutOnThePress) {
    Play(Row());
    auto* banner = hud_->MV->prop_image.lock()->transform();
    EXPECT_FALSE(Shown(hud_->MV->prop_image));
    auto prop = qelto::Q::SheetData<PropSheetData>()->rows().front();
    archery::ChooseEventMsg msg;
    msg.PropRowData = prop;
    hud_->DealChooseEvent(msg);
    EXPECT_TRUE(Shown(hud_->MV->prop_image));
    EXPECT_EQ(Label(hud_->MV->prop_richlabel), qelto::QTools::GetLanguageText(prop->des));
    EXPECT_NE(Label(hud_->MV->prop_richlabel), "");
    // A little longer than the slide, so the position read is the resting one.
    Seconds(1.1f);
    EXPECT_NEAR(banner->localPosition().x, 0, 1e-3);
    Down(540, 960);
    Seconds(1.1f);
    EXPECT_NEAR(banner->localPosition().x, MGamePanel::kBannerOut, 1e-3) << "the press slides it away";
    Up(540, 960);
}

TEST_F(MGamePanelTest, OpeningCountsThePlayAndSendsAnUnfinishedPlaysRecordAsAbandonedFirst) {
    auto row = Row();
    Play(row);
    // Opening alone raises the count and stores a record for the running play; no shot or result
    // is needed.
    EXPECT_EQ(save_->levelDict().GetData(row->key)->playTimes, 1);
    auto running = save_->GetLevelMessageFromJsonUtility();
    ASSERT_TRUE(running);
    EXPECT_EQ(running->entryNum, 1);
    EXPECT_EQ(CountRecords("win_lose=2"), 0);

    // Home from the pause dialog: the record stays; the next opening sends it as abandoned.
    ui_->ClosePanel<MGamePanel>();
    controller_->CutDownGame();
    Seconds(1);
    // The stored record is still there, so this opening first sends it with win_lose=2 and then
    // stores a new one with entry number 2.
    Play(row);
    // The text runs on into the next field, so an entry number such as 10 would not match.
    EXPECT_EQ(CountRecords("entry_num=1&level_time"), 1);
    EXPECT_EQ(CountRecords("win_lose=2"), 1);
    EXPECT_EQ(save_->levelDict().GetData(row->key)->playTimes, 2);
    EXPECT_EQ(save_->GetLevelMessageFromJsonUtility()->entryNum, 2);
    // 0 stands for a play without a result yet, so the new record has not taken over the 2 of the
    // abandoned one.
    EXPECT_EQ(save_->GetLevelMessageFromJsonUtility()->winLose, 0);
}

TEST_F(MGamePanelTest, TheShippedSkeletonsPlayTheScopeAndTheBowWithTheWeaponSkin) {
    EXPECT_TRUE(hud_->aim.usesSkeleton());
    EXPECT_TRUE(hud_->arrow.usesSkeleton());
    EXPECT_EQ(log().Count("stand-in scope and bow"), 0);
    Play(Row());
    auto* bow =
        hud_->MV->skel_arrow_recttransform.lock()->gameObject()->GetComponent<platform::SkeletonGraphic>();
    ASSERT_TRUE(bow);
    EXPECT_EQ(bow->player().skin(), hud_->weaponData->weaponSkin);
    Down(540, 960);
    EXPECT_EQ(hud_->aim.current(), "aim02");
    EXPECT_EQ(hud_->arrow.current(), "arrow");
    // With the frame of the press itself, readiness is checked at about 0.3 s and again at about
    // 0.7 s, so the draw has to complete between the two.
    Seconds(0.3f);
    EXPECT_FALSE(hud_->isReady);
    Seconds(0.4f);
    EXPECT_TRUE(hud_->isReady) << "once the draw completes";
    Up(540, 960);
    // The release starts the lowering of the scope and the shot of the bow in the same frame; the
    // bow goes on to its own end part once the shot has played.
    EXPECT_EQ(hud_->aim.current(), "end");
    EXPECT_EQ(hud_->arrow.current(), "arrow_archery");
    Seconds(0.4f);
    EXPECT_EQ(hud_->arrow.current(), "end");
    EXPECT_FALSE(hud_->aim.active()) << "the scope hides once lowered";
}

TEST_F(MGamePanelTest, TheFirstEverPlayOfTheFirstLevelOpensTheStudyTipPausedAndTheNextDoesNot) {
    struct Case {
        const char* name;
        int allPlayTimes;
        bool tip;
    };
    for (const Case& c : {Case{"first play", 0, true}, Case{"second play", 1, false}}) {
        SCOPED_TRACE(c.name);
        // The setter takes no 0; a fresh save holds it.
        platform::ReadFields(*save_, platform::Json{{"_allPlayTimes", c.allPlayTimes}});
        // Not started, so the time scale read below is what the opening left behind.
        Play(Row(), false);
        EXPECT_EQ(ui_->IsPanelWillOpened<archery::MStudyPanel>(), c.tip);
        EXPECT_EQ(platform::Time::timeScale(), c.tip ? 0.f : 1.f);
        // After the tip case time still stands at 0. It has to run again before the panels close
        // and before the next case expects 1.
        controller_->PauseGame(false, nullptr);
        ui_->ClosePanel<archery::MStudyPanel>();
        ui_->ClosePanel<MGamePanel>();
        controller_->CutDownGame();
        Seconds(1);
    }
}

// The tip's OK restarts the clock alone, leaving the controller's input flag down from the pause: the
// first press of a new player still raises the scope.
TEST_F(MGamePanelTest, AfterTheStudyTipThePressAims) {
    platform::ReadFields(*save_, platform::Json{{"_allPlayTimes", 0}});
    Play(Row());
    ASSERT_TRUE(ui_->IsPanelWillOpened<archery::MStudyPanel>());
    ui_->ClosePanel<archery::MStudyPanel>();
    // The time scale is set directly in place of PauseGame(false), which would also raise the
    // input flag and remove the state under test.
    platform::Time::SetTimeScale(1);
    // Checks the starting point: with the flag up, the press below would prove nothing.
    ASSERT_FALSE(controller_->PlayCanTouch);
    Frames(30);
    Down(540, 960);
    EXPECT_TRUE(hud_->aim.active());
    EXPECT_EQ(hud_->aim.current(), "aim02");
    Up(540, 960);
}

TEST_F(MGamePanelTest, AShotLeavesTheStuckArrowEffectOnWhatItHitAndClosingDestroysIt) {
    Play(Row());
    Down(540, 960);
    Seconds(0.8f);
    Up(540, 960);
    Seconds(1);
    // The list holds weak pointers, so an entry does not keep its effect alive.
    ASSERT_EQ(hud_->allArrows.size(), 1u);
    auto effect = hud_->allArrows.front().lock();
    ASSERT_TRUE(effect);
    auto* target = stage_.level->transform()->Find("Target");
    ASSERT_TRUE(target);
    EXPECT_EQ(effect->transform()->parent(), target) << "it moves with what it hit";
    // The target is at z 1, so the arrow sits at 0.9, a little nearer the camera at -5.
    EXPECT_NEAR(effect->transform()->position().z, target->position().z - 0.1f, 1e-4);
    // The angle is random for each shot, so it is compared with the value the screen kept and then
    // checked against its limit on both sides.
    EXPECT_NEAR(effect->transform()->rotation(), hud_->animRandomAngle(), 1e-3);
    EXPECT_LE(std::fabs(hud_->animRandomAngle()), MGamePanel::kShotAngle);

    ui_->ClosePanel<MGamePanel>();
    Frames(30);
    EXPECT_TRUE(hud_->allArrows.empty());
    // The local pointer still holds the object's memory, so Alive is what tells that the engine
    // has destroyed it.
    EXPECT_FALSE(platform::Alive(effect)) << "given back dirty, so destroyed";
}

TEST_F(MGamePanelTest, PauseAndClueButtonsPauseTheLevelAndTheClueVideoUnlocksTheClue) {
    auto row = std::make_shared<LevelRowData>(*levels_->getGameData(2));
    Play(row);
    // Fetched once and read again after the video, so the unlock has to change this same record.
    auto record = save_->levelDict().GetData(row->key);
    auto* clueImage = hud_->MV->video_clue_button.lock()->gameObject()->GetComponent<platform::Image>();
    EXPECT_EQ(clueImage->sprite(), hud_->GetSprite(archery::GamePanelSprite::clue_video));
    EXPECT_TRUE(Shown(hud_->MV->pause_guide_image)) << "level 2 with its first-clear reward still to take";

    hud_->MV->pause_button.lock()->Press();
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 0);
    EXPECT_FALSE(controller_->PlayCanTouch);
    EXPECT_FALSE(Shown(hud_->MV->pause_guide_image));
    EXPECT_TRUE(ui_->IsPanelWillOpened<archery::MPausePanel>());
    // The pause dialog gets its frames while time stands still.
    Frames(30);
    controller_->PauseGame(false, nullptr);
    ui_->ClosePanel<archery::MPausePanel>();
    Frames(30);

    // Called directly, in the place of a reward video that has played to its end.
    hud_->onVideoComplete();
    EXPECT_TRUE(ui_->IsPanelWillOpened<archery::MCluePanel>());
    EXPECT_TRUE(record->unlockClue);
    EXPECT_EQ(clueImage->sprite(), hud_->GetSprite(archery::GamePanelSprite::clue_unlocked));
    EXPECT_EQ(CountRecords("ad_type=RewardVideo&ad_name=play_clue"), 1);

    // The button itself shows only once the new-player guide is done.
    EXPECT_FALSE(Shown(hud_->MV->video_clue_button));
    // The button is hidden here, so its handler is called in place of a press.
    hud_->OnWatchClue();
    EXPECT_FLOAT_EQ(platform::Time::timeScale(), 0) << "the clue popup holds the level paused";
    controller_->PauseGame(false, nullptr);
}

// The screen drawn off-screen before and while aiming, next to the empty level: the scope's dark surround
// covers the view only while aiming, the top bar shows all along.
TEST_F(MGamePanelTest, TheDrawnScreenShowsTheTopBarAndTheScopeOnlyWhileAiming) {
    // The same size as the screen facts, so a fraction of the picture and a pointer position refer
    // to the same place.
    auto frame = platform::DesktopWindow::OpenOffscreen(1080, 1920);
    ASSERT_TRUE(frame);
    platform::SceneRenderer renderer(frame->renderer());
    // Draws a frame and reads it back, and also writes it as a PNG to the test's data folder,
    // where it can be looked at.
    auto draw = [&](const std::string& name) {
        renderer.DrawFrame();
        platform::PixelImage img;
        EXPECT_TRUE(frame->ReadLastFrame(img));
        EXPECT_TRUE(platform::WritePng(img, (dataDir() / name).string()));
        return img;
    };
    // Level 2: the pause button and its hint show.
    auto row = std::make_shared<LevelRowData>(*levels_->getGameData(2));
    Play(row);
    archery::ChooseEventMsg msg;
    msg.PropRowData = qelto::Q::SheetData<PropSheetData>()->rows().front();
    hud_->DealChooseEvent(msg);
    // The banner has finished sliding in, so the idle picture shows the screen at rest.
    Seconds(1.1f);
    const auto idle = draw("hud_idle.png");
    Down(540, 960);
    Seconds(0.7f);
    const auto aiming = draw("hud_aiming.png");
    // 120 is inside the cancel band, which the press cases place below 200.
    Move(540, 120);
    const auto cancel = draw("hud_cancel.png");
    Up(540, 120);

    // A plain sum of the three channels, from 0 to 765, which is enough to tell darker from
    // lighter.
    auto luma = [](std::uint32_t rgb) { return ((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255); };
    // Beside the scope ring, away from the widgets.
    EXPECT_LT(luma(desktoptest::RgbAt(aiming, 0.08f, 0.62f)), luma(desktoptest::RgbAt(idle, 0.08f, 0.62f)))
        << "dark round the scope while aiming";
    // The pause button's light blue at the top left, in both.
    for (const auto* img : {&idle, &aiming}) {
        // The picture is addressed in fractions from its top left, so this is the pixel at (64,
        // 100). The shift by 8 below picks out green.
        const std::uint32_t p = desktoptest::RgbAt(*img, 64.f / 1080, 100.f / 1920);
        EXPECT_GT((p >> 8) & 255, 120u) << std::hex << p;
    }
    // The cancel band turns red where the finger is.
    const std::uint32_t band = desktoptest::RgbAt(cancel, 0.08f, 1 - 100.f / 1920);
    EXPECT_GT((band >> 16) & 255, band & 255) << std::hex << band;
}

class HudSkeletonTest : public testing_support::EngineFixture {};

TEST_F(HudSkeletonTest, WithoutItsSkeletonTheStandInPlaysTheSameRolesForTheirTimes) {
    auto holder = GameObject::Create("holder");
    auto* rect = holder->AddComponent<platform::RectTransform>().get();
    auto standin = GameObject::Create(archery::HudSkeleton::kStandInName, holder.get());
    standin->AddComponent<platform::RectTransform>();
    auto image = standin->AddComponent<platform::Image>();
    archery::HudSkeleton bow;
    std::string missing;
    EXPECT_FALSE(bow.Bind(rect, "uiproject/assets/qbundles/skeletons/none.skeleton", {"arrow"}, missing));
    EXPECT_NE(missing.find("none.skeleton"), std::string::npos) << missing;
    EXPECT_FALSE(bow.usesSkeleton());

    int drawn = 0;
    bow.Play("arrow", [&] { ++drawn; });
    // Stops two frames short of the draw time, and the four frames after it end two frames past.
    // The callback must come in between, and once.
    Frames(static_cast<int>(archery::HudSkeleton::kStandInDraw * 60) - 2);
    EXPECT_EQ(drawn, 0);
    Frames(4);
    EXPECT_EQ(drawn, 1) << "the draw completes once, after its time";
    EXPECT_LT(image->rectTransform()->anchoredPosition().y, 0) << "pulled down";

    int ended = 0;
    bow.Play("end", [&] { ++ended; });
    // Clearing drops the callback together with the animation, so a part that was cut short does
    // not report an end.
    bow.ClearTracks();
    Frames(30);
    EXPECT_EQ(ended, 0) << "cleared before it completed";
    // The same part with the same 30 frames now completes, which shows that the wait above was
    // long enough and the clearing was the cause.
    bow.Play("end", [&] { ++ended; });
    Frames(30);
    EXPECT_EQ(ended, 1);
    EXPECT_FLOAT_EQ(image->color().a, 0) << "faded out";
}

}  // namespace
}  // namespace progression_test
