#pragma once
// The weapon video offer: after a forge earned a star, one more star for a rewarded video, once per tier.
#include <memory>
#include <vector>

#include "game/screens/MPanel.h"

namespace platform {
class Animator;
class Button;
class GameObject;
class Image;
class RectTransform;
class RichLabel;
class Text;
}  // namespace platform

namespace archery {

class MArchive;
class MWeaponData;

class MWeaponVideoView : public qelto::QView {
    QTYPE(MWeaponVideoView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::RichLabel> title_richlabel;
    std::weak_ptr<platform::RichLabel> describe_richlabel;
    std::weak_ptr<platform::RectTransform> updateStar_recttransform;
    std::weak_ptr<platform::Text> weaponName_text;
    std::weak_ptr<platform::Image> weapon_image;
    std::weak_ptr<platform::RectTransform> star3_recttransform, star4_recttransform, star5_recttransform;
    std::weak_ptr<platform::Image> star3_image, star4_image, star5_image;
    std::weak_ptr<platform::RectTransform> star3_creat_recttransform, star4_creat_recttransform,
        star5_creat_recttransform;
    std::weak_ptr<platform::RectTransform> star3_loop_recttransform, star4_loop_recttransform,
        star5_loop_recttransform;
    std::weak_ptr<platform::Image> stargray3_image, stargray4_image, stargray5_image;
    std::weak_ptr<platform::Button> video_button;
    std::weak_ptr<platform::RichLabel> video_reward_richlabel;
    std::weak_ptr<platform::Button> ok_button;
    std::weak_ptr<platform::RichLabel> ok_richlabel;
    std::weak_ptr<platform::Button> cancel_button;
    std::weak_ptr<platform::RichLabel> cancel_richlabel;
    std::weak_ptr<platform::RichLabel> tips_richlabel;
};

class MWeaponVideoPanel : public MPanel<MWeaponVideoView> {
    QTYPE(MWeaponVideoPanel, MPanel<MWeaponVideoView>)
public:
    static constexpr const char* kTemplateFile = "weaponvideo_panel.prefab";
    static constexpr int kTitle = 180001, kTitleDone = 180002, kDescribe = 180003, kDescribeDone = 180004,
                         kVideoText = 180005, kOkText = 180006, kTipsText = 180007, kCancelText = 180008;

    MWeaponVideoPanel();

    void DoStart() override;
    // Takes the tier's MWeaponData; without one the previous record stays (none: the offer only closes).
    void Open(bool direct, const platform::Args& args) override;
    void Opened() override;

    void OnVideo();
    void onVideoComplete();
    // The offer's own close button; the panel's Close stays reachable beside it.
    using qelto::QPanel::Close;
    void Close();

    std::shared_ptr<MWeaponData> weaponData;
    std::shared_ptr<MArchive> mArchive;
    // Stars 3, 4 and 5: their creation effects, waiting effects, lit and grey images.
    std::vector<platform::GameObject*> star_creat, star_loop, star_image, star_gray;

private:
    void initStar();
    // Star n is lit below `waiting`, shows `effect` at `waiting` and is grey above it.
    void ShowStars(int waiting, bool creation);
    bool _rewarded = false;
};

}  // namespace archery
