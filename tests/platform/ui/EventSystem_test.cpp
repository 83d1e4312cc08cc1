/*
 * Drives the event system with simulated taps, presses and moves, and checks which objects are
 * hit, in what order, and which hooks then run. Tests build canvases and images with the uitest
 * helpers, attach components that append to the fixture's events list, and compare that list.
 * Pointer input is queued and takes effect in the next frame, so Frames has to run between an
 * input and its check. Canvases made without a camera are laid out in screen pixels, with the
 * centre at (270, 480).
 */
#include "platform/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Mask.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::EventSystem;
using platform::GameObject;
using platform::PointerEvent;
using platform::Vector2;

// Records every pointer event it takes as "<object>:<event>".
class Recorder : public platform::Component,
                 public platform::PointerPressedHandler,
                 public platform::PointerReleasedHandler,
                 public platform::PointerClickedHandler,
                 public platform::PointerEnteredHandler,
                 public platform::PointerExitedHandler {
public:
    // The list is borrowed, not owned: it has to stay alive for as long as events can reach this
    // component.
    explicit Recorder(std::vector<std::string>* log) : log_(log) {}
    void OnPointerPressed(const PointerEvent&) override { Add("pressed"); }
    void OnPointerReleased(const PointerEvent&) override { Add("released"); }
    void OnPointerClicked(const PointerEvent& e) override {
        Add("clicked");
        lastClick = e;
    }
    void OnPointerEntered(const PointerEvent&) override { Add("entered"); }
    void OnPointerExited(const PointerEvent&) override { Add("exited"); }
    // A copy of the last click for a test to inspect. Reset it afterwards to let go of the objects
    // it names.
    PointerEvent lastClick;

private:
    void Add(const char* what) { log_->push_back(gameObject()->Name() + ":" + what); }
    std::vector<std::string>* log_;
};

// Takes clicks only.
class ClickOnly : public platform::Component, public platform::PointerClickedHandler {
public:
    explicit ClickOnly(std::vector<std::string>* log) : log_(log) {}
    void OnPointerClicked(const PointerEvent&) override {
        log_->push_back(gameObject()->Name() + ":clicked");
    }

private:
    std::vector<std::string>* log_;
};

// Overrides the hook without the handler interface: never called.
class Unmarked : public platform::Component {
public:
    // Component declares this hook itself, so the override compiles even without the handler
    // interface. The interface is what marks an object as taking the event.
    void OnPointerClicked(const PointerEvent&) override { ++calls; }
    int calls = 0;
};

// A cut-out: raycasts pass only outside its rect (the inverse of a mask).
class Hole : public platform::Mask {
public:
    bool IsRaycastLocationValid(Vector2 screenPoint, const platform::Camera* cam) override {
        // While disabled it accepts every point, so its children are hit as if there were no hole.
        if (!IsActiveAndEnabled()) return true;
        // False inside the rect drops hits on the children there, and the raycast goes on to what
        // lies beneath.
        return !platform::RectTransform::RectangleContainsScreenPoint(*rectTransform(), screenPoint, cam);
    }
};

class EventSystemTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        uitest::InstallScreen(engine(), 540, 960);
        es = EventSystem::Current();
        ASSERT_NE(es, nullptr);
    }

    // Gives the names in the order RaycastAll returns them, front to back. Nothing is sorted here,
    // so a test sees the event system's own order.
    std::vector<std::string> Names(Vector2 screen) {
        std::vector<std::string> out;
        for (auto& hit : es->RaycastAll(screen)) out.push_back(hit.gameObject->Name());
        return out;
    }

    // Queues a tap and runs the one frame that delivers it, from entering to leaving. Calling
    // es->Tap directly leaves the tap waiting, which is what a test of the queue itself needs.
    void Tap(Vector2 p) {
        es->Tap(p);
        Frames(1);
    }

    EventSystem* es = nullptr;
    std::vector<std::string> events;
};

// One arrangement of two canvases and the order in which their four images should be hit at the
// centre of the screen.
struct OrderCase {
    const char* name;
    float depthA, depthB;  // cameras of canvases A and B (both use A's camera when equal and shared)
    bool sharedCamera;
    int sortA, sortB;
    std::vector<std::string> expected;
};

TEST_F(EventSystemTest, RaycastOrderAcrossCamerasCanvasesAndHierarchy) {
    const OrderCase cases[] = {
        {"higher camera depth first", 24, 28, false, 0, 0, {"b_top", "b_bottom", "a_top", "a_bottom"}},
        {"camera depth beats sorting order",
         28,
         24,
         false,
         0,
         100,
         {"a_top", "a_bottom", "b_top", "b_bottom"}},
        {"one camera: higher sorting order first",
         24,
         24,
         true,
         3,
         1,
         {"a_top", "a_bottom", "b_top", "b_bottom"}},
        {"one camera: sorting order B", 24, 24, true, 1, 3, {"b_top", "b_bottom", "a_top", "a_bottom"}},
    };
    for (const auto& c : cases) {
        // Everything a case makes hangs below this root, so destroying it at the end leaves
        // nothing for the next case to hit.
        auto root = GameObject::Create("root");
        auto camA = uitest::MakeCamera("camA", {0, -100, -400}, c.depthA, 9.6f, root.get());
        auto camB =
            c.sharedCamera ? camA : uitest::MakeCamera("camB", {0, -100, -600}, c.depthB, 9.6f, root.get());
        auto a = uitest::MakeCanvas("A", camA, {1080, 1920}, 1, root.get());
        auto b = uitest::MakeCanvas("B", camB, {1080, 1920}, 1, root.get());
        a.canvas->SetSortingOrder(c.sortA);
        b.canvas->SetSortingOrder(c.sortB);
        // Later siblings draw above earlier ones.
        uitest::MakeImage("a_bottom", a.object.get(), {400, 400});
        uitest::MakeImage("a_top", a.object.get(), {200, 200});
        uitest::MakeImage("b_bottom", b.object.get(), {400, 400});
        uitest::MakeImage("b_top", b.object.get(), {200, 200});
        // Camera depth decides first, then sorting order between canvases of one camera, then the
        // hierarchy within a canvas. In the second case A's depth of 28 beats B's 24 although B
        // has sorting order 100.
        EXPECT_EQ(Names({270, 480}), c.expected) << c.name;
        // Outside the small images only the big ones are hit.
        auto outer = Names({270 + 75, 480});
        EXPECT_EQ(outer.size(), 2u) << c.name;
        GameObject::DestroyImmediate(root);
    }
}

TEST_F(EventSystemTest, DisabledCanvasRaycasterOrGraphicIsNotHit) {
    auto cam = uitest::MakeCamera("cam", {0, -100, -400}, 24, 9.6f);
    auto set = uitest::MakeCanvas("canvas", cam, {1080, 1920}, 1);
    auto image = uitest::MakeImage("image", set.object.get(), {400, 400});
    ASSERT_EQ(Names({270, 480}).size(), 1u);
    // Each switch is turned back on before the next one is tried, so that every empty answer has a
    // single cause.
    image->SetRaycastTarget(false);
    EXPECT_TRUE(Names({270, 480}).empty());
    image->SetRaycastTarget(true);
    set.object->GetComponent<platform::GraphicRaycaster>()->SetEnabled(false);
    EXPECT_TRUE(Names({270, 480}).empty());
    set.object->GetComponent<platform::GraphicRaycaster>()->SetEnabled(true);
    set.canvas->SetEnabled(false);
    EXPECT_TRUE(Names({270, 480}).empty());
    set.canvas->SetEnabled(true);
    image->gameObject()->SetActive(false);
    EXPECT_TRUE(Names({270, 480}).empty());
}

TEST_F(EventSystemTest, ClickGoesToTheNearestHandlerOnly) {
    auto set = uitest::MakeCanvas("canvas", nullptr);
    auto panel = uitest::MakeImage("panel", set.object.get(), {400, 400});
    panel->gameObject()->AddComponent<Recorder>(&events);
    auto button = uitest::MakeImage("button", panel->gameObject(), {100, 100}, {-100, 0});
    // Stands next to a ClickOnly on the same object, so one tap has to reach the button's listener
    // and the recording component alike.
    auto control = button->gameObject()->AddComponent<platform::Button>();
    int clicks = 0;
    control->onClick().AddListener([&] { ++clicks; });
    button->gameObject()->AddComponent<ClickOnly>(&events);  // every handler of the one object takes it
    auto label = uitest::MakeImage("label", button->gameObject(), {50, 20});
    auto unmarked = label->gameObject()->AddComponent<Unmarked>();

    // Overlay canvas: screen space, the panel centred at (270, 480). On the label inside the button:
    Tap({170, 480});
    // The button is the nearest handler for the press and the click, so the panel behind it hears
    // neither. Entering and leaving do reach ancestors, which is why the panel still records those
    // two.
    EXPECT_EQ(events, (std::vector<std::string>{"panel:entered", "button:clicked", "panel:exited"}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(unmarked->calls, 0);

    events.clear();
    // The panel spans x 70 to 470 and the button x 120 to 220, so 370 misses the button.
    Tap({370, 480});  // on the panel only
    EXPECT_EQ(events, (std::vector<std::string>{"panel:entered", "panel:pressed", "panel:released",
                                                "panel:clicked", "panel:exited"}));
    EXPECT_EQ(clicks, 1);
    auto* rec = panel->gameObject()->GetComponent<Recorder>();
    // The press and the final raycast name the same object, as they must for a click.
    EXPECT_EQ(rec->lastClick.pointerCurrentRaycast.gameObject.get(), panel->gameObject());
    EXPECT_EQ(rec->lastClick.pointerPress.get(), panel->gameObject());
    EXPECT_EQ(rec->lastClick.clickCount, 1);
    rec->lastClick = {};  // the event holds the panel that holds the recorder
}

TEST_F(EventSystemTest, PressHandlerAboveTakesThePressFromAClickOnlyObject) {
    // As with the engine's handler rules: the press goes to the nearest press handler (the panel), so a
    // click-only object below it gets no click.
    auto set = uitest::MakeCanvas("canvas", nullptr);
    auto panel = uitest::MakeImage("panel", set.object.get(), {400, 400});
    panel->gameObject()->AddComponent<Recorder>(&events);
    auto inner = uitest::MakeImage("inner", panel->gameObject(), {100, 100});
    inner->gameObject()->AddComponent<ClickOnly>(&events);
    Tap({270, 480});
    // The panel gets no click either: the nearest click handler is inner, which is not the object
    // that took the press.
    EXPECT_EQ(events,
              (std::vector<std::string>{"panel:entered", "panel:pressed", "panel:released", "panel:exited"}));
}

TEST_F(EventSystemTest, ReleaseElsewhereOrDragGivesNoClick) {
    auto set = uitest::MakeCanvas("canvas", nullptr);
    auto list = uitest::MakeImage("list", set.object.get(), {540, 960});
    // The scroll view is an ancestor of a but not of b, so a drag that starts on a has somewhere
    // to go.
    list->gameObject()->AddComponent<platform::ScrollRect>();
    auto a = uitest::MakeImage("a", list->gameObject(), {100, 100}, {-100, 0});
    auto b = uitest::MakeImage("b", set.object.get(), {100, 100}, {100, 0});
    a->gameObject()->AddComponent<ClickOnly>(&events);
    b->gameObject()->AddComponent<ClickOnly>(&events);

    // Pressed on a at x = 170 and released over b at x = 370, so neither of them is clicked.
    es->PointerDown({170, 480});
    es->PointerUp({370, 480});
    Frames(1);
    EXPECT_TRUE(events.empty());

    // A drag past the threshold goes to the scroll view and cancels the click.
    es->PointerDown({170, 480});
    es->PointerMove({170, 500});
    // The pointer is back where it was pressed, so what cancels the click is the 20-pixel move in
    // between and not the place of release.
    es->PointerUp({170, 480});
    Frames(1);
    EXPECT_TRUE(events.empty());

    // Below the threshold it is still a click.
    es->PointerDown({170, 480});
    // A move of 5 across and 3 up is just under 6 pixels, too short to start a drag.
    es->PointerMove({175, 483});
    es->PointerUp({175, 483});
    Frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"a:clicked"});
}

TEST_F(EventSystemTest, InputIsProcessedAtTheNextFrame) {
    auto set = uitest::MakeCanvas("canvas", nullptr);
    auto a = uitest::MakeImage("a", set.object.get(), {100, 100});
    a->gameObject()->AddComponent<ClickOnly>(&events);
    // Calls the event system directly, because the fixture's Tap would run the frame at once.
    es->Tap({270, 480});
    EXPECT_TRUE(events.empty());
    Frames(1);
    EXPECT_EQ(events.size(), 1u);
    // A tap ends with its release, so no touch is left over after its frame.
    EXPECT_TRUE(es->Touches().empty());
    // Held down without a release, so the touch is still listed after the frame under the id given
    // here.
    es->PointerDown({270, 480}, 3);
    Frames(1);
    auto touches = es->Touches();
    ASSERT_EQ(touches.size(), 1u);
    EXPECT_EQ(touches[0].id, 3);
    EXPECT_TRUE(es->IsPointerOverGameObject(3));
}

TEST_F(EventSystemTest, CanvasGroupThatBlocksNoRaycastsLetsThePointerThrough) {
    auto set = uitest::MakeCanvas("canvas", nullptr);
    auto back = uitest::MakeImage("back", set.object.get(), {400, 400});
    auto backButton = back->gameObject()->AddComponent<platform::Button>();
    int backClicks = 0;
    backButton->onClick().AddListener([&] { ++backClicks; });
    // The later sibling of the same size covers back completely, so back can be clicked only when
    // front lets the pointer through.
    auto front = uitest::MakeImage("front", set.object.get(), {400, 400});
    auto frontButton = front->gameObject()->AddComponent<platform::Button>();
    int frontClicks = 0;
    frontButton->onClick().AddListener([&] { ++frontClicks; });
    auto group = front->gameObject()->AddComponent<platform::CanvasGroup>();

    Tap({270, 480});
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0);

    // Not interactable: the front still takes the touch but does not react.
    group->SetInteractable(false);
    EXPECT_EQ(Names({270, 480}), (std::vector<std::string>{"front", "back"}));
    Tap({270, 480});
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0);
    EXPECT_EQ(frontButton->currentSelectionState(), platform::SelectionState::Disabled);

    // Blocking no raycasts: the touch reaches the back.
    group->SetBlocksRaycasts(false);
    // The group takes front out of the raycast altogether, which makes back the first hit.
    EXPECT_EQ(Names({270, 480}), std::vector<std::string>{"back"});
    Tap({270, 480});
    EXPECT_EQ(backClicks, 1);

    // A group that ignores its parents is not blocked by them.
    group->SetBlocksRaycasts(true);
    group->SetInteractable(true);
    auto parentGroup = set.object->AddComponent<platform::CanvasGroup>();
    // This group sits on the canvas object, above both images, so neither of them is hit.
    parentGroup->SetBlocksRaycasts(false);
    EXPECT_TRUE(Names({270, 480}).empty());
    group->SetIgnoreParentGroups(true);
    // Just front steps out of the parent's rule. The back image has no group of its own and still
    // follows the parent.
    EXPECT_EQ(Names({270, 480}), std::vector<std::string>{"front"});
}

TEST_F(EventSystemTest, MaskAndCutOutFilterRaycasts) {
    auto set = uitest::MakeCanvas("canvas", nullptr);
    auto below = uitest::MakeImage("below", set.object.get(), {540, 960});
    // A mask of 100 x 100 at the centre; its child is bigger but only hit inside the mask.
    auto maskImage = uitest::MakeImage("mask", set.object.get(), {100, 100});
    maskImage->gameObject()->AddComponent<platform::Mask>();
    uitest::MakeImage("masked", maskImage->gameObject(), {300, 300});
    // A child draws above its parent, so masked comes before mask, and the earlier sibling below
    // comes last.
    EXPECT_EQ(Names({270, 480}), (std::vector<std::string>{"masked", "mask", "below"}));
    // 120 pixels from the centre is inside the child's half width of 150 but outside the mask's
    // 50.
    EXPECT_EQ(Names({270 + 120, 480}), std::vector<std::string>{"below"});

    // A cut-out over a full-screen overlay: touches inside the hole reach what lies below.
    auto holeObject = uitest::MakeImage("hole", set.object.get(), {100, 100}, {0, 200});
    // The hole's own image must not be a target, or it could be hit itself. It is there to give
    // the hole its rect.
    holeObject->SetRaycastTarget(false);
    auto hole = holeObject->gameObject()->AddComponent<Hole>();
    // Has to be a child of the hole, since the filter applies to what hangs below it.
    uitest::MakeImage("dark", holeObject->gameObject(), {2000, 2000});
    // The hole is centred at y = 680 and reaches 50 pixels from there, so the point tested next,
    // at 51, lies just outside it.
    EXPECT_EQ(Names({270, 480 + 200}).front(), "below");
    EXPECT_EQ(Names({270, 480 + 200 + 51}).front(), "dark");
    hole->SetEnabled(false);
    EXPECT_EQ(Names({270, 480 + 200}).front(), "dark");
}

TEST_F(EventSystemTest, ExecuteDeliversToOneObjectWithoutSearchingAncestors) {
    auto set = uitest::MakeCanvas("canvas", nullptr);
    auto parent = uitest::MakeImage("parent", set.object.get(), {400, 400});
    parent->gameObject()->AddComponent<ClickOnly>(&events);
    auto child = uitest::MakeImage("child", parent->gameObject(), {100, 100});
    PointerEvent e;
    // Execute looks at the given object alone: the child has no click handler, so it returns false
    // and the parent hears nothing.
    EXPECT_FALSE(EventSystem::Execute(child->gameObject(), platform::PointerHook::Clicked, e));
    EXPECT_TRUE(events.empty());
    // GetEventHandler does climb the hierarchy, so from the child it finds the parent. A caller
    // who wants bubbling asks here first and passes the result to Execute.
    EXPECT_EQ(EventSystem::GetEventHandler(child->gameObject(), platform::PointerHook::Clicked),
              parent->gameObject());
    EXPECT_TRUE(EventSystem::Execute(parent->gameObject(), platform::PointerHook::Clicked, e));
    EXPECT_EQ(events, std::vector<std::string>{"parent:clicked"});
}

TEST_F(EventSystemTest, HandlerThatThrowsIsLoggedAndTheFrameGoesOn) {
    struct Thrower : platform::Component, platform::PointerClickedHandler {
        void OnPointerClicked(const PointerEvent&) override { throw std::runtime_error("boom"); }
    };
    auto set = uitest::MakeCanvas("canvas", nullptr);
    auto a = uitest::MakeImage("a", set.object.get(), {100, 100});
    a->gameObject()->AddComponent<Thrower>();
    // That this returns normally is part of the check: the exception must not get out of the
    // frame.
    Tap({270, 480});
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "boom"));
}

TEST_F(EventSystemTest, DestroyedPressTargetIsSafe) {
    auto set = uitest::MakeCanvas("canvas", nullptr);
    auto a = uitest::MakeImage("a", set.object.get(), {100, 100});
    a->gameObject()->AddComponent<Recorder>(&events);
    es->PointerDown({270, 480});
    // Delivers the press before the object goes. Without this frame the press would still be
    // queued when the object is destroyed.
    Frames(1);
    GameObject::DestroyImmediate(a->gameObject());
    // From here on the press belongs to an object that is gone. The move and the release must cope
    // with that, and the recorder hears no release, click or exit.
    es->PointerMove({280, 480});
    es->PointerUp({280, 480});
    Frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"a:entered", "a:pressed"}));
}

}  // namespace
