#pragma once
// Screen facts the UI reads (size, safe area, orientation, the display's current resolution), and the layer
// numbers. The facts come from the engine's Device service when one is installed, else from the defaults of a
// portrait phone (540 x 960); every UI class reads them here only.
#include "platform/core/Math.h"
#include "platform/device/Device.h"

namespace platform {

namespace Layers {
inline constexpr int Default = 0;
inline constexpr int TransparentFX = 1;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int Water = 4;
inline constexpr int UI = 5;
// A culling mask that sees every layer.
inline constexpr int Everything = -1;
constexpr int MaskOf(int layer) {
    return layer >= 0 && layer < 32 ? static_cast<int>(1u << layer) : 0;
}
}  // namespace Layers

class Screen {
public:
    static const DeviceFacts& Facts();
    // Pixels; never below 1, so callers can divide by them.
    static int width();
    static int height();
    static Vector2 size() { return {static_cast<float>(width()), static_cast<float>(height())}; }
    // Pixels, origin at the bottom left.
    static Rect safeArea();
    static ScreenOrientation orientation();
    static Resolution currentResolution();
};

}  // namespace platform
