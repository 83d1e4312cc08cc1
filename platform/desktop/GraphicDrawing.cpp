/*
 * Turns one canvas image, canvas text or world sprite into textured quads and triangle fans for
 * the shared RenderBatch. The element's rectangle stays in local units, with y upwards, until a
 * Mapper built from the projector and the transform's matrix takes it to output pixels. An element
 * without a texture, or whose mapped bounds miss the clip, is left out and not counted in the
 * frame's stats. Images then split by type into tiled, sliced, filled or plain drawing, and the
 * special forms fall back to one stretched quad when they do not apply.
 */
#include "platform/desktop/GraphicDrawing.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/SpriteRenderer.h"

namespace platform::render {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.f;

// Tiles are measured in local units: a sprite 64 pixels wide at 2 pixels per unit repeats every 32
// units. A false result means nothing has been added to the batch, so DrawImage can still draw the
// sprite stretched.
bool DrawTiled(RenderBatch& batch, SDL_Texture* texture, const Clip& clip, const Mapper& m, const Rect& rect,
               const UvRect& uv, Image* image, SDL_Color color) {
    auto sprite = image->activeSprite();
    float ppu = image->pixelsPerUnit();
    if (!sprite || !(ppu > 0)) return false;
    float tw = sprite->rect().width / ppu, th = sprite->rect().height / ppu;
    // The tile count is capped so that a tiny sprite in a huge rectangle cannot flood the batch:
    // 40 columns by 30 rows make 1200 and are refused. The negated comparisons also turn away NaN
    // sizes.
    if (!(tw > 0) || !(th > 0) || std::ceil(rect.width / tw) * std::ceil(rect.height / th) > 1024)
        return false;
    // The tolerance keeps rounding in the repeated additions from starting one more, hair-thin row
    // or column at the far edge.
    for (float y = rect.y; y < rect.yMax() - 1e-4f; y += th)
        for (float x = rect.x; x < rect.xMax() - 1e-4f; x += tw) {
            float w = std::min(tw, rect.xMax() - x), h = std::min(th, rect.yMax() - y);
            float fx = w / tw, fy = h / th;
            // A cut tile shows the matching part of the sprite, counted from its bottom-left,
            // where v is v1. In a rectangle 250 wide with tiles of 100, the third tile is 50 wide,
            // fx is 0.5 and u stops halfway.
            batch.Quad(texture, clip, m, Rect{x, y, w, h},
                       UvRect{uv.u0, uv.v1 + (uv.v0 - uv.v1) * fy, uv.u0 + (uv.u1 - uv.u0) * fx, uv.v1},
                       color);
        }
    return true;
}

// Cuts the rectangle and the sprite along the four border lines into nine cells and pairs them up.
// Corners keep their size, edges stretch along one axis and the centre along both. The border
// holds left, bottom, right and top in x, y, z and w.
void DrawSliced(RenderBatch& batch, SDL_Texture* texture, const Clip& clip, const Mapper& m, const Rect& rect,
                const UvRect& uv, Vector4 border, Image* image, SDL_Color color) {
    float ppu = image->pixelsPerUnit();
    if (!(ppu > 0)) ppu = 1;
    // Borders in local units; shrunk together when the rectangle is smaller than both.
    float l = border.x / ppu, b = border.y / ppu, rr = border.z / ppu, t = border.w / ppu;
    // Left 30 and right 10 in a width of 20 give k = 0.5, so they become 15 and 5 and the middle
    // column has no width. Without this the columns would overlap.
    if (l + rr > rect.width && l + rr > 0) {
        float k = rect.width / (l + rr);
        l *= k;
        rr *= k;
    }
    if (b + t > rect.height && b + t > 0) {
        float k = rect.height / (b + t);
        b *= k;
        t *= k;
    }
    // Texture coordinates of the sprite's border lines (v grows downwards).
    float du = uv.u1 - uv.u0, dv = uv.v1 - uv.v0;
    float uL = uv.u0, uR = uv.u1, vT = uv.v0, vB = uv.v1;
    float spriteW = 0, spriteH = 0;
    if (auto s = image->activeSprite()) {
        spriteW = s->rect().width;
        spriteH = s->rect().height;
    }
    // The texture lines use the borders in sprite pixels, not the shrunk local ones, so a squeezed
    // corner still shows its whole artwork. A sprite without a size puts the border lines on the
    // outer edges, which also avoids a division by zero.
    float uA = spriteW > 0 ? uL + du * (border.x / spriteW) : uL;
    float uB = spriteW > 0 ? uR - du * (border.z / spriteW) : uR;
    float vA = spriteH > 0 ? vT + dv * (border.w / spriteH) : vT;  // top border line
    float vC = spriteH > 0 ? vB - dv * (border.y / spriteH) : vB;  // bottom border line
    float xs[4] = {rect.x, rect.x + l, rect.xMax() - rr, rect.xMax()};
    float ys[4] = {rect.y, rect.y + b, rect.yMax() - t, rect.yMax()};
    float us[4] = {uL, uA, uB, uR};
    // Listed from bottom to top to run alongside ys, which is why a cell takes its upper v from yi
    // + 1.
    float vs[4] = {vB, vC, vA, vT};
    for (int yi = 0; yi < 3; ++yi)
        for (int xi = 0; xi < 3; ++xi) {
            if (xi == 1 && yi == 1 && !image->fillCenter()) continue;
            Rect cell{xs[xi], ys[yi], xs[xi + 1] - xs[xi], ys[yi + 1] - ys[yi]};
            UvRect cu{us[xi], vs[yi + 1], us[xi + 1], vs[yi]};
            batch.Quad(texture, clip, m, cell, cu, color);
        }
}

// Straight fills cut the rectangle and the texture together, so the image is uncovered rather than
// squashed. Radial fills become a triangle fan around the fill's centre.
void DrawFilled(RenderBatch& batch, SDL_Texture* texture, const Clip& clip, const Mapper& m, const Rect& rect,
                const UvRect& uv, Image* image, SDL_Color color) {
    float amount = image->fillAmount();
    if (amount <= 0) return;
    FillMethod method = image->fillMethod();
    if (method == FillMethod::Horizontal || method == FillMethod::Vertical) {
        Rect part = rect;
        if (method == FillMethod::Horizontal) {
            part.width = rect.width * amount;
            // Origin 1 anchors the fill at the far side: with an amount of 0.25 and a width of
            // 200, the part is 50 wide and starts 150 from the left.
            if (image->fillOrigin() == 1) part.x = rect.xMax() - part.width;
        } else {
            part.height = rect.height * amount;
            if (image->fillOrigin() == 1) part.y = rect.yMax() - part.height;
        }
        SDL_FPoint a = uv.At(rect, {part.x, part.yMax()}), b = uv.At(rect, {part.xMax(), part.y});
        batch.Quad(texture, clip, m, part, UvRect{a.x, a.y, b.x, b.y}, color);
        return;
    }
    Image::RadialFill fill;
    if (!image->GetRadialFill(fill)) {
        batch.Quad(texture, clip, m, rect, uv, color);
        return;
    }
    float sweep = std::fabs(fill.sweepDegrees);
    // A full turn needs no fan; its first and last rays would meet in the same point.
    if (sweep >= 360.f - 1e-3f) {
        batch.Quad(texture, clip, m, rect, uv, color);
        return;
    }
    if (sweep <= 1e-4f) return;
    Vector2 c{rect.x + rect.width * fill.center.x, rect.y + rect.height * fill.center.y};
    float dir = fill.sweepDegrees >= 0 ? 1.f : -1.f;
    // std::fmod keeps the sign of its input, so -90 has to be lifted to 270 before angles can be
    // compared along the sweep.
    auto wrap = [](float d) {
        float w = std::fmod(d, 360.f);
        return w < 0 ? w + 360.f : w;
    };
    // Where the ray from the centre at an angle leaves the rectangle.
    auto edge = [&](float degrees) {
        float dx = std::cos(degrees * kDegToRad), dy = std::sin(degrees * kDegToRad);
        // The cosine of 90 degrees is not exactly zero in floats; snapping it drops the vertical
        // sides from the search instead of dividing by a tiny number.
        if (std::fabs(dx) < 1e-6f) dx = 0;
        if (std::fabs(dy) < 1e-6f) dy = 0;
        float t = 1e30f;
        // The nearest side in the ray's direction wins, so the point lies on the outline even when
        // the ray would reach another side further out.
        if (dx > 0) t = std::min(t, (rect.xMax() - c.x) / dx);
        if (dx < 0) t = std::min(t, (rect.x - c.x) / dx);
        if (dy > 0) t = std::min(t, (rect.yMax() - c.y) / dy);
        if (dy < 0) t = std::min(t, (rect.y - c.y) / dy);
        if (!(t < 1e29f) || t < 0) t = 0;
        return Vector2{c.x + dx * t, c.y + dy * t};
    };
    struct Corner {
        float along;
        Vector2 p;
    };
    Corner corners[4];
    int n = 0;
    Vector2 rc[4] = {
        {rect.x, rect.y}, {rect.x, rect.yMax()}, {rect.xMax(), rect.yMax()}, {rect.xMax(), rect.y}};
    for (auto& p : rc) {
        float dx = p.x - c.x, dy = p.y - c.y;
        // A centre that sits on a corner has no direction to it, and the fan already starts there.
        if (std::fabs(dx) < 1e-6f && std::fabs(dy) < 1e-6f) continue;
        float a = std::atan2(dy, dx) / kDegToRad;
        // Corners are measured from the start angle in the direction of the sweep, so one test
        // serves both directions. From 90 degrees sweeping -90 around a square's centre, the
        // top-right corner at 45 lies 45 along and is kept; the bottom-right at -45 lies 135 along
        // and is not.
        float along = dir > 0 ? wrap(a - fill.startDegrees) : wrap(fill.startDegrees - a);
        if (along > 1e-4f && along < sweep - 1e-4f) corners[n++] = {along, p};
    }
    for (int i = 1; i < n; ++i)  // at most four: insertion order
        for (int j = i; j > 0 && corners[j].along < corners[j - 1].along; --j)
            std::swap(corners[j], corners[j - 1]);
    // Seven is the most there can be: the centre, the two ends of the sweep and four corners. The
    // corners must be in sweep order or the fan would fold over itself.
    Vector2 local[7];
    int k = 0;
    local[k++] = c;
    local[k++] = edge(fill.startDegrees);
    for (int i = 0; i < n; ++i) local[k++] = corners[i].p;
    local[k++] = edge(fill.startDegrees + fill.sweepDegrees);
    Vector2 out[7];
    SDL_FPoint tex[7];
    for (int i = 0; i < k; ++i) {
        out[i] = m.Map(local[i]);
        tex[i] = uv.At(rect, local[i]);
    }
    batch.Fan(texture, clip, out, tex, k, color);
}

}  // namespace

// The graphic must really be an Image, as the cast is unchecked. Without a sprite the batch's
// white texture is used, which leaves a plain rectangle in the tint.
void DrawImage(DrawContext& dc, Graphic* graphic, RectTransform* rt, const Projector& proj, const Clip& clip,
               Color tint) {
    auto* image = static_cast<Image*>(graphic);
    const SDL_Color color = ToSdl(tint);
    RenderBatch& batch = dc.batch;
    Rect rect = rt->rect();
    if (rect.width <= 0 || rect.height <= 0) return;
    Mapper m(proj, rt->LocalToWorld());
    // Tested before the page is looked up, so an image outside the clip never asks for its
    // texture.
    if (!m.Bounds(rect).Overlaps(clip)) return;
    SDL_Texture* texture = batch.white();
    UvRect uv;
    Vector4 border;
    float spriteAspect = 0;
    if (auto sprite = image->activeSprite()) {
        const PageTexture* page = dc.textures.Page(sprite->texture());
        if (!page) return;
        texture = page->texture;
        Rect sr = sprite->rect();
        float tw = static_cast<float>(page->width), th = static_cast<float>(page->height);
        uv = {sr.x / tw, sr.y / th, (sr.x + sr.width) / tw, (sr.y + sr.height) / th};
        border = sprite->border();
        if (sr.height > 0) spriteAspect = sr.width / sr.height;
    }
    if (!texture) return;
    ++dc.stats.graphics;
    ImageType type = image->type();
    // The rectangle shrinks to the sprite's shape and the spare room is shared out by the pivot. A
    // square sprite in 200 by 100 becomes 100 wide, and a pivot of 0.5 moves it 50 to the right.
    if (image->preserveAspect() && spriteAspect > 0 &&
        (type == ImageType::Simple || type == ImageType::Filled)) {
        Vector2 pivot = rt->pivot();
        float aspect = rect.width / rect.height;
        if (aspect > spriteAspect) {
            float w = rect.height * spriteAspect;
            rect.x += (rect.width - w) * pivot.x;
            rect.width = w;
        } else {
            float h = rect.width / spriteAspect;
            rect.y += (rect.height - h) * pivot.y;
            rect.height = h;
        }
    }
    switch (type) {
        case ImageType::Sliced:
            if (border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0) {
                DrawSliced(batch, texture, clip, m, rect, uv, border, image, color);
                return;
            }
            break;
        case ImageType::Filled:
            DrawFilled(batch, texture, clip, m, rect, uv, image, color);
            return;
        case ImageType::Tiled:
            if (spriteAspect > 0 && DrawTiled(batch, texture, clip, m, rect, uv, image, color)) return;
            break;
        default:
            break;
    }
    // Simple images end here, as do sliced ones without a border and tiled ones that DrawTiled
    // refused.
    batch.Quad(texture, clip, m, rect, uv, color);
}

// The sprite at its own size, repeated from the bottom-left corner, the last row and column cut. False

void DrawText(DrawContext& dc, Graphic* graphic, RectTransform* rt, const Projector& proj, const Clip& clip,
              Color tint) {
    // The cast is unchecked, so the caller must pass a Text. The string is laid out at its final
    // output size and the finished texture is placed by the alignment, instead of scaling glyphs
    // up afterwards.
    auto* text = static_cast<platform::Text*>(graphic);
    const SDL_Color color = ToSdl(tint);
    RenderBatch& batch = dc.batch;
    Rect rect = rt->rect();
    std::string shown = PlainText(text->text(), text->richText());
    if (shown.empty() || rect.width <= 0 || rect.height <= 0) return;
    Mapper m(proj, rt->LocalToWorld());
    if (!m.Bounds(rect).Overlaps(clip)) return;
    // Output pixels per local unit, across and up.
    Vector2 o = m.Map({rect.x, rect.y}), ex = m.Map({rect.x + 1, rect.y}), ey = m.Map({rect.x, rect.y + 1});
    float sx = std::hypot(ex.x - o.x, ex.y - o.y), sy = std::hypot(ey.x - o.x, ey.y - o.y);
    // A transform squashed flat has no usable scale, and the block's size is divided by both
    // values below.
    if (!(sx > 1e-6f) || !(sy > 1e-6f)) return;
    int style = static_cast<int>(text->fontStyle());
    // The alignment counts row by row from the top left: 4 gives column 1 and row 1, the middle of
    // both.
    int align = static_cast<int>(text->alignment()) % 3;
    int vertical = static_cast<int>(text->alignment()) / 3;
    bool wrap = true;
    int autoMin = 0, autoMax = 0;
    if (auto* label = dynamic_cast<RichLabel*>(text)) {
        wrap = label->enableWordWrapping();
        if (label->enableAutoSizing()) {
            autoMin = std::max(1, static_cast<int>(std::lround(label->fontSizeMin() * sy)));
            autoMax = std::max(autoMin, static_cast<int>(std::lround(label->fontSizeMax() * sy)));
        }
    }
    int pixels = std::clamp(static_cast<int>(std::lround(text->fontSize() * sy)), 1, kMaxFontPixels);
    // Zero stands for no wrapping here, and a zero autoMax or fitH for no automatic sizing. Only a
    // RichLabel can change either; a plain Text wraps at its rectangle.
    int wrapPx = wrap ? std::max(1, static_cast<int>(std::floor(rect.width * sx + 0.5f))) : 0;
    int fitH = autoMax > 0 ? static_cast<int>(std::floor(rect.height * sy + 0.5f)) : 0;
    TextLayout layout{
        pixels, style, wrapPx, align, text->lineSpacing(), autoMin, std::min(autoMax, kMaxFontPixels), fitH};
    const TextTexture* t = dc.textures.Text(shown, layout);
    if (!t) return;
    ++dc.stats.graphics;
    // The texture is measured in output pixels, so its size goes back to local units before it is
    // aligned. A block 40 high centred in a height of 100 has its top at 70.
    float w = t->width / sx, h = t->height / sy;
    float x = align == 0 ? rect.x : align == 1 ? rect.x + (rect.width - w) / 2 : rect.xMax() - w;
    float top = vertical == 0 ? rect.yMax() : vertical == 1 ? rect.y + (rect.height + h) / 2 : rect.y + h;
    Rect block{x, top - h, w, h};
    // Only upright, unmirrored text qualifies; d is negative because local y grows upwards and
    // output y downwards. The corners then use the texture's own pixel size, one texel to a pixel,
    // while turned text goes through the mapper below.
    if (m.AxisAligned() && m.localToOut.a > 0 && m.localToOut.d < 0) {
        // Whole pixels keep the glyphs sharp.
        Vector2 tl = m.Map({block.x, block.yMax()});
        float ox = std::round(tl.x) - tl.x, oy = std::round(tl.y) - tl.y;
        Vector2 p[4] = {{tl.x + ox, tl.y + oy + t->height},
                        {tl.x + ox, tl.y + oy},
                        {tl.x + ox + t->width, tl.y + oy},
                        {tl.x + ox + t->width, tl.y + oy + t->height}};
        SDL_FPoint uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        batch.Fan(t->texture, clip, p, uv, 4, color);
        return;
    }
    batch.Quad(t->texture, clip, m, block, UvRect{}, color);
}

void DrawSprite(DrawContext& dc, Component* renderer, const Projector& proj, const Clip& clip) {
    auto* sr = static_cast<SpriteRenderer*>(renderer);
    auto sprite = sr->sprite();
    Transform* tr = sr->transform();
    if (!sprite || !tr) return;
    const PageTexture* page = dc.textures.Page(sprite->texture());
    if (!page) return;
    Rect bounds = sr->localBounds();
    Mapper m(proj, tr->LocalToWorld());
    if (!m.Bounds(bounds).Overlaps(clip)) return;
    Rect s = sprite->rect();
    float tw = static_cast<float>(page->width), th = static_cast<float>(page->height);
    UvRect uv{s.x / tw, s.y / th, (s.x + s.width) / tw, (s.y + s.height) / th};
    // Flipping swaps texture coordinates only, so the quad and the clip test stay the same.
    if (sr->flipX()) std::swap(uv.u0, uv.u1);
    if (sr->flipY()) std::swap(uv.v0, uv.v1);
    ++dc.stats.sprites;
    dc.batch.Quad(page->texture, clip, m, bounds, uv, ToSdl(sr->color()));
}

}  // namespace platform::render
