#pragma once
// Pointer input for the UI: raycasts through every canvas raycaster, and the delivery of pointer events.
//
// Handling an event: a component overrides the pointer hook AND derives from the matching handler interface
// (PointerClickedHandler for OnPointerClicked, ...). The interface is what marks an object as a handler: an
// event goes to the nearest object up the hierarchy from the hit that has an active, enabled handler for it,
// and to that object's handlers only.
//
//   pressed   the nearest pressed-handler above the hit object; with none, the nearest click handler becomes
//             the pressed object (so a click still works)
//   released  the pressed object, wherever the pointer is
//   clicked   the pressed object, when the nearest click handler above the object under the release is the
//             same object and no drag has started
//   entered / exited   every object from the hit up to the first common ancestor with the previous hit
//   drags     the nearest drag handler above the press; it starts once the pointer has moved the drag
//             threshold, and then the pressed object gets its release and no click
//
// Input is fed with PointerDown/PointerMove/PointerUp (screen pixels, origin bottom left) by the desktop
// input, the command-line pointer script or a test; it is processed at the start of the next frame (or at
// once with ProcessPending). Touches have ids from 0; the mouse uses kMousePointerId.
#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace platform {

class Camera;
class GameObject;
class Graphic;
class GraphicRaycaster;

struct RaycastResult {
    std::shared_ptr<GameObject> gameObject;
    std::shared_ptr<Graphic> graphic;
    // The raycaster and its event camera (null for overlay canvases); valid while they live.
    const GraphicRaycaster* module = nullptr;
    const Camera* eventCamera = nullptr;
    float distance = 0;
    int depth = 0;         // drawing order within its root canvas, later drawn = higher
    int sortingOrder = 0;  // of the graphic's canvas
    int index = 0;         // position in the results before sorting
    Vector2 screenPosition;
    Vector3 worldPosition;

    bool isValid() const { return gameObject != nullptr; }
};

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

inline constexpr int kMousePointerId = -1;

struct PointerEvent {
    int pointerId = 0;
    PointerButton button = PointerButton::Left;
    Vector2 position;
    Vector2 delta;  // since the previous event of this pointer
    Vector2 pressPosition;
    Vector2 scrollDelta;
    float clickTime = 0;  // unscaled time of the last press
    int clickCount = 0;
    bool eligibleForClick = false;
    bool dragging = false;
    // The object the pointer is over now, and the hit when it was pressed.
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::shared_ptr<GameObject> pointerEnter;     // the object entered last
    std::shared_ptr<GameObject> pointerPress;     // the object that took the press
    std::shared_ptr<GameObject> rawPointerPress;  // the object hit by the press
    std::shared_ptr<GameObject> pointerDrag;
    std::vector<std::shared_ptr<GameObject>> hovered;
    const Camera* pressEventCamera() const { return pointerPressRaycast.eventCamera; }
    const Camera* enterEventCamera() const { return pointerCurrentRaycast.eventCamera; }
};

// Handler interfaces: derive from one and override the hook of the same name (it overrides the
// Component hook too).
class PointerPressedHandler {
public:
    virtual ~PointerPressedHandler() = default;
    virtual void OnPointerPressed(const PointerEvent& e) = 0;
};
class PointerReleasedHandler {
public:
    virtual ~PointerReleasedHandler() = default;
    virtual void OnPointerReleased(const PointerEvent& e) = 0;
};
class PointerClickedHandler {
public:
    virtual ~PointerClickedHandler() = default;
    virtual void OnPointerClicked(const PointerEvent& e) = 0;
};
class PointerEnteredHandler {
public:
    virtual ~PointerEnteredHandler() = default;
    virtual void OnPointerEntered(const PointerEvent& e) = 0;
};
class PointerExitedHandler {
public:
    virtual ~PointerExitedHandler() = default;
    virtual void OnPointerExited(const PointerEvent& e) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void OnBeginDrag(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent& e) = 0;
    virtual void OnEndDrag(const PointerEvent&) {}
};
class ScrollHandler {
public:
    virtual ~ScrollHandler() = default;
    virtual void OnScroll(const PointerEvent& e) = 0;
};

enum class PointerHook { Pressed, Released, Clicked, Entered, Exited, BeginDrag, Drag, EndDrag, Scroll };

class EventSystem : public EngineSystem {
public:
    struct PointerState {
        int id = 0;
        bool down = false;
        Vector2 position;
    };

    explicit EventSystem(Engine* engine);
    ~EventSystem() override;
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The running engine's event system, made and installed (as a service and a system) on first use; null
    // without an engine.
    static EventSystem* Current();

    // Input feed, queued until the next frame's start.
    void PointerDown(Vector2 screen, int pointerId = 0, PointerButton button = PointerButton::Left);
    void PointerMove(Vector2 screen, int pointerId = 0);
    void PointerUp(Vector2 screen, int pointerId = 0);
    void Scroll(Vector2 screen, Vector2 delta, int pointerId = kMousePointerId);
    // Down and up at one point.
    void Tap(Vector2 screen, int pointerId = 0);
    void ProcessPending();

    // Every UI hit under the screen point, front to back: higher camera depth first, then higher canvas
    // sorting order, then later drawn within a root canvas, then nearer.
    std::vector<RaycastResult> RaycastAll(Vector2 screen) const;
    bool IsPointerOverGameObject(int pointerId = kMousePointerId) const;
    // Pointers that are down now (touches first by id, then the mouse).
    std::vector<PointerState> PressedPointers() const;
    // Every touch that is down now, in id order (the mouse excluded).
    std::vector<PointerState> Touches() const;

    // Pixels a pressed pointer moves before a drag starts.
    float pixelDragThreshold() const { return dragThreshold_; }
    void SetPixelDragThreshold(float px) { dragThreshold_ = px; }

    // Delivery, usable directly (a click filter passing a click on): the event goes to the active, enabled
    // handlers on the target itself. True when there was one.
    static bool Execute(GameObject* target, PointerHook hook, const PointerEvent& e);
    // The nearest object from `go` up that has a handler for the hook; null when none.
    static GameObject* GetEventHandler(GameObject* go, PointerHook hook);
    // Execute on GetEventHandler(go, hook); returns the object that handled it.
    static GameObject* ExecuteHierarchy(GameObject* go, PointerHook hook, const PointerEvent& e);

    void BeginFrame() override;
    void AfterLateFrame() override;

private:
    struct Pointer;
    struct Op {
        enum Kind { Down, Move, Up, Scroll } kind;
        int id;
        Vector2 position;
        Vector2 delta;
        PointerButton button;
    };
    Pointer& PointerFor(int id);
    void HandleDown(Pointer& p, Vector2 pos, PointerButton button);
    void HandleMove(Pointer& p, Vector2 pos);
    void HandleUp(Pointer& p, Vector2 pos);
    void HandleScroll(Pointer& p, Vector2 pos, Vector2 delta);
    void EnterExit(Pointer& p, const std::shared_ptr<GameObject>& target);
    PointerEvent EventOf(const Pointer& p) const;

    Engine* engine_;
    std::vector<Op> queue_;
    std::vector<std::unique_ptr<Pointer>> pointers_;
    float dragThreshold_ = 10;
    bool processing_ = false;
};

}  // namespace platform
