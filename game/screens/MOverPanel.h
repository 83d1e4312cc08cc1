#pragma once
// The level-end screen: the victory or failure block, the first-clear coin reward and the new highest level,
// weapon and clue advice, the extra clue by rewarded video, and the way on (next level, replay, home, weapon,
// gifts, idle tasks). Its navigation buttons may be followed by a full-screen video, and once the
// end-of-level gift's cool-down has run out it opens the gift dialog with the video offer.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/QView.h"
#include "game/gameplay/GameMessages.h"
#include "game/screens/MPanel.h"
#include "platform/core/Event.h"
#include "platform/ui/UIEvent.h"

namespace platform {
class Button;
class Image;
class RectTransform;
class RichLabel;
class Text;
}  // namespace platform

namespace archery {

class MArchive;
class MItemModule;
class MOpenModule;
class MOnlineGiftModule;
class MTimeModule;
class UmbrellaModule;
enum class EItem;

// Where a full-screen video was triggered; reported by name.
enum class FullScreenPos { end_next = 0, end_replay = 1, end_main = 2 };
const char* FullScreenPosName(FullScreenPos pos);

class MOverView : public qelto::QView {
    QTYPE(MOverView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }
    // The names of the widget fields the template left unset.
    std::string MissingWidgets() const;

    template <class T>
    using W = std::weak_ptr<T>;

    W<platform::RichLabel> coin_richlabel, diamond_richlabel;
    W<platform::RectTransform> setting_recttransform;
    W<platform::Button> sound_effect_button;
    W<platform::Image> sound_effect_close_image;
    W<platform::Button> music_bg_button;
    W<platform::Image> music_bg_close_image;
    W<platform::Button> setting_button;
    W<platform::Button> daily_button;
    W<platform::RichLabel> daily_richlabel;
    W<platform::Button> sbTask_button;
    W<platform::RichLabel> sbTask_richlabel;
    W<platform::Button> onlineGift_button;
    W<platform::RichLabel> onlineGift_richlabel;
    W<platform::Image> online_redDot_image;
    W<platform::Button> OpenWeaponPanel_button;
    W<platform::RichLabel> OpenWeaponPanel_richlabel;
    W<platform::Image> weapon_guide_image;
    W<platform::RichLabel> weapon_guide_richlabel;
    W<platform::RectTransform> fail_recttransform;
    W<platform::RichLabel> titele_faild_richlabel, fail_levelStage_richlabel, faild_reason_richlabel;
    W<platform::Button> watchClue_button;
    W<platform::Image> watchClue_image;
    W<platform::RichLabel> watchClue_richlabel;
    W<platform::Image> watchClue_tip_image;
    W<platform::RichLabel> watchClue_tip_richlabel, tip_1_richlabel, tip_2_richlabel, nowdamage_1_richlabel,
        nowdamage__richlabel;
    W<platform::RectTransform> victory_recttransform;
    W<platform::RichLabel> titele_vectory_richlabel;
    W<platform::Text> rewardCount_text;
    W<platform::RichLabel> reVectory_richlabel;
    W<platform::Button> continue_button;
    W<platform::RichLabel> continue_richlabel, levelStage_richlabel;
    W<platform::Button> restart_button;
    W<platform::Image> restart_guide_image;
    W<platform::RichLabel> restart_guide_richlabel;
    W<platform::Button> back_button;
    W<platform::Image> update_guide_image;
    W<platform::RichLabel> update_guide_richlabel;
    W<platform::RectTransform> umbrella_recttransform;
    W<platform::Button> umbrella_button;
};

class MOverPanel : public MPanel<MOverView> {
    QTYPE(MOverPanel, MPanel<MOverView>)
public:
    // The clue video of this screen and its labels.
    static constexpr int kClueVideo = 10006;
    static constexpr const char* kClueAdLabel = "UnLockClue";

    static constexpr const char* kTemplateFile = "over_panel.prefab";

    MOverPanel();

    void DoStart() override;
    void Open(bool direct, const platform::Args& args) override;
    void Opened() override;
    void Closed() override;

    // The end-of-level gift's video was watched (the gift dialog calls this): the full-screen videos are
    // dropped from the navigation and the reward text shows three times the level reward. Once per opening.
    void GetVideoReward();

    // ---- the parts of an opening, in the order they run ----
    void dealOverMsg(bool isWin);
    void InitUI();
    void SpecialChangeUI();
    void InitAudioButton();
    void DealStatistics();
    void HasVideoReward();
    // Rebinds continue, back and restart; with isOpen each is followed by its full-screen video step.
    void ControlFullScreenAD(bool isOpen);
    void ShowFullScreenAD(FullScreenPos pos);

    // ---- buttons ----
    void ContinueGame();
    void RestartGame();
    void backHome();
    void OpenWeapon();
    void OpenSetting();
    void OpenStandbyTask();
    void OpenDailyGift();
    void OpenOnlineGift();
    void OpenUmbrellaGift();
    void OnWatchClue();
    void clickEffectSound();
    void clickBgMusic();
    void onClueVideoComplete();

    // ---- event handlers ----
    void OnCoinChange(EItem item, int count);
    void InitTask(bool open);
    void InitDailyGift(bool has);
    void InitOnlineGift();
    void InitUmbrellaGift();

    const std::optional<overMsg>& message() const { return _overMsg; }
    int levelKey = 0;

private:
    void Subscribe();
    void Unsubscribe();
    // The highest level after the reward step.
    int Highest() const;
    int CurrentWeaponDamage() const;
    bool ClueUnlocked() const;
    void RequestClueVideo();
    void SendFunnel(const char* name, int number) const;
    // Centred: the early layout's one button (and its guide) in the middle; else where the template has them.
    void PlaceNavigation(bool centred);

    std::optional<overMsg> _overMsg;
    std::shared_ptr<MArchive> mArchive;
    std::shared_ptr<MItemModule> itemModule;
    std::shared_ptr<MOpenModule> openModule;
    // The layout was laid out for this opening (there was a message to lay out).
    bool _laidOut = false;
    bool _videoRewardTaken = false;
    // The layout before the third level is cleared: one way on and nothing beside it.
    bool _earlyLayout = false;
    std::vector<std::pair<std::weak_ptr<platform::RectTransform>, float>> _navigationPlaces;

    platform::Event<EItem, int>::Token _itemToken = 0;
    platform::Event<>::Token _umbrellaToken = 0;
    platform::Event<>::Token _onlineToken = 0;
    platform::Event<bool>::Token _taskToken = 0;
    platform::Event<bool>::Token _dailyToken = 0;
    // The modules the tokens above belong to (a restart replaces them).
    std::weak_ptr<MItemModule> _subscribedItems;
    std::weak_ptr<UmbrellaModule> _umbrella;
    std::weak_ptr<MOnlineGiftModule> _online;
    std::weak_ptr<MTimeModule> _time;
    std::weak_ptr<MArchive> _subscribedArchive;
};

}  // namespace archery
