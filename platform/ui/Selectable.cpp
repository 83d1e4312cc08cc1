/*
 * Turns pointer events into control states and shows them by tinting graphics, swapping sprites
 * and moving anchors. Pointer handlers set flags, currentSelectionState derives one state from
 * them, and RefreshTransition writes that state to the target graphic; the late frame repeats this
 * only after a change. A toggle writes its own state first and then has its group switch the
 * others off. Slider and scrollbar send new values through their own Set, which clamps, redraws
 * and then raises the event. Linked graphics and rects are held weakly, and a destroyed one counts
 * as none.
 */
#include "platform/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace platform {

// The keys must stay the same as those from_json looks up, or a saved block would not load back in
// full.
void to_json(Json& j, const ColorBlock& c) {
    j = Json::object();
    j["normalColor"] = c.normalColor;
    j["highlightedColor"] = c.highlightedColor;
    j["pressedColor"] = c.pressedColor;
    j["selectedColor"] = c.selectedColor;
    j["disabledColor"] = c.disabledColor;
    j["colorMultiplier"] = detail::ShortFloat(c.colorMultiplier);
    j["fadeDuration"] = detail::ShortFloat(c.fadeDuration);
}

// Missing keys keep the value c already has: an object with only colorMultiplier changes that one
// field. The work is done on a copy, so a value of the wrong type throws before c is touched.
void from_json(const Json& j, ColorBlock& c) {
    if (!j.is_object()) throw std::runtime_error("expected an object");
    ColorBlock r = c;
    if (auto it = j.find("normalColor"); it != j.end()) r.normalColor = it->get<Color>();
    if (auto it = j.find("highlightedColor"); it != j.end()) r.highlightedColor = it->get<Color>();
    if (auto it = j.find("pressedColor"); it != j.end()) r.pressedColor = it->get<Color>();
    if (auto it = j.find("selectedColor"); it != j.end()) r.selectedColor = it->get<Color>();
    if (auto it = j.find("disabledColor"); it != j.end()) r.disabledColor = it->get<Color>();
    if (auto it = j.find("colorMultiplier"); it != j.end()) r.colorMultiplier = it->get<float>();
    if (auto it = j.find("fadeDuration"); it != j.end()) r.fadeDuration = it->get<float>();
    c = r;
}

// ---- Selectable ----

void Selectable::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("interactable", interactable_);
    v("transition", transition_);
    v("targetGraphic", targetGraphic_);
    v("colors", colors_);
}

void Selectable::OnCreated() {
    if (auto* go = gameObject()) {
        go->UseTransform<RectTransform>();
        // Falls back to a graphic on the same object only when no live one is linked, so a target
        // set earlier is kept.
        if (targetGraphic_.expired())
            if (auto g = go->GetComponentShared<Graphic>()) targetGraphic_ = g;
    }
}

// Enabling and disabling apply only a changed state: a pooled panel going in and out of its pool keeps its
// look, and the late frame applies changes the same way.
void Selectable::OnEnabled() {
    RefreshTransitionWhenChanged();
}

// Forgets the pointer before refreshing. Otherwise a control disabled while held down would still
// count as pressed when enabled again.
void Selectable::OnDisabled() {
    pointerInside_ = false;
    pointerDown_ = false;
    RefreshTransitionWhenChanged();
}

void Selectable::OnLateFrame() {
    RefreshTransitionWhenChanged();
}

void Selectable::RefreshTransitionWhenChanged() {
    // The state also depends on canvas groups above, which can change without a call to this
    // control, so it is recomputed and compared here. A false applied_ forces a refresh even when
    // the state is the same.
    if (!applied_ || currentSelectionState() != appliedState_) RefreshTransition();
}

RectTransform* Selectable::rectTransform() const {
    return As<RectTransform>(transform());
}

void Selectable::SetInteractable(bool on) {
    if (interactable_ == on) return;
    interactable_ = on;
    RefreshTransition();
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::GroupsAllowInteraction(gameObject());
}

// The order of the tests is the priority. A held control blocked by a canvas group becomes
// Disabled at once, and shows Pressed again if the group allows interaction before the release.
SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (pointerDown_) return SelectionState::Pressed;
    if (pointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

// The state stays the same here but its look does not, so this calls RefreshTransition directly
// instead of the variant that compares states. The setters for graphic, colors and sprites do
// likewise.
void Selectable::SetTransition(Transition t) {
    transition_ = t;
    applied_ = false;
    RefreshTransition();
}

Graphic* Selectable::targetGraphic() const {
    auto g = targetGraphic_.lock();
    return g && !g->IsDestroyed() ? g.get() : nullptr;
}

void Selectable::SetTargetGraphic(const std::shared_ptr<Graphic>& g) {
    targetGraphic_ = g;
    applied_ = false;
    RefreshTransition();
}

Image* Selectable::image() const {
    return As<Image>(targetGraphic());
}

void Selectable::SetColors(const ColorBlock& c) {
    colors_ = c;
    applied_ = false;
    RefreshTransition();
}

void Selectable::SetSpriteState(SpriteState s) {
    spriteState_ = std::move(s);
    applied_ = false;
    RefreshTransition();
}

// Writes both the tint and, for an image, the override sprite on each call. That way a switch from
// ColorTint to SpriteSwap also removes the tint left by the old transition.
void Selectable::RefreshTransition() {
    SelectionState state = currentSelectionState();
    Graphic* g = targetGraphic();
    if (g) {
        // Each transition owns one channel; the others are left neutral.
        if (transition_ == Transition::ColorTint) {
            Color c = colors_.normalColor;
            switch (state) {
                case SelectionState::Highlighted:
                    c = colors_.highlightedColor;
                    break;
                case SelectionState::Pressed:
                    c = colors_.pressedColor;
                    break;
                case SelectionState::Selected:
                    c = colors_.selectedColor;
                    break;
                case SelectionState::Disabled:
                    c = colors_.disabledColor;
                    break;
                case SelectionState::Normal:
                    break;
            }
            // The multiplier scales alpha too, with no clamp here: an alpha of 0.5 with a
            // multiplier of 2 is passed on as 1.
            float m = colors_.colorMultiplier;
            g->SetTint({c.r * m, c.g * m, c.b * m, c.a * m});
        } else {
            g->SetTint({});
        }
        if (auto* img = As<Image>(g)) {
            // Stays null in the Normal state and for transitions other than SpriteSwap, which
            // clears an earlier override.
            std::shared_ptr<Sprite> s;
            if (transition_ == Transition::SpriteSwap) {
                switch (state) {
                    case SelectionState::Highlighted:
                        s = spriteState_.highlightedSprite;
                        break;
                    case SelectionState::Pressed:
                        s = spriteState_.pressedSprite;
                        break;
                    case SelectionState::Selected:
                        s = spriteState_.selectedSprite;
                        break;
                    case SelectionState::Disabled:
                        s = spriteState_.disabledSprite;
                        break;
                    case SelectionState::Normal:
                        break;
                }
            }
            img->SetOverrideSprite(std::move(s));
        }
    }
    // Recorded even when there is no graphic, so such a control is not refreshed again each frame.
    // SetTargetGraphic does its own refresh.
    applied_ = true;
    appliedState_ = state;
}

// Only the left button counts. The flag is separate from pointerInside_, so moving off the control
// while holding keeps it Pressed until a release or a disable clears the flag.
void Selectable::OnPointerPressed(const PointerEvent& e) {
    if (e.button != PointerButton::Left) return;
    pointerDown_ = true;
    RefreshTransition();
}

void Selectable::OnPointerReleased(const PointerEvent& e) {
    if (e.button != PointerButton::Left) return;
    pointerDown_ = false;
    RefreshTransition();
}

void Selectable::OnPointerEntered(const PointerEvent&) {
    pointerInside_ = true;
    RefreshTransition();
}

void Selectable::OnPointerExited(const PointerEvent&) {
    pointerInside_ = false;
    RefreshTransition();
}

// ---- Button ----

void Button::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    v("onClick", onClick_);
}

void Button::OnPointerClicked(const PointerEvent& e) {
    if (e.button != PointerButton::Left) return;
    Press();
}

// The checks sit here rather than in the click handler, so a press made from code obeys them too.
void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick_.Invoke();
}

// ---- ToggleGroup ----

void ToggleGroup::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("allowSwitchOff", allowSwitchOff_);
}

// Toggles register in their own OnEnabled, so this sees those that have registered by now.
void ToggleGroup::OnFirstFrame() {
    EnsureValidState();
}

// Ignores null and duplicates. The order of registration matters, because EnsureValidState prefers
// the front of the list.
void ToggleGroup::RegisterToggle(Toggle* t) {
    if (t && std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
    toggles_.erase(std::remove(toggles_.begin(), toggles_.end(), t), toggles_.end());
}

// t must already be on and registered. Otherwise, with switching off disallowed, the last other
// toggle told to go off would find none on and turn itself back on.
void ToggleGroup::NotifyToggleOn(Toggle* t, bool sendCallback) {
    // Works on a copy, because a callback raised by Set may register or unregister toggles and so
    // change toggles_ during the loop.
    auto list = toggles_;
    for (auto* other : list)
        if (other != t) other->Set(false, sendCallback);
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](Toggle* t) { return t->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto* t : toggles_)
        if (t->isOn()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool old = allowSwitchOff_;
    // Switching off is allowed for the length of the loop; without this the last toggle to go off
    // would turn itself on again in Toggle::Set. The old setting returns afterwards.
    allowSwitchOff_ = true;
    auto list = toggles_;
    for (auto* t : list) t->Set(false, sendCallback);
    allowSwitchOff_ = old;
}

void ToggleGroup::EnsureValidState() {
    if (!allowSwitchOff_ && !AnyTogglesOn() && !toggles_.empty()) {
        toggles_.front()->SetIsOn(true);
        // Set consults the group only when both group and toggle are active and enabled. This call
        // covers the other case; toggles already off return at once from Set.
        NotifyToggleOn(toggles_.front());
    }
    // The first toggle stays on during the loop, so the later ones can go off without Set
    // reverting them.
    auto on = ActiveToggles();
    if (on.size() > 1) {
        // Keep the first one found on.
        for (size_t i = 1; i < on.size(); ++i) on[i]->Set(false, true);
    }
}

// ---- Toggle ----

void Toggle::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    v("isOn", isOn_);
    v("group", group_);
    v("graphic", graphic_);
    v("onValueChanged", onValueChanged_);
}

// The group stores raw pointers, so a registered toggle must remove itself before it dies.
// registeredIn_ is only compared, not dereferenced, since the group may be gone already; the
// locked pointer makes the call.
Toggle::~Toggle() {
    if (auto g = group_.lock(); g && g.get() == registeredIn_) g->UnregisterToggle(this);
}

void Toggle::OnCreated() {
    Selectable::OnCreated();
    PlayEffect();
}

// Registers before notifying, as NotifyToggleOn needs. If two toggles of an active group are both
// on, the one enabled later wins and the earlier goes off with its event.
void Toggle::OnEnabled() {
    Selectable::OnEnabled();
    if (auto g = group_.lock(); g && !g->IsDestroyed()) {
        g->RegisterToggle(this);
        registeredIn_ = g.get();
        if (isOn_ && g->IsActiveAndEnabled()) g->NotifyToggleOn(this);
    }
    PlayEffect();
}

// A disabled toggle leaves the group's list but keeps isOn_, so it no longer counts in
// AnyTogglesOn until it is enabled again.
void Toggle::OnDisabled() {
    if (registeredIn_) {
        if (auto g = group_.lock(); g && g.get() == registeredIn_) g->UnregisterToggle(this);
        registeredIn_ = nullptr;
    }
    Selectable::OnDisabled();
}

ToggleGroup* Toggle::group() const {
    auto g = group_.lock();
    return g && !g->IsDestroyed() ? g.get() : nullptr;
}

// The old group must be left before group_ is overwritten, as it is reached through that pointer.
// On an inactive toggle only the link is stored, and OnEnabled registers it later. Null detaches
// the toggle.
void Toggle::SetGroup(const std::shared_ptr<ToggleGroup>& g) {
    if (registeredIn_) {
        if (auto old = group_.lock(); old && old.get() == registeredIn_) old->UnregisterToggle(this);
        registeredIn_ = nullptr;
    }
    group_ = g;
    if (g && IsActiveAndEnabled()) {
        g->RegisterToggle(this);
        registeredIn_ = g.get();
        if (isOn_ && g->IsActiveAndEnabled()) g->NotifyToggleOn(this);
    }
}

Graphic* Toggle::graphic() const {
    auto g = graphic_.lock();
    return g && !g->IsDestroyed() ? g.get() : nullptr;
}

void Toggle::SetGraphic(const std::shared_ptr<Graphic>& g) {
    graphic_ = g;
    PlayEffect();
}

// With A on and switching off disallowed, Set(false) on A finds no toggle on, restores isOn_ to
// true and raises no event. Set(true) on B first switches A off, so listeners hear A's change
// before B's.
void Toggle::Set(bool on, bool sendCallback) {
    if (isOn_ == on) return;
    // Written before the group is asked, because AnyTogglesOn and the nested Set calls read it.
    isOn_ = on;
    ToggleGroup* g = group();
    if (g && g->IsActiveAndEnabled() && IsActiveAndEnabled()) {
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff())) {
            isOn_ = true;
            g->NotifyToggleOn(this, sendCallback);
        }
    }
    PlayEffect();
    // isOn_ differs from the request when the group refused it or a callback changed it meanwhile;
    // the event is then skipped.
    if (sendCallback && isOn_ == on) onValueChanged_.Invoke(isOn_);
}

// Hides the mark through its alpha alone, so its object stays active.
void Toggle::PlayEffect() {
    if (auto* g = graphic()) g->SetRendererAlpha(isOn_ ? 1.f : 0.f);
}

void Toggle::OnPointerClicked(const PointerEvent& e) {
    if (e.button != PointerButton::Left) return;
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

// ---- Slider ----

void Slider::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    v("fillRect", fillRect_);
    v("handleRect", handleRect_);
    v("direction", direction_);
    v("minValue", minValue_);
    v("maxValue", maxValue_);
    v("wholeNumbers", wholeNumbers_);
    v("value", value_);
    v("onValueChanged", onValueChanged_);
}

// The visited fields are stored raw, so the value is brought into range here, without an event.
void Slider::OnCreated() {
    Selectable::OnCreated();
    value_ = ClampValue(value_);
    UpdateVisuals();
}

void Slider::OnEnabled() {
    Selectable::OnEnabled();
    // Clamps again silently in case the range or value changed while disabled. Set returns early
    // for an unchanged value, hence the separate redraw.
    Set(value_, false);
    UpdateVisuals();
}

// A non-finite input falls back to the current value. The limits may be given in either order:
// with minValue 10 and maxValue 0, an input of 12 becomes 10. Rounding takes halves away from
// zero, so 2.5 becomes 3.
float Slider::ClampValue(float v) const {
    if (!std::isfinite(v)) v = value_;
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    float r = Clamp(v, lo, hi);
    if (wholeNumbers_) r = std::round(r);
    return r;
}

float Slider::value() const {
    return wholeNumbers_ ? std::round(value_) : value_;
}

// Compares after clamping, so asking for 3 at the top of a 0..1 range raises nothing. The redraw
// comes before the event, so listeners find the visuals up to date.
void Slider::Set(float v, bool sendCallback) {
    float n = ClampValue(v);
    if (n == value_) return;
    value_ = n;
    UpdateVisuals();
    if (sendCallback) onValueChanged_.Invoke(n);
}

void Slider::SetMinValue(float v) {
    if (!std::isfinite(v) || v == minValue_) return;
    minValue_ = v;
    Set(value_, true);
    // Needed even when the value holds, because its place in the range moves: 5 is at 0.5 in 0..10
    // but at 0 in 5..10.
    UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
    if (!std::isfinite(v) || v == maxValue_) return;
    maxValue_ = v;
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool on) {
    if (on == wholeNumbers_) return;
    wholeNumbers_ = on;
    Set(value_, true);
    UpdateVisuals();
}

// The test avoids dividing by zero. A range running downwards works as well: 4 between minValue 10
// and maxValue 0 gives -6 / -10 = 0.6.
float Slider::normalizedValue() const {
    if (Approximately(minValue_, maxValue_)) return 0;
    return Clamp01((value() - minValue_) / (maxValue_ - minValue_));
}

// The inverse of normalizedValue, before rounding. With whole numbers on 0..4, 0.4 gives 1.6,
// which is stored as 2 and reads back as 0.5.
void Slider::SetNormalizedValue(float n) {
    if (!std::isfinite(n)) return;
    SetValue(minValue_ + (maxValue_ - minValue_) * Clamp01(n));
}

void Slider::SetDirection(SliderDirection d) {
    direction_ = d;
    UpdateVisuals();
}

RectTransform* Slider::fillRect() const {
    auto r = fillRect_.lock();
    return r && !r->IsDestroyed() ? r.get() : nullptr;
}

void Slider::SetFillRect(const std::shared_ptr<RectTransform>& r) {
    fillRect_ = r;
    UpdateVisuals();
}

RectTransform* Slider::handleRect() const {
    auto r = handleRect_.lock();
    return r && !r->IsDestroyed() ? r.get() : nullptr;
}

void Slider::SetHandleRect(const std::shared_ptr<RectTransform>& r) {
    handleRect_ = r;
    UpdateVisuals();
}

// Places fill and handle by anchors, as fractions of their parents, so each needs a RectTransform
// parent. At 0.25 the fill spans 0..0.25 along the axis, or 0.75..1 when reversed.
void Slider::UpdateVisuals() {
    float n = normalizedValue();
    int a = axis();
    if (auto* fill = fillRect(); fill && dynamic_cast<RectTransform*>(fill->parent())) {
        Vector2 aMin{0, 0}, aMax{1, 1};
        Image* img = fill->gameObject() ? fill->gameObject()->GetComponent<Image>() : nullptr;
        // A filled image shows the value by its fill amount, so its anchors span the whole parent;
        // shrinking them too would apply the value twice.
        if (img && img->type() == ImageType::Filled) {
            img->SetFillAmount(n);
        } else if (reverse()) {
            (a == 0 ? aMin.x : aMin.y) = 1 - n;
        } else {
            (a == 0 ? aMax.x : aMax.y) = n;
        }
        fill->SetAnchorMin(aMin);
        fill->SetAnchorMax(aMax);
    }
    if (auto* handle = handleRect(); handle && dynamic_cast<RectTransform*>(handle->parent())) {
        Vector2 aMin{0, 0}, aMax{1, 1};
        // Both anchors on the axis get the same value, which pins the handle to a point on the
        // track.
        float p = reverse() ? 1 - n : n;
        (a == 0 ? aMin.x : aMin.y) = p;
        (a == 0 ? aMax.x : aMax.y) = p;
        handle->SetAnchorMin(aMin);
        handle->SetAnchorMax(aMax);
    }
}

// Moves the value straight to the pointer, measured on the handle's parent or, failing that, the
// fill's parent. On a track 200 long, a pointer 50 from its start gives 0.25, or 0.75 when
// reversed.
void Slider::UpdateDrag(const PointerEvent& e) {
    RectTransform* track = nullptr;
    if (auto* h = handleRect()) track = dynamic_cast<RectTransform*>(h->parent());
    if (!track)
        if (auto* f = fillRect()) track = dynamic_cast<RectTransform*>(f->parent());
    if (!track) return;
    Rect r = track->rect();
    float length = axis() == 0 ? r.width : r.height;
    if (length <= 0) return;
    Vector2 local;
    if (!RectTransform::ScreenPointToLocalPointInRectangle(*track, e.position, e.pressEventCamera(), local))
        return;
    float along = axis() == 0 ? local.x - r.x : local.y - r.y;
    float n = Clamp01(along / length);
    SetNormalizedValue(reverse() ? 1 - n : n);
}

// The base call comes first and handles the pressed look; then the value jumps to the pointer
// without waiting for a drag.
void Slider::OnPointerPressed(const PointerEvent& e) {
    Selectable::OnPointerPressed(e);
    if (e.button != PointerButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    UpdateDrag(e);
}

void Slider::OnDrag(const PointerEvent& e) {
    if (e.button != PointerButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    UpdateDrag(e);
}

// ---- Scrollbar ----

void Scrollbar::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    v("handleRect", handleRect_);
    v("direction", direction_);
    v("value", value_);
    // Size and step count are visited through their setters, which enforce their limits. The value
    // is visited directly, so OnCreated clamps it.
    v.Visit("size", PropertyField<&Scrollbar::size, &Scrollbar::SetSize>(*this));
    v.Visit("numberOfSteps", PropertyField<&Scrollbar::numberOfSteps, &Scrollbar::SetNumberOfSteps>(*this));
    v("onValueChanged", onValueChanged_);
}

void Scrollbar::OnCreated() {
    Selectable::OnCreated();
    value_ = std::isfinite(value_) ? Clamp01(value_) : 0.f;
    UpdateVisuals();
}

void Scrollbar::OnEnabled() {
    Selectable::OnEnabled();
    UpdateVisuals();
}

// Five steps give 0, 0.25, 0.5, 0.75 and 1: a stored 0.6 becomes round(2.4) / 4 = 0.5. value_
// keeps the unstepped number.
float Scrollbar::value() const {
    float v = value_;
    if (numberOfSteps_ > 1) v = std::round(v * (numberOfSteps_ - 1)) / (numberOfSteps_ - 1);
    return v;
}

// Compares stepped values, so moving from 0.5 to 0.6 with five steps stores 0.6 but neither
// redraws nor raises the event.
void Scrollbar::Set(float v, bool sendCallback) {
    if (!std::isfinite(v)) return;
    float current = value();
    value_ = Clamp01(v);
    if (current == value()) return;
    UpdateVisuals();
    if (sendCallback) onValueChanged_.Invoke(value());
}

void Scrollbar::SetSize(float s) {
    if (!std::isfinite(s)) return;
    size_ = Clamp01(s);
    UpdateVisuals();
}

// Negative counts become 0, which like 1 means no stepping. The redraw is needed because the
// stepped value can differ from the one last shown.
void Scrollbar::SetNumberOfSteps(int n) {
    numberOfSteps_ = n < 0 ? 0 : n;
    Set(value_, true);
    UpdateVisuals();
}

void Scrollbar::SetDirection(ScrollbarDirection d) {
    direction_ = d;
    UpdateVisuals();
}

RectTransform* Scrollbar::handleRect() const {
    auto r = handleRect_.lock();
    return r && !r->IsDestroyed() ? r.get() : nullptr;
}

void Scrollbar::SetHandleRect(const std::shared_ptr<RectTransform>& r) {
    handleRect_ = r;
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    auto* handle = handleRect();
    if (!handle || !dynamic_cast<RectTransform*>(handle->parent())) return;
    Vector2 aMin{0, 0}, aMax{1, 1};
    // The handle can travel only the part of the track it does not cover. With size 0.2 and value
    // 0.25 the movement is 0.2, so the anchors are 0.2 and 0.4, or 0.6 and 0.8 when reversed.
    float movement = Clamp01(value()) * (1 - size_);
    float lo = reverse() ? 1 - movement - size_ : movement;
    float hi = reverse() ? 1 - movement : movement + size_;
    (axis() == 0 ? aMin.x : aMin.y) = lo;
    (axis() == 0 ? aMax.x : aMax.y) = hi;
    handle->SetAnchorMin(aMin);
    handle->SetAnchorMax(aMax);
}

// Remembers where on the handle it was grabbed, so the drag does not snap its center to the
// pointer. It uses the press position, as the pointer may have moved since. A press outside the
// handle leaves the offset at zero.
void Scrollbar::OnBeginDrag(const PointerEvent& e) {
    dragOffset_ = {};
    auto* handle = handleRect();
    if (!handle || !IsActiveAndEnabled() || !IsInteractable()) return;
    Vector2 local;
    if (RectTransform::RectangleContainsScreenPoint(*handle, e.pressPosition, e.pressEventCamera()) &&
        RectTransform::ScreenPointToLocalPointInRectangle(*handle, e.pressPosition, e.pressEventCamera(),
                                                          local)) {
        Rect hr = handle->rect();
        dragOffset_ = {local.x - hr.center().x, local.y - hr.center().y};
    }
}

void Scrollbar::OnDrag(const PointerEvent& e) {
    if (e.button != PointerButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    auto* handle = handleRect();
    auto* track = handle ? dynamic_cast<RectTransform*>(handle->parent()) : nullptr;
    if (!track) return;
    Vector2 local;
    if (!RectTransform::ScreenPointToLocalPointInRectangle(*track, e.position, e.pressEventCamera(), local))
        return;
    Rect tr = track->rect();
    Rect hr = handle->rect();
    // Taking off the grab offset gives the handle's center. Half of its size without sizeDelta is
    // then subtracted, to get from the center to the corner that the anchors place.
    Vector2 sd = handle->sizeDelta();
    // The handle's corner relative to the track's corner.
    float cornerX = local.x - dragOffset_.x - tr.x - (hr.width - sd.x) * 0.5f;
    float cornerY = local.y - dragOffset_.y - tr.y - (hr.height - sd.y) * 0.5f;
    float parentSize = axis() == 0 ? tr.width : tr.height;
    float remaining = parentSize * (1 - size_);
    // A handle as long as the track has no room to move, and the division below needs a positive
    // length.
    if (remaining <= 0) return;
    // On a track 100 long with size 0.2 and no sizeDelta, a center at 30 puts the corner at 20; 20
    // / 80 gives 0.25, or 0.75 when reversed.
    float v = axis() == 0 ? cornerX / remaining : cornerY / remaining;
    SetValue(Clamp01(reverse() ? 1 - v : v));
}

}  // namespace platform
