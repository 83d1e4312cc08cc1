/*
 * Draws a whole frame by walking cameras, canvases and scene objects and handing what it finds to
 * the draw function listed for its type. For each camera, Draw puts the visible canvases and
 * renderers in one sorted list and draws it; overlay canvases follow after the last camera. A
 * canvas is drawn by a recursive walk that narrows the clips at masks on the way down. Geometry
 * gathers in the shared batch, which has to be flushed before direct SDL fills and ended before
 * the texture caches are swept.
 */
#include "platform/desktop/SceneWalk.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/anim/SkeletonComponents.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/desktop/SkeletonDraw.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Mask.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SpriteRenderer.h"

namespace platform::render {
namespace {

// Returns the first match, or null. It tests the component's own enabled flag and not whether the
// object is active, which DrawObject has checked before.
template <class T>
T* EnabledOn(const GameObject* go) {
    for (auto& c : go->components())
        if (!c->IsDestroyed() && c->enabled() && c->Type().Is(T::StaticType()))
            return static_cast<T*>(c.get());
    return nullptr;
}

// The first matching entry wins, and Is also accepts derived types, so an entry for a derived type
// must stand before one for its base.
const GraphicDrawer* GraphicDrawerFor(const TypeInfo& type) {
    for (const GraphicDrawer& d : GraphicDrawers())
        if (type.Is(d.type)) return &d;
    return nullptr;
}

const SceneDrawer* SceneDrawerFor(const TypeInfo& type) {
    for (const SceneDrawer& d : SceneDrawers())
        if (type.Is(d.type)) return &d;
    return nullptr;
}

// The area of `outer` outside `hole` (a part of it), as up to four bands: above, below, left, right.
std::array<Clip, 4> Outside(const Clip& outer, const Clip& hole) {
    // For an outer 0,0 to 100,100 and a hole 20,30 to 60,70, the bands are 0,0 to 100,30, then
    // 0,70 to 100,100, 0,30 to 20,70 and 60,30 to 100,70. The side bands have just the hole's
    // height, so no pixel is drawn twice.
    if (hole.Empty()) return {outer, Clip{}, Clip{}, Clip{}};
    return {Clip{outer.x0, outer.y0, outer.x1, hole.y0}, Clip{outer.x0, hole.y1, outer.x1, outer.y1},
            Clip{outer.x0, hole.y0, hole.x0, hole.y1}, Clip{hole.x1, hole.y0, outer.x1, hole.y1}};
}

// The cast relies on the drawer table, which pairs this function with SpriteRenderer.
int SpriteSortingOrder(const Component* renderer) {
    return static_cast<const SpriteRenderer*>(renderer)->sortingOrder();
}

}  // namespace

const std::vector<GraphicDrawer>& GraphicDrawers() {
    static const std::vector<GraphicDrawer> drawers = {
        {Image::StaticType(), DrawImage},
        {Text::StaticType(), DrawText},
        {SkeletonGraphic::StaticType(), DrawSkeletonGraphic},
    };
    return drawers;
}

const std::vector<SceneDrawer>& SceneDrawers() {
    static const std::vector<SceneDrawer> drawers = {
        {SpriteRenderer::StaticType(), SpriteSortingOrder, DrawSprite},
        {SkeletonRenderer::StaticType(), SkeletonSortingOrder, DrawSkeletonRenderer},
    };
    return drawers;
}

// Draws the object's own graphics, then its children in order, so children cover their parent.
// `clip` is narrowed by masks and rect masks, `unstenciled` by rect masks alone, and `unmasked` is
// the canvas's clip, passed down unchanged for graphics that are not maskable.
void SceneWalk::DrawObject(GameObject* go, const Projector& proj, Clip clip, Clip unstenciled,
                           const Clip& unmasked, bool top) {
    if (!go->activeInHierarchy()) return;
    // `top` marks the canvas the walk started from. Without it, a nested canvas with its own
    // sorting would return here when its own turn comes and would not be drawn.
    if (!top)
        if (auto* nested = EnabledOn<Canvas>(go); nested && nested->overrideSorting())
            return;  // its own item
    auto* rt = dynamic_cast<RectTransform*>(go->transform());
    // A mask clips what is below it (its own graphic shows in its own shape); a rect mask clips its own
    // object's graphics as well. The clip without the masks' stencil is kept for graphics that draw outside
    // the masks.
    Clip below = clip, own = clip, belowUnstenciled = unstenciled, ownUnstenciled = unstenciled;
    bool hideGraphic = false;
    if (rt) {
        if (auto* mask = EnabledOn<Mask>(go); mask && mask->MaskEnabled()) {
            Mapper m(proj, rt->LocalToWorld());
            below = below.Intersect(m.Bounds(rt->rect()));
            // Hiding the mask's graphic leaves the clip in force for the children.
            hideGraphic = !mask->showMaskGraphic();
        }
        if (auto* rect = EnabledOn<RectMask2D>(go)) {
            Mapper m(proj, rt->LocalToWorld());
            Clip r = m.Bounds(rect->clipRect());
            below = below.Intersect(r);
            own = own.Intersect(r);
            belowUnstenciled = belowUnstenciled.Intersect(r);
            ownUnstenciled = ownUnstenciled.Intersect(r);
        }
    }
    if (rt && !hideGraphic) {
        for (auto& c : go->components()) {
            if (c->IsDestroyed() || !c->IsActiveAndEnabled() || !c->Type().Is(Graphic::StaticType()))
                continue;
            auto* g = static_cast<Graphic*>(c.get());
            Color ec = g->EffectiveColor();
            // Written this way round so that a NaN alpha is skipped too.
            if (!(ec.a > 0)) continue;
            const GraphicDrawer* drawer = GraphicDrawerFor(g->Type());
            if (!drawer) continue;
            if (g->maskable() && g->maskComparison() == Graphic::MaskCompare::NotEqual) {
                // Everywhere the masks' stencil is not: the clip without it, less the masks' rectangle. The
                // parts count as one graphic drawn.
                int parts = 0;
                // If the masks leave `own` empty, the whole unstenciled clip comes back as a
                // single part.
                for (const Clip& part : Outside(ownUnstenciled, own)) {
                    if (part.Empty()) continue;
                    drawer->draw(dc_, g, rt, proj, part, ec);
                    ++parts;
                }
                if (parts > 1) dc_.stats.graphics -= parts - 1;
                continue;
            }
            const Clip& use = g->maskable() ? own : unmasked;
            if (use.Empty()) continue;
            drawer->draw(dc_, g, rt, proj, use, ec);
        }
    }
    if (below.Empty() && belowUnstenciled.Empty()) return;  // nothing below can show
    for (size_t i = 0; i < go->children().size(); ++i) {
        GameObject* child = go->children()[i].get();
        if (child && !child->IsDestroyed()) DrawObject(child, proj, below, belowUnstenciled, unmasked, false);
    }
}

void SceneWalk::DrawCanvas(Canvas* canvas, const Projector& proj, const Clip& clip) {
    ++dc_.stats.canvases;
    if (recordNames_) dc_.stats.canvasNames.push_back(canvas->gameObject()->Name());
    // No mask has been met yet, so the three clips start out equal.
    DrawObject(canvas->gameObject(), proj, clip, clip, clip, true);
}

// An inactive object ends the walk for its whole subtree. Parents are listed before their
// children, and Draw later uses this order to settle ties.
void SceneWalk::CollectRenderers(GameObject* go, std::vector<RendererRef>& out) {
    if (!go || go->IsDestroyed() || !go->activeInHierarchy()) return;
    for (auto& c : go->components()) {
        if (c->IsDestroyed() || !c->IsActiveAndEnabled()) continue;
        if (const SceneDrawer* drawer = SceneDrawerFor(c->Type())) out.push_back({c.get(), drawer});
    }
    for (auto& child : go->children()) CollectRenderers(child.get(), out);
}

// A texture set as render target takes precedence over the window's output.
void SceneWalk::TargetSize() {
    int w = 0, h = 0;
    if (SDL_Texture* target = SDL_GetRenderTarget(dc_.batch.renderer()))
        SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    else
        SDL_GetRendererOutputSize(dc_.batch.renderer(), &w, &h);
    outW_ = static_cast<float>(w);
    outH_ = static_cast<float>(h);
}

Clip SceneWalk::Viewport(const Camera* cam) const {
    Rect px = cam->pixelRect();
    // Scales from screen to output pixels and flips y, as camera rectangles start at the bottom
    // left. With an 800x600 screen and a 1600x1200 output, the rectangle 0,0 sized 400x300 becomes
    // 0,600 to 800,1200.
    float kx = outW_ / static_cast<float>(Screen::width()), ky = outH_ / static_cast<float>(Screen::height());
    return Clip{px.x * kx, outH_ - (px.y + px.height) * ky, (px.x + px.width) * kx, outH_ - px.y * ky}
        .Intersect(Clip{0, 0, outW_, outH_});
}

void SceneWalk::Draw() {
    dc_.textures.BeginFrame();
    // Counts restart here, before the early return below, so an undrawable frame does not show the
    // previous one's figures.
    dc_.stats = SceneRenderer::Stats{};
    SDL_Renderer* r = dc_.batch.renderer();
    TargetSize();
    Engine* engine = Engine::Current();
    // Inside an engine frame the forced layout is skipped; a call from outside needs it for
    // up-to-date rectangles.
    if (!engine || !engine->InFrame()) Canvas::ForceUpdateCanvases();
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    // Nothing has been gathered yet, so there is nothing to flush; the cache sweep is left to a
    // later frame.
    if (outW_ <= 0 || outH_ <= 0) return;
    Clip full{0, 0, outW_, outH_};

    // Canvases that draw as units: roots, and nested ones that sort on their own.
    std::vector<Canvas*> units;
    for (Canvas* c : Canvas::allCanvases()) {
        if (!c->IsActiveAndEnabled()) continue;
        // Other nested canvases are reached by DrawObject through the canvas above them.
        if (c->isRootCanvas() || c->overrideSorting()) units.push_back(c);
    }
    std::vector<Camera*> cameras = Camera::allCameras();
    std::vector<RendererRef> renderers;
    // Collected once for the frame; the layer test is made per camera below. Without an engine
    // there are no scenes to walk, and cameras draw canvases alone.
    if (engine && !cameras.empty()) {
        for (auto& root : engine->activeScene().roots()) CollectRenderers(root.get(), renderers);
        for (auto& root : engine->persistentScene().roots()) CollectRenderers(root.get(), renderers);
    }

    std::vector<Item> items;
    for (Camera* cam : cameras) {
        if (!cam->IsActiveAndEnabled()) continue;
        Clip vp = Viewport(cam);
        if (vp.Empty()) continue;
        ++dc_.stats.cameras;
        // The fill below goes straight to SDL, so triangles still waiting in the batch would come
        // out on top of it.
        dc_.batch.Flush();
        // A skybox camera is filled with its background colour as well. With other flags the
        // picture of earlier cameras stays underneath.
        if (cam->clearFlags() == CameraClearFlags::SolidColor ||
            cam->clearFlags() == CameraClearFlags::Skybox) {
            SDL_Color bg = ToSdl(cam->backgroundColor());
            // A clip rectangle left from earlier drawing would cut the fill short.
            SDL_RenderSetClipRect(r, nullptr);
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(r, bg.r, bg.g, bg.b, 255);
            SDL_FRect fr{vp.x0, vp.y0, vp.x1 - vp.x0, vp.y1 - vp.y0};
            SDL_RenderFillRectF(r, &fr);
        }
        Transform* ct = cam->transform();
        float camZ = ct ? ct->position().z : 0.f;
        items.clear();
        for (Canvas* c : units) {
            Canvas* root = c->rootCanvas();
            GameObject* go = c->gameObject();
            if (!go || !cam->Sees(go->layer())) continue;
            Item it;
            it.canvas = c;
            it.sortingOrder = c->effectiveSortingOrder();
            it.order = c->renderOrder();
            if (root->renderMode() == RenderMode::ScreenSpaceCamera && root->worldCamera() == cam) {
                // A nested unit takes the plane distance of its root here, whereas in world space
                // it is sorted by its own z position.
                it.distance = root->planeDistance();
            } else if (root->renderMode() == RenderMode::WorldSpace) {
                it.distance = (c->transform() ? c->transform()->position().z : 0.f) - camZ;
            } else {
                // Leaves out overlays and canvases that belong to another camera.
                continue;
            }
            items.push_back(it);
        }
        long long seq = 0;
        for (const RendererRef& s : renderers) {
            GameObject* go = s.component->gameObject();
            if (!go || !cam->Sees(go->layer())) continue;
            Item it;
            it.renderer = s.component;
            it.drawer = s.drawer;
            it.sortingOrder = s.drawer->sortingOrder(s.component);
            it.distance = (s.component->transform() ? s.component->transform()->position().z : 0.f) - camZ;
            // Numbers the renderers in scene order, to settle ties among them.
            it.order = ++seq;
            items.push_back(it);
        }
        // With equal sorting order, a canvas at distance 10 is drawn before a sprite at 5, so the
        // sprite covers it. A sprite with a higher sorting order comes after both, however far
        // away it is.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
            if (a.distance != b.distance) return a.distance > b.distance;  // farther first
            // On a full tie renderers go before canvases. Their `order` values come from separate
            // counts and are compared within one kind only.
            if ((a.canvas != nullptr) != (b.canvas != nullptr)) return a.renderer != nullptr;
            return a.order < b.order;
        });
        Projector proj = MakeProjector(cam, outW_, outH_);
        for (auto& it : items) {
            if (it.canvas)
                DrawCanvas(it.canvas, proj, vp);
            else
                it.drawer->draw(dc_, it.renderer, proj, vp);
        }
        dc_.batch.Flush();
    }

    // Overlays on top of every camera.
    items.clear();
    for (Canvas* c : units) {
        Canvas* root = c->rootCanvas();
        // The root's mode decides for nested units too. No layer is tested here, since no camera's
        // culling mask applies.
        bool overlay = root->renderMode() == RenderMode::ScreenSpaceOverlay ||
                       (root->renderMode() == RenderMode::ScreenSpaceCamera && !root->worldCamera());
        if (!overlay) continue;
        Item it;
        it.canvas = c;
        it.sortingOrder = c->effectiveSortingOrder();
        it.order = c->renderOrder();
        items.push_back(it);
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
        return a.order < b.order;
    });
    if (!items.empty()) {
        Projector overlay = MakeProjector(nullptr, outW_, outH_);
        for (auto& it : items) DrawCanvas(it.canvas, overlay, full);
    }
    // The order matters: End draws the remaining triangles and lets go of the texture in use
    // before EndFrame may destroy it. The counts are read last, so they show what is still held
    // after the sweep.
    dc_.batch.End();
    dc_.textures.EndFrame();
    dc_.stats.textures = dc_.textures.pageCount();
    dc_.stats.texts = dc_.textures.textCount();
}
}  // namespace platform::render
