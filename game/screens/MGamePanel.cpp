/*
 * Runs the in-level screen: it turns press, drag and release into aiming and shooting, and shows
 * arrows, countdown, clue and prop messages. The touch callbacks only set a flag on the game
 * scene; DoUpdate polls it and drives the aim through OnPlayerAim. PlayCanTouch gates input,
 * isRemoveHand says that a press has raised the scope, and readyToShoot says whether its release
 * shoots. A shot passes from OnShoot through the bow animation to creatArrowEffects, which calls
 * the controller after a delay. Open must set the level row before init reads it, and Opened lets
 * input in.
 */
#include "game/screens/MGamePanel.h"

#include <cmath>

#include "framework/core/Q.h"
#include "framework/core/QEventTriggerListener.h"
#include "framework/core/QTools.h"
#include "framework/resources/QLoadModule.h"
#include "framework/resources/QSceneModule.h"
#include "framework/services/QAudioModule.h"
#include "framework/ui/QUIModule.h"
#include "game/bridges/MTTsdkModule.h"
#include "game/bridges/RangersSDKModule.h"
#include "game/gameplay/GameScene.h"
#include "game/gameplay/ShootGameController.h"
#include "game/progression/LevelEventMsg.h"
#include "game/progression/MArchive.h"
#include "game/progression/MOpenModule.h"
#include "game/progression/MStatisticsModule.h"
#include "game/progression/MTimeModule.h"
#include "game/progression/MWeaponModule.h"
#include "game/screens/MCluePanel.h"
#include "game/screens/MPausePanel.h"
#include "game/screens/MStudyPanel.h"
#include "game/screens/ScreenMessages.h"
#include "platform/anim/SkeletonComponents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/Camera.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"

namespace archery {

QREGISTER(MGamePanelView);

namespace {

constexpr int kClickAudio = 10002;
constexpr int kAimAudio = 10003;
constexpr int kShootAudio = 10004;
constexpr int kHandPress = 30002;
constexpr int kHandDrag = 30003;
constexpr int kHandOnTarget = 30004;
constexpr int kPauseHint = 30005;
constexpr int kCancelCaption = 30006;
constexpr int kShootFunnel = 7;

// The lock ends on return, so the raw pointer is for immediate use and must not be stored. Expired
// and destroyed components both come back as null, which the helpers below treat as nothing to do.
template <class T>
T* Get(const std::weak_ptr<T>& w) {
    auto p = w.lock();
    return platform::Alive(p) ? p.get() : nullptr;
}

template <class T>
void Show(const std::weak_ptr<T>& w, bool on) {
    if (auto* c = Get(w))
        if (auto* go = c->gameObject()) go->SetActive(on);
}

void SetLabel(const std::weak_ptr<platform::RichLabel>& w, const std::string& text) {
    if (auto* label = Get(w)) label->SetText(text);
}

void PlayAudio(int id) {
    if (auto audio = qelto::Q::AudioModule()) audio->Play(id);
}

// The level row as the level-start screen hands it over.
LevelRow RowArgument(const std::any& a) {
    // any_cast matches the exact stored type and does no conversion between pointer types, so each
    // holder type is tried in turn. Any other content gives null, which Open reports.
    if (auto* row = std::any_cast<LevelRow>(&a)) return *row;
    if (auto* row = std::any_cast<std::shared_ptr<LevelRowData>>(&a)) return *row;
    return nullptr;
}

const std::vector<std::string> kAimAnimations{"aim02", "end"};
const std::vector<std::string> kArrowAnimations{"arrow", "arrow_archery", "end"};

}  // namespace

void MGamePanelView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("effectaim_recttransform", effectaim_recttransform);
    v("touchArea_button", touchArea_button);
    v("pause_image", pause_image);
    v("pause_button", pause_button);
    v("pause_guide_image", pause_guide_image);
    v("pause_guide_richlabel", pause_guide_richlabel);
    v("title_richlabel", title_richlabel);
    v("arrow_image", arrow_image);
    v("remaindArrows_richlabel", remaindArrows_richlabel);
    v("video_clue_button", video_clue_button);
    v("clock_recttransform", clock_recttransform);
    v("clock_image", clock_image);
    v("clock_richlabel", clock_richlabel);
    v("cancle_image", cancle_image);
    v("cancle_text", cancle_text);
    v("skel_arrow_recttransform", skel_arrow_recttransform);
    v("skel_aim_recttransform", skel_aim_recttransform);
    v("prop_image", prop_image);
    v("prop_richlabel", prop_richlabel);
    v("hand_image", hand_image);
    v("hand_richlabel", hand_richlabel);
    v("closeAllClick_button", closeAllClick_button);
    v("aimSkeleton", aimSkeleton);
    v("arrowSkeleton", arrowSkeleton);
}

MGamePanel::MGamePanel() : MPanel(kTemplateFile, kDynamicDepth) {}

// ---- life ----

void MGamePanel::DoStart() {
    MPanel::DoStart();
    MV = GetView<MGamePanelView>();
    if (!MV) {
        platform::Log::Error("MGamePanel: the template has no MGamePanelView");
        return;
    }
    BindScene();
    if (auto* touch = Get(MV->touchArea_button)) {
        // The handlers do no aiming themselves. They flip the scene's touch flag, and the next
        // DoUpdate acts on it, so the gesture advances in one place, once per frame.
        auto* relay = qelto::QEventTriggerListener::Get(touch->gameObject());
        relay->onDown = [this](platform::GameObject*) { OnTouchDown(); };
        relay->onUp = [this](platform::GameObject*) { OnTouchUp(); };
    }
    if (auto* button = Get(MV->pause_button)) button->onClick().AddListener([this] { OnPause(); });
    if (auto* button = Get(MV->video_clue_button)) button->onClick().AddListener([this] { OnWatchClue(); });
    SetLabel(MV->pause_guide_richlabel, qelto::QTools::GetLanguageText(kPauseHint));
    if (auto* caption = Get(MV->cancle_text))
        caption->SetText(qelto::QTools::GetLanguageText(kCancelCaption));

    std::string missingAim, missingArrow;
    // Both Bind calls finish before the test below, so one warning can name what is missing from
    // the scope and from the bow.
    const bool aimArt =
        aim.Bind(Get(MV->skel_aim_recttransform), MV->aimSkeleton, kAimAnimations, missingAim);
    const bool arrowArt =
        arrow.Bind(Get(MV->skel_arrow_recttransform), MV->arrowSkeleton, kArrowAnimations, missingArrow);
    if ((!aimArt || !arrowArt) && !_warnedStandIn) {
        _warnedStandIn = true;
        platform::Log::Warning("MGamePanel: stand-in scope and bow shown (" +
                               (aimArt ? std::string("scope ok") : "scope: " + missingAim) + "; " +
                               (arrowArt ? std::string("bow ok") : "bow: " + missingArrow) + ")");
    }
}

// Subscribes to the current game scene's controller, once per controller.
void MGamePanel::BindScene() {
    auto scenes = qelto::Q::Module<qelto::QSceneModule>();
    gameScene = scenes ? std::dynamic_pointer_cast<GameScene>(scenes->currentScene()) : nullptr;
    if (!gameScene) {
        platform::Log::Error("MGamePanel: the current scene is not the game scene");
        return;
    }
    gameCamera = gameScene->gameCamera;
    auto controller = gameScene->GameControllerAs<ShootGameController>();
    if (!controller) {
        platform::Log::Error("MGamePanel: the game scene has no shooting controller");
        return;
    }
    // DoStart and Open both come here. Without this test the second call would subscribe again to
    // the same controller and each event would be handled twice.
    if (_bound.lock() == controller) return;
    Unsubscribe();
    _controller = controller;
    _bound = controller;
    _shootToken = controller->OnCompleteShoot.Add([this] { refreshPanelMsg(); });
    _startToken = controller->EventGameStart.Add([this](bool start) { OnGameStart(start); });
    _chooseToken =
        controller->ChooseEventOnTriggle.Add([this](const ChooseEventMsg& msg) { DealChooseEvent(msg); });
    // The start may have been raised before this subscription.
    if (MV) Show(MV->closeAllClick_button, !controller->isStart());
}

void MGamePanel::Unsubscribe() {
    // _bound is weak, so a controller that is already gone is skipped together with its tokens.
    // The reset lets a later BindScene subscribe afresh.
    if (auto controller = _bound.lock()) {
        controller->OnCompleteShoot.Remove(_shootToken);
        controller->EventGameStart.Remove(_startToken);
        controller->ChooseEventOnTriggle.Remove(_chooseToken);
    }
    _bound.reset();
}

void MGamePanel::DoDestroy() {
    // Events, delays, the arrow count tween and the skeleton tracks can all hold callbacks that
    // capture this panel. They are stopped before the base class tears it down.
    Unsubscribe();
    for (auto& t : _delays)
        if (t) t->Kill();
    _delays.clear();
    if (_bannerTween) _bannerTween->Kill();
    if (_arrowCountTween) _arrowCountTween->Kill();
    aim.ClearTracks();
    arrow.ClearTracks();
    MPanel::DoDestroy();
}

// ---- opening ----

void MGamePanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    if (!MV) return;
    // Repeated at each opening because the panel can be shown again over a newer scene with
    // another controller.
    BindScene();
    mArchive = qelto::Q::ArchiveModule<MArchive>();
    if (!args.empty()) {
        if (auto row = RowArgument(args[0]))
            rowData = row;
        else
            platform::Log::Error("MGamePanel: opened without a level row; the previous level stays");
    }
    if (!rowData) {
        platform::Log::Error("MGamePanel: no level to show");
        return;
    }
    if (mArchive) mArchive->SetCurrentStage(rowData->sortIndex);
    _isStartCountDownTime = false;
    SetRemainTime(static_cast<float>(rowData->countdownTime));
    if (auto* clock = Get(MV->clock_image)) clock->SetFillAmount(0);
    allArrows.clear();
    _handKey = 0;
    // init uses rowData without a null test and picks the current weapon, so it comes after the
    // row check above and before the skin below.
    init();
    if (weaponData && !weaponData->weaponSkin.empty()) arrow.SetSkin(weaponData->weaponSkin);

    // The ad callback may arrive after the panel is gone, so it holds a weak reference and then
    // does nothing.
    std::weak_ptr<MGamePanel> weak = SharedAs<MGamePanel>();
    if (auto ads = qelto::Q::Module<MTTsdkModule>())
        ads->LoadVideoAd(
            kClueVideo,
            [weak] {
                if (auto self = weak.lock()) self->onVideoComplete();
            },
            AdMsg(AdPosTypeName(AdPosType::UnLockClue), "UnLockClue"));

    auto open = qelto::Q::Module<MOpenModule>();
    // Until this function is open, the controls appear by level: level 1 shows the hand and no
    // pause button, level 2 the pause button and no hand, level 3 neither. The clue button stays
    // hidden in all of them.
    if (open && open->HasFunction(EFunction::NewPlayerGuide)) {
        Show(MV->pause_image, true);
        Show(MV->video_clue_button, true);
        Show(MV->hand_image, false);
    } else {
        Show(MV->hand_image, rowData->sortIndex == 1);
        Show(MV->pause_image, rowData->sortIndex == 2);
        Show(MV->video_clue_button, false);
        SetHandText(kHandPress);
    }

    if (rowData->sortIndex == 1 && mArchive && mArchive->AllPlayTimes() == 0) {
        if (auto ui = qelto::Q::UIModule()) ui->OpenPanel<MStudyPanel>();
        if (_controller) _controller->PauseGame(true, nullptr);
    }

    auto record = LevelRecord();
    if (record) ++record->playTimes;
    if (mArchive) {
        // A message still stored from an earlier opening is sent with winLose 2 first. The save
        // below then replaces it with this level's message, so the reverse order would send the
        // new level instead.
        if (auto pending = mArchive->GetLevelMessageFromJsonUtility()) {
            pending->winLose = 2;
            if (auto stats = qelto::Q::Module<MStatisticsModule>()) stats->MSendEventData(*pending);
        }
        mArchive->SaveLevelMessageFromJsonUtility(LevelEventMsg::FromLevelData(record));
    }
}

void MGamePanel::init() {
    // Puts the gesture back to its resting state, so that a press or a raised scope from the
    // previous level does not carry over.
    aim.SetActive(false);
    arrow.SetActive(false);
    readyToShoot = false;
    isRemoveHand = false;
    if (gameScene) gameScene->isTouching = false;
    SetCancelLine(false);
    Show(MV->cancle_image, false);
    Show(MV->effectaim_recttransform, false);
    Show(MV->prop_image, false);
    Show(MV->pause_guide_image, false);
    // Cleared first, so a missing weapon module or missing weapon data leaves no weapon rather
    // than the previous one.
    weaponData = nullptr;
    if (auto weapons = qelto::Q::Module<MWeaponModule>())
        if (weapons->WeaponData()) weaponData = weapons->WeaponData()->row();
    // Read again for each level, because DealChooseEvent changes these copies and a prop's shake
    // must end with its level.
    baseBreathValue = GameCamera::baseBreath;
    latestBreathValue = GameCamera::lastestBreath;
    holdBreathValue = GameCamera::holdBreath;
    SetBreath(0);
    SetClueSprite();
    auto record = LevelRecord();
    const int stage = rowData->sortIndex;
    // The pause hint appears only on levels 2 to 4, and only when the level's record is already
    // marked as rewarded.
    if (record && record->isReward && (stage == 2 || stage == 3 || stage == 4))
        Show(MV->pause_guide_image, true);
}

void MGamePanel::Opened() {
    MPanel::Opened();
    if (!MV || !rowData) return;
    SetLabel(MV->title_richlabel, qelto::QTools::GetLanguageText(rowData->title));
    refreshPanelMsg();
    if (auto rangers = qelto::Q::Module<RangersSDKModule>())
        rangers->OnGameStart(std::to_string(rowData->sortIndex));
    if (auto time = qelto::Q::Module<MTimeModule>()) time->startGameTime = 0;
    // Set last, once title and arrow count are written. Open and init leave this flag alone and
    // Close clears it.
    PlayCanTouch = true;
}

void MGamePanel::Close(bool direct, bool gcAssetsMemoryWhenClosed) {
    if (MV) {
        Show(MV->effectaim_recttransform, false);
        auto loader = qelto::QLoadModule::Current();
        // The list holds weak references, so effects that vanished with their target are skipped.
        // The rest go back to the loader they came from, or are destroyed when there is no loader.
        for (auto& weak : allArrows)
            if (auto effect = weak.lock(); platform::Alive(effect)) {
                if (loader)
                    loader->RetrieveInstance(effect, true);
                else
                    platform::GameObject::Destroy(effect.get());
            }
        allArrows.clear();
        if (auto time = qelto::Q::Module<MTimeModule>()) time->HasStartGTime = false;
        _isStartCountDownTime = false;
        if (auto ui = qelto::Q::UIModule()) ui->ClosePanel<MPausePanel>();
        SlideBanner(kBannerOut);
        Show(MV->prop_image, false);
        if (_arrowCountTween) _arrowCountTween->Kill();
        // Killing the count tween can stop the icon at any size between 1 and 2, so the scale is
        // put back by hand.
        if (auto* icon = Get(MV->arrow_image)) icon->transform()->SetLocalScale({1, 1, 1});
        // A press that outlives the screen neither shoots nor keeps the scope up.
        PlayCanTouch = false;
        isRemoveHand = false;
        readyToShoot = false;
        if (gameScene) gameScene->isTouching = false;
    }
    MPanel::Close(direct, gcAssetsMemoryWhenClosed);
}

// ---- every frame ----

void MGamePanel::DoUpdate() {
    MPanel::DoUpdate();
    if (!MV) return;
    auto time = qelto::Q::Module<MTimeModule>();
    // AimAllowed is more than a query: during a pause it also lowers a raised scope. It therefore
    // runs before anything else in the frame looks at the gesture.
    if (AimAllowed()) {
        OnPlayerAim();
        // Unscaled, so the hold time does not depend on the time scale. OnPlayerAim zeroes it on
        // the frame of the press, and this adds that frame's time.
        _holdAimTime += platform::Time::unscaledDeltaTime();
        if (time) time->HasStartGTime = true;
        auto* follow = gameCamera ? gameCamera->gameCameraTransform() : nullptr;
        const platform::Vector3 p = follow ? follow->position() : platform::Vector3{};
        // The hint follows the camera, not the finger. A camera at (0.1, -1.5) lies inside the
        // window and shows the on-target text; at (0.5, -1.5) it falls outside and the drag or
        // press text returns.
        if (follow && p.x > -0.4f && p.x < 0.4f && p.y > -2 && p.y < -1)
            SetHandText(kHandOnTarget);
        else
            SetHandText(Touching() ? kHandDrag : kHandPress);
    } else {
        if (time) time->HasStartGTime = false;
    }
    if (_isStartCountDownTime && rowData) {
        // Scaled time, so the countdown stands still while the time scale is 0. The ring fills as
        // time runs out: 45 seconds left of 60 gives 1 - 0.75 = 0.25. Reaching zero hides the
        // clock and stops the counting; nothing else is triggered from here.
        SetRemainTime(std::max(0.f, _remainTime - platform::Time::deltaTime()));
        if (auto* clock = Get(MV->clock_image); clock && rowData->countdownTime > 0)
            clock->SetFillAmount(1 - _remainTime / static_cast<float>(rowData->countdownTime));
        if (_remainTime <= 0) _isStartCountDownTime = false;
    }
}

bool MGamePanel::AimAllowed() {
    // This PlayCanTouch is the panel's own gate, closed after each release until a delay ends. The
    // controller has a separate flag of the same name, tested below.
    if (!PlayCanTouch || !_controller || _controller->ArrowCount() <= 0) return false;
    // The study tip resumes the clock alone and leaves the controller's flag down: only a stopped clock
    // with the flag down is a pause.
    if (_controller->PlayCanTouch || platform::Time::timeScale() > 0) return true;
    // Paused with the scope up: the press ends as a cancel, so nothing is shot after the pause.
    if (isRemoveHand) {
        // Cleared first, so the cancel runs once per pause and the later release finds no scope to
        // act on. A finger still down when play resumes starts a new aim.
        isRemoveHand = false;
        readyToShoot = false;
        LowerScope();
        arrow.ClearTracks();
        arrow.SetActive(false);
        if (gameCamera) {
            const auto first = CameraMsg::Instance().FirstPos;
            gameCamera->ScreenPosChange({first.x, first.y}, 1, nullptr, 0);
        }
    }
    return false;
}

// Called once per frame while aiming is allowed, and works as three phases: a touch with
// isRemoveHand false is the press, a touch with it true is the drag, and no touch with it true is
// the release. With neither, nothing happens.
void MGamePanel::OnPlayerAim() {
    if (Touching()) {
        readyToShoot = true;
        const platform::Vector2 pointer = PointerPosition();
        if (!isRemoveHand) {
            // The drag is measured from here, so the first CameraMove does not jump by the
            // distance from an earlier touch.
            LastPos = pointer;
            _holdAimTime = 0;
            platform::Vector3 world{};
            if (auto* camera = gameCamera ? gameCamera->_Camera() : nullptr)
                world = camera->ScreenToWorldPoint({pointer.x, pointer.y, 0});
            OnClickScreen(world);
            isRemoveHand = true;
            // A banner resting at 0 is slid out of the way of the aim. One at -100 or further left
            // is already leaving or gone and is not restarted.
            if (auto* banner = Get(MV->prop_image); banner && banner->transform()->localPosition().x > -100)
                SlideBanner(kBannerOut);
        } else {
            CameraMove(pointer);
            if (_holdAimTime > kHoldSeconds) SetBreath(latestBreathValue);
        }
        // The band is measured in reference units, so it lines up with the cancel line on any screen.
        const bool cancel = pointer.y < kCancelBand * uiScale();
        SetCancelLine(cancel);
        arrow.SetActive(!cancel);
        // Decided anew each frame, so a finger that enters the cancel band and leaves it again can
        // still shoot. The value from the last touched frame decides the release.
        readyToShoot = !cancel;
        return;
    }
    if (!isRemoveHand) return;
    isRemoveHand = false;
    // Input closes for both outcomes and the delay reopens it, so a quick second press cannot
    // start a new aim over the shot or over the camera's return.
    PlayCanTouch = false;
    LowerScope();
    if (readyToShoot) {
        // A ready shot leaves the camera where it is, because creatArrowEffects later takes the
        // arrow's place from the middle of the view. Only the cancel branch sends the camera back
        // to FirstPos at zoom 1.
        OnShoot();
        AfterDelay(kShotInputDelay, [this] { PlayCanTouch = true; });
    } else {
        if (gameCamera) {
            const auto first = CameraMsg::Instance().FirstPos;
            gameCamera->ScreenPosChange({first.x, first.y}, 1, nullptr, 0);
        }
        AfterDelay(kCancelInputDelay, [this] { PlayCanTouch = true; });
    }
    readyToShoot = false;
}

void MGamePanel::OnClickScreen(platform::Vector3 worldPoint) {
    PlayAudio(kAimAudio);
    // Stays false until the "arrow" animation has played through. A release before that makes
    // OnShoot abandon the shot.
    isReady = false;
    aim.SetActive(true);
    arrow.SetActive(true);
    // The last "end" track of the scope carries a callback that hides it, so leftovers are cleared
    // before the new animations start.
    aim.ClearTracks();
    arrow.ClearTracks();
    SetBreath(baseBreathValue);
    aim.Play("aim02", nullptr);
    arrow.Play("arrow", [this] { isReady = true; });
    Show(MV->cancle_image, true);
    Show(MV->effectaim_recttransform, true);
    if (gameCamera) gameCamera->ScreenPosChange({worldPoint.x, worldPoint.y}, kAimZoom, nullptr, 0);
    SetHandText(kHandDrag);
}

// Lowers only the scope and its overlays. The scope object stays active until "end" has finished,
// or the animation would not be seen. Bow, camera and gesture flags are left to the caller, since
// a shot and a cancel treat them differently.
void MGamePanel::LowerScope() {
    aim.Play("end", [this] { aim.SetActive(false); });
    SetBreath(holdBreathValue);
    Show(MV->cancle_image, false);
    Show(MV->effectaim_recttransform, false);
}

void MGamePanel::CameraMove(platform::Vector2 pointer) {
    auto* follow = gameCamera ? gameCamera->gameCameraTransform() : nullptr;
    if (!follow) return;
    const platform::Vector2 d{pointer.x - LastPos.x, pointer.y - LastPos.y};
    platform::Vector2 step{};
    // LastPos moves on only when the dead zone is passed. Smaller movements therefore add up
    // against the same point, and a slow drag still pans the camera in the end.
    if (std::sqrt(d.x * d.x + d.y * d.y) >= kPanDeadZone) {
        step = {d.x * kPanScale, d.y * kPanScale};
        LastPos = pointer;
    }
    const platform::Vector3 p = follow->position();
    // Written even when the step is zero, so a camera that the press sent beyond the aim limits is
    // brought back inside them.
    follow->SetPosition(
        {std::clamp(p.x + step.x, kAimMinX, kAimMaxX), std::clamp(p.y + step.y, kAimMinY, kAimMaxY), 0});
}

// ---- the shot ----

void MGamePanel::OnShoot() {
    _shotAngle = RandomRange(-kShotAngle, kShotAngle);
    arrow.ClearTracks();
    // Released before the bow was drawn: no sound, no counted shot and no call to the controller.
    // The bow plays its end and the camera goes home, as in a cancel.
    if (!isReady) {
        if (gameCamera) {
            const auto first = CameraMsg::Instance().FirstPos;
            gameCamera->ScreenPosChange({first.x, first.y}, 1, nullptr, 0);
        }
        arrow.Play("end", nullptr);
        return;
    }
    if (mArchive) {
        if (auto record = mArchive->GetLevelMessageFromJsonUtility()) {
            // The count is kept in the stored message, so it is saved after each shot. The funnel
            // event goes out only for the first shot of a level while the highest level is still
            // 1.
            ++record->shootTimes;
            mArchive->SaveLevelMessageFromJsonUtility(record);
            if (mArchive->HighestLevel() == 1 && record->shootTimes == 1)
                if (auto stats = qelto::Q::Module<MStatisticsModule>())
                    stats->MSendFunnelData("shoot", kShootFunnel);
        }
    }
    PlayAudio(kShootAudio);
    // Copied because the member is drawn anew at the next shot, while the callback runs only when
    // the bow animation ends. The same angle turns the visible arrow and goes to the controller.
    const float angle = _shotAngle;
    arrow.Play("arrow_archery", [this, angle] {
        arrow.Play("end", nullptr);
        creatArrowEffects(angle);
    });
}

void MGamePanel::creatArrowEffects(float angle) {
    platform::Vector3 p{};
    if (auto* camera = gameCamera ? gameCamera->_Camera() : nullptr) {
        const auto& facts = platform::Screen::Facts();
        p = camera->ScreenToWorldPoint(
            {static_cast<float>(facts.screenWidth / 2), static_cast<float>(facts.screenHeight / 2), -10});
    }
    std::shared_ptr<platform::GameObject> effect;
    // A missing row or loader costs only the picture. The delayed part below still lets the
    // controller shoot.
    auto row = qelto::Q::RowData<EffectRowData>(kStuckArrowEffectRow);
    auto loader = qelto::QLoadModule::Current();
    if (!row)
        platform::Log::Error("MGamePanel: no effect row " + std::to_string(kStuckArrowEffectRow));
    else if (loader)
        effect = loader->GetInstance(row->resPath);
    platform::SkeletonRenderer* skeleton = nullptr;
    if (platform::Alive(effect)) {
        // Remembered whether it hits or misses, so that Close can hand it back.
        allArrows.push_back(effect);
        effect->transform()->SetPosition({p.x, p.y, -4.9f});
        effect->transform()->SetRotation(angle);
        skeleton = effect->GetComponent<platform::SkeletonRenderer>();
        if (skeleton && skeleton->state()) {
            if (weaponData && !weaponData->weaponSkin.empty()) {
                skeleton->player().SetInitialSkin(weaponData->weaponSkin);
                skeleton->player().Initialize();
            }
            skeleton->state()->SetAnimation(0, "arrow_hit", false);
        }
    }
    // Weak references keep the delay from prolonging the life of the effect or the controller. The
    // lambda does not use the panel at all.
    std::weak_ptr<platform::GameObject> weakEffect = effect;
    std::weak_ptr<ShootGameController> weakController = _controller;
    AfterDelay(kShotDelay, [weakEffect, weakController, angle] {
        auto controller = weakController.lock();
        if (!controller || controller->isDestroyed()) return;
        // Null means that nothing was hit, and the arrow then stays where it was placed and plays
        // on. On a hit its animation is frozen at the current frame.
        platform::Transform* hit = controller->Shoot(angle);
        auto effect = weakEffect.lock();
        if (!hit || !platform::Alive(effect)) return;
        if (auto* skeleton = effect->GetComponent<platform::SkeletonRenderer>();
            skeleton && skeleton->state())
            if (auto entry = skeleton->state()->GetCurrent(0)) entry->SetTimeScale(0);
        const platform::Vector3 local = effect->transform()->localPosition();
        // Set before the change of parent, because afterwards the local position would be relative
        // to the target. A target at z 2 puts the arrow at 1.9.
        effect->transform()->SetLocalPosition({local.x, local.y, hit->position().z - 0.1f});
        effect->transform()->SetParent(hit, true);
    });
}

// ---- controller events ----

void MGamePanel::refreshPanelMsg() {
    if (_controller) SetArrowText(_controller->ArrowCount());
}

void MGamePanel::SetArrowText(int count) {
    if (MV) SetLabel(MV->remaindArrows_richlabel, "x" + std::to_string(count));
}

void MGamePanel::OnGameStart(bool start) {
    if (!MV) return;
    // The full-screen button lies over the controls until the game starts, and the countdown
    // begins with the start, not with the opening.
    Show(MV->closeAllClick_button, !start);
    if (start) _isStartCountDownTime = true;
}

void MGamePanel::DealChooseEvent(const ChooseEventMsg& msg) {
    if (!MV) return;
    Show(MV->prop_image, true);
    SlideBanner(0);
    if (msg.PropRowData)
        SetLabel(MV->prop_richlabel, qelto::QTools::GetLanguageText(msg.PropRowData->des));
    else
        platform::Log::Warning("MGamePanel: a choose event without a prop");
    // The label counts from the level's own arrow number to the new one, for example 5 to 8 over 2
    // seconds, between two half-second scalings of the icon. A count below 1 leaves label and icon
    // alone.
    if (msg.ArrowCount >= 1) {
        if (_arrowCountTween) _arrowCountTween->Kill();
        auto* icon = Get(MV->arrow_image);
        const int from = rowData ? rowData->arrowCount : msg.ArrowCount;
        auto seq = platform::Tweens::Sequence();
        if (icon) seq->Append(platform::Tweens::Scale(icon->transform(), 2.f, 0.5f));
        seq->Append(platform::Tweens::Int(from, msg.ArrowCount, 2, [this](int n) { SetArrowText(n); }));
        if (icon) seq->Append(platform::Tweens::Scale(icon->transform(), 1.f, 0.5f));
        _arrowCountTween = seq;
    }
    // A shake of 3 gives 1.5 on the press, 3 after a long hold and 2 once the scope is lowered,
    // with 2 applied at once. A shake of 1 gives 0.5 and 1, and leaves the lowered value and the
    // current sway as they are.
    baseBreathValue = msg.aimShake * 0.5f;
    latestBreathValue = msg.aimShake;
    if (msg.aimShake > 1) {
        holdBreathValue = 2;
        SetBreath(2);
    }
}

// ---- touch and buttons ----

void MGamePanel::OnTouchDown() {
    if (gameScene) gameScene->isTouching = true;
}

void MGamePanel::OnTouchUp() {
    if (gameScene) gameScene->isTouching = false;
}

void MGamePanel::OnPause() {
    PlayAudio(kClickAudio);
    if (MV) Show(MV->pause_guide_image, false);
    if (_controller) _controller->PauseGame(true, nullptr);
    if (auto ui = qelto::Q::UIModule())
        ui->OpenPanel<MPausePanel>(false, nullptr, {PauseMsg(rowData, _controller)});
}

void MGamePanel::OnWatchClue() {
    PlayAudio(kClickAudio);
    auto record = LevelRecord();
    if (_controller) _controller->PauseGame(true, nullptr);
    // An unlocked clue opens directly, with the controller passed along so that the popup's OK
    // ends the pause. Otherwise the reward video is asked for, and onVideoComplete does the
    // unlocking.
    if (record && record->unlockClue) {
        if (auto ui = qelto::Q::UIModule())
            ui->OpenPanel<MCluePanel>(false, nullptr, {ClueMsg(rowData, _controller)});
        return;
    }
    const std::string purpose = AdPosTypeName(AdPosType::UnLockClue);
    if (auto ads = qelto::Q::Module<MTTsdkModule>(); ads && ads->HasVedioComplete(kClueVideo))
        ads->ShowVideo(kClueVideo);
    if (auto rangers = qelto::Q::Module<RangersSDKModule>())
        rangers->OnAdButtonClick(AdTypeName(AdType::RewardVideo), purpose, "UnLockClue");
}

void MGamePanel::onVideoComplete() {
    // Stored before SetClueSprite, which reads this flag to choose the button's picture.
    if (auto record = LevelRecord()) record->unlockClue = true;
    SetClueSprite();
    if (auto stats = qelto::Q::Module<MStatisticsModule>())
        stats->MSendADData(AdTypeName(AdType::RewardVideo), "play_clue");
    if (auto ui = qelto::Q::UIModule())
        ui->OpenPanel<MCluePanel>(false, nullptr, {ClueMsg(rowData, _controller)});
}

// ---- helpers ----

void MGamePanel::SetRemainTime(float value) {
    _remainTime = value;
    if (!MV) return;
    // Cut down, not rounded: 59.9 shows 59, and the last fraction of a second shows 0 with the
    // clock still visible. A level whose countdown is 0 shows no clock.
    SetLabel(MV->clock_richlabel, std::to_string(static_cast<int>(std::trunc(value))));
    Show(MV->clock_recttransform, value > 0);
}

std::shared_ptr<MLevelData> MGamePanel::LevelRecord() const {
    // Null until Open has found both the archive and a level row, so callers test the result
    // before they use a field.
    if (!mArchive || !rowData) return nullptr;
    return mArchive->levelDict().GetData(rowData->key);
}

bool MGamePanel::Touching() const {
    return gameScene && gameScene->isTouching;
}

platform::Vector2 MGamePanel::PointerPosition() {
    if (auto* events = platform::EventSystem::Current()) {
        auto pressed = events->PressedPointers();
        // With several fingers down, the first pressed pointer counts. When none is reported the
        // last known place is returned, so the aim does not jump to the origin.
        if (!pressed.empty()) _lastPointer = pressed.front().position;
    }
    return _lastPointer;
}

void MGamePanel::AfterDelay(float seconds, std::function<void()> f) {
    // Finished delays are dropped here, or the list would grow with each shot. Running ones stay
    // listed so that DoDestroy can kill them.
    std::erase_if(_delays, [](const std::shared_ptr<platform::Tween>& t) { return !t || !t->IsActive(); });
    _delays.push_back(platform::Tweens::Delayed(seconds, std::move(f), true));
}

void MGamePanel::SetBreath(float value) {
    if (gameCamera) gameCamera->SetBreath_AmplitudeGain(value);
}

void MGamePanel::SetCancelLine(bool deep) {
    SetSprite(Get(MV->cancle_image), deep ? GamePanelSprite::cancel_redDeep : GamePanelSprite::cancel_red);
}

void MGamePanel::SetClueSprite() {
    auto record = LevelRecord();
    auto* button = Get(MV->video_clue_button);
    auto* image = button ? button->gameObject()->GetComponent<platform::Image>() : nullptr;
    SetSprite(image,
              record && record->unlockClue ? GamePanelSprite::clue_unlocked : GamePanelSprite::clue_video);
}

void MGamePanel::SetSprite(platform::Image* image, const char* name) {
    if (!image) return;
    // A name without a sprite leaves the current picture in place.
    if (auto sprite = GetSprite(name)) image->SetSprite(sprite);
}

void MGamePanel::SetHandText(int key) {
    // DoUpdate asks for a text each frame, so an unchanged key returns before the language lookup.
    // Open sets the key to 0 to force the next write.
    if (_handKey == key || !MV) return;
    _handKey = key;
    SetLabel(MV->hand_richlabel, qelto::QTools::GetLanguageText(key));
}

void MGamePanel::SlideBanner(float x) {
    auto* banner = Get(MV->prop_image);
    if (!banner) return;
    // The old slide is stopped first, or two tweens would pull the same x towards different ends.
    if (_bannerTween) _bannerTween->Kill();
    _bannerTween = platform::Tweens::MoveLocalX(banner->transform(), x, 1);
}

}  // namespace archery
