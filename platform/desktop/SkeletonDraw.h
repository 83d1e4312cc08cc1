#pragma once
// Skeletons on the desktop renderer: the scene walk's drawers for skeleton renderers and skeleton graphics,
// and the regions of a posed skeleton as textured quads in output pixels (batched per atlas page).
#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/anim/Skeleton.h"
#include "platform/desktop/GraphicDrawing.h"

namespace platform {

namespace render {
// A skeleton renderer of the scene, and a skeleton graphic of a canvas (in its colour), clipped.
int SkeletonSortingOrder(const Component* renderer);
void DrawSkeletonRenderer(DrawContext& dc, Component* renderer, const Projector& proj, const Clip& clip);
void DrawSkeletonGraphic(DrawContext& dc, Graphic* graphic, RectTransform* rt, const Projector& proj,
                         const Clip& clip, Color color);
}  // namespace render

// Calls draw(texture, points, uvs, color) for every region of the mesh, back to front: four corners (bl, tl,
// tr, br) that `map` took from the skeleton's space to output pixels, and the region's colour times the tint.
template <class Map, class Draw>
void ForEachSkeletonQuad(const SkeletonMesh& mesh, const Map& map, Color tint, const Draw& draw) {
    auto channel = [](float v) {
        v = v > 0 ? (v < 1 ? v : 1) : 0;
        return static_cast<Uint8>(v * 255.f + 0.5f);
    };
    for (const auto& batch : mesh.batches) {
        if (!batch.texture) continue;
        for (int k = batch.firstIndex; k + 6 <= batch.firstIndex + batch.indexCount; k += 6) {
            const int first = mesh.indices[k];  // a region's four vertices are consecutive
            Vector2 p[4];
            SDL_FPoint uv[4];
            for (int i = 0; i < 4; ++i) {
                const SkeletonMesh::Vertex& v = mesh.vertices[first + i];
                p[i] = map(Vector2{v.x, v.y});
                uv[i] = {v.u, v.v};
            }
            const Color c = mesh.vertices[first].color;
            SDL_Color color{channel(c.r * tint.r), channel(c.g * tint.g), channel(c.b * tint.b),
                            channel(c.a * tint.a)};
            draw(*batch.texture, p, uv, color);
        }
    }
}

}  // namespace platform
