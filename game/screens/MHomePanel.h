#pragma once
// The home screen between levels: the current level and its advice, coins and diamonds, the hero with the
// weapon's skin, the gift buttons with the online-gift countdown, the idle-task button with its ready mark,
// the settings drawer with the music and sound toggles, and the buttons into the level, weapons and level
// list.
#include <memory>
#include <string>
#include <vector>

#include "game/progression/ProgressionTypes.h"
#include "game/screens/MPanel.h"
#include "platform/core/Clock.h"
#include "platform/core/Event.h"

namespace platform {
class Button;
class Image;
class RectTransform;
class RichLabel;
class SkeletonGraphic;
class Text;
}  // namespace platform

namespace archery {

class MArchive;
class MItemModule;

class MHomePanelView : public qelto::QView {
    QTYPE(MHomePanelView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::RectTransform> setting_recttransform;
    std::weak_ptr<platform::Button> sound_effect_button;
    std::weak_ptr<platform::Image> sound_effect_close_image;
    std::weak_ptr<platform::Button> music_bg_button;
    std::weak_ptr<platform::Image> music_bg_close_image;
    std::weak_ptr<platform::Button> setting_button;
    std::weak_ptr<platform::Text> diamond_text;
    std::weak_ptr<platform::Text> coin_text;
    std::weak_ptr<platform::Button> sbTask_button;
    std::weak_ptr<platform::RichLabel> sbTask_richlabel;
    std::weak_ptr<platform::Image> sbTask_redDot_image;
    std::weak_ptr<platform::Button> OpenWeaponPanel_button;
    std::weak_ptr<platform::RichLabel> OpenWeaponPanel_richlabel;
    std::weak_ptr<platform::Button> onlineGift_button;
    std::weak_ptr<platform::RichLabel> onlineGiftTime_richlabel;
    std::weak_ptr<platform::RichLabel> onlineGift_richlabel;
    std::weak_ptr<platform::Image> online_redDot_image;
    std::weak_ptr<platform::Button> daily_button;
    std::weak_ptr<platform::RichLabel> daily_richlabel;
    std::weak_ptr<platform::Button> levelChoose_button;
    std::weak_ptr<platform::RichLabel> levelChoose_richlabel;
    std::weak_ptr<platform::RectTransform> zhujue_recttransform;
    std::weak_ptr<platform::Button> start_button;
    std::weak_ptr<platform::RichLabel> damage_tip1_richlabel;
    std::weak_ptr<platform::RichLabel> damage_tip2_richlabel;
    std::weak_ptr<platform::RichLabel> level_richlabel;
    std::weak_ptr<platform::RectTransform> umbrella_recttransform;
    std::weak_ptr<platform::Button> umbrella_button;
};

class MHomePanel : public MPanel<MHomePanelView> {
    QTYPE(MHomePanel, MPanel<MHomePanelView>)
public:
    static constexpr const char* kTemplateFile = "home_panel.prefab";
    // The weapon screen's fly-over widget, taken while the home screen is open.
    static constexpr const char* kArrowUpdateComp =
        "uiproject/assets/qbundles/qcomps/marrowupdatecomp.prefab";
    // The hero's skeleton; the screen shows a drawn stand-in when the content has none.
    static constexpr const char* kHeroSkeleton = "Assets/QBundles/Skeletons/HomeHero.skeleton";
    static constexpr int kLevelText = 20015;
    static constexpr int kOnlineGiftText = 20018;
    static constexpr int kDailyGiftText = 20019;
    static constexpr int kWeaponText = 20021;
    static constexpr int kRecommendText = 10004;
    static constexpr int kLevelListText = 20030;
    static constexpr int kIdleTaskText = 50001;
    static constexpr int kUmbrellaText = 20031;
    static constexpr int kStartText = 10006;
    static constexpr int kFirstTaskRow = 10001;
    static constexpr int kDailyPopLevel = 6;
    static constexpr int kStoryLevel = 41;
    static constexpr int kStoryChapter = 2;
    static constexpr int kClickStartLevel = 3;
    static constexpr int kClickStartFunnel = 19;

    MHomePanel();

    void DoStart() override;
    void DoUpdate() override;
    void Open(bool direct, const platform::Args& args) override;
    void Opened() override;
    void Closed() override;
    std::vector<std::shared_ptr<qelto::QBundle>> PreLoadAsset(const platform::Args& args) override;

    // The hero's skin; plays "idle" once, then "idle_loop".
    void changeSkin(const std::string& skinName);

    // The button handlers (each plays the click sound when reached through its button).
    void StartGame();
    void OpenWeapon();
    void OpenLevelList();
    void OpenIdleTasks();
    void ToggleSetting();
    void clickEffectSound();
    void clickBgMusic();
    void OnOnlineGift();
    void OnUmbrellaGift();
    void OnDailyGift();

    void OnCoinChange(EItem item, int count);
    void OnlineGiftTime();
    void InitTaskMsg();
    void RefreshTaskDot();

    std::shared_ptr<MArchive> arModule;
    std::shared_ptr<MItemModule> itemModule;
    platform::SkeletonGraphic* zhujue = nullptr;
    std::vector<platform::DateTime> taskTime;

private:
    void init();
    void InitUmbrellaGift();
    void InitOnlineGift();
    void InitDailyGift(bool);
    void Subscribe();
    void Unsubscribe();
    void SetupHero();

    struct Tokens {
        std::uint64_t item = 0, onlineSec = 0, umbrella = 0, daily = 0, online = 0;
        bool on = false;
    } _tokens;
};

}  // namespace archery
