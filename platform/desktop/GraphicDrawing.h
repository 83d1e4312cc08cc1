#pragma once
// Drawing one element: an image or a text of a canvas in its rect transform's rectangle, or a world sprite.
// The scene walk (SceneWalk.h) picks the function by the component's type.
#include <SDL.h>

#include "platform/desktop/RenderBatch.h"
#include "platform/desktop/RenderTextures.h"
#include "platform/ui/RectTransform.h"

namespace platform {
class Graphic;
}

namespace platform::render {

// What drawing an element needs: the batch, the textures and the frame's counts.
struct DrawContext {
    RenderBatch& batch;
    RenderTextures& textures;
    SceneRenderer::Stats& stats;
};

// A graphic of a canvas in its colour (tints and group alpha applied), clipped.
void DrawImage(DrawContext& dc, Graphic* image, RectTransform* rt, const Projector& proj, const Clip& clip,
               Color color);
void DrawText(DrawContext& dc, Graphic* text, RectTransform* rt, const Projector& proj, const Clip& clip,
              Color color);
// A renderer of the scene, in its own colour, clipped to the camera's viewport.
void DrawSprite(DrawContext& dc, Component* sprite, const Projector& proj, const Clip& clip);

}  // namespace platform::render
