/*
 * Draws posed skeletons for the scene walk, whether they stand in the scene or on a canvas. Both
 * drawers build a Mapper from the object's world matrix and pass the player's mesh to DrawMesh,
 * which adds each region to the batch as a four-corner fan. An object without a skeleton returns
 * before the stats count it.
 */
#include "platform/desktop/SkeletonDraw.h"

#include "platform/anim/SkeletonComponents.h"

namespace platform::render {
namespace {

void DrawMesh(DrawContext& dc, const SkeletonMesh& mesh, const Mapper& m, const Clip& clip, Color tint) {
    ForEachSkeletonQuad(
        mesh, [&m](Vector2 p) { return m.Map(p); }, tint,
        [&](const std::shared_ptr<Texture2D>& texture, const Vector2* p, const SDL_FPoint* uv, SDL_Color c) {
            // A region whose texture yields no page is left out, and the rest of the mesh still
            // draws.
            if (const PageTexture* page = dc.textures.Page(texture))
                dc.batch.Fan(page->texture, clip, p, uv, 4, c);
        });
}

}  // namespace

int SkeletonSortingOrder(const Component* renderer) {
    return static_cast<const SkeletonRenderer*>(renderer)->sortingOrder();
}

void DrawSkeletonRenderer(DrawContext& dc, Component* renderer, const Projector& proj, const Clip& clip) {
    auto* sr = static_cast<SkeletonRenderer*>(renderer);
    Transform* tr = sr->transform();
    if (!tr || !sr->skeleton()) return;
    ++dc.stats.sprites;
    DrawMesh(dc, sr->player().Mesh(), Mapper(proj, tr->LocalToWorld()), clip, sr->color());
}

void DrawSkeletonGraphic(DrawContext& dc, Graphic* graphic, RectTransform* rt, const Projector& proj,
                         const Clip& clip, Color color) {
    auto* g = static_cast<SkeletonGraphic*>(graphic);
    if (!g->skeleton()) return;
    ++dc.stats.graphics;
    Affine2D scale;
    // One factor for both axes keeps the skeleton's proportions.
    scale.a = scale.d = g->scale();
    DrawMesh(dc, g->player().Mesh(), Mapper(proj, rt->LocalToWorld() * scale), clip, color);
}

}  // namespace platform::render
