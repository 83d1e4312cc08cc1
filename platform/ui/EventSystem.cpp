/*
 * Turns queued pointer input into hook calls on the components of scene objects. The input
 * functions only append to a queue; BeginFrame lays out the canvases and then replays the queue in
 * order, one record per pointer id. Each step casts a ray through the registered raycasters,
 * updates which objects are hovered, and sends press, drag, click or scroll hooks through Execute.
 * The record carries a gesture from its press to its release, and handlers get a snapshot of it as
 * a PointerEvent.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <climits>

#include "platform/core/GameObject.h"
#include "platform/core/Hooks.h"
#include "platform/core/Time.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"

namespace platform {

// Lives on between gestures. The gesture's objects are held weakly, so one that has gone locks to
// null and its step is skipped.
struct EventSystem::Pointer {
    int id = 0;
    bool down = false;
    bool known = false;  // has had any input (a first move has no delta)
    PointerButton button = PointerButton::Left;
    Vector2 position, delta, pressPosition, scrollDelta;
    // Far enough in the past that a press at time 0 cannot count as the second of a double click.
    float clickTime = -1000;
    int clickCount = 0;
    bool eligibleForClick = false;
    bool dragging = false;
    RaycastResult current, pressRaycast;
    // Watch the cameras behind the raw pointers in the two raycast results, so EventOf can replace
    // a pointer whose camera has gone with null.
    std::weak_ptr<Object> currentCamera, pressCamera;
    std::weak_ptr<GameObject> enter, press, lastPress, rawPress, drag;
    // Objects that were sent Entered and are still owed an Exited.
    std::vector<std::weak_ptr<GameObject>> hovered;
};

namespace {

constexpr float kDoubleClickTime = 0.3f;

std::shared_ptr<GameObject> SelfOf(GameObject* go) {
    return go ? go->Self() : nullptr;
}

std::weak_ptr<Object> WeakCamera(const Camera* c) {
    if (!c) return {};
    return const_cast<Camera*>(c)->shared_from_this();
}

// Canvases that are not overlays get the lowest value, so overlay hits sort in front of them.
int SortOrderPriority(const GraphicRaycaster* m) {
    const Canvas* c = m ? m->canvas() : nullptr;
    if (c && c->rootCanvas()->renderMode() == RenderMode::ScreenSpaceOverlay)
        return c->effectiveSortingOrder();
    return INT_MIN;
}

long long RenderOrderPriority(const GraphicRaycaster* m) {
    const Canvas* c = m ? m->canvas() : nullptr;
    if (c && c->rootCanvas()->renderMode() == RenderMode::ScreenSpaceOverlay)
        return c->rootCanvas()->renderOrder();
    return LLONG_MIN;
}

// Returns whether a handler was found, whatever its call did. The active test comes right before
// each call, so a component disabled by an earlier handler is skipped.
template <class H, class F>
bool Deliver(const std::vector<std::shared_ptr<Component>>& comps, const char* hook, F&& call) {
    bool any = false;
    for (auto& c : comps) {
        if (!c->IsActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<H*>(c.get())) {
            any = true;
            SafeHook(c.get(), hook, [&] { call(*h); });
        }
    }
    return any;
}

// Must look for the same interface per hook as Execute does. Otherwise GetEventHandler would pick
// an object to which Execute then delivers nothing. The three drag hooks share one interface.
bool HasHandler(const GameObject* go, PointerHook hook) {
    for (auto& c : go->components()) {
        if (!c->IsActiveAndEnabled()) continue;
        Component* p = c.get();
        switch (hook) {
            case PointerHook::Pressed:
                if (dynamic_cast<PointerPressedHandler*>(p)) return true;
                break;
            case PointerHook::Released:
                if (dynamic_cast<PointerReleasedHandler*>(p)) return true;
                break;
            case PointerHook::Clicked:
                if (dynamic_cast<PointerClickedHandler*>(p)) return true;
                break;
            case PointerHook::Entered:
                if (dynamic_cast<PointerEnteredHandler*>(p)) return true;
                break;
            case PointerHook::Exited:
                if (dynamic_cast<PointerExitedHandler*>(p)) return true;
                break;
            case PointerHook::BeginDrag:
            case PointerHook::Drag:
            case PointerHook::EndDrag:
                if (dynamic_cast<DragHandler*>(p)) return true;
                break;
            case PointerHook::Scroll:
                if (dynamic_cast<ScrollHandler*>(p)) return true;
                break;
        }
    }
    return false;
}

}  // namespace

EventSystem::EventSystem(Engine* engine) : engine_(engine) {}

// The engine was given a raw pointer in Current(), so it has to drop it before this object goes.
EventSystem::~EventSystem() {
    if (engine_) engine_->RemoveSystem(this);
}

// Creates the event system on first request, one per engine, and returns null when no engine is
// current. The service store shares ownership, which keeps the returned pointer valid after the
// local one ends.
EventSystem* EventSystem::Current() {
    Engine* e = Engine::Current();
    if (!e) return nullptr;
    if (auto* es = e->services().Find<EventSystem>()) return es;
    auto es = std::make_shared<EventSystem>(e);
    e->services().Set<EventSystem>(es);
    e->AddSystem(es.get());
    return es.get();
}

// ---- input feed ----

void EventSystem::PointerDown(Vector2 screen, int pointerId, PointerButton button) {
    // Nothing is delivered here, so handlers may feed input too; it waits for ProcessPending. The
    // button counts only for a press, and the other operations just pass Left.
    queue_.push_back({Op::Down, pointerId, screen, {}, button});
}
void EventSystem::PointerMove(Vector2 screen, int pointerId) {
    queue_.push_back({Op::Move, pointerId, screen, {}, PointerButton::Left});
}
void EventSystem::PointerUp(Vector2 screen, int pointerId) {
    queue_.push_back({Op::Up, pointerId, screen, {}, PointerButton::Left});
}
void EventSystem::Scroll(Vector2 screen, Vector2 delta, int pointerId) {
    queue_.push_back({Op::Scroll, pointerId, screen, delta, PointerButton::Left});
}
void EventSystem::Tap(Vector2 screen, int pointerId) {
    PointerDown(screen, pointerId);
    PointerUp(screen, pointerId);
}

void EventSystem::ProcessPending() {
    // A handler that calls this again returns at once. What it queued is not lost, because the
    // outer loop runs until the queue is empty.
    if (processing_) return;
    processing_ = true;
    while (!queue_.empty()) {
        // The batch is moved out so that handlers can append to queue_ without disturbing the loop
        // over it. The clear matters because a moved-from vector has no guaranteed content.
        auto ops = std::move(queue_);
        queue_.clear();
        for (auto& op : ops) {
            // The reference stays good even if a handler causes new pointers to be added, since
            // the records are held by unique_ptr and do not move.
            Pointer& p = PointerFor(op.id);
            switch (op.kind) {
                case Op::Down:
                    HandleDown(p, op.position, op.button);
                    break;
                case Op::Move:
                    HandleMove(p, op.position);
                    break;
                case Op::Up:
                    HandleUp(p, op.position);
                    break;
                case Op::Scroll:
                    HandleScroll(p, op.position, op.delta);
                    break;
            }
        }
    }
    processing_ = false;
}

void EventSystem::BeginFrame() {
    // Layout comes before input so that hits are tested against current rects. The list is copied
    // in case it changes during the loop.
    for (auto* c : std::vector<Canvas*>(Canvas::allCanvases())) c->UpdateLayout();
    ProcessPending();
}

void EventSystem::AfterLateFrame() {
    // Unlike BeginFrame, this also runs the layout groups and syncs the subtrees.
    Canvas::ForceUpdateCanvases();
}

EventSystem::Pointer& EventSystem::PointerFor(int id) {
    for (auto& p : pointers_)
        if (p->id == id) return *p;
    auto p = std::make_unique<Pointer>();
    p->id = id;
    pointers_.push_back(std::move(p));
    // Ids 1, -1, 0, -2 end up as 0, 1, -2, -1. PressedPointers and Touches report in this order.
    std::sort(pointers_.begin(), pointers_.end(), [](const auto& a, const auto& b) {
        // Touches by id, the mouse (negative ids) after them.
        if ((a->id < 0) != (b->id < 0)) return a->id >= 0;
        return a->id < b->id;
    });
    // Looked up again because the sort may have moved the new record away from the end.
    for (auto& q : pointers_)
        if (q->id == id) return *q;
    return *pointers_.back();
}

// Builds a snapshot, so later changes to the record do not reach an event already made. Callers
// build a new one when handlers should see the new state.
PointerEvent EventSystem::EventOf(const Pointer& p) const {
    PointerEvent e;
    e.pointerId = p.id;
    e.button = p.button;
    e.position = p.position;
    e.delta = p.delta;
    e.pressPosition = p.pressPosition;
    e.scrollDelta = p.scrollDelta;
    e.clickTime = p.clickTime;
    e.clickCount = p.clickCount;
    e.eligibleForClick = p.eligibleForClick;
    e.dragging = p.dragging;
    e.pointerCurrentRaycast = p.current;
    e.pointerCurrentRaycast.eventCamera =
        p.currentCamera.expired() ? nullptr : static_cast<const Camera*>(p.currentCamera.lock().get());
    e.pointerPressRaycast = p.pressRaycast;
    e.pointerPressRaycast.eventCamera =
        p.pressCamera.expired() ? nullptr : static_cast<const Camera*>(p.pressCamera.lock().get());
    // The raycasters may have gone since; the hits keep their objects only.
    e.pointerCurrentRaycast.module = nullptr;
    e.pointerPressRaycast.module = nullptr;
    e.pointerEnter = p.enter.lock();
    e.pointerPress = p.press.lock();
    e.rawPointerPress = p.rawPress.lock();
    e.pointerDrag = p.drag.lock();
    for (auto& h : p.hovered)
        if (auto g = h.lock()) e.hovered.push_back(std::move(g));
    return e;
}

namespace {
// With nothing hit, the result has a null gameObject, which EnterExit takes as leaving everything.
RaycastResult FirstHit(const EventSystem& es, Vector2 pos) {
    auto hits = es.RaycastAll(pos);
    return hits.empty() ? RaycastResult{} : hits.front();
}
}  // namespace

void EventSystem::HandleDown(Pointer& p, Vector2 pos, PointerButton button) {
    if (p.down) HandleUp(p, p.position);  // a press without its release: finish the old one first
    // The first input of a pointer has no earlier position to measure from, so its delta is zero.
    p.delta = p.known ? pos - p.position : Vector2{};
    p.known = true;
    p.position = pos;
    p.pressPosition = pos;
    p.button = button;
    p.down = true;
    p.current = FirstHit(*this, pos);
    p.currentCamera = WeakCamera(p.current.eventCamera);
    // Hover is updated before the press, so an object gets Entered ahead of Pressed, also for a
    // touch that hovered nothing until now.
    EnterExit(p, p.current.gameObject);

    p.eligibleForClick = true;
    p.dragging = false;
    p.pressRaycast = p.current;
    p.pressCamera = p.currentCamera;
    p.press.reset();
    p.rawPress.reset();
    p.drag.reset();
    auto hit = p.current.gameObject;  // keeps the object while handlers run
    // Made before the click count is updated, so Pressed handlers see the count of the press
    // before; Released and Clicked see the new one.
    PointerEvent e = EventOf(p);
    // If nothing on the way up handles Pressed, the nearest Clicked handler becomes the pressed
    // object, so an object that only handles clicks can still be clicked.
    GameObject* pressed = ExecuteHierarchy(hit.get(), PointerHook::Pressed, e);
    if (!pressed) pressed = GetEventHandler(hit.get(), PointerHook::Clicked);
    float now = static_cast<float>(Time::unscaledTime());
    auto last = p.lastPress.lock();
    // Each press is compared with the one before it. Presses on one object at 1.0, 1.2 and 1.4
    // seconds count 1, 2, 3; another at 1.8 is 0.4 later and starts again at 1.
    if (pressed && last.get() == pressed && now - p.clickTime < kDoubleClickTime)
        ++p.clickCount;
    else
        p.clickCount = 1;
    p.clickTime = now;
    p.press = SelfOf(pressed);
    // The object actually hit, even when an ancestor handles the press. The drag target is
    // searched for separately and may be another object, such as a list around a button.
    p.rawPress = hit;
    p.drag = SelfOf(GetEventHandler(hit.get(), PointerHook::Drag));
}

void EventSystem::HandleMove(Pointer& p, Vector2 pos) {
    p.delta = p.known ? pos - p.position : Vector2{};
    p.known = true;
    p.position = pos;
    p.current = FirstHit(*this, pos);
    p.currentCamera = WeakCamera(p.current.eventCamera);
    // A touch that is not down hovers nothing; the mouse hovers.
    if (p.down || p.id < 0) EnterExit(p, p.current.gameObject);
    if (!p.down) return;
    auto drag = p.drag.lock();
    if (!drag || drag->IsDestroyed()) return;
    // Measured in a straight line from the press, not along the path. With a threshold of 10,
    // moving from (0, 0) to (6, 8) starts the drag. Once started, it goes on even if the pointer
    // comes back.
    if (!p.dragging && (pos - p.pressPosition).Length() >= dragThreshold_) {
        // Sent while dragging is still false in the event. The first Drag follows in this same
        // move, with the flag set.
        Execute(drag.get(), PointerHook::BeginDrag, EventOf(p));
        p.dragging = true;
    }
    if (!p.dragging) return;
    auto press = p.press.lock();
    // When a different object takes the drag, the pressed one gets Released now and loses its
    // click, as with a button inside a dragged list. If both are the same object, the press is
    // kept and releasing over it still clicks.
    if (press && press != drag) {
        Execute(press.get(), PointerHook::Released, EventOf(p));
        p.eligibleForClick = false;
        p.press.reset();
        p.rawPress.reset();
    }
    Execute(drag.get(), PointerHook::Drag, EventOf(p));
}

void EventSystem::HandleUp(Pointer& p, Vector2 pos) {
    // A release without a press only moves the pointer.
    if (!p.down) {
        HandleMove(p, pos);
        return;
    }
    // A release at a new place is handled as a move first, so the drag target gets a last Drag
    // there before EndDrag.
    if (!p.known || !(pos == p.position)) {
        HandleMove(p, pos);
    } else {
        // The scene may have changed since the last event of this pointer.
        p.current = FirstHit(*this, pos);
        p.currentCamera = WeakCamera(p.current.eventCamera);
    }
    auto hit = p.current.gameObject;
    // Built before the gesture is cleared below, so Released, Clicked and EndDrag all see the
    // press, the drag and the click flag as they were.
    PointerEvent e = EventOf(p);
    auto press = p.press.lock();
    if (press) Execute(press.get(), PointerHook::Released, e);
    // A click needs the nearest Clicked handler under the release to be the pressed object.
    // Pressing one child of a button and releasing over another child still counts.
    GameObject* upHandler = GetEventHandler(hit.get(), PointerHook::Clicked);
    if (press && press.get() == upHandler && p.eligibleForClick)
        Execute(press.get(), PointerHook::Clicked, e);
    auto drag = p.drag.lock();
    if (drag && p.dragging) Execute(drag.get(), PointerHook::EndDrag, e);
    // Copied even when empty. After a drag took the press away there is no last press, so the next
    // press counts as 1.
    p.lastPress = p.press;
    p.press.reset();
    p.rawPress.reset();
    p.drag.reset();
    p.dragging = false;
    p.eligibleForClick = false;
    p.down = false;
    // The mouse is updated here because a release in the same place refreshed the hit above
    // without any hover calls.
    if (p.id >= 0)
        EnterExit(p, nullptr);  // the finger has left the screen
    else
        EnterExit(p, hit);
}

void EventSystem::HandleScroll(Pointer& p, Vector2 pos, Vector2 delta) {
    if (!(pos == p.position)) HandleMove(p, pos);
    p.scrollDelta = delta;
    auto hit = p.current.gameObject;
    ExecuteHierarchy(hit.get(), PointerHook::Scroll, EventOf(p));
    // Cleared so that later events of this pointer do not carry an old scroll amount.
    p.scrollDelta = {};
}

// Moves the hover from the old object to the target by sending Exited up the old chain, then
// Entered up the new one. A null target exits everything. If the old object is gone, what is left
// of its chain is exited first and the target's whole chain is entered.
void EventSystem::EnterExit(Pointer& p, const std::shared_ptr<GameObject>& target) {
    auto enter = p.enter.lock();
    if (!target || !enter) {
        // Copied and cleared first, so the loop does not depend on p.hovered and the Exited events
        // carry an empty hovered list.
        auto hovered = p.hovered;
        p.hovered.clear();
        for (auto& h : hovered)
            if (auto g = h.lock()) Execute(g.get(), PointerHook::Exited, EventOf(p));
        if (!target) {
            p.enter.reset();
            return;
        }
        enter.reset();
    }
    if (enter == target) return;
    // The first common ancestor stays entered.
    GameObject* common = nullptr;
    // Climbing from the old object finds the nearest shared ancestor. Going from button A to
    // button B in one panel exits A and enters B, while the panel and everything above it get no
    // calls.
    if (enter)
        for (GameObject* a = enter.get(); a && !common; a = a->parent())
            for (GameObject* b = target.get(); b; b = b->parent())
                if (a == b) {
                    common = a;
                    break;
                }
    if (enter) {
        for (GameObject* g = enter.get(); g && g != common; g = g->parent()) {
            auto keep = g->Self();
            Execute(g, PointerHook::Exited, EventOf(p));
            // Drops this object from the list, and expired entries with it.
            std::erase_if(p.hovered, [g](const std::weak_ptr<GameObject>& w) {
                auto s = w.lock();
                return !s || s.get() == g;
            });
        }
    }
    // Set between the two loops: Exited events above still name the old object as pointerEnter,
    // and Entered events below name the new one.
    p.enter = target;
    for (GameObject* g = target.get(); g && g != common; g = g->parent()) {
        auto keep = g->Self();
        Execute(g, PointerHook::Entered, EventOf(p));
        // Added after the call, so an object's own Entered event does not list it as hovered yet.
        p.hovered.push_back(keep);
    }
}

// ---- queries ----

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen) const {
    std::vector<RaycastResult> results;
    // A copy, so the loop does not depend on the shared list staying unchanged.
    auto raycasters = GraphicRaycaster::all();
    for (auto* r : raycasters) r->Raycast(screen, results);
    std::stable_sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
        // Camera depth and overlay order matter only between different raycasters. Two hits from
        // cameras of different depth are settled by the higher depth; otherwise the higher overlay
        // sorting order wins, then the overlay root enabled later.
        if (a.module != b.module) {
            if (a.eventCamera && b.eventCamera && a.eventCamera->depth() != b.eventCamera->depth())
                return a.eventCamera->depth() > b.eventCamera->depth();
            int sa = SortOrderPriority(a.module), sb = SortOrderPriority(b.module);
            if (sa != sb) return sa > sb;
            long long ra = RenderOrderPriority(a.module), rb = RenderOrderPriority(b.module);
            if (ra != rb) return ra > rb;
        }
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        // Each walk from a root counts from 0, so depths are compared only between raycasters that
        // share a root raycaster.
        if (a.depth != b.depth && a.module->rootRaycaster() == b.module->rootRaycaster())
            return a.depth > b.depth;
        // The nearer hit comes first; overlay hits all have distance 0, so for them this falls
        // through to the index.
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.index < b.index;
    });
    return results;
}

// Answers from the pointer's last processed event without a new raycast, so input still in the
// queue does not count. An id that was never seen gives false.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    for (auto& p : pointers_)
        if (p->id == pointerId) return p->current.gameObject && !p->current.gameObject->IsDestroyed();
    return false;
}

std::vector<EventSystem::PointerState> EventSystem::PressedPointers() const {
    std::vector<PointerState> out;
    for (auto& p : pointers_)
        if (p->down) out.push_back({p->id, true, p->position});
    return out;
}

// Leaves out negative ids, which belong to the mouse; PressedPointers includes them.
std::vector<EventSystem::PointerState> EventSystem::Touches() const {
    std::vector<PointerState> out;
    for (auto& p : pointers_)
        if (p->down && p->id >= 0) out.push_back({p->id, true, p->position});
    return out;
}

// ---- delivery ----

bool EventSystem::Execute(GameObject* target, PointerHook hook, const PointerEvent& e) {
    if (!target || target->IsDestroyed()) return false;
    // Holds the object while its hooks run. The component list is copied as well, so a hook that
    // adds or removes components does not disturb the delivery loop.
    auto keep = target->Self();
    auto comps = target->components();
    switch (hook) {
        case PointerHook::Pressed:
            return Deliver<PointerPressedHandler>(comps, "OnPointerPressed",
                                                  [&](PointerPressedHandler& h) { h.OnPointerPressed(e); });
        case PointerHook::Released:
            return Deliver<PointerReleasedHandler>(
                comps, "OnPointerReleased", [&](PointerReleasedHandler& h) { h.OnPointerReleased(e); });
        case PointerHook::Clicked:
            return Deliver<PointerClickedHandler>(comps, "OnPointerClicked",
                                                  [&](PointerClickedHandler& h) { h.OnPointerClicked(e); });
        case PointerHook::Entered:
            return Deliver<PointerEnteredHandler>(comps, "OnPointerEntered",
                                                  [&](PointerEnteredHandler& h) { h.OnPointerEntered(e); });
        case PointerHook::Exited:
            return Deliver<PointerExitedHandler>(comps, "OnPointerExited",
                                                 [&](PointerExitedHandler& h) { h.OnPointerExited(e); });
        case PointerHook::BeginDrag:
            return Deliver<DragHandler>(comps, "OnBeginDrag", [&](DragHandler& h) { h.OnBeginDrag(e); });
        case PointerHook::Drag:
            return Deliver<DragHandler>(comps, "OnDrag", [&](DragHandler& h) { h.OnDrag(e); });
        case PointerHook::EndDrag:
            return Deliver<DragHandler>(comps, "OnEndDrag", [&](DragHandler& h) { h.OnEndDrag(e); });
        case PointerHook::Scroll:
            return Deliver<ScrollHandler>(comps, "OnScroll", [&](ScrollHandler& h) { h.OnScroll(e); });
    }
    return false;
}

// The search includes the object itself, and the nearest match wins. Destroyed objects are passed
// over, but the walk goes on to their parents.
GameObject* EventSystem::GetEventHandler(GameObject* go, PointerHook hook) {
    for (GameObject* g = go; g; g = g->parent())
        if (!g->IsDestroyed() && HasHandler(g, hook)) return g;
    return nullptr;
}

// One object at most receives the event; it does not travel on to handlers further up. HandleDown
// uses the returned object as the pressed one.
GameObject* EventSystem::ExecuteHierarchy(GameObject* go, PointerHook hook, const PointerEvent& e) {
    GameObject* handler = GetEventHandler(go, hook);
    if (handler) Execute(handler, hook, e);
    return handler;
}

}  // namespace platform
