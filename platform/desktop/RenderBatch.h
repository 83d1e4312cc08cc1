#pragma once
// The renderer's geometry and batching: where world and local points land in output pixels, and the
// triangles gathered per texture and clip rectangle into as few SDL draw calls as the order allows.
#include <SDL.h>

#include <vector>

#include "platform/desktop/Renderer.h"
#include "platform/ui/Camera.h"

namespace platform::render {

// Output pixels, top-left origin, half-open.
struct Clip {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return !(x1 > x0 && y1 > y0); }
    Clip Intersect(const Clip& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    bool Overlaps(const Clip& o) const { return !Intersect(o).Empty(); }
    bool operator==(const Clip&) const = default;
};

SDL_Color ToSdl(Color c);

// World positions to output pixels for one camera, or for the screen (overlays: world units are pixels).
struct Projector {
    const Camera* camera = nullptr;
    bool affine = true;
    Affine2D worldToOut;   // when affine (orthographic cameras and overlays)
    Affine2D screenToOut;  // screen pixels (bottom-left origin) to output pixels (top-left origin)

    Vector2 Map(Vector3 world) const {
        Vector3 p = affine ? worldToOut.Apply(world) : screenToOut.Apply(camera->WorldToScreenPoint(world));
        return {p.x, p.y};
    }
};

Projector MakeProjector(const Camera* camera, float outW, float outH);

// An element's local space to output pixels.
struct Mapper {
    const Projector* projector = nullptr;
    Affine2D localToWorld;
    Affine2D localToOut;  // when the projector is affine

    Mapper(const Projector& p, const Affine2D& l2w) : projector(&p), localToWorld(l2w) {
        if (p.affine) localToOut = p.worldToOut * l2w;
    }
    Vector2 Map(Vector2 local) const {
        if (projector->affine) {
            Vector3 o = localToOut.Apply({local.x, local.y, 0});
            return {o.x, o.y};
        }
        return projector->Map(localToWorld.Apply({local.x, local.y, 0}));
    }
    // No rotation or shear on screen: rectangles stay rectangles.
    bool AxisAligned() const;
    Clip Bounds(const Rect& r) const;
};

// Texture coordinates of a sprite's rectangle: u0/v0 at its top-left, u1/v1 at its bottom-right.
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    // The coordinates at a point of a local rectangle that the whole sprite covers.
    SDL_FPoint At(const Rect& r, Vector2 p) const {
        float fx = r.width != 0 ? (p.x - r.x) / r.width : 0;
        float fy = r.height != 0 ? (p.y - r.y) / r.height : 0;
        return {u0 + (u1 - u0) * fx, v1 + (v0 - v1) * fy};
    }
};

// The batch being gathered: one texture, one clip. Draw calls and triangles count into the stats.
class RenderBatch {
public:
    RenderBatch(SDL_Renderer* renderer, SceneRenderer::Stats& stats);
    ~RenderBatch();
    RenderBatch(const RenderBatch&) = delete;
    RenderBatch& operator=(const RenderBatch&) = delete;

    SDL_Renderer* renderer() const { return r_; }
    // A white pixel: untextured fills.
    SDL_Texture* white() const { return white_; }
    // Upright rectangles as fills and copies (see SceneRenderer::SetPreferBlits).
    bool preferBlits = false;

    // Draws what is gathered.
    void Flush();
    // Flushes and forgets the texture in use (at the end of a frame, before textures may go).
    void End();
    // False when the clip rounds to no pixel: nothing may be drawn then.
    bool SetClip(const Clip& clip);
    // A convex polygon as a fan from its first point.
    void Fan(SDL_Texture* texture, const Clip& clip, const Vector2* pos, const SDL_FPoint* uv, int n,
             SDL_Color color);
    // A local rectangle with texture coordinates for its corners.
    void Quad(SDL_Texture* texture, const Clip& clip, const Mapper& m, const Rect& rect, const UvRect& uv,
              SDL_Color color, bool snap = false);

    // For elements that make their own triangles: the batch's lists in the texture and clip (drawn first
    // when they differ); indices are positions in the whole vertex list.
    struct Geometry {
        std::vector<SDL_Vertex>& vertices;
        std::vector<int>& indices;
    };
    Geometry Triangles(SDL_Texture* texture, const Clip& clip);

private:
    void Use(SDL_Texture* texture, const Clip& clip);
    bool Blit(SDL_Texture* texture, const Clip& clip, const Vector2* p, const SDL_FPoint* uv,
              SDL_Color color);

    SDL_Renderer* r_;
    SceneRenderer::Stats& stats_;
    SDL_Texture* white_ = nullptr;
    std::vector<SDL_Vertex> verts_;
    std::vector<int> indices_;
    SDL_Texture* texture_ = nullptr;
    Clip clip_;
};

}  // namespace platform::render
