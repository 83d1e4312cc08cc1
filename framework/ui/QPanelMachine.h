#pragma once
// Every panel's own machine of four trunk states: closed, opening, opened and closing. The states switch the
// panel's interactivity (its canvas group), switch its animator to the animation state of the same name, and
// the two transitional states move on to opened or closed once that animation has played through. The
// machine is driven from the panel's passes, so it advances only while the UI module drives the panel.
//
// Interactivity: closed - not interactable, lets raycasts through; opening and closing - not interactable,
// blocks raycasts (it swallows touches, shielding the panels below); opened - interactable, blocks raycasts.
#include <memory>
#include <string>

#include "framework/core/QState.h"
#include "framework/core/QStateMachine.h"
#include "platform/anim/Animator.h"

namespace qelto {

class QPanel;

class QPanelMachine : public QStateMachine {
    QTYPE(QPanelMachine, QStateMachine)
public:
    explicit QPanelMachine(const std::shared_ptr<QPanel>& panel) : _panel(panel) {}

    // Registers one of each state; enters none (a panel without a state reads as closed).
    void Initialize() override;
    void WhileThunkStateIsNull() override;

    std::shared_ptr<QPanel> panel() const { return _panel.lock(); }

private:
    std::weak_ptr<QPanel> _panel;
};

class QPanelState : public QState {
    QTYPE(QPanelState, QState)
public:
    explicit QPanelState(const std::shared_ptr<QPanelMachine>& machine);

    // Not interactable, blocks raycasts, and switches the animator at once to the state named
    // triggerParams when layer 0 has it and is not already playing it.
    bool DoEnter(const Ptr& preState, const QStateArgsPtr& stateArgs) override;
    // Entering the current state again succeeds without entering it again (no animation restart).
    bool DoMerge(const QStateArgsPtr& /*stateArgs*/) override { return true; }

    // The animation state that belongs to this panel state; empty in the base.
    virtual std::string triggerParams() const { return {}; }

    std::shared_ptr<QPanelMachine> qPanelMachine() const { return _qPanelMachine.lock(); }

protected:
    std::shared_ptr<QPanel> panel() const;
    // The panel's animator when it exists, has a controller and is active and enabled.
    platform::Animator* UsableAnimator() const;

    std::weak_ptr<QPanelMachine> _qPanelMachine;
};

class QPanelClosedState : public QPanelState {
    QTYPE(QPanelClosedState, QPanelState)
public:
    using QPanelState::QPanelState;
    std::string triggerParams() const override;
    // Lets raycasts through and makes the content object the first child of its canvas.
    bool DoEnter(const Ptr& preState, const QStateArgsPtr& stateArgs) override;
};

class QPanelOpenedState : public QPanelState {
    QTYPE(QPanelOpenedState, QPanelState)
public:
    using QPanelState::QPanelState;
    std::string triggerParams() const override;
    // Interactable.
    bool DoEnter(const Ptr& preState, const QStateArgsPtr& stateArgs) override;
};

// Shared by the opening and closing states: waits for its animation to play through once, then enters the
// state that follows. It also moves on at its first update when there is no usable animator, when layer 0
// has no state of its name, and once the animator has left that state (a controller that moves on early
// would otherwise keep the panel in transition, swallowing every touch).
class QPanelTransitionState : public QPanelState {
    QTYPE(QPanelTransitionState, QPanelState)
public:
    using QPanelState::QPanelState;
    void DoUpdate() override;

    const platform::AnimatorStateInfo& currentStateInfo() const { return _currentStateInfo; }

protected:
    virtual void EnterNext() = 0;

    platform::AnimatorStateInfo _currentStateInfo;
};

class QPanelOpeningState : public QPanelTransitionState {
    QTYPE(QPanelOpeningState, QPanelTransitionState)
public:
    using QPanelTransitionState::QPanelTransitionState;
    std::string triggerParams() const override;

protected:
    void EnterNext() override;
};

class QPanelClosingState : public QPanelTransitionState {
    QTYPE(QPanelClosingState, QPanelTransitionState)
public:
    using QPanelTransitionState::QPanelTransitionState;
    std::string triggerParams() const override;

protected:
    void EnterNext() override;
};

}  // namespace qelto
