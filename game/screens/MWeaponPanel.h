#pragma once
// The weapon screen: forging spends coins for experience towards the tier's stars; a full tier offers the
// upgrade to the next one, paid in coins and diamonds or, for a tier without a price, by a rewarded video.
// An upgrade flies the new weapon's picture (MArrowComp) from the next tier's box to the main picture.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/QPoolUIComponent.h"
#include "game/progression/ProgressionTypes.h"
#include "game/screens/MPanel.h"
#include "game/screens/ScreenMessages.h"
#include "platform/core/Event.h"

namespace platform {
class Animator;
class Button;
class Image;
class RectTransform;
class RichLabel;
class Scrollbar;
class Text;
class Tween;
}  // namespace platform

namespace archery {

class MArchive;
class MItemModule;
class MUIModule;
class MWeaponModule;
class MWeaponData;
class WeaponRowData;

// What the cost buttons do.
enum class updateState { Level = 0, Star = 1 };

class MWeaponView : public qelto::QView {
    QTYPE(MWeaponView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::Image> mask_image;
    std::weak_ptr<platform::Text> diamond_text;
    std::weak_ptr<platform::Text> coin_text;
    std::weak_ptr<platform::RectTransform> weaponUpdate_recttransform;
    std::weak_ptr<platform::RectTransform> updateLevel_recttransform;
    std::weak_ptr<platform::Text> old_weaponName_text;
    std::weak_ptr<platform::RectTransform> allstar_update_recttransform;
    std::weak_ptr<platform::Image> old_weapon_image;
    std::weak_ptr<platform::Text> old_damage_text;
    std::weak_ptr<platform::Text> new_weaponName_text;
    std::weak_ptr<platform::Image> new_weapon_image;
    std::weak_ptr<platform::Text> new_damage_text;
    std::weak_ptr<platform::RectTransform> updateStar_recttransform;
    std::weak_ptr<platform::Text> weaponName_text;
    std::weak_ptr<platform::Image> weapon_image;
    std::weak_ptr<platform::RectTransform> allstart_gray_recttransform;
    std::weak_ptr<platform::Text> damage_text;
    std::weak_ptr<platform::Scrollbar> exp_scrollbar;
    std::weak_ptr<platform::RectTransform> effect_exp_recttransform;
    std::weak_ptr<platform::Button> CloseWeaponPanel_button;
    std::weak_ptr<platform::RichLabel> CloseWeaponPane_richlabel;
    std::weak_ptr<platform::RectTransform> update_effect_recttransform;
    std::weak_ptr<platform::Button> forge_button;
    std::weak_ptr<platform::Text> forge_text;
    std::weak_ptr<platform::Text> forge_cost_text;
    std::weak_ptr<platform::Button> update_button;
    std::weak_ptr<platform::Text> update_text;
    std::weak_ptr<platform::RectTransform> coinCost_recttransform;
    std::weak_ptr<platform::Text> update_coinCost_text;
    std::weak_ptr<platform::RectTransform> diamondCost_recttransform;
    std::weak_ptr<platform::Text> update_diaCost_text;
    std::weak_ptr<platform::Button> updateVideo_button;
    std::weak_ptr<platform::RichLabel> update_video_richlabel;
};

class MArrowCompView : public qelto::QView {
    QTYPE(MArrowCompView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::Image> weapon_image;
    std::weak_ptr<platform::RectTransform> update_recttransform;
};

// The upgrade's fly-over: the weapon picture grows into the middle of the screen, turns into the new tier's
// picture and shrinks onto the main picture. Its tweens and delayed calls die with it.
class MArrowComp : public qelto::QPoolUIComponent {
    QTYPE(MArrowComp, qelto::QPoolUIComponent)
public:
    static constexpr int kArriveAudio = 10007;

    MArrowComp(platform::Transform* parent, const std::shared_ptr<platform::SpriteAtlas>& atlas);

    // From `from` to `to`; `completion(true)` runs 1.1 s (unscaled) after the picture reached the middle.
    void DoAnimation(platform::Transform* from, platform::Transform* to,
                     std::shared_ptr<platform::Sprite> sprite, std::function<void(bool)> completion);
    void DoDestroy() override;

    std::shared_ptr<MArrowCompView> MV;

private:
    void Arrived(platform::Transform* to);

    std::vector<std::shared_ptr<platform::Tween>> _tweens;
    std::shared_ptr<platform::Sprite> _newSprite;
    std::function<void(bool)> _completion;
};

class MWeaponPanel : public MPanel<MWeaponView> {
    QTYPE(MWeaponPanel, MPanel<MWeaponView>)
public:
    static constexpr const char* kTemplateFile = "weapon_panel.prefab";
    static constexpr int kForgeText = 20013, kUpdateText = 20014, kDamageText = 20011, kBackText = 20020,
                         kUpdateVideoText = 180009;
    static constexpr int kForgeAudio = 10008;
    // Funnel steps: leaving at level 3, and the five forges of the first star.
    static constexpr int kUpgradeFunnel = 13, kForgeFunnel1 = 14;

    MWeaponPanel();

    void DoStart() override;
    void Open(bool direct, const platform::Args& args) override;
    void Closed() override;
    std::vector<std::shared_ptr<qelto::QBundle>> PreLoadAsset(const platform::Args& args) override;

    // The particle effect of a full tier.
    void playEffect();
    // Stars, mode, prices, names, pictures, damage and experience of the current tier; the home hero takes
    // the tier's skin when asked.
    void initWeaponPanel(bool isChangeSkin);
    // Interactable and colour of the cost buttons and prices by what the player holds.
    void changeForgeButtonState();
    void UpdateWeapon(updateState state);
    void OnUpdateVideo();
    void onVideoComplete();
    void Back();

    const WeaponMsg& weaponMsg() const { return _weaponMsg; }
    const std::vector<std::shared_ptr<qelto::QPoolUIComponent>>& allComp() const { return allComp_; }

    std::shared_ptr<MArchive> arModule;
    std::shared_ptr<MWeaponModule> wModule;
    std::shared_ptr<MItemModule> itemModule;
    std::shared_ptr<MUIModule> _uiModule;
    platform::Animator* weapon_saoguang = nullptr;

private:
    void init();
    void Forge();
    void Upgrade();
    void FlyOver();
    void OnCoinChange(EItem item, int count);
    void OnPanelStateChange(const std::shared_ptr<qelto::QPanel>& panel, qelto::EPanelState state);
    std::shared_ptr<const WeaponRowData> CurrentRow() const;
    std::shared_ptr<const WeaponRowData> NextRow() const;
    void Unsubscribe();

    WeaponMsg _weaponMsg{true};
    std::vector<std::shared_ptr<qelto::QPoolUIComponent>> allComp_;
    std::uint64_t _coinToken = 0, _buttonToken = 0, _panelToken = 0;
};

}  // namespace archery
