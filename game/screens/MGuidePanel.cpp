/*
 * Draws one tutorial step at a time over the game and moves between steps with short tweens.
 * Opened subscribes to the tutorial module's three events: a trigger enters a step or queues it
 * behind the drawn one, while completion, archiving or an untrigger makes it leave. Entering and
 * leaving both end in a completion callback, and the end of a leave starts the queued step. The
 * current step, the queued step and the exit tween together form the state that decides what an
 * event does. Close unsubscribes before it finishes a running exit.
 */
#include "game/screens/MGuidePanel.h"

#include <algorithm>

#include "framework/core/Q.h"
#include "framework/core/QTools.h"
#include "game/progression/MGuideInput.h"
#include "game/progression/MGuideModule.h"
#include "game/screens/MHole.h"
#include "game/screens/ScreenKit.h"
#include "platform/anim/Tween.h"
#include "platform/core/Log.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"

namespace archery {

QREGISTER(MGuideView);

namespace {

template <class T>
platform::GameObject* ObjectOf(const std::weak_ptr<T>& ref) {
    auto* w = W(ref);
    return w ? w->gameObject() : nullptr;
}

template <class T>
bool ActiveInHierarchy(const std::weak_ptr<T>& ref) {
    auto* go = ObjectOf(ref);
    return go && go->activeInHierarchy();
}

// Decides at the end of EnterGuide whether the click catcher is shown for the step.
bool CompletesOnClick(const MGuideDynamicData& step) {
    return step.HasCompleteCondition(EGuideCompleteCondition::AnyClick) ||
           step.HasCompleteCondition(EGuideCompleteCondition::TargetClick);
}

// The overlay leads the player while the game is paused too (the how-to-shoot tip stops the clock).
template <class T>
std::shared_ptr<T> Unscaled(std::shared_ptr<T> t) {
    if (t) t->SetUnscaled(true);
    return t;
}

// Unit vectors with y pointing up. An unknown side gives zero, so the tips stay where they are.
platform::Vector2 SideDirection(EBubbleSide side) {
    switch (side) {
        case EBubbleSide::Top:
            return {0, 1};
        case EBubbleSide::Bottom:
            return {0, -1};
        case EBubbleSide::Left:
            return {-1, 0};
        case EBubbleSide::Right:
            return {1, 0};
        default:
            return {0, 0};
    }
}

}  // namespace

void MGuideView::VisitFields(platform::FieldVisitor& v) {
    QView::VisitFields(v);
    v("mask_recttransform", mask_recttransform);
    v("mask_mholeimage", mask_mholeimage);
    v("mask_canvasgroup", mask_canvasgroup);
    v("fade_in_recttransform", fade_in_recttransform);
    v("fade_in_image", fade_in_image);
    v("tips_recttransform", tips_recttransform);
    v("tips_canvasgroup", tips_canvasgroup);
    v("arrow_revolve_recttransform", arrow_revolve_recttransform);
    v("arrow_move_image", arrow_move_image);
    v("bubble_recttransform", bubble_recttransform);
    v("top_bubble_recttransform", top_bubble_recttransform);
    v("top_richlabel", top_richlabel);
    v("bottom_bubble_recttransform", bottom_bubble_recttransform);
    v("bottom_richlabel", bottom_richlabel);
    v("left_bubble_recttransform", left_bubble_recttransform);
    v("left_richlabel", left_richlabel);
    v("right_bubble_recttransform", right_bubble_recttransform);
    v("right_richlabel", right_richlabel);
    v("arrow_double_recttransform", arrow_double_recttransform);
    v("arrow_double_image", arrow_double_image);
    v("global_image", global_image);
    v("guide_input_image", guide_input_image);
}

MGuidePanel::MGuidePanel() : MPanel(kTemplateFile, 0) {}

void MGuidePanel::DoStart() {
    MPanel::DoStart();
    _guideView = MV;
    _guideModule = qelto::Q::Module<MGuideModule>();
    if (!_guideView) {
        platform::Log::Error("MGuidePanel: the template has no MGuideView; the tutorial draws nothing");
        return;
    }
    if (!_guideModule) platform::Log::Error("MGuidePanel: no MGuideModule; the overlay hears no steps");
    auto& v = *_guideView;
    // ShowSideBubble looks up the bubble and its label by side, so the two maps must have the same
    // keys.
    _side2bubbleDict = {{EBubbleSide::Top, v.top_bubble_recttransform},
                        {EBubbleSide::Bottom, v.bottom_bubble_recttransform},
                        {EBubbleSide::Left, v.left_bubble_recttransform},
                        {EBubbleSide::Right, v.right_bubble_recttransform}};
    _side2bubbleTextDict = {{EBubbleSide::Top, v.top_richlabel},
                            {EBubbleSide::Bottom, v.bottom_richlabel},
                            {EBubbleSide::Left, v.left_richlabel},
                            {EBubbleSide::Right, v.right_richlabel}};
    if (auto* catcher = ObjectOf(v.guide_input_image))
        catcher->AddComponent<MGuideInput>();
    else
        platform::Log::Error(
            "MGuidePanel: the template has no guide_input_image; tutorial clicks are not caught");
}

void MGuidePanel::UpdateLevels(int level) {
    MPanel::UpdateLevels(level);
    // Comes after the base call, so the depth taken from the target's camera is the last one set
    // here.
    FollowTargetCamera();
}

void MGuidePanel::Open(bool direct, const platform::Args& args) {
    MPanel::Open(direct, args);
    // Up from the start of the opening; Opened takes it down again if no step is being drawn.
    if (_guideView) Show(_guideView->global_image, true);
}

void MGuidePanel::Opened() {
    MPanel::Opened();
    // Puts the widgets and the current step back to idle before any event can arrive, so nothing
    // from an earlier showing remains.
    ExitGuideComplete();
    // A token of 0 means not subscribed, so a repeated Opened does not add the handlers twice. The
    // handlers hold the panel weakly: the module's events neither keep it alive nor call into it
    // once it is gone.
    if (_guideModule && !_triggerToken) {
        auto self = std::weak_ptr<MGuidePanel>(SharedAs<MGuidePanel>());
        _triggerToken = _guideModule->onGuideTrigger.Add([self](const Step& s, bool on) {
            if (auto p = self.lock()) p->OnGuideTrigger(s, on);
        });
        _completeToken = _guideModule->onGuideComplete.Add([self](const Step& s, bool on) {
            if (auto p = self.lock()) p->OnGuideComplete(s, on);
        });
        _archiveToken = _guideModule->onGuideArchive.Add([self](const Step& s) {
            if (auto p = self.lock()) p->OnGuideArchive(s);
        });
    }
    // If the reset above entered a queued step, the image stays up and EnterGuideComplete hides
    // it.
    if (_guideView && !_currentDyData) Show(_guideView->global_image, false);
}

void MGuidePanel::Close(bool direct, bool releaseAtlasWhenClosed) {
    // Goes first, so no module event can start a step during the teardown.
    Unsubscribe();
    ExitGuide(false);
    MPanel::Close(direct, releaseAtlasWhenClosed);
}

void MGuidePanel::Unsubscribe() {
    if (_guideModule) {
        _guideModule->onGuideTrigger.Remove(_triggerToken);
        _guideModule->onGuideComplete.Remove(_completeToken);
        _guideModule->onGuideArchive.Remove(_archiveToken);
    }
    // Back to 0, so the next Opened subscribes again.
    _triggerToken = _completeToken = _archiveToken = 0;
}

void MGuidePanel::OnGuideTrigger(const Step& step, bool isTrigger) {
    if (!step) return;
    if (!isTrigger) {
        Leave(step);
        return;
    }
    if (!_currentDyData) {
        EnterGuide(step);
        return;
    }
    // There is one waiting place, and the latest trigger takes it. With A drawn, B starts A's exit
    // and waits; if C comes during the fade, it replaces B and is drawn next.
    _nextDyData = step;
    if (_currentDyData != step) ExitGuide(true);
}

void MGuidePanel::OnGuideComplete(const Step& step, bool) {
    Leave(step);
}

void MGuidePanel::OnGuideArchive(const Step& step) {
    Leave(step);
}

void MGuidePanel::Leave(const Step& step) {
    if (!step) return;
    if (step == _currentDyData) {
        if (!_guideOutTweener) ExitGuide(true);
    } else if (step == _nextDyData) {
        // A waiting step that ends before its turn is dropped without being drawn; the current one
        // is untouched.
        _nextDyData.reset();
    }
}

// Moves the origin to the screen centre, then turns pixels into canvas units. On a 1080 by 1920
// screen at scale 1.5, the point (1, 0.75) becomes (360, 320).
platform::Vector2 MGuidePanel::ViewportToUI(platform::Vector2 viewport) const {
    float s = uiScale();
    // Avoids dividing by zero when there is no usable scale yet.
    if (s <= 0) s = 1;
    const auto screen = platform::Screen::size();
    return {(viewport.x - 0.5f) * screen.x / s, (viewport.y - 0.5f) * screen.y / s};
}

void MGuidePanel::FollowTargetCamera() const {
    if (!_currentDyData) return;
    auto row = _currentDyData->row();
    auto* target = _currentDyData->hightLightTarget();
    auto* own = camera();
    // Only UI targets have a canvas to follow; for other targets the overlay camera keeps its
    // depth.
    if (!row || !target || !own || row->targetType != static_cast<int>(EGuideTargetType::UI)) return;
    auto* canvas = target->gameObject()->GetComponentInParent<platform::Canvas>();
    auto* root = canvas ? canvas->rootCanvas() : nullptr;
    // A higher depth draws later, so a target camera at depth 3 puts the overlay at 4, on top of
    // it.
    if (auto* cam = root ? root->worldCamera() : nullptr) own->SetDepth(cam->depth() + 1);
}

void MGuidePanel::FinishEnterTweens() {
    // A tween killed elsewhere never completes: drop those before completing the rest.
    std::erase_if(_guideInTweenerList, [](const auto& t) { return !t || !t->IsActive(); });
    // Completing a tween runs its callback, and EnterGuideComplete clears this very list. The
    // local copy therefore keeps the tween alive, and the front is checked again before it is
    // erased.
    while (!_guideInTweenerList.empty()) {
        auto t = _guideInTweenerList.front();
        if (t->IsActive()) t->Complete(true);
        if (!_guideInTweenerList.empty() && _guideInTweenerList.front() == t)
            _guideInTweenerList.erase(_guideInTweenerList.begin());
    }
}

void MGuidePanel::EnterGuide(const Step& step) {
    if (!step || !_guideView) return;
    auto& v = *_guideView;
    if (auto* tips = ObjectOf(v.tips_canvasgroup)) tips->SetActive(true);
    // Set before the checks below, so a step that draws nothing still counts as current and Leave
    // can end it. FollowTargetCamera also reads it.
    _currentDyData = step;
    auto row = step->row();
    if (!row) {
        platform::Log::Error("MGuidePanel: step " + std::to_string(step->key()) +
                             " has no guide row; nothing drawn");
        return;
    }
    auto* target = step->hightLightTarget();
    if (target) {
        // A target that is not active on screen has nothing to point at, so the step stays current
        // but undrawn.
        if (!target->gameObject()->activeInHierarchy()) return;
        FollowTargetCamera();
    }
    // Must come before the image is shown: finishing the previous step's tweens can run
    // EnterGuideComplete, which would hide it again.
    FinishEnterTweens();
    Show(v.global_image, true);
    platform::Log::Info("MGuidePanel: step " + std::to_string(step->key()) + " shown");

    const bool clickMask = row->clickMask, mask = row->mask;
    if (auto* holeImage = W(v.mask_mholeimage)) holeImage->SetRaycastTarget(clickMask);
    // Either flag keeps the mask object active. With clickMask alone it fades to alpha 0 and so
    // takes clicks without darkening the screen.
    if (auto* maskObject = ObjectOf(v.mask_recttransform)) maskObject->SetActive(clickMask || mask);
    if (auto* group = W(v.mask_canvasgroup))
        Unscaled(platform::Tweens::Fade(group, mask ? 1.f : 0.f, mask ? kMaskFadeIn : kMaskFadeOff));

    const auto h = ViewportToUI(step->hightLightViewportpoint());
    const bool hasClick = step->clickTarget() != nullptr;
    // The row's offset shifts the click point, and so the tips placed there, but not the hole.
    const auto c = ViewportToUI(step->clickTargetViewportpoint()) + row->offset;
    platform::Vector2 hole{kHolePadding, kHolePadding};
    // The padding is added once to each dimension: a 200 by 100 target gets a 230 by 130 hole, and
    // a step without a target gets 30 by 30.
    if (target) hole = hole + platform::Vector2{target->rect().width, target->rect().height};

    if (auto* catcher = W(v.guide_input_image)) {
        auto* rect = catcher->rectTransform();
        // A wide catcher is twice the screen size, so it still covers the screen when centred on
        // an off-centre target. At scale 1, a 1000 wide screen centred at x = 500 is covered from
        // -500 to 1500.
        const bool wide = clickMask || step->HasCompleteCondition(EGuideCompleteCondition::AnyClick);
        rect->SetSizeDelta(wide ? platform::Screen::size() * 2.f : hole);
        rect->SetAnchoredPosition(clickMask ? platform::Vector2{0, 0} : h);
    }
    if (auto* maskRect = W(v.mask_recttransform)) {
        maskRect->SetAnchoredPosition(h);
        if (maskRect->gameObject()->activeInHierarchy()) {
            const auto res = platform::Screen::currentResolution();
            // Starts at the full resolution, so the opening is seen closing in on the target.
            maskRect->SetSizeDelta({static_cast<float>(res.width), static_cast<float>(res.height)});
            auto shrink = Unscaled(platform::Tweens::Size(maskRect, hole, kHoleShrink));
            shrink->SetEase(platform::Ease::OutCirc);
            _guideInTweenerList.push_back(shrink);
            // The frame takes its final size at once but stays transparent until 0.35 s, after the
            // 0.2 s shrink. Its fade is not in the enter list, so the step counts as entered
            // without waiting for it.
            if (auto* frame = W(v.fade_in_recttransform)) frame->SetSizeDelta(hole);
            if (auto* frameImage = W(v.fade_in_image)) {
                frameImage->SetColor({1, 1, 1, 0});
                Unscaled(platform::Tweens::Fade(frameImage, 1, kFrameFade))->SetDelay(kFrameDelay);
            }
        }
    }
    // Set before PlaceTips, which shifts the tips relative to this position.
    if (auto* tips = W(v.tips_recttransform)) tips->SetAnchoredPosition(hasClick ? c : h);
    PlaceTips(*row, hole);

    if (auto* group = W(v.tips_canvasgroup)) {
        group->SetAlpha(0);
        _guideInTweenerList.push_back(Unscaled(platform::Tweens::Fade(group, 1, kTipsFade)));
    }
    if (!_guideInTweenerList.empty()) {
        // One callback on the tween that ends last marks the whole entry as done. A tie keeps the
        // earlier one: shrink and tips fade both take 0.2 s, so the shrink carries it when
        // present.
        auto longest = _guideInTweenerList.front();
        for (const auto& t : _guideInTweenerList)
            if (t->duration() + t->delay() > longest->duration() + longest->delay()) longest = t;
        auto self = std::weak_ptr<MGuidePanel>(SharedAs<MGuidePanel>());
        longest->OnComplete([self] {
            if (auto p = self.lock()) p->EnterGuideComplete();
        });
    } else {
        EnterGuideComplete();
    }
    // Steps without a click condition hide the catcher, so one left by an earlier step does not
    // take their clicks.
    Show(v.guide_input_image, CompletesOnClick(*step));
}

void MGuidePanel::PlaceTips(const GuideRowData& row, platform::Vector2 hole) {
    auto& v = *_guideView;
    const auto side = static_cast<EBubbleSide>(row.side);
    // Moves the tips away from the target by half the hole's height, whichever the side. A 130
    // high hole with side Top raises them by 65.
    auto moveRoot = [&] {
        if (auto* tips = W(v.tips_recttransform))
            tips->SetAnchoredPosition(tips->anchoredPosition() + SideDirection(side) * (hole.y / 2));
    };
    auto showArrow = [&](bool on) {
        Show(v.arrow_double_recttransform, on);
        if (auto* arrow = W(v.arrow_double_image); on && arrow) {
            auto* rect = arrow->rectTransform();
            // Only the width follows the hole, so a 230 wide hole gives a 430 wide arrow; the
            // height stays as the template set it.
            rect->SetSizeDelta({hole.x + kArrowExtra, rect->sizeDelta().y});
        }
    };
    switch (static_cast<EGuideTipType>(row.tipType)) {
        case EGuideTipType::None:
            Show(v.bubble_recttransform, false);
            showArrow(false);
            break;
        case EGuideTipType::Arrow:
            Show(v.bubble_recttransform, false);
            showArrow(true);
            break;
        case EGuideTipType::Bubble:
            Show(v.bubble_recttransform, true);
            showArrow(false);
            moveRoot();
            ShowSideBubble(row);
            break;
        case EGuideTipType::All:
            Show(v.bubble_recttransform, true);
            showArrow(true);
            // For Top, the bubble alone is placed one hole height above the arrow, and the tips
            // root stays on the target. Other sides move the root instead.
            if (side == EBubbleSide::Top) {
                auto* top = W(v.top_bubble_recttransform);
                auto* arrow = W(v.arrow_double_recttransform);
                if (top && arrow)
                    top->SetAnchoredPosition(arrow->anchoredPosition() + platform::Vector2{0, hole.y});
            } else {
                moveRoot();
            }
            ShowSideBubble(row);
            break;
        // An unknown tip type leaves the bubble and arrow as the last step had them.
        default:
            break;
    }
}

void MGuidePanel::ShowSideBubble(const GuideRowData& row) {
    const auto side = static_cast<EBubbleSide>(row.side);
    // Runs before the lookup, so an unknown side hides all four bubbles and sets no text.
    for (const auto& [s, bubble] : _side2bubbleDict) Show(bubble, s == side);
    auto label = _side2bubbleTextDict.find(side);
    if (label == _side2bubbleTextDict.end()) return;
    SetText(label->second, qelto::QTools::GetLanguageText(row.content));
    // The bubble fits its text in this frame, not the next.
    if (auto* bubble = ObjectOf(_side2bubbleDict[side]))
        for (auto* layout : bubble->GetComponentsInChildren<platform::LayoutGroup>()) layout->SetLayout();
}

void MGuidePanel::EnterGuideComplete() {
    // The tweens are finished, so the list must be empty before the next step adds its own.
    _guideInTweenerList.clear();
    if (_guideView) Show(_guideView->global_image, false);
}

// With animation, starts the fade that ends in ExitGuideComplete. Without it, just finishes an
// exit already running; a drawn step with no exit under way is left as it is.
void MGuidePanel::ExitGuide(bool doAnimation) {
    if (!_guideView) return;
    if (!doAnimation) {
        // The copy keeps the tween alive while its callback, ExitGuideComplete, resets the member.
        if (auto t = _guideOutTweener) {
            t->Complete(true);
            _guideOutTweener.reset();
        }
        return;
    }
    // A second request joins the running exit, so the fade is not restarted and its callback runs
    // once.
    if (_guideOutTweener) return;
    auto& v = *_guideView;
    Show(v.global_image, true);
    if (auto* tips = W(v.tips_canvasgroup)) Unscaled(platform::Tweens::Fade(tips, 0, kExitFade));
    auto self = std::weak_ptr<MGuidePanel>(SharedAs<MGuidePanel>());
    auto done = [self] {
        if (auto p = self.lock()) p->ExitGuideComplete();
    };
    // Without a mask group there is nothing to fade, so a plain delay of the same 0.2 s still
    // brings the exit to its end.
    if (auto* group = W(v.mask_canvasgroup))
        _guideOutTweener = Unscaled(platform::Tweens::Fade(group, 0, kExitFade));
    else
        _guideOutTweener = platform::Tweens::Delayed(kExitFade, nullptr, true);
    _guideOutTweener->OnComplete(done);
}

void MGuidePanel::ExitGuideComplete() {
    if (!_guideView) return;
    auto& v = *_guideView;
    Show(v.guide_input_image, false);
    // The exit tween and current step are cleared before the next step enters; otherwise a later
    // trigger would see an exit still running and never start one.
    _guideOutTweener.reset();
    _currentDyData.reset();
    Show(v.global_image, false);
    if (auto* tips = W(v.tips_canvasgroup)) tips->SetAlpha(0);
    if (auto* maskObject = ObjectOf(v.mask_recttransform)) maskObject->SetActive(false);
    if (auto* tips = ObjectOf(v.tips_canvasgroup)) tips->SetActive(false);
    // Last, because EnterGuide shows again what was just hidden. The exchange empties the waiting
    // place first, so the same step is not entered again when it leaves.
    if (auto next = std::exchange(_nextDyData, nullptr)) EnterGuide(next);
}

}  // namespace archery
