#pragma once
// Controls: the Selectable base (interactable flag, colour tint or sprite swap by state), the button, the
// toggle and its group, the slider and the scrollbar. A control whose own flag or any canvas group above
// forbids interaction still takes the pointer (it blocks what lies below) but does not react.
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UiFields.h"

namespace platform {

class RectTransform;
class Image;

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
PLATFORM_ENUM_NAMES(Transition, {{Transition::None, "None"},
                                 {Transition::ColorTint, "ColorTint"},
                                 {Transition::SpriteSwap, "SpriteSwap"},
                                 {Transition::Animation, "Animation"}});

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1};
    Color selectedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.502f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};
void to_json(Json& j, const ColorBlock& c);
void from_json(const Json& j, ColorBlock& c);

// Sprites of a sprite-swap transition by state (none: the image's own sprite). Set in code (an atlas
// collector restores them); a released sprite counts as none.
struct SpriteState {
    std::shared_ptr<Sprite> highlightedSprite;
    std::shared_ptr<Sprite> pressedSprite;
    std::shared_ptr<Sprite> selectedSprite;
    std::shared_ptr<Sprite> disabledSprite;
};

class Selectable : public Component,
                   public PointerPressedHandler,
                   public PointerReleasedHandler,
                   public PointerEnteredHandler,
                   public PointerExitedHandler {
    QTYPE(Selectable, Component)
public:
    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnLateFrame() override;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    // The own flag and every canvas group above.
    bool IsInteractable() const;
    SelectionState currentSelectionState() const;

    Transition transition() const { return transition_; }
    void SetTransition(Transition t);
    // The graphic the transition acts on; by default the graphic on the control's object.
    Graphic* targetGraphic() const;
    void SetTargetGraphic(const std::shared_ptr<Graphic>& g);
    Image* image() const;
    const ColorBlock& colors() const { return colors_; }
    void SetColors(const ColorBlock& c);
    const SpriteState& spriteState() const { return spriteState_; }
    void SetSpriteState(SpriteState s);

    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }

    void OnPointerPressed(const PointerEvent& e) override;
    void OnPointerReleased(const PointerEvent& e) override;
    void OnPointerEntered(const PointerEvent& e) override;
    void OnPointerExited(const PointerEvent& e) override;

    // Applies the transition of the current state to the target graphic now (done each frame anyway).
    void RefreshTransition();

protected:
    RectTransform* rectTransform() const;
    void RefreshTransitionWhenChanged();

    bool interactable_ = true;
    Transition transition_ = Transition::ColorTint;
    std::weak_ptr<Graphic> targetGraphic_;
    ColorBlock colors_;
    SpriteState spriteState_;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool applied_ = false;
    SelectionState appliedState_ = SelectionState::Normal;
};

class Button : public Selectable, public PointerClickedHandler {
    QTYPE(Button, Selectable)
public:
    void VisitFields(FieldVisitor& v) override;

    UIEvent<>& onClick() { return onClick_; }
    // A left click calls Press.
    void OnPointerClicked(const PointerEvent& e) override;
    // Raises onClick when the button is active, enabled and interactable.
    void Press();

private:
    UIEvent<> onClick_;
};

class Toggle;

// Keeps at most one of its toggles on (exactly one unless switching off is allowed).
class ToggleGroup : public Component {
    QTYPE(ToggleGroup, Component)
public:
    void VisitFields(FieldVisitor& v) override;
    void OnFirstFrame() override;
    bool WantsFrameHooks() const override { return false; }

    bool allowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool on) { allowSwitchOff_ = on; }
    void RegisterToggle(Toggle* t);
    void UnregisterToggle(Toggle* t);
    void NotifyToggleOn(Toggle* t, bool sendCallback = true);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);
    // Turns the first toggle on when none is and switching off is not allowed.
    void EnsureValidState();

private:
    bool allowSwitchOff_ = false;
    std::vector<Toggle*> toggles_;
};

class Toggle : public Selectable, public PointerClickedHandler {
    QTYPE(Toggle, Selectable)
public:
    ~Toggle() override;
    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the state changes; a group keeps its rules.
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    ToggleGroup* group() const;
    void SetGroup(const std::shared_ptr<ToggleGroup>& g);
    // The check mark shown while on.
    Graphic* graphic() const;
    void SetGraphic(const std::shared_ptr<Graphic>& g);
    UIEvent<bool>& onValueChanged() { return onValueChanged_; }

    // A left click flips the state when interactable.
    void OnPointerClicked(const PointerEvent& e) override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool sendCallback);
    void PlayEffect();

    bool isOn_ = false;
    std::weak_ptr<ToggleGroup> group_;
    std::weak_ptr<Graphic> graphic_;
    ToggleGroup* registeredIn_ = nullptr;
    UIEvent<bool> onValueChanged_;
};

// Which way a slider's value (or a scrollbar's handle) grows along its track.
enum class SliderDirection { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
PLATFORM_ENUM_NAMES(SliderDirection, {{SliderDirection::LeftToRight, "LeftToRight"},
                                      {SliderDirection::RightToLeft, "RightToLeft"},
                                      {SliderDirection::BottomToTop, "BottomToTop"},
                                      {SliderDirection::TopToBottom, "TopToBottom"}});
// A scrollbar takes the same four directions, under the same names.
using ScrollbarDirection = SliderDirection;

// True when the value grows towards the left or the bottom.
inline bool IsReversed(SliderDirection d) {
    return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom;
}
// 0 for a horizontal track, 1 for a vertical one.
inline int AxisOf(SliderDirection d) {
    return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1;
}

// A value between minValue and maxValue, shown by a fill rect (or a filled fill image) and a handle.
class Slider : public Selectable, public DragHandler {
    QTYPE(Slider, Selectable)
public:
    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnEnabled() override;

    float value() const;
    // Clamped to the range (and rounded for whole numbers); raises onValueChanged when it changes.
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float minValue() const { return minValue_; }
    void SetMinValue(float v);
    float maxValue() const { return maxValue_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool on);
    // 0..1 across the range (0 when the range is empty).
    float normalizedValue() const;
    void SetNormalizedValue(float n);
    SliderDirection direction() const { return direction_; }
    void SetDirection(SliderDirection d);
    RectTransform* fillRect() const;
    void SetFillRect(const std::shared_ptr<RectTransform>& r);
    RectTransform* handleRect() const;
    void SetHandleRect(const std::shared_ptr<RectTransform>& r);
    UIEvent<float>& onValueChanged() { return onValueChanged_; }

    void OnPointerPressed(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void UpdateVisuals();

private:
    void Set(float v, bool sendCallback);
    float ClampValue(float v) const;
    void UpdateDrag(const PointerEvent& e);
    bool reverse() const { return IsReversed(direction_); }
    int axis() const { return AxisOf(direction_); }

    std::weak_ptr<RectTransform> fillRect_;
    std::weak_ptr<RectTransform> handleRect_;
    SliderDirection direction_ = SliderDirection::LeftToRight;
    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    float value_ = 0;
    UIEvent<float> onValueChanged_;
};

// A handle of `size` (0..1 of the track) placed along the track by `value` (0..1).
class Scrollbar : public Selectable, public DragHandler {
    QTYPE(Scrollbar, Selectable)
public:
    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnEnabled() override;

    // Stepped when numberOfSteps > 1.
    float value() const;
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float size() const { return size_; }
    void SetSize(float s);
    int numberOfSteps() const { return numberOfSteps_; }
    void SetNumberOfSteps(int n);
    ScrollbarDirection direction() const { return direction_; }
    void SetDirection(ScrollbarDirection d);
    RectTransform* handleRect() const;
    void SetHandleRect(const std::shared_ptr<RectTransform>& r);
    UIEvent<float>& onValueChanged() { return onValueChanged_; }

    void OnBeginDrag(const PointerEvent& e) override;
    void OnDrag(const PointerEvent& e) override;
    void UpdateVisuals();

private:
    void Set(float v, bool sendCallback);
    bool reverse() const { return IsReversed(direction_); }
    int axis() const { return AxisOf(direction_); }

    std::weak_ptr<RectTransform> handleRect_;
    ScrollbarDirection direction_ = ScrollbarDirection::LeftToRight;
    float value_ = 0;
    float size_ = 0.2f;
    int numberOfSteps_ = 0;
    Vector2 dragOffset_{};
    UIEvent<float> onValueChanged_;
};

}  // namespace platform
