#pragma once
// The prop choice of a choose-event level: two props, a marker under the picked one, and a confirmation that
// plays a short effect widget before the controller applies the prop.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "framework/ui/QPoolUIComponent.h"
#include "game/gameplay/GameMessages.h"
#include "game/screens/MPanel.h"

namespace platform {
class Button;
class Image;
class RectTransform;
class RichLabel;
class SpriteAtlas;
class TweenSequence;
}  // namespace platform

namespace archery {

class MChooseEffectCompView : public qelto::QView {
    QTYPE(MChooseEffectCompView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::Image> des_image;
    std::weak_ptr<platform::RichLabel> des_richlabel;
    std::weak_ptr<platform::Image> choose_item_image;
    std::weak_ptr<platform::RectTransform> explore_recttransform;
};

// The chosen prop grows and rises, shows its bubble, shakes, then bursts.
class MChooseEFComp : public qelto::QPoolUIComponent {
    QTYPE(MChooseEFComp, qelto::QPoolUIComponent)
public:
    static constexpr const char* kTemplatePath = "uiproject/assets/qbundles/qcomps/mchooseeffectcomp.prefab";
    // The widget's own pictures (the burst); the screen holds this atlas for it while open.
    static constexpr const char* kEffectAtlas = "MChoosePanel";

    MChooseEFComp(int propKey, platform::Transform* parent,
                  const std::shared_ptr<platform::SpriteAtlas>& atlas);

    void ShowEffect();
    void DoDestroy() override;

    std::shared_ptr<MChooseEffectCompView> MV;
    PropRow propData;
    std::function<void()> OnEffectComplete;

private:
    std::shared_ptr<platform::TweenSequence> _sequence;
};

class MChoosePanelView : public qelto::QView {
    QTYPE(MChoosePanelView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::RectTransform> choose_bg_recttransform;
    std::weak_ptr<platform::RichLabel> title_richlabel;
    std::weak_ptr<platform::RichLabel> eventDescribe_richlabel;
    std::weak_ptr<platform::Image> select_image;
    std::weak_ptr<platform::Button> chooseA_button;
    std::weak_ptr<platform::Image> chooseA_image;
    std::weak_ptr<platform::RichLabel> chooseA_richlabel;
    std::weak_ptr<platform::Button> chooseB_button;
    std::weak_ptr<platform::Image> chooseB_image;
    std::weak_ptr<platform::RichLabel> chooseB_richlabel;
    std::weak_ptr<platform::Button> select_button;
    std::weak_ptr<platform::RichLabel> select_richlabel;
    std::weak_ptr<platform::RichLabel> tip_richlabel;
};

class MChoosePanel : public MPanel<MChoosePanelView> {
    QTYPE(MChoosePanel, MPanel<MChoosePanelView>)
public:
    static constexpr const char* kTemplateFile = "choose_panel.prefab";
    static constexpr int kSelectText = 90001;
    static constexpr int kTipText = 90002;

    MChoosePanel();

    void DoStart() override;
    void Open(bool direct, const platform::Args& args) override;
    void Closed() override;
    std::vector<std::shared_ptr<qelto::QBundle>> PreLoadAsset(const platform::Args& args) override;

    // Option 0 (A) or 1 (B): moves the marker under it and arms the confirmation.
    void Choose(int option);
    void Confirm(int option);

    std::optional<ChooseMsg> chooseMsg;
    std::vector<std::shared_ptr<MChooseEFComp>> comps;

private:
    // The option's prop key; 0 (logged) when the row lists too few props or names a missing one.
    int PropKeyOf(int option) const;
    const std::weak_ptr<platform::Button>& ButtonOf(int option) const;
};

}  // namespace archery
