#include "game/progression/MGuideInput.h"

#include "framework/core/Q.h"
#include "framework/ui/QUIModule.h"
#include "game/progression/MGuideDynamicData.h"
#include "game/screens/MGuidePanel.h"
#include "game/screens/MPausePanel.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace archery {

QREGISTER(MGuideInput);

namespace {

// The hit object's own button, else its nearest ancestor's.
platform::Button* ButtonOf(const platform::GameObject* hit) {
    return hit ? hit->GetComponentInParent<platform::Button>() : nullptr;
}

bool IsUnder(const platform::GameObject* hit, const platform::GameObject* root) {
    for (auto* g = hit; g; g = g->parent())
        if (g == root) return true;
    return false;
}

// The object the click is meant for: the click target's button when the step has one; otherwise the
// highlight target, so that a masked step completing on any click still lets only its target through.
bool OnTarget(const platform::GameObject* hit, const MGuideDynamicData& step) {
    if (auto* click = step.clickTarget()) return ButtonOf(hit) == click;
    auto* highlight = step.hightLightTarget();
    return highlight && IsUnder(hit, highlight->gameObject());
}

}  // namespace

void MGuideInput::OnPointerClicked(const platform::PointerEvent& e) {
    auto ui = qelto::Q::UIModule();
    auto pause = ui ? ui->GetPanel<MPausePanel>() : nullptr;
    if (pause && pause->isOpened()) {
        ui->ClosePanel(pause, false, nullptr, false);
        return;
    }
    PassClickEvent(e, platform::PointerHook::Clicked);
}

void MGuideInput::PassClickEvent(const platform::PointerEvent& e, platform::PointerHook hook) {
    auto panel = _guidePanel.lock();
    if (!panel) {
        panel = qelto::Q::Panel<MGuidePanel>();
        _guidePanel = panel;
    }
    auto step = panel ? panel->currentDyData() : nullptr;
    if (!step) return;
    auto row = step->row();
    const bool clickMask = row && row->clickMask;
    auto* events = platform::EventSystem::Current();
    if (!events) return;
    const auto hits = events->RaycastAll(e.position);

    if (clickMask) {
        bool anyOnTarget = false;
        for (const auto& hit : hits) anyOnTarget = anyOnTarget || OnTarget(hit.gameObject.get(), *step);
        if (!anyOnTarget) return;
    }
    const platform::GameObject* catcher = e.pointerCurrentRaycast.gameObject.get();
    for (const auto& hit : hits) {
        auto* go = hit.gameObject.get();
        if (!go || go == catcher || go == gameObject() || go->GetComponent<platform::Text>()) continue;
        // The step first: its completion and cascades run before the screen below reacts.
        if (step->HasCompleteCondition(EGuideCompleteCondition::AnyClick)) {
            step->UpdateCompleteConditionValue(EGuideCompleteCondition::AnyClick, true);
        } else if (step->HasCompleteCondition(EGuideCompleteCondition::TargetClick) && step->clickTarget() &&
                   ButtonOf(go) == step->clickTarget()) {
            step->UpdateCompleteConditionValue(EGuideCompleteCondition::TargetClick, true);
        }
        if (clickMask && !OnTarget(go, *step)) return;
        platform::EventSystem::Execute(go, hook, e);
        return;
    }
}

}  // namespace archery
