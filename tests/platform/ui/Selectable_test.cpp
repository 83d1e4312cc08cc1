/*
 * Checks sliders, toggles, buttons and scrollbars, first through their setters and then through
 * simulated pointer input, together with the persistent event calls that a template can attach to
 * them. The tests share a fixture with an empty canvas on a 540 x 960 screen, so an image made
 * without a position is centred at (270, 480), which is where most presses land. Pointer events
 * are followed by Frames(1) before the outcome is read, while values set in code are checked
 * immediately.
 */
#include "platform/ui/Selectable.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/assets/Template.h"
#include "platform/ui/ScrollRect.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::GameObject;
using platform::Slider;

class SelectableTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        // The engine must exist before a screen can be installed on it, and the screen is in place
        // before the canvas is made.
        EngineFixture::SetUp();
        uitest::InstallScreen(engine(), 540, 960);
        canvas = uitest::MakeCanvas("canvas", nullptr);
    }
    uitest::CanvasSet canvas;
};

// One slider setting and its outcome. The field notifies tells whether setting the input must
// raise the change event, which depends on the value really changing and not on the setter being
// called.
struct ClampCase {
    const char* name;
    float min, max;
    bool wholeNumbers;
    float input;
    float expected;
    bool notifies;
};

TEST_F(SelectableTest, SliderValueIsClampedToItsRange) {
    // In the reversed case the minimum 5 exceeds the maximum 1, and an input of 7 still ends on 5,
    // the larger bound. Rounding applies within the range, so 3.6 becomes 4, while 12.2 is held at
    // 10. A NaN leaves the previous value 0 in place and raises nothing.
    const ClampCase cases[] = {
        {"inside", 0, 1, false, 0.25f, 0.25f, true},
        {"above", 0, 1, false, 1.5f, 1, true},
        {"below", 0, 1, false, -3, 0, false},  // already 0: no change, no notice
        {"whole numbers round", 0, 10, true, 3.6f, 4, true},
        {"whole numbers clamp", 0, 10, true, 12.2f, 10, true},
        {"reversed range", 5, 1, false, 7, 5, true},
        {"non-finite ignored", 0, 1, false, std::numeric_limits<float>::quiet_NaN(), 0, false},
    };
    for (const auto& c : cases) {
        auto go = GameObject::Create(c.name, canvas.object.get());
        auto slider = go->AddComponent<Slider>();
        slider->SetMinValue(c.min);
        slider->SetMaxValue(c.max);
        slider->SetWholeNumbers(c.wholeNumbers);
        // The starting value is set silently and before the listener is added, so the notices
        // collected below come from SetValue alone.
        slider->SetValueWithoutNotify(0);
        std::vector<float> notices;
        slider->onValueChanged().AddListener([&](float v) { notices.push_back(v); });
        slider->SetValue(c.input);
        EXPECT_FLOAT_EQ(slider->value(), c.expected) << c.name;
        EXPECT_EQ(!notices.empty(), c.notifies) << c.name;
        // Calling back() on an empty vector is undefined, so the cases without a notice skip this
        // check.
        if (!notices.empty()) {
            EXPECT_FLOAT_EQ(notices.back(), c.expected) << c.name;
        }
    }
}

TEST_F(SelectableTest, SliderRangeChangeReclampsAndFillFollows) {
    auto go = GameObject::Create("bar", canvas.object.get());
    go->UseTransform<platform::RectTransform>()->SetSizeDelta({200, 20});
    // The fill has no size of its own, so its measured width comes entirely from the anchors that
    // the slider moves.
    auto fill = uitest::MakeImage("fill", go.get(), {0, 0});
    auto slider = go->AddComponent<Slider>();
    // The slider takes a shared RectTransform while transform() gives a plain pointer to the base
    // type. The static cast holds because MakeImage has already used this object's transform as a
    // RectTransform.
    slider->SetFillRect(std::static_pointer_cast<platform::RectTransform>(
        fill->gameObject()->transform()->shared_from_this()));
    // The maximum is raised before the value, since a value is clamped to the range in force when
    // it is set.
    slider->SetMaxValue(10);
    slider->SetValue(8);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.8f);
    // 8 of 10 is 0.8 of the bar's 200 units, which is 160.
    EXPECT_NEAR(fill->rectTransform()->rect().width, 160, 1e-3f);
    // Lowering the maximum below the current 8 pulls the value down to 4, which is now the full
    // range, so the fill spans all 200.
    slider->SetMaxValue(4);
    EXPECT_FLOAT_EQ(slider->value(), 4);
    EXPECT_NEAR(fill->rectTransform()->rect().width, 200, 1e-3f);
    // A filled fill image takes the amount instead of the anchors.
    fill->SetType(platform::ImageType::Filled);
    fill->SetFillMethod(platform::FillMethod::Horizontal);
    slider->SetValue(1);
    // The range is still 0 to 4, so a value of 1 gives an amount of 1 / 4.
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.25f);
}

TEST_F(SelectableTest, SliderFollowsAPressAlongItsTrack) {
    auto es = platform::EventSystem::Current();
    auto track = uitest::MakeImage("track", canvas.object.get(), {200, 40});
    auto handleArea = uitest::MakeImage("area", track->gameObject(), {0, 0});
    handleArea->rectTransform()->SetAnchorMin({0, 0});
    // Stretched anchors with a zero size make the area exactly as large as the track, so handle
    // positions can be compared with the track's ends.
    handleArea->rectTransform()->SetAnchorMax({1, 1});
    auto handle = uitest::MakeImage("handle", handleArea->gameObject(), {20, 20});
    auto slider = track->gameObject()->AddComponent<Slider>();
    slider->SetHandleRect(std::static_pointer_cast<platform::RectTransform>(
        handle->gameObject()->transform()->shared_from_this()));
    // The track runs from x 170 to 370 on the screen.
    es->PointerDown({220, 480});
    Frames(1);
    // The press is 50 units into a track of 200, giving 50 / 200 = 0.25. The later move to 320
    // gives 150 / 200 = 0.75.
    EXPECT_NEAR(slider->value(), 0.25f, 1e-4f);
    es->PointerMove({320, 480});
    Frames(1);
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
    // The release carries a position of its own, 130 units past the track's right end. The value
    // follows it but stops at 1, with the handle centred on the end at 370.
    es->PointerUp({500, 480});
    Frames(1);
    EXPECT_FLOAT_EQ(slider->value(), 1);
    EXPECT_NEAR(handle->rectTransform()->position().x, 370, 1e-3f);
}

TEST_F(SelectableTest, ToggleGroupKeepsOneOn) {
    auto groupObject = GameObject::Create("group", canvas.object.get());
    auto group = groupObject->AddComponent<platform::ToggleGroup>();
    std::vector<std::shared_ptr<platform::Toggle>> toggles;
    for (int i = 0; i < 3; ++i) {
        auto t = GameObject::Create(std::string("t") + std::to_string(i), groupObject.get())
                     ->AddComponent<platform::Toggle>();
        t->SetGroup(group);
        toggles.push_back(t);
    }
    Frames(1);  // the group makes its first toggle the one that is on
    EXPECT_TRUE(toggles[0]->isOn());
    std::vector<bool> firstNotices;
    toggles[0]->onValueChanged().AddListener([&](bool on) { firstNotices.push_back(on); });
    toggles[2]->SetIsOn(true);
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[2]->isOn());
    // Turning the third toggle on switches the first one off through the group, and the first
    // reports that change exactly once.
    EXPECT_EQ(firstNotices, std::vector<bool>{false});
    // Switching the only one off is refused without allowSwitchOff.
    toggles[2]->SetIsOn(false);
    EXPECT_TRUE(toggles[2]->isOn());
    group->SetAllowSwitchOff(true);
    toggles[2]->SetIsOn(false);
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(SelectableTest, ToggleCheckMarkFollowsTheState) {
    auto t = uitest::MakeImage("toggle", canvas.object.get(), {100, 100});
    auto check = uitest::MakeImage("check", t->gameObject(), {50, 50});
    auto toggle = t->gameObject()->AddComponent<platform::Toggle>();
    toggle->SetGraphic(check);
    // Assigning the graphic to a toggle that is off hides it at once, with no frame in between.
    EXPECT_EQ(check->rendererAlpha(), 0);
    auto es = platform::EventSystem::Current();
    es->Tap({270, 480});
    Frames(1);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(check->rendererAlpha(), 1);
}

TEST_F(SelectableTest, SpriteSwapShowsThePressedSprite) {
    std::string error;
    // Both sprites are cut from one 64 x 32 page, the left and right halves, so they can only be
    // told apart by name or rect.
    auto atlas = platform::SpriteAtlas::Create("ui", {{64, 32, uitest::RedPng64x32()}},
                                               {{"normal", 0, {0, 0, 32, 32}, {0.5f, 0.5f}, {}, 100},
                                                {"pressed", 0, {32, 0, 32, 32}, {0.5f, 0.5f}, {}, 100}},
                                               100, &error);
    ASSERT_TRUE(atlas) << error;
    auto image = uitest::MakeImage("button", canvas.object.get(), {100, 100});
    image->SetSprite(atlas->GetSprite("normal"));
    auto button = image->gameObject()->AddComponent<platform::Button>();
    button->SetTransition(platform::Transition::SpriteSwap);
    platform::SpriteState state;
    state.pressedSprite = atlas->GetSprite("pressed");
    button->SetSpriteState(state);

    auto es = platform::EventSystem::Current();
    es->PointerDown({270, 480});
    Frames(1);
    // The pointer is dereferenced on the next line, so a missing sprite has to end the test here.
    ASSERT_TRUE(image->activeSprite());
    EXPECT_EQ(image->activeSprite()->Name(), "pressed");
    es->PointerUp({270, 480});
    Frames(1);
    EXPECT_EQ(image->activeSprite()->Name(), "normal");

    // A button made not interactable shows the disabled state (none set: its own sprite) and ignores clicks.
    int clicks = 0;
    // The listener is added after the first press and release, so the count starts at 0 for the
    // disabled button.
    button->onClick().AddListener([&] { ++clicks; });
    button->SetInteractable(false);
    es->Tap({270, 480});
    Frames(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->currentSelectionState(), platform::SelectionState::Disabled);
}

TEST_F(SelectableTest, ScrollbarPlacesItsHandle) {
    auto track = uitest::MakeImage("track", canvas.object.get(), {20, 400});
    auto handle = uitest::MakeImage("handle", track->gameObject(), {0, 0});
    // The handle has no size of its own and is placed purely by its anchors along the bar.
    auto bar = track->gameObject()->AddComponent<platform::Scrollbar>();
    bar->SetDirection(platform::ScrollbarDirection::BottomToTop);
    bar->SetHandleRect(std::static_pointer_cast<platform::RectTransform>(
        handle->gameObject()->transform()->shared_from_this()));
    bar->SetSize(0.25f);
    bar->SetValue(1);
    // The handle covers a quarter of the bar and the rest is travel: its lower edge is value * (1
    // - size) = 1 * 0.75, and its upper edge lies 0.25 above that.
    EXPECT_FLOAT_EQ(handle->rectTransform()->anchorMin().y, 0.75f);
    EXPECT_FLOAT_EQ(handle->rectTransform()->anchorMax().y, 1);
    bar->SetSize(3);  // clamped
    EXPECT_FLOAT_EQ(bar->size(), 1);
    bar->SetNumberOfSteps(5);
    bar->SetValue(0.6f);
    // Five steps allow 0, 0.25, 0.5, 0.75 and 1. For 0.6 the nearest is 0.5.
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
}

TEST_F(SelectableTest, TemplateEventListCallsFixedOperations) {
    std::string error;
    auto t = platform::ObjectTemplate::Parse(R"({
        "name": "dialog", "layer": 5, "rect": {"sizeDelta": [540, 960]},
        "children": [
          {"name": "panel", "rect": {}},
          {"name": "close", "rect": {"sizeDelta": [80, 80]},
           "components": [{"type": "platform::Image", "color": [1, 0, 0, 1]},
                          {"type": "platform::Button", "transition": "None",
                           "onClick": [{"target": "panel", "call": "GameObject.SetActive", "arg": false},
                                       {"target": "", "call": "Reflection.Anything", "arg": 1},
                                       {"target": "close/label", "call": "Text.SetText", "arg": "closed"}]}],
           "children": [{"name": "label", "rect": {}, "components": [{"type": "platform::Text", "text": "x"}]}]},
          {"name": "check", "rect": {},
           "components": [{"type": "platform::Toggle",
                           "onValueChanged": [{"target": "panel", "call": "GameObject.SetActive"}]}]}]})",
                                             &error);
    ASSERT_TRUE(t) << error;
    auto root = t->Instantiate(canvas.object.get());
    // An operation name that is not registered is logged and its entry dropped, yet the template
    // still loads. That is why two of the three click entries are counted below.
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "Reflection.Anything"));
    auto* button = root->Find("close")->GetComponent<platform::Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->onClick().GetPersistentEventCount(), 2);
    EXPECT_EQ(button->transition(), platform::Transition::None);
    int runtime = 0;
    button->onClick().AddListener([&] { ++runtime; });
    // One press runs both the calls from the template and the listener added at run time.
    button->Press();
    EXPECT_FALSE(root->Find("panel")->activeSelf());
    EXPECT_EQ(root->Find("close/label")->GetComponent<platform::Text>()->text(), "closed");
    EXPECT_EQ(runtime, 1);

    // Without "arg" the event's own argument is passed on.
    auto* toggle = root->Find("check")->GetComponent<platform::Toggle>();
    // The toggle's entry names no argument, so the new state itself goes to SetActive: on shows
    // the panel that the button hid, and off hides it again.
    toggle->SetIsOn(true);
    EXPECT_TRUE(root->Find("panel")->activeSelf());
    toggle->SetIsOn(false);
    EXPECT_FALSE(root->Find("panel")->activeSelf());

    // Removing run-time listeners keeps the persistent calls.
    button->onClick().RemoveAllListeners();
    EXPECT_EQ(button->onClick().GetPersistentEventCount(), 2);
}

TEST_F(SelectableTest, EventCallOnATargetWithoutTheComponentIsAnError) {
    auto target = GameObject::Create("plain", canvas.object.get());
    platform::UIEvent<> e;
    e.AddPersistentCall(target, "Slider.SetValue", 0.5);
    // The object exists but has no slider, so the call is reported in the log and Invoke still
    // returns normally.
    e.Invoke();
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "no Slider"));
    GameObject::DestroyImmediate(target);
    // The first error also contains the word Slider, so the log is emptied before the second call
    // is checked.
    log().Clear();
    e.Invoke();  // a gone target does nothing
    EXPECT_FALSE(log().Contains("Slider"));
}

}  // namespace
