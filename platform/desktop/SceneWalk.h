#pragma once
// The scene walk: cameras in depth order, then overlays; per camera the canvases and the scene's renderers it
// sees, sorted; inside a canvas the graphics in hierarchy order under their masks.
//
// What is drawn is looked up by component type in two tables (first match wins): graphics of canvases and
// renderers of the scene. A new kind of element is one entry in one of them (see SceneWalk.cpp).
#include <SDL.h>

#include <vector>

#include "platform/desktop/GraphicDrawing.h"

namespace platform {
class Canvas;
class GameObject;
}  // namespace platform

namespace platform::render {

struct GraphicDrawer {
    const TypeInfo& type;
    void (*draw)(DrawContext& dc, Graphic* graphic, RectTransform* rt, const Projector& proj,
                 const Clip& clip, Color color);
};

struct SceneDrawer {
    const TypeInfo& type;
    // Sorting order among the canvases and renderers a camera sees.
    int (*sortingOrder)(const Component* renderer);
    void (*draw)(DrawContext& dc, Component* renderer, const Projector& proj, const Clip& clip);
};

const std::vector<GraphicDrawer>& GraphicDrawers();
const std::vector<SceneDrawer>& SceneDrawers();

class SceneWalk {
public:
    SceneWalk(DrawContext dc, bool& recordNames) : dc_(dc), recordNames_(recordNames) {}
    // Clears the renderer's target and draws the frame.
    void Draw();

private:
    struct Item {
        Canvas* canvas = nullptr;
        Component* renderer = nullptr;
        const SceneDrawer* drawer = nullptr;
        int sortingOrder = 0;
        float distance = 0;
        long long order = 0;
    };
    struct RendererRef {
        Component* component;
        const SceneDrawer* drawer;
    };

    // `clip` holds the masks above, `unstenciled` only the rect masks and the viewport (for graphics that
    // draw outside the masks), `unmasked` the canvas's clip.
    void DrawObject(GameObject* go, const Projector& proj, Clip clip, Clip unstenciled, const Clip& unmasked,
                    bool top);
    void DrawCanvas(Canvas* canvas, const Projector& proj, const Clip& clip);
    static void CollectRenderers(GameObject* go, std::vector<RendererRef>& out);
    void TargetSize();
    Clip Viewport(const Camera* cam) const;

    DrawContext dc_;
    bool& recordNames_;
    float outW_ = 0, outH_ = 0;
};

}  // namespace platform::render
