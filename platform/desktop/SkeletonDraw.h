#pragma once
// Skeletons on the desktop renderer: the scene walk that finds skeleton renderers, and the conversion of a
// posed skeleton's triangles into SDL vertices (SDL_RenderGeometry draws them, one batch per atlas page).
#include <SDL.h>

#include <vector>

#include "platform/anim/Skeleton.h"

namespace platform {

class GameObject;
class SkeletonRenderer;

// Enabled skeleton renderers under the object (active ones only), in hierarchy order.
void CollectSkeletonRenderers(GameObject* go, std::vector<SkeletonRenderer*>& out);

// Appends one batch of the mesh: `map` takes a point of the skeleton's space to output pixels; colours are
// multiplied by the tint.
template <class Map>
void AppendSkeletonBatch(const SkeletonMesh& mesh, const SkeletonMesh::Batch& batch, const Map& map,
                         Color tint, std::vector<SDL_Vertex>& verts, std::vector<int>& indices) {
    auto channel = [](float v) {
        v = v > 0 ? (v < 1 ? v : 1) : 0;
        return static_cast<Uint8>(v * 255.f + 0.5f);
    };
    // The batch's vertices are the ones its indices name: four per region, in order.
    int first = batch.indexCount > 0 ? mesh.indices[batch.firstIndex] : 0;
    int count = batch.indexCount / 6 * 4;
    int base = static_cast<int>(verts.size());
    for (int i = first; i < first + count; ++i) {
        const SkeletonMesh::Vertex& v = mesh.vertices[i];
        Vector2 p = map(Vector2{v.x, v.y});
        verts.push_back({{p.x, p.y},
                         {channel(v.color.r * tint.r), channel(v.color.g * tint.g),
                          channel(v.color.b * tint.b), channel(v.color.a * tint.a)},
                         {v.u, v.v}});
    }
    for (int k = batch.firstIndex; k < batch.firstIndex + batch.indexCount; ++k)
        indices.push_back(mesh.indices[k] - first + base);
}

}  // namespace platform
