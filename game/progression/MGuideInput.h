#pragma once
// The click filter on the tutorial overlay's click catcher. A click first sets the click condition of the
// overlay's current step (AnyClick, or TargetClick on the step's click target), so the step's completion,
// the overlay's exit and every cascade run before the screen below sees the click; then the click goes on
// to the first object under the pointer below the catcher (text labels skipped), to that object's own
// handlers only. With the row's clickMask only clicks on the target get through: the click target, or the
// highlight target for a step that has none. An open pause screen takes the click and closes.
#include <memory>

#include "platform/core/Component.h"
#include "platform/ui/EventSystem.h"

namespace archery {

class MGuidePanel;

class MGuideInput : public platform::Component, public platform::PointerClickedHandler {
    QTYPE(MGuideInput, platform::Component)
public:
    bool WantsFrameHooks() const override { return false; }

    void OnPointerClicked(const platform::PointerEvent& e) override;
    // Sets the current step's click condition and passes the event, as `hook`, to the object below.
    // Nothing without a current step.
    void PassClickEvent(const platform::PointerEvent& e, platform::PointerHook hook);

private:
    std::weak_ptr<MGuidePanel> _guidePanel;
};

}  // namespace archery
