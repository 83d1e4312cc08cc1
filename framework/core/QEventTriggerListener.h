#pragma once
// Relays a widget's pointer events to plain handlers that receive the widget's scene object. The event data
// are not passed on. It takes the events as a handler of each (the event system delivers only to handlers).
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/ui/EventSystem.h"

namespace qelto {

class QEventTriggerListener : public platform::Component,
                              public platform::PointerClickedHandler,
                              public platform::PointerPressedHandler,
                              public platform::PointerReleasedHandler,
                              public platform::PointerEnteredHandler,
                              public platform::PointerExitedHandler {
    QTYPE(QEventTriggerListener, platform::Component)
public:
    using VoidDelegate = std::function<void(platform::GameObject*)>;

    // The relay on the object, added when it has none; null for no object.
    static QEventTriggerListener* Get(platform::GameObject* go);

    VoidDelegate onClick;
    VoidDelegate onDown;
    VoidDelegate onEnter;
    VoidDelegate onExit;
    VoidDelegate onUp;
    VoidDelegate onSelect;
    VoidDelegate onUpdateSelect;

    void OnPointerClicked(const platform::PointerEvent&) override { Relay(onClick); }
    void OnPointerPressed(const platform::PointerEvent&) override { Relay(onDown); }
    void OnPointerEntered(const platform::PointerEvent&) override { Relay(onEnter); }
    void OnPointerExited(const platform::PointerEvent&) override { Relay(onExit); }
    void OnPointerReleased(const platform::PointerEvent&) override { Relay(onUp); }
    // Selection events, for the event system that tracks a selected object.
    void OnSelected() { Relay(onSelect); }
    void OnUpdateSelected() { Relay(onUpdateSelect); }

    bool WantsFrameHooks() const override { return false; }

private:
    void Relay(const VoidDelegate& handler) {
        if (handler) handler(gameObject());
    }
};

}  // namespace qelto
