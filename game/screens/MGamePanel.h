#pragma once
// The in-level screen: press to raise the scope where the finger is, drag to pan it, drag into the bottom
// band to cancel, release to shoot once the bow is drawn. It also shows the level title, the arrows left,
// the countdown clock, the prop banner of a choose-event level, the hand hint for new players, and the pause
// and clue buttons, and keeps the running level's statistics record.
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/QView.h"
#include "game/gameplay/GameMessages.h"
#include "game/screens/HudSkeleton.h"
#include "game/screens/MPanel.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"

namespace platform {
class Button;
class GameObject;
class Image;
class RectTransform;
class RichLabel;
class Text;
class Transform;
class Tween;
}  // namespace platform

namespace archery {

class GameCamera;
class GameScene;
class MArchive;
class ShootGameController;

struct GamePanelSprite {
    static constexpr const char* cancel_redDeep = "icon_cancelLineRed_deep";
    static constexpr const char* cancel_red = "icon_cancelLineRed";
    static constexpr const char* clue_unlocked = "icon_idea";
    static constexpr const char* clue_video = "icon_ads";
};

class MGamePanelView : public qelto::QView {
    QTYPE(MGamePanelView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::RectTransform> effectaim_recttransform;
    std::weak_ptr<platform::Button> touchArea_button;
    std::weak_ptr<platform::Image> pause_image;
    std::weak_ptr<platform::Button> pause_button;
    std::weak_ptr<platform::Image> pause_guide_image;
    std::weak_ptr<platform::RichLabel> pause_guide_richlabel;
    std::weak_ptr<platform::RichLabel> title_richlabel;
    std::weak_ptr<platform::Image> arrow_image;
    std::weak_ptr<platform::RichLabel> remaindArrows_richlabel;
    std::weak_ptr<platform::Button> video_clue_button;
    std::weak_ptr<platform::RectTransform> clock_recttransform;
    std::weak_ptr<platform::Image> clock_image;
    std::weak_ptr<platform::RichLabel> clock_richlabel;
    std::weak_ptr<platform::Image> cancle_image;
    std::weak_ptr<platform::Text> cancle_text;
    std::weak_ptr<platform::RectTransform> skel_arrow_recttransform;
    std::weak_ptr<platform::RectTransform> skel_aim_recttransform;
    std::weak_ptr<platform::Image> prop_image;
    std::weak_ptr<platform::RichLabel> prop_richlabel;
    std::weak_ptr<platform::Image> hand_image;
    std::weak_ptr<platform::RichLabel> hand_richlabel;
    std::weak_ptr<platform::Button> closeAllClick_button;
    // Asset paths of the scope's and the bow's skeletons; a stand-in plays when one is missing.
    std::string aimSkeleton;
    std::string arrowSkeleton;
};

class MGamePanel : public MPanel<MGamePanelView> {
    QTYPE(MGamePanel, MPanel<MGamePanelView>)
public:
    // Aiming, in screen pixels and world units.
    static constexpr float kPanDeadZone = 10;
    static constexpr float kPanScale = 0.02f;
    static constexpr float kAimMinX = -5.4f, kAimMaxX = 5.4f;
    static constexpr float kAimMinY = -9.6f, kAimMaxY = 19.2f;
    static constexpr float kCancelBand = 200;
    static constexpr float kAimZoom = 0.6f;
    static constexpr float kHoldSeconds = 5;
    static constexpr float kShotInputDelay = 1;
    static constexpr float kCancelInputDelay = 0.8f;
    static constexpr float kShotDelay = 0.08f;
    static constexpr float kShotAngle = 25;
    static constexpr float kBannerOut = -1200;
    static constexpr int kStuckArrowEffectRow = 10003;
    static constexpr int kClueVideo = 10005;

    static constexpr const char* kTemplateFile = "game_panel.prefab";

    MGamePanel();

    void DoStart() override;
    void DoUpdate() override;
    void DoDestroy() override;
    void Open(bool direct, const platform::Args& args) override;
    void Opened() override;
    void Close(bool direct, bool gcAssetsMemoryWhenClosed) override;

    float remainTime() const { return _remainTime; }
    void SetRemainTime(float value);

    // Controller events.
    void refreshPanelMsg();
    void OnGameStart(bool start);
    void DealChooseEvent(const ChooseEventMsg& msg);
    // The touch area's relay.
    void OnTouchDown();
    void OnTouchUp();
    // Buttons.
    void OnPause();
    void OnWatchClue();
    void onVideoComplete();

    // The angle the last shot was drawn with.
    float animRandomAngle() const { return _shotAngle; }
    // Pans the aim target by the pointer's move since the last step.
    void CameraMove(platform::Vector2 pointer);

    std::shared_ptr<GameScene> gameScene;
    std::shared_ptr<ShootGameController> _controller;
    std::shared_ptr<GameCamera> gameCamera;
    LevelRow rowData;
    std::shared_ptr<const WeaponRowData> weaponData;
    std::shared_ptr<MArchive> mArchive;
    HudSkeleton aim;
    HudSkeleton arrow;
    float _holdAimTime = 0;
    bool _isStartCountDownTime = false;
    float baseBreathValue = 0.5f;
    float latestBreathValue = 1;
    float holdBreathValue = 0;
    bool isReady = false;
    std::vector<std::weak_ptr<platform::GameObject>> allArrows;
    platform::Vector2 LastPos;
    bool readyToShoot = false;
    bool isRemoveHand = false;
    bool PlayCanTouch = false;

private:
    void BindScene();
    void Unsubscribe();
    void init();
    void OnPlayerAim();
    void OnClickScreen(platform::Vector3 worldPoint);
    void LowerScope();
    void OnShoot();
    void creatArrowEffects(float angle);
    void AfterDelay(float seconds, std::function<void()> f);
    void SetBreath(float value);
    void SetCancelLine(bool deep);
    void SetHandText(int key);
    void SetArrowText(int count);
    void SlideBanner(float x);
    void SetClueSprite();
    void SetSprite(platform::Image* image, const char* name);
    std::shared_ptr<class MLevelData> LevelRecord() const;
    platform::Vector2 PointerPosition();
    bool Touching() const;
    // Whether input is accepted this frame.
    bool AimAllowed();

    float _remainTime = 0;
    float _shotAngle = 0;
    int _handKey = 0;
    platform::Vector2 _lastPointer;
    std::weak_ptr<ShootGameController> _bound;
    platform::Event<>::Token _shootToken = 0;
    platform::Event<bool>::Token _startToken = 0;
    platform::Event<const ChooseEventMsg&>::Token _chooseToken = 0;
    std::shared_ptr<platform::Tween> _bannerTween;
    std::shared_ptr<platform::Tween> _arrowCountTween;
    std::vector<std::shared_ptr<platform::Tween>> _delays;
    bool _warnedStandIn = false;
};

}  // namespace archery
