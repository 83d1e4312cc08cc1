/*
 * Collects textured, coloured triangles and sends them to SDL in as few draw calls as the drawing
 * order allows. Quad maps a rectangle to output pixels and passes it to Fan, which either copies
 * it directly through Blit or appends it to the buffers obtained from Triangles. A change of
 * texture or clip flushes what is pending first, so things appear in the order they were
 * requested. End must follow the last drawing, or the remaining triangles stay in the buffers.
 */
#include "platform/desktop/RenderBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/Screen.h"

namespace platform::render {

// Channels are limited to 0..1 and rounded, so 0.5 becomes 128; NaN and infinities count as 0.
SDL_Color ToSdl(Color c) {
    auto ch = [](float v) {
        return static_cast<Uint8>(std::lround(Clamp01(std::isfinite(v) ? v : 0.f) * 255.f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Output y runs down while screen y runs up, hence the negative d and the shift by outH. A
// 1000x500 screen on a 2000x1000 output gives a = 2, d = -2, ty = 1000, so screen (0, 0) lands at
// (0, 1000) and (0, 500) at (0, 0).
Projector MakeProjector(const Camera* camera, float outW, float outH) {
    Projector p;
    p.camera = camera;
    float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    p.screenToOut.a = outW / sw;
    p.screenToOut.d = -outH / sh;
    p.screenToOut.ty = outH;
    // Without a camera, world coordinates are taken as screen pixels.
    if (!camera) {
        p.worldToOut = p.screenToOut;
        return p;
    }
    // worldToOut is filled in only for an orthographic camera; with a perspective one it keeps its
    // default and must not be used.
    p.affine = camera->orthographic();
    if (p.affine) {
        // An orthographic view is affine in x and y: three points give it.
        Vector3 o = camera->WorldToScreenPoint({0, 0, 0});
        Vector3 ex = camera->WorldToScreenPoint({1, 0, 0});
        Vector3 ey = camera->WorldToScreenPoint({0, 1, 0});
        Affine2D c;
        // Each matrix column is how far the projected point moves for one unit along x or y; the
        // projected origin gives the translation.
        c.a = ex.x - o.x;
        c.b = ex.y - o.y;
        c.c = ey.x - o.x;
        c.d = ey.y - o.y;
        c.tx = o.x;
        c.ty = o.y;
        p.worldToOut = p.screenToOut * c;
    }
    return p;
}

bool Mapper::AxisAligned() const {
    // Only the off-diagonal terms are tested, so a quarter turn, though upright on screen, gives
    // false.
    return projector->affine && std::fabs(localToOut.b) < 1e-6f && std::fabs(localToOut.c) < 1e-6f;
}

Clip Mapper::Bounds(const Rect& r) const {
    // All four corners are mapped, since under rotation or mirroring any of them can be the
    // extreme one.
    Vector2 p[4] = {Map({r.x, r.y}), Map({r.x, r.yMax()}), Map({r.xMax(), r.yMax()}), Map({r.xMax(), r.y})};
    Clip c{p[0].x, p[0].y, p[0].x, p[0].y};
    for (auto& q : p) {
        c.x0 = std::min(c.x0, q.x);
        c.y0 = std::min(c.y0, q.y);
        c.x1 = std::max(c.x1, q.x);
        c.y1 = std::max(c.y1, q.y);
    }
    return c;
}

RenderBatch::RenderBatch(SDL_Renderer* renderer, SceneRenderer::Stats& stats) : r_(renderer), stats_(stats) {
    // A single white pixel lets plain colours take the same path as images, since the vertex
    // colour times white is that colour. The surface only refers to px, so it must be freed before
    // px goes out of scope.
    Uint32 px = 0xFFFFFFFFu;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(&px, 1, 1, 32, 4, SDL_PIXELFORMAT_ARGB8888);
    if (s) {
        white_ = SDL_CreateTextureFromSurface(r_, s);
        SDL_FreeSurface(s);
    }
    if (white_) SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
    SDL_RendererInfo info;
    preferBlits = SDL_GetRendererInfo(r_, &info) == 0 && info.name && std::strcmp(info.name, "software") == 0;
}

RenderBatch::~RenderBatch() {
    if (white_) SDL_DestroyTexture(white_);
}

bool RenderBatch::SetClip(const Clip& clip) {
    // Both edges round to the nearest pixel line, so clips that share an edge (the bands around a cut-out)
    // neither overlap nor leave a gap. A clip that rounds to nothing draws nothing: an empty rectangle would
    // turn clipping off.
    SDL_Rect rect{static_cast<int>(std::lround(clip.x0)), static_cast<int>(std::lround(clip.y0)), 0, 0};
    // The size comes from the rounded edges, not from a rounded width: 10.4 to 20.6 gives x = 10
    // and w = 21 - 10 = 11.
    rect.w = static_cast<int>(std::lround(clip.x1)) - rect.x;
    rect.h = static_cast<int>(std::lround(clip.y1)) - rect.y;
    if (rect.w <= 0 || rect.h <= 0) return false;
    SDL_RenderSetClipRect(r_, &rect);
    return true;
}

// With a clip that rounds to nothing the triangles are discarded, not kept for later. texture_ and
// clip_ stay, so more can be added under the same state.
void RenderBatch::Flush() {
    if (!indices_.empty() && SetClip(clip_)) {
        SDL_RenderGeometry(r_, texture_, verts_.data(), static_cast<int>(verts_.size()), indices_.data(),
                           static_cast<int>(indices_.size()));
        ++stats_.drawCalls;
        stats_.triangles += static_cast<int>(indices_.size() / 3);
    }
    verts_.clear();
    indices_.clear();
}

void RenderBatch::End() {
    Flush();
    texture_ = nullptr;
    // Lifts the clip so that later drawing on this renderer is not cut by the last one used here.
    SDL_RenderSetClipRect(r_, nullptr);
}

void RenderBatch::Use(SDL_Texture* texture, const Clip& clip) {
    if (texture != texture_ || !(clip == clip_)) {
        Flush();
        texture_ = texture;
        clip_ = clip;
    }
}

// The software renderer fills and copies rectangles far faster than it rasterises triangles: an upright
// rectangle goes that way there.
bool RenderBatch::Blit(SDL_Texture* texture, const Clip& clip, const Vector2* p, const SDL_FPoint* uv,
                       SDL_Color color) {
    // The tolerance, in output pixels, absorbs float noise from the mapping. False from here means
    // the shape is unsuitable and Fan must draw triangles; true means it is dealt with, even if
    // nothing was visible.
    constexpr float e = 1e-3f;
    // bl, tl, tr, br with the same x on the left and right and the same y at the top and bottom.
    if (std::fabs(p[0].x - p[1].x) > e || std::fabs(p[2].x - p[3].x) > e || std::fabs(p[1].y - p[2].y) > e ||
        std::fabs(p[0].y - p[3].y) > e || !(p[2].x > p[1].x) || !(p[0].y > p[1].y))
        return false;
    if (uv[0].x != uv[1].x || uv[2].x != uv[3].x || uv[1].y != uv[2].y || uv[0].y != uv[3].y ||
        !(uv[2].x > uv[1].x) || !(uv[0].y > uv[1].y))
        return false;
    // Whole pixels, rounded edge by edge, so neighbouring rectangles (a sliced image's cells) meet.
    int x0 = static_cast<int>(std::lround(p[1].x)), y0 = static_cast<int>(std::lround(p[1].y));
    SDL_Rect dst{x0, y0, static_cast<int>(std::lround(p[2].x)) - x0,
                 static_cast<int>(std::lround(p[0].y)) - y0};
    if (dst.w <= 0 || dst.h <= 0) return true;
    // Pending triangles were requested earlier and must land underneath. The direct SetClip below
    // does not disturb the batch, because Flush sets its own clip again before drawing.
    Flush();
    if (!SetClip(clip)) return true;
    if (texture == white_) {
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r_, color.r, color.g, color.b, color.a);
        SDL_RenderFillRect(r_, &dst);
    } else {
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        // Texture coordinates become whole texels, edge by edge as above: u from 0.25 to 0.75 on a
        // 64-texel width gives x = 16, w = 32.
        SDL_Rect src{static_cast<int>(std::lround(uv[1].x * tw)), static_cast<int>(std::lround(uv[1].y * th)),
                     0, 0};
        src.w = static_cast<int>(std::lround(uv[2].x * tw)) - src.x;
        src.h = static_cast<int>(std::lround(uv[0].y * th)) - src.y;
        if (src.w <= 0 || src.h <= 0) return true;
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
        SDL_RenderCopy(r_, texture, &src, &dst);
        // SDL keeps the modulation on the texture, so without this reset later copies of it would
        // be tinted too.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    ++stats_.drawCalls;
    stats_.triangles += 2;
    return true;
}

// All triangles share the first point, so the outline should be convex: five points give (0,1,2),
// (0,2,3), (0,3,4). Fewer than three points draw nothing.
void RenderBatch::Fan(SDL_Texture* texture, const Clip& clip, const Vector2* pos, const SDL_FPoint* uv, int n,
                      SDL_Color color) {
    if (n < 3) return;
    if (preferBlits && n == 4 && Blit(texture, clip, pos, uv, color)) return;
    Geometry g = Triangles(texture, clip);
    // Read after Triangles, because that call may flush and empty the vertex buffer, which would
    // make an earlier base wrong.
    int base = static_cast<int>(g.vertices.size());
    for (int i = 0; i < n; ++i) g.vertices.push_back({{pos[i].x, pos[i].y}, color, uv[i]});
    for (int i = 1; i + 1 < n; ++i) {
        g.indices.push_back(base);
        g.indices.push_back(base + i);
        g.indices.push_back(base + i + 1);
    }
}

// Hands out the live buffers for appending. Indices count from the start of the vertex buffer, so
// a caller must add its own base, and must finish before another call changes texture or clip.
RenderBatch::Geometry RenderBatch::Triangles(SDL_Texture* texture, const Clip& clip) {
    Use(texture, clip);
    return {verts_, indices_};
}

void RenderBatch::Quad(SDL_Texture* texture, const Clip& clip, const Mapper& m, const Rect& rect,
                       const UvRect& uv, SDL_Color color, bool snap) {
    if (rect.width <= 0 || rect.height <= 0) return;
    // Corners go bottom-left, top-left, top-right, bottom-right, the order Blit tests for.
    Vector2 p[4] = {m.Map({rect.x, rect.y}), m.Map({rect.x, rect.yMax()}), m.Map({rect.xMax(), rect.yMax()}),
                    m.Map({rect.xMax(), rect.y})};
    // Rounding each corner keeps the edges of an upright rectangle on whole pixels.
    if (snap)
        for (auto& q : p) q = {std::round(q.x), std::round(q.y)};
    // The rectangle's bottom takes v1 and its top v0, as v grows downwards in the image.
    SDL_FPoint t[4] = {{uv.u0, uv.v1}, {uv.u0, uv.v0}, {uv.u1, uv.v0}, {uv.u1, uv.v1}};
    Fan(texture, clip, p, t, 4, color);
}

}  // namespace platform::render
