#pragma once
// The tutorial overlay: draws the tutorial module's shown step as a dark mask with a cut-out over the
// step's target, a frame, a double arrow and a side bubble, and catches clicks for the step's click
// conditions. It holds the step it draws and at most one step waiting for the drawing to leave. Fixed
// depth 0: above every dynamically stacked screen, below the loading panels.
#include <map>
#include <memory>
#include <vector>

#include "game/progression/GuideTypes.h"
#include "game/progression/MGuideDynamicData.h"
#include "game/screens/MPanel.h"

namespace platform {
class CanvasGroup;
class Image;
class RectTransform;
class RichLabel;
class Tween;
}  // namespace platform

namespace archery {

class MGuideModule;
class MHoleImage;

class MGuideView : public qelto::QView {
    QTYPE(MGuideView, qelto::QView)
public:
    void VisitFields(platform::FieldVisitor& v) override;
    bool WantsFrameHooks() const override { return false; }

    std::weak_ptr<platform::RectTransform> mask_recttransform;
    std::weak_ptr<MHoleImage> mask_mholeimage;
    std::weak_ptr<platform::CanvasGroup> mask_canvasgroup;
    std::weak_ptr<platform::RectTransform> fade_in_recttransform;
    std::weak_ptr<platform::Image> fade_in_image;
    std::weak_ptr<platform::RectTransform> tips_recttransform;
    std::weak_ptr<platform::CanvasGroup> tips_canvasgroup;
    std::weak_ptr<platform::RectTransform> arrow_revolve_recttransform;
    std::weak_ptr<platform::Image> arrow_move_image;
    std::weak_ptr<platform::RectTransform> bubble_recttransform;
    std::weak_ptr<platform::RectTransform> top_bubble_recttransform;
    std::weak_ptr<platform::RichLabel> top_richlabel;
    std::weak_ptr<platform::RectTransform> bottom_bubble_recttransform;
    std::weak_ptr<platform::RichLabel> bottom_richlabel;
    std::weak_ptr<platform::RectTransform> left_bubble_recttransform;
    std::weak_ptr<platform::RichLabel> left_richlabel;
    std::weak_ptr<platform::RectTransform> right_bubble_recttransform;
    std::weak_ptr<platform::RichLabel> right_richlabel;
    std::weak_ptr<platform::RectTransform> arrow_double_recttransform;
    std::weak_ptr<platform::Image> arrow_double_image;
    std::weak_ptr<platform::Image> global_image;
    std::weak_ptr<platform::Image> guide_input_image;
};

class MGuidePanel : public MPanel<MGuideView> {
    QTYPE(MGuidePanel, MPanel<MGuideView>)
public:
    using Step = std::shared_ptr<MGuideDynamicData>;
    static constexpr const char* kTemplateFile = "guide_panel.prefab";
    // Enter and exit timings, seconds.
    static constexpr float kMaskFadeIn = 0.4f, kMaskFadeOff = 0.1f, kHoleShrink = 0.2f, kFrameDelay = 0.35f,
                           kFrameFade = 0.2f, kTipsFade = 0.2f, kExitFade = 0.2f;
    // Added to the target's size for the hole, and to the hole's width for the double arrow.
    static constexpr float kHolePadding = 30, kArrowExtra = 200;

    MGuidePanel();

    void DoStart() override;
    void UpdateLevels(int level) override;
    void Open(bool direct, const platform::Args& args) override;
    void Opened() override;
    void Close(bool direct, bool releaseAtlasWhenClosed) override;

    // The step being drawn; none while idle. The click filter reads it.
    const Step& currentDyData() const { return _currentDyData; }
    const Step& nextDyData() const { return _nextDyData; }

    void OnGuideTrigger(const Step& step, bool isTrigger);
    void OnGuideComplete(const Step& step, bool isComplete);
    void OnGuideArchive(const Step& step);

    void EnterGuide(const Step& step);
    void EnterGuideComplete();
    void ExitGuide(bool doAnimation);
    void ExitGuideComplete();

    // A viewport point (0..1) in the overlay's anchored coordinates (centre of the screen at 0, 0).
    platform::Vector2 ViewportToUI(platform::Vector2 viewport) const;

protected:
    std::shared_ptr<MGuideView> _guideView;
    std::shared_ptr<MGuideModule> _guideModule;
    std::map<EBubbleSide, std::weak_ptr<platform::RectTransform>> _side2bubbleDict;
    std::map<EBubbleSide, std::weak_ptr<platform::RichLabel>> _side2bubbleTextDict;
    std::vector<std::shared_ptr<platform::Tween>> _guideInTweenerList;
    std::shared_ptr<platform::Tween> _guideOutTweener;
    Step _currentDyData;
    Step _nextDyData;

private:
    // The current or next step leaves: the drawn one exits, the waiting one is dropped.
    void Leave(const Step& step);
    void FinishEnterTweens();
    void PlaceTips(const GuideRowData& row, platform::Vector2 hole);
    void ShowSideBubble(const GuideRowData& row);
    // The highlight target's root canvas camera depth + 1 for a UI target; nothing otherwise.
    void FollowTargetCamera() const;
    void Unsubscribe();

    platform::Event<Step, bool>::Token _triggerToken = 0, _completeToken = 0;
    platform::Event<Step>::Token _archiveToken = 0;
};

}  // namespace archery
