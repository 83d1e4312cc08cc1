/*
 * Runs a panel through closed, opening, opened and closing, playing the animator state that
 * matches each and setting how the canvas group takes input. A shared entry step first locks the
 * group and switches the animation, then the closed and opened states relax that lock. The two
 * transition states check the animator on each update and enter their resting state once the
 * animation has played through, or when nothing is playable.
 */
#include "framework/ui/QPanelMachine.h"

#include "framework/core/QDefine.h"
#include "framework/ui/QPanel.h"
#include "platform/ui/Canvas.h"

namespace qelto {

// The states take an owning pointer to the machine, so they can only be added once a shared
// pointer holds it, not from its constructor.
void QPanelMachine::Initialize() {
    QStateMachine::Initialize();
    auto self = SharedAs<QPanelMachine>();
    AddLogic(std::make_shared<QPanelClosedState>(self), true);
    AddLogic(std::make_shared<QPanelClosingState>(self), true);
    AddLogic(std::make_shared<QPanelOpenedState>(self), true);
    AddLogic(std::make_shared<QPanelOpeningState>(self), true);
}

void QPanelMachine::WhileThunkStateIsNull() {
    Enter<QPanelClosedState>();
}

// ---- common entry ----

QPanelState::QPanelState(const std::shared_ptr<QPanelMachine>& machine)
    : QState(machine), _qPanelMachine(machine) {}

std::shared_ptr<QPanel> QPanelState::panel() const {
    auto m = _qPanelMachine.lock();
    return m ? m->panel() : nullptr;
}

// A null result means there is nothing to wait for: entry skips the animation and a transition
// completes on its next update.
platform::Animator* QPanelState::UsableAnimator() const {
    auto p = panel();
    platform::Animator* animator = p ? p->animator() : nullptr;
    if (!animator || !animator->hasController() || !animator->IsActiveAndEnabled()) return nullptr;
    return animator;
}

bool QPanelState::DoEnter(const Ptr& preState, const QStateArgsPtr& stateArgs) {
    if (!QState::DoEnter(preState, stateArgs)) return false;
    auto p = panel();
    if (!p) return true;
    if (auto* group = p->canvasGroup()) {
        // Controls are disabled while the group still catches raycasts, so clicks during a
        // transition do not fall through to what lies beneath.
        group->SetInteractable(false);
        group->SetBlocksRaycasts(true);
    }
    const std::string trigger = triggerParams();
    platform::Animator* animator = UsableAnimator();
    if (animator && !trigger.empty() && animator->HasState(0, platform::Animator::StringToHash(trigger))) {
        // Skipped when the state is already current, because a new crossfade would start it again
        // from time 0.
        if (!animator->GetCurrentAnimatorStateInfo(0).IsName(trigger)) animator->CrossFade(trigger, 0, 0);
    }
    return true;
}

// ---- closed and opened ----

std::string QPanelClosedState::triggerParams() const {
    return QDefine::Closed;
}

bool QPanelClosedState::DoEnter(const Ptr& preState, const QStateArgsPtr& stateArgs) {
    if (!QPanelState::DoEnter(preState, stateArgs)) return false;
    if (auto p = panel()) {
        // Must follow the base entry, which has just turned raycast blocking on; otherwise a
        // closed panel would keep swallowing clicks.
        if (auto* group = p->canvasGroup()) group->SetBlocksRaycasts(false);
        if (platform::Alive(p->sceneobject())) p->sceneobject()->SetSiblingIndex(0);
    }
    return true;
}

std::string QPanelOpenedState::triggerParams() const {
    return QDefine::Opened;
}

bool QPanelOpenedState::DoEnter(const Ptr& preState, const QStateArgsPtr& stateArgs) {
    if (!QPanelState::DoEnter(preState, stateArgs)) return false;
    if (auto p = panel())
        if (auto* group = p->canvasGroup()) group->SetInteractable(true);
    return true;
}

// ---- opening and closing ----

void QPanelTransitionState::DoUpdate() {
    QLogic::DoUpdate();
    if (phase() != EStatePhase::Doing) return;
    if (platform::Animator* animator = UsableAnimator()) {
        const std::string trigger = triggerParams();
        // A normalizedTime of 0.4 keeps waiting, while 1.0 or more, as in a looping clip, moves
        // on.
        _currentStateInfo = animator->GetCurrentAnimatorStateInfo(0);
        const bool hasState = animator->HasState(0, platform::Animator::StringToHash(trigger));
        // Playing our state and not yet through it once: keep waiting.
        if (hasState && _currentStateInfo.IsName(trigger) && _currentStateInfo.normalizedTime < 1) return;
    }
    EnterNext();
}

std::string QPanelOpeningState::triggerParams() const {
    return QDefine::Opening;
}

void QPanelOpeningState::EnterNext() {
    if (auto m = qPanelMachine()) m->Enter<QPanelOpenedState>();
}

std::string QPanelClosingState::triggerParams() const {
    return QDefine::Closing;
}

void QPanelClosingState::EnterNext() {
    if (auto m = qPanelMachine()) m->Enter<QPanelClosedState>();
}

}  // namespace qelto
