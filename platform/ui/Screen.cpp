/*
 * Answers each query from the current engine's Device service, looked up anew on every call, so no
 * fact is cached here.
 */
#include "platform/ui/Screen.h"

#include <algorithm>

#include "platform/core/Engine.h"

namespace platform {

const DeviceFacts& Screen::Facts() {
    if (auto* e = Engine::Current())
        if (auto* d = e->services().Find<Device>()) return d->Facts();
    // Built on the first call that finds no device and kept from then on, so the returned
    // reference stays valid.
    static const DeviceFacts fallback;
    return fallback;
}

int Screen::width() {
    return std::max(1, Facts().screenWidth);
}
int Screen::height() {
    return std::max(1, Facts().screenHeight);
}

Rect Screen::safeArea() {
    const auto& s = Facts().safeArea;
    return {s.x, s.y, s.width, s.height};
}

ScreenOrientation Screen::orientation() {
    return Facts().orientation;
}
Resolution Screen::currentResolution() {
    return Facts().currentResolution;
}

}  // namespace platform
