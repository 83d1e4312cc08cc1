#include "platform/desktop/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "platform/anim/SkeletonComponents.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/desktop/SkeletonDraw.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/SpriteRenderer.h"

namespace platform {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.f;
constexpr long long kEvictEvery = 30;   // frames between cache sweeps
constexpr long long kKeepUnused = 120;  // frames an unused text texture is kept
constexpr size_t kMaxTexts = 2048;
constexpr int kMaxFontPixels = 512;
constexpr int kMaxFonts = 96;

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

SDL_Color ToSdl(Color c) {
    auto ch = [](float v) {
        return static_cast<Uint8>(std::lround(Clamp01(std::isfinite(v) ? v : 0.f) * 255.f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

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

Projector MakeProjector(const Camera* camera, float outW, float outH) {
    Projector p;
    p.camera = camera;
    float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    p.screenToOut.a = outW / sw;
    p.screenToOut.d = -outH / sh;
    p.screenToOut.ty = outH;
    if (!camera) {
        p.worldToOut = p.screenToOut;
        return p;
    }
    p.affine = camera->orthographic();
    if (p.affine) {
        // An orthographic view is affine in x and y: three points give it.
        Vector3 o = camera->WorldToScreenPoint({0, 0, 0});
        Vector3 ex = camera->WorldToScreenPoint({1, 0, 0});
        Vector3 ey = camera->WorldToScreenPoint({0, 1, 0});
        Affine2D c;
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
    bool AxisAligned() const {
        return projector->affine && std::fabs(localToOut.b) < 1e-6f && std::fabs(localToOut.c) < 1e-6f;
    }
    Clip Bounds(const Rect& r) const {
        Vector2 p[4] = {Map({r.x, r.y}), Map({r.x, r.yMax()}), Map({r.xMax(), r.yMax()}),
                        Map({r.xMax(), r.y})};
        Clip c{p[0].x, p[0].y, p[0].x, p[0].y};
        for (auto& q : p) {
            c.x0 = std::min(c.x0, q.x);
            c.y0 = std::min(c.y0, q.y);
            c.x1 = std::max(c.x1, q.x);
            c.y1 = std::max(c.y1, q.y);
        }
        return c;
    }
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

template <class T>
T* EnabledOn(const GameObject* go) {
    for (auto& c : go->components())
        if (!c->IsDestroyed() && c->enabled() && c->Type().Is(T::StaticType()))
            return static_cast<T*>(c.get());
    return nullptr;
}

// Decodes one UTF-8 sequence at i (invalid bytes count as one character).
size_t NextChar(std::string_view s, size_t i, char32_t& cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    if (n == 1) {
        cp = c;
        return i + 1;
    }
    cp = c & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return i + n;
}

bool IsWide(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x2FFFF);
}

}  // namespace

std::string PlainText(std::string_view text, bool richText) {
    if (!richText || text.find('<') == std::string_view::npos) return std::string(text);
    static const char* const kTags[] = {"color", "b", "i", "size", "material", "quad"};
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t close = text.find('>', i + 1);
            if (close != std::string_view::npos) {
                std::string_view inner = text.substr(i + 1, close - i - 1);
                if (!inner.empty() && inner[0] == '/') inner.remove_prefix(1);
                size_t end = inner.find_first_of("= ");
                std::string_view name = inner.substr(0, end);
                bool known = false;
                for (const char* t : kTags) known = known || name == t;
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

struct SceneRenderer::Impl {
    struct PageTexture {
        std::weak_ptr<Texture2D> owner;
        SDL_Texture* texture = nullptr;  // null when the page could not be decoded
        int width = 0, height = 0;
    };
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        int pixels = 0;  // the font size used (auto-sized labels choose it)
        long long used = 0;
    };
    struct Item {
        Canvas* canvas = nullptr;
        SpriteRenderer* sprite = nullptr;
        SkeletonRenderer* skeleton = nullptr;
        int sortingOrder = 0;
        float distance = 0;
        long long order = 0;
    };

    SDL_Renderer* r;
    std::string fontPath;
    std::string fontData;
    bool fontTried = false;
    std::unordered_map<int, TTF_Font*> fonts;
    std::unordered_map<int, PageTexture> pages;  // by texture instance id
    std::unordered_map<std::string, TextTexture> texts;
    SDL_Texture* white = nullptr;
    long long frame = 0;
    Stats stats;
    bool recordNames = false;
    bool preferBlits = false;  // the software renderer
    float outW = 0, outH = 0;

    // The batch being gathered: one texture, one clip.
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    SDL_Texture* batchTexture = nullptr;
    Clip batchClip;

    explicit Impl(SDL_Renderer* renderer, std::string font) : r(renderer), fontPath(std::move(font)) {
        if (TTF_Init() != 0) Log::Error(std::string("desktop: SDL2_ttf cannot start: ") + TTF_GetError());
        Uint32 px = 0xFFFFFFFFu;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(&px, 1, 1, 32, 4, SDL_PIXELFORMAT_ARGB8888);
        if (s) {
            white = SDL_CreateTextureFromSurface(r, s);
            SDL_FreeSurface(s);
        }
        if (white) SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
        SDL_RendererInfo info;
        preferBlits =
            SDL_GetRendererInfo(r, &info) == 0 && info.name && std::strcmp(info.name, "software") == 0;
    }

    ~Impl() {
        Clear();
        for (auto& [k, f] : fonts) TTF_CloseFont(f);
        if (white) SDL_DestroyTexture(white);
        TTF_Quit();
    }

    void Clear() {
        for (auto& [k, p] : pages)
            if (p.texture) SDL_DestroyTexture(p.texture);
        pages.clear();
        for (auto& [k, t] : texts)
            if (t.texture) SDL_DestroyTexture(t.texture);
        texts.clear();
    }

    // ---- batching

    void Flush() {
        if (!indices.empty()) {
            SetClip(batchClip);
            SDL_RenderGeometry(r, batchTexture, verts.data(), static_cast<int>(verts.size()), indices.data(),
                               static_cast<int>(indices.size()));
            ++stats.drawCalls;
            stats.triangles += static_cast<int>(indices.size() / 3);
        }
        verts.clear();
        indices.clear();
    }

    void Use(SDL_Texture* texture, const Clip& clip) {
        if (texture != batchTexture || !(clip == batchClip)) {
            Flush();
            batchTexture = texture;
            batchClip = clip;
        }
    }

    void SetClip(const Clip& clip) {
        SDL_Rect rect{static_cast<int>(std::floor(clip.x0)), static_cast<int>(std::floor(clip.y0)), 0, 0};
        rect.w = static_cast<int>(std::ceil(clip.x1)) - rect.x;
        rect.h = static_cast<int>(std::ceil(clip.y1)) - rect.y;
        SDL_RenderSetClipRect(r, &rect);
    }

    // The software renderer fills and copies rectangles far faster than it rasterises triangles: an
    // upright rectangle goes that way there.
    bool Blit(SDL_Texture* texture, const Clip& clip, const Vector2* p, const SDL_FPoint* uv,
              SDL_Color color) {
        constexpr float e = 1e-3f;
        // bl, tl, tr, br with the same x on the left and right and the same y at the top and bottom.
        if (std::fabs(p[0].x - p[1].x) > e || std::fabs(p[2].x - p[3].x) > e ||
            std::fabs(p[1].y - p[2].y) > e || std::fabs(p[0].y - p[3].y) > e || !(p[2].x > p[1].x) ||
            !(p[0].y > p[1].y))
            return false;
        if (uv[0].x != uv[1].x || uv[2].x != uv[3].x || uv[1].y != uv[2].y || uv[0].y != uv[3].y ||
            !(uv[2].x > uv[1].x) || !(uv[0].y > uv[1].y))
            return false;
        // Whole pixels, rounded edge by edge, so neighbouring rectangles (a sliced image's cells) meet.
        int x0 = static_cast<int>(std::lround(p[1].x)), y0 = static_cast<int>(std::lround(p[1].y));
        SDL_Rect dst{x0, y0, static_cast<int>(std::lround(p[2].x)) - x0,
                     static_cast<int>(std::lround(p[0].y)) - y0};
        if (dst.w <= 0 || dst.h <= 0) return true;
        Flush();
        SetClip(clip);
        if (texture == white) {
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r, color.r, color.g, color.b, color.a);
            SDL_RenderFillRect(r, &dst);
        } else {
            int tw = 0, th = 0;
            SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
            SDL_Rect src{static_cast<int>(std::lround(uv[1].x * tw)),
                         static_cast<int>(std::lround(uv[1].y * th)), 0, 0};
            src.w = static_cast<int>(std::lround(uv[2].x * tw)) - src.x;
            src.h = static_cast<int>(std::lround(uv[0].y * th)) - src.y;
            if (src.w <= 0 || src.h <= 0) return true;
            SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
            SDL_SetTextureAlphaMod(texture, color.a);
            SDL_RenderCopy(r, texture, &src, &dst);
            SDL_SetTextureColorMod(texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture, 255);
        }
        ++stats.drawCalls;
        stats.triangles += 2;
        return true;
    }

    // A convex polygon as a fan from its first point.
    void Fan(SDL_Texture* texture, const Clip& clip, const Vector2* pos, const SDL_FPoint* uv, int n,
             SDL_Color color) {
        if (n < 3) return;
        if (preferBlits && n == 4 && Blit(texture, clip, pos, uv, color)) return;
        Use(texture, clip);
        int base = static_cast<int>(verts.size());
        for (int i = 0; i < n; ++i) verts.push_back({{pos[i].x, pos[i].y}, color, uv[i]});
        for (int i = 1; i + 1 < n; ++i) {
            indices.push_back(base);
            indices.push_back(base + i);
            indices.push_back(base + i + 1);
        }
    }

    // A local rectangle with texture coordinates for its corners.
    void Quad(SDL_Texture* texture, const Clip& clip, const Mapper& m, const Rect& rect, const UvRect& uv,
              SDL_Color color, bool snap = false) {
        if (rect.width <= 0 || rect.height <= 0) return;
        Vector2 p[4] = {m.Map({rect.x, rect.y}), m.Map({rect.x, rect.yMax()}),
                        m.Map({rect.xMax(), rect.yMax()}), m.Map({rect.xMax(), rect.y})};
        if (snap)
            for (auto& q : p) q = {std::round(q.x), std::round(q.y)};
        SDL_FPoint t[4] = {{uv.u0, uv.v1}, {uv.u0, uv.v0}, {uv.u1, uv.v0}, {uv.u1, uv.v1}};
        Fan(texture, clip, p, t, 4, color);
    }

    // ---- textures

    const PageTexture* Page(const std::shared_ptr<Texture2D>& texture) {
        if (!Alive(texture)) return nullptr;
        auto it = pages.find(texture->InstanceId());
        if (it != pages.end()) {
            if (it->second.owner.lock() == texture) return it->second.texture ? &it->second : nullptr;
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            pages.erase(it);
        }
        PageTexture page;
        page.owner = texture;
        const std::string& png = texture->png();
        SDL_RWops* rw = png.empty() ? nullptr : SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
        page.texture = rw ? IMG_LoadTexture_RW(r, rw, 1) : nullptr;
        if (page.texture) {
            SDL_SetTextureBlendMode(page.texture, SDL_BLENDMODE_BLEND);
            SDL_QueryTexture(page.texture, nullptr, nullptr, &page.width, &page.height);
        } else {
            Log::Error("desktop: the texture " + texture->Name() + " cannot be decoded: " + IMG_GetError());
        }
        auto& stored = pages[texture->InstanceId()] = page;
        return stored.texture ? &stored : nullptr;
    }

    // ---- fonts and texts

    bool LoadFont() {
        if (fontTried) return !fontData.empty();
        fontTried = true;
        std::ifstream in(fontPath, std::ios::binary);
        if (in) fontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (fontData.empty())
            Log::Error("desktop: the font " + fontPath + " cannot be read; texts are not drawn");
        return !fontData.empty();
    }

    TTF_Font* Font(int pixels, int style) {
        if (!LoadFont()) return nullptr;
        pixels = std::clamp(pixels, 1, kMaxFontPixels);
        int key = pixels * 4 + (style & 3);
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        if (static_cast<int>(fonts.size()) >= kMaxFonts) {
            Flush();  // nothing queued may still need a glyph of a font closed here
            for (auto& [k, f] : fonts) TTF_CloseFont(f);
            fonts.clear();
        }
        SDL_RWops* rw = SDL_RWFromConstMem(fontData.data(), static_cast<int>(fontData.size()));
        TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixels) : nullptr;
        if (!f) {
            Log::Error(std::string("desktop: the font cannot be opened at that size: ") + TTF_GetError());
            fontData.clear();
            return nullptr;
        }
        int ttfStyle = ((style & 1) ? TTF_STYLE_BOLD : 0) | ((style & 2) ? TTF_STYLE_ITALIC : 0);
        TTF_SetFontStyle(f, ttfStyle);
        fonts[key] = f;
        return f;
    }

    static int Width(TTF_Font* f, const std::string& s) {
        int w = 0, h = 0;
        if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
        return w;
    }

    // Lines of the text at the width (no wrapping when it is 0 or less): breaks at spaces and around wide
    // (Chinese) characters; a word wider than the line breaks between characters.
    static std::vector<std::string> Wrap(TTF_Font* f, std::string_view text, int width) {
        std::vector<std::string> lines;
        size_t start = 0;
        while (true) {
            size_t nl = text.find('\n', start);
            std::string_view para =
                text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
            if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
            if (width <= 0) {
                lines.emplace_back(para);
            } else {
                WrapParagraph(f, para, width, lines);
            }
            if (nl == std::string_view::npos) break;
            start = nl + 1;
        }
        return lines;
    }

    static void TrimRight(std::string& s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    }

    static void WrapParagraph(TTF_Font* f, std::string_view para, int width,
                              std::vector<std::string>& lines) {
        std::string line;
        bool first = true;
        size_t i = 0;
        while (i < para.size()) {
            // The next unit: a run of spaces, one wide character, or a word.
            char32_t cp;
            size_t j = NextChar(para, i, cp);
            bool space = cp == ' ' || cp == '\t';
            if (space) {
                while (j < para.size() && (para[j] == ' ' || para[j] == '\t')) ++j;
            } else if (!IsWide(cp)) {
                while (j < para.size()) {
                    char32_t next;
                    size_t k = NextChar(para, j, next);
                    if (next == ' ' || next == '\t' || IsWide(next)) break;
                    j = k;
                }
            }
            std::string_view unit = para.substr(i, j - i);
            i = j;
            if (space && line.empty() && !first) continue;  // no leading spaces on a wrapped line
            std::string candidate = line + std::string(unit);
            if (Width(f, candidate) <= width) {
                line = std::move(candidate);
                continue;
            }
            if (space) {  // spaces at the end of a full line go
                TrimRight(line);
                lines.push_back(std::move(line));
                line.clear();
                first = false;
                continue;
            }
            std::string trimmed = line;
            TrimRight(trimmed);
            if (!trimmed.empty()) {
                lines.push_back(std::move(trimmed));
                first = false;
                line.clear();
            }
            if (Width(f, std::string(unit)) <= width) {
                line = std::string(unit);
                continue;
            }
            // A unit wider than a line: break between characters.
            std::string cur = line;
            for (size_t k = 0; k < unit.size();) {
                char32_t c;
                size_t e = NextChar(unit, k, c);
                std::string next = cur + std::string(unit.substr(k, e - k));
                if (!cur.empty() && Width(f, next) > width) {
                    lines.push_back(std::move(cur));
                    first = false;
                    cur = std::string(unit.substr(k, e - k));
                } else {
                    cur = std::move(next);
                }
                k = e;
            }
            line = std::move(cur);
        }
        TrimRight(line);
        lines.push_back(std::move(line));
    }

    static int LineSkip(TTF_Font* f, float spacing) {
        float s = std::isfinite(spacing) && spacing > 0 ? spacing : 1.f;
        return std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(f) * s)));
    }

    // The size of the laid-out text in pixels.
    static void Measure(TTF_Font* f, const std::vector<std::string>& lines, float spacing, int& w, int& h) {
        w = 0;
        for (auto& l : lines) w = std::max(w, Width(f, l));
        int n = static_cast<int>(lines.size());
        h = n == 0 ? 0 : (n - 1) * LineSkip(f, spacing) + TTF_FontHeight(f);
    }

    const TextTexture* Text(const std::string& text, int pixels, int style, int wrap, int align,
                            float spacing, int autoMin, int autoMax, int fitHeight) {
        std::string key = text;
        key.push_back('\0');
        int parts[] = {pixels, style, wrap, align, autoMin, autoMax, fitHeight};
        key.append(reinterpret_cast<const char*>(parts), sizeof(parts));
        key.append(reinterpret_cast<const char*>(&spacing), sizeof(spacing));
        if (auto it = texts.find(key); it != texts.end()) {
            it->second.used = frame;
            return it->second.texture ? &it->second : nullptr;
        }
        TextTexture entry;
        entry.used = frame;
        if (autoMax > 0) {
            // The largest size from the range whose text fits the rectangle.
            int lo = std::max(1, autoMin), hi = std::max(lo, autoMax);
            while (lo < hi) {
                int mid = (lo + hi + 1) / 2;
                TTF_Font* f = Font(mid, style);
                if (!f) break;
                int w, h;
                Measure(f, Wrap(f, text, wrap), spacing, w, h);
                if (h <= fitHeight && (wrap <= 0 || w <= wrap))
                    lo = mid;
                else
                    hi = mid - 1;
            }
            pixels = lo;
        }
        entry.pixels = pixels;
        if (TTF_Font* f = Font(pixels, style)) Compose(f, Wrap(f, text, wrap), align, spacing, entry);
        if (texts.size() >= kMaxTexts) Sweep(true);
        auto& stored = texts[key] = entry;
        return stored.texture ? &stored : nullptr;
    }

    void Compose(TTF_Font* f, const std::vector<std::string>& lines, int align, float spacing,
                 TextTexture& out) {
        int w, h;
        Measure(f, lines, spacing, w, h);
        if (w <= 0 || h <= 0) return;
        SDL_Surface* block = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!block) return;
        SDL_FillRect(block, nullptr, 0);
        int skip = LineSkip(f, spacing);
        int y = 0;
        for (auto& line : lines) {
            if (!line.empty()) {
                SDL_Surface* s = TTF_RenderUTF8_Blended(f, line.c_str(), SDL_Color{255, 255, 255, 255});
                if (s) {
                    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
                    int x = align == 0 ? 0 : align == 1 ? (w - s->w) / 2 : w - s->w;
                    SDL_Rect dst{x, y, s->w, s->h};
                    SDL_BlitSurface(s, nullptr, block, &dst);
                    SDL_FreeSurface(s);
                }
            }
            y += skip;
        }
        out.texture = SDL_CreateTextureFromSurface(r, block);
        SDL_FreeSurface(block);
        if (!out.texture) return;
        SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
        out.width = w;
        out.height = h;
    }

    // Pages whose texture has gone (released atlases); a few entries, checked every frame.
    void SweepPages() {
        for (auto it = pages.begin(); it != pages.end();) {
            if (!Alive(it->second.owner.lock())) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = pages.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Drops texts not drawn lately (all but this frame's when `hard`).
    void Sweep(bool hard) {
        for (auto it = texts.begin(); it != texts.end();) {
            bool stale = hard ? it->second.used < frame : it->second.used < frame - kKeepUnused;
            if (stale) {
                if (it->second.texture) SDL_DestroyTexture(it->second.texture);
                it = texts.erase(it);
            } else {
                ++it;
            }
        }
    }

    // ---- drawing

    void DrawImage(Image* image, RectTransform* rt, const Projector& proj, const Clip& clip,
                   SDL_Color color) {
        Rect rect = rt->rect();
        if (rect.width <= 0 || rect.height <= 0) return;
        Mapper m(proj, rt->LocalToWorld());
        if (!m.Bounds(rect).Overlaps(clip)) return;
        SDL_Texture* texture = white;
        UvRect uv;
        Vector4 border;
        float spriteAspect = 0;
        if (auto sprite = image->activeSprite()) {
            const PageTexture* page = Page(sprite->texture());
            if (!page) return;
            texture = page->texture;
            Rect sr = sprite->rect();
            float tw = static_cast<float>(page->width), th = static_cast<float>(page->height);
            uv = {sr.x / tw, sr.y / th, (sr.x + sr.width) / tw, (sr.y + sr.height) / th};
            border = sprite->border();
            if (sr.height > 0) spriteAspect = sr.width / sr.height;
        }
        if (!texture) return;
        ++stats.graphics;
        ImageType type = image->type();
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
                    DrawSliced(texture, clip, m, rect, uv, border, image, color);
                    return;
                }
                break;
            case ImageType::Filled:
                DrawFilled(texture, clip, m, rect, uv, image, color);
                return;
            case ImageType::Tiled:
                if (spriteAspect > 0 && DrawTiled(texture, clip, m, rect, uv, image, color)) return;
                break;
            default:
                break;
        }
        Quad(texture, clip, m, rect, uv, color);
    }

    // The sprite at its own size, repeated from the bottom-left corner, the last row and column cut. False
    // when it would take too many tiles (then it is stretched).
    bool DrawTiled(SDL_Texture* texture, const Clip& clip, const Mapper& m, const Rect& rect,
                   const UvRect& uv, Image* image, SDL_Color color) {
        auto sprite = image->activeSprite();
        float ppu = image->pixelsPerUnit();
        if (!sprite || !(ppu > 0)) return false;
        float tw = sprite->rect().width / ppu, th = sprite->rect().height / ppu;
        if (!(tw > 0) || !(th > 0) || std::ceil(rect.width / tw) * std::ceil(rect.height / th) > 1024)
            return false;
        for (float y = rect.y; y < rect.yMax() - 1e-4f; y += th)
            for (float x = rect.x; x < rect.xMax() - 1e-4f; x += tw) {
                float w = std::min(tw, rect.xMax() - x), h = std::min(th, rect.yMax() - y);
                float fx = w / tw, fy = h / th;
                Quad(texture, clip, m, Rect{x, y, w, h},
                     UvRect{uv.u0, uv.v1 + (uv.v0 - uv.v1) * fy, uv.u0 + (uv.u1 - uv.u0) * fx, uv.v1}, color);
            }
        return true;
    }

    void DrawSliced(SDL_Texture* texture, const Clip& clip, const Mapper& m, const Rect& rect,
                    const UvRect& uv, Vector4 border, Image* image, SDL_Color color) {
        float ppu = image->pixelsPerUnit();
        if (!(ppu > 0)) ppu = 1;
        // Borders in local units; shrunk together when the rectangle is smaller than both.
        float l = border.x / ppu, b = border.y / ppu, rr = border.z / ppu, t = border.w / ppu;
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
        float uA = spriteW > 0 ? uL + du * (border.x / spriteW) : uL;
        float uB = spriteW > 0 ? uR - du * (border.z / spriteW) : uR;
        float vA = spriteH > 0 ? vT + dv * (border.w / spriteH) : vT;  // top border line
        float vC = spriteH > 0 ? vB - dv * (border.y / spriteH) : vB;  // bottom border line
        float xs[4] = {rect.x, rect.x + l, rect.xMax() - rr, rect.xMax()};
        float ys[4] = {rect.y, rect.y + b, rect.yMax() - t, rect.yMax()};
        float us[4] = {uL, uA, uB, uR};
        float vs[4] = {vB, vC, vA, vT};
        for (int yi = 0; yi < 3; ++yi)
            for (int xi = 0; xi < 3; ++xi) {
                if (xi == 1 && yi == 1 && !image->fillCenter()) continue;
                Rect cell{xs[xi], ys[yi], xs[xi + 1] - xs[xi], ys[yi + 1] - ys[yi]};
                UvRect cu{us[xi], vs[yi + 1], us[xi + 1], vs[yi]};
                Quad(texture, clip, m, cell, cu, color);
            }
    }

    void DrawFilled(SDL_Texture* texture, const Clip& clip, const Mapper& m, const Rect& rect,
                    const UvRect& uv, Image* image, SDL_Color color) {
        float amount = image->fillAmount();
        if (amount <= 0) return;
        FillMethod method = image->fillMethod();
        if (method == FillMethod::Horizontal || method == FillMethod::Vertical) {
            Rect part = rect;
            if (method == FillMethod::Horizontal) {
                part.width = rect.width * amount;
                if (image->fillOrigin() == 1) part.x = rect.xMax() - part.width;
            } else {
                part.height = rect.height * amount;
                if (image->fillOrigin() == 1) part.y = rect.yMax() - part.height;
            }
            SDL_FPoint a = uv.At(rect, {part.x, part.yMax()}), b = uv.At(rect, {part.xMax(), part.y});
            Quad(texture, clip, m, part, UvRect{a.x, a.y, b.x, b.y}, color);
            return;
        }
        Image::RadialFill fill;
        if (!image->GetRadialFill(fill)) {
            Quad(texture, clip, m, rect, uv, color);
            return;
        }
        float sweep = std::fabs(fill.sweepDegrees);
        if (sweep >= 360.f - 1e-3f) {
            Quad(texture, clip, m, rect, uv, color);
            return;
        }
        if (sweep <= 1e-4f) return;
        Vector2 c{rect.x + rect.width * fill.center.x, rect.y + rect.height * fill.center.y};
        float dir = fill.sweepDegrees >= 0 ? 1.f : -1.f;
        auto wrap = [](float d) {
            float w = std::fmod(d, 360.f);
            return w < 0 ? w + 360.f : w;
        };
        // Where the ray from the centre at an angle leaves the rectangle.
        auto edge = [&](float degrees) {
            float dx = std::cos(degrees * kDegToRad), dy = std::sin(degrees * kDegToRad);
            if (std::fabs(dx) < 1e-6f) dx = 0;
            if (std::fabs(dy) < 1e-6f) dy = 0;
            float t = 1e30f;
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
            if (std::fabs(dx) < 1e-6f && std::fabs(dy) < 1e-6f) continue;
            float a = std::atan2(dy, dx) / kDegToRad;
            float along = dir > 0 ? wrap(a - fill.startDegrees) : wrap(fill.startDegrees - a);
            if (along > 1e-4f && along < sweep - 1e-4f) corners[n++] = {along, p};
        }
        for (int i = 1; i < n; ++i)  // at most four: insertion order
            for (int j = i; j > 0 && corners[j].along < corners[j - 1].along; --j)
                std::swap(corners[j], corners[j - 1]);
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
        Fan(texture, clip, out, tex, k, color);
    }

    void DrawText(platform::Text* text, RectTransform* rt, const Projector& proj, const Clip& clip,
                  SDL_Color color) {
        Rect rect = rt->rect();
        std::string shown = PlainText(text->text(), text->richText());
        if (shown.empty() || rect.width <= 0 || rect.height <= 0) return;
        Mapper m(proj, rt->LocalToWorld());
        if (!m.Bounds(rect).Overlaps(clip)) return;
        // Output pixels per local unit, across and up.
        Vector2 o = m.Map({rect.x, rect.y}), ex = m.Map({rect.x + 1, rect.y}),
                ey = m.Map({rect.x, rect.y + 1});
        float sx = std::hypot(ex.x - o.x, ex.y - o.y), sy = std::hypot(ey.x - o.x, ey.y - o.y);
        if (!(sx > 1e-6f) || !(sy > 1e-6f)) return;
        int style = static_cast<int>(text->fontStyle());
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
        int wrapPx = wrap ? std::max(1, static_cast<int>(std::floor(rect.width * sx + 0.5f))) : 0;
        int fitH = autoMax > 0 ? static_cast<int>(std::floor(rect.height * sy + 0.5f)) : 0;
        const TextTexture* t = Text(shown, pixels, style, wrapPx, align, text->lineSpacing(), autoMin,
                                    std::min(autoMax, kMaxFontPixels), fitH);
        if (!t) return;
        ++stats.graphics;
        float w = t->width / sx, h = t->height / sy;
        float x = align == 0 ? rect.x : align == 1 ? rect.x + (rect.width - w) / 2 : rect.xMax() - w;
        float top = vertical == 0 ? rect.yMax() : vertical == 1 ? rect.y + (rect.height + h) / 2 : rect.y + h;
        Rect block{x, top - h, w, h};
        if (m.AxisAligned() && m.localToOut.a > 0 && m.localToOut.d < 0) {
            // Whole pixels keep the glyphs sharp.
            Vector2 tl = m.Map({block.x, block.yMax()});
            float ox = std::round(tl.x) - tl.x, oy = std::round(tl.y) - tl.y;
            Vector2 p[4] = {{tl.x + ox, tl.y + oy + t->height},
                            {tl.x + ox, tl.y + oy},
                            {tl.x + ox + t->width, tl.y + oy},
                            {tl.x + ox + t->width, tl.y + oy + t->height}};
            SDL_FPoint uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            Fan(t->texture, clip, p, uv, 4, color);
            return;
        }
        Quad(t->texture, clip, m, block, UvRect{}, color);
    }

    void DrawSprite(SpriteRenderer* sr, const Projector& proj, const Clip& clip) {
        auto sprite = sr->sprite();
        Transform* tr = sr->transform();
        if (!sprite || !tr) return;
        const PageTexture* page = Page(sprite->texture());
        if (!page) return;
        Rect bounds = sr->localBounds();
        Mapper m(proj, tr->LocalToWorld());
        if (!m.Bounds(bounds).Overlaps(clip)) return;
        Rect s = sprite->rect();
        float tw = static_cast<float>(page->width), th = static_cast<float>(page->height);
        UvRect uv{s.x / tw, s.y / th, (s.x + s.width) / tw, (s.y + s.height) / th};
        if (sr->flipX()) std::swap(uv.u0, uv.u1);
        if (sr->flipY()) std::swap(uv.v0, uv.v1);
        ++stats.sprites;
        Quad(page->texture, clip, m, bounds, uv, ToSdl(sr->color()));
    }

    // ---- skeletons (their regions come from SkeletonDraw.h)

    void DrawSkeletonMesh(const SkeletonMesh& mesh, const Mapper& m, const Clip& clip, Color tint) {
        ForEachSkeletonQuad(
            mesh, [&m](Vector2 p) { return m.Map(p); }, tint,
            [&](const std::shared_ptr<Texture2D>& texture, const Vector2* p, const SDL_FPoint* uv,
                SDL_Color c) {
                if (const PageTexture* page = Page(texture)) Fan(page->texture, clip, p, uv, 4, c);
            });
    }

    void DrawSkeleton(SkeletonRenderer* sr, const Projector& proj, const Clip& clip) {
        Transform* tr = sr->transform();
        if (!tr || !sr->skeleton()) return;
        ++stats.sprites;
        DrawSkeletonMesh(sr->player().Mesh(), Mapper(proj, tr->LocalToWorld()), clip, sr->color());
    }

    void DrawSkeletonGraphic(SkeletonGraphic* g, RectTransform* rt, const Projector& proj, const Clip& clip,
                             Color color) {
        if (!g->skeleton()) return;
        ++stats.graphics;
        Affine2D scale;
        scale.a = scale.d = g->scale();
        DrawSkeletonMesh(g->player().Mesh(), Mapper(proj, rt->LocalToWorld() * scale), clip, color);
    }

    void DrawObject(GameObject* go, const Projector& proj, Clip clip, const Clip& unmasked, bool top) {
        if (!go->activeInHierarchy()) return;
        if (!top)
            if (auto* nested = EnabledOn<Canvas>(go); nested && nested->overrideSorting())
                return;  // its own item
        auto* rt = dynamic_cast<RectTransform*>(go->transform());
        // A mask clips what is below it (its own graphic shows in its own shape); a rect mask clips its own
        // object's graphics as well.
        Clip below = clip, own = clip;
        bool hideGraphic = false;
        if (rt) {
            if (auto* mask = EnabledOn<Mask>(go); mask && mask->MaskEnabled()) {
                Mapper m(proj, rt->LocalToWorld());
                below = below.Intersect(m.Bounds(rt->rect()));
                hideGraphic = !mask->showMaskGraphic();
            }
            if (auto* rect = EnabledOn<RectMask2D>(go)) {
                Mapper m(proj, rt->LocalToWorld());
                Clip r = m.Bounds(rect->clipRect());
                below = below.Intersect(r);
                own = own.Intersect(r);
            }
        }
        if (rt && !hideGraphic) {
            for (auto& c : go->components()) {
                if (c->IsDestroyed() || !c->IsActiveAndEnabled() || !c->Type().Is(Graphic::StaticType()))
                    continue;
                auto* g = static_cast<Graphic*>(c.get());
                Color ec = g->EffectiveColor();
                if (!(ec.a > 0)) continue;
                const Clip& use = g->maskable() ? own : unmasked;
                if (use.Empty()) continue;
                if (g->Type().Is(Image::StaticType()))
                    DrawImage(static_cast<Image*>(g), rt, proj, use, ToSdl(ec));
                else if (g->Type().Is(platform::Text::StaticType()))
                    DrawText(static_cast<platform::Text*>(g), rt, proj, use, ToSdl(ec));
                else if (g->Type().Is(SkeletonGraphic::StaticType()))
                    DrawSkeletonGraphic(static_cast<SkeletonGraphic*>(g), rt, proj, use, ec);
            }
        }
        if (below.Empty()) return;  // nothing below can show
        for (size_t i = 0; i < go->children().size(); ++i) {
            GameObject* child = go->children()[i].get();
            if (child && !child->IsDestroyed()) DrawObject(child, proj, below, unmasked, false);
        }
    }

    void DrawCanvas(Canvas* canvas, const Projector& proj, const Clip& clip) {
        ++stats.canvases;
        if (recordNames) stats.canvasNames.push_back(canvas->gameObject()->Name());
        DrawObject(canvas->gameObject(), proj, clip, clip, true);
    }

    static void CollectSprites(GameObject* go, std::vector<SpriteRenderer*>& out) {
        if (!go || go->IsDestroyed() || !go->activeInHierarchy()) return;
        for (auto& c : go->components())
            if (!c->IsDestroyed() && c->IsActiveAndEnabled() && c->Type().Is(SpriteRenderer::StaticType()))
                out.push_back(static_cast<SpriteRenderer*>(c.get()));
        for (auto& child : go->children()) CollectSprites(child.get(), out);
    }

    void TargetSize() {
        int w = 0, h = 0;
        if (SDL_Texture* target = SDL_GetRenderTarget(r))
            SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
        else
            SDL_GetRendererOutputSize(r, &w, &h);
        outW = static_cast<float>(w);
        outH = static_cast<float>(h);
    }

    Clip Viewport(const Camera* cam) const {
        Rect px = cam->pixelRect();
        float kx = outW / static_cast<float>(Screen::width()),
              ky = outH / static_cast<float>(Screen::height());
        return Clip{px.x * kx, outH - (px.y + px.height) * ky, (px.x + px.width) * kx, outH - px.y * ky}
            .Intersect(Clip{0, 0, outW, outH});
    }

    void Draw() {
        ++frame;
        int textures = 0;
        stats = Stats{};
        TargetSize();
        Engine* engine = Engine::Current();
        if (!engine || !engine->InFrame()) Canvas::ForceUpdateCanvases();
        SDL_RenderSetClipRect(r, nullptr);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        if (outW <= 0 || outH <= 0) return;
        Clip full{0, 0, outW, outH};

        // Canvases that draw as units: roots, and nested ones that sort on their own.
        std::vector<Canvas*> units;
        for (Canvas* c : Canvas::allCanvases()) {
            if (!c->IsActiveAndEnabled()) continue;
            if (c->isRootCanvas() || c->overrideSorting()) units.push_back(c);
        }
        std::vector<Camera*> cameras = Camera::allCameras();
        std::vector<SpriteRenderer*> sprites;
        std::vector<SkeletonRenderer*> skeletons;
        if (engine && !cameras.empty()) {
            for (auto& root : engine->activeScene().roots()) CollectSprites(root.get(), sprites);
            for (auto& root : engine->persistentScene().roots()) CollectSprites(root.get(), sprites);
            for (auto& root : engine->activeScene().roots()) CollectSkeletonRenderers(root.get(), skeletons);
            for (auto& root : engine->persistentScene().roots())
                CollectSkeletonRenderers(root.get(), skeletons);
        }

        std::vector<Item> items;
        for (Camera* cam : cameras) {
            if (!cam->IsActiveAndEnabled()) continue;
            Clip vp = Viewport(cam);
            if (vp.Empty()) continue;
            ++stats.cameras;
            Flush();
            if (cam->clearFlags() == CameraClearFlags::SolidColor ||
                cam->clearFlags() == CameraClearFlags::Skybox) {
                SDL_Color bg = ToSdl(cam->backgroundColor());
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
                    it.distance = root->planeDistance();
                } else if (root->renderMode() == RenderMode::WorldSpace) {
                    it.distance = (c->transform() ? c->transform()->position().z : 0.f) - camZ;
                } else {
                    continue;
                }
                items.push_back(it);
            }
            long long seq = 0;
            for (SpriteRenderer* s : sprites) {
                GameObject* go = s->gameObject();
                if (!go || !cam->Sees(go->layer())) continue;
                Item it;
                it.sprite = s;
                it.sortingOrder = s->sortingOrder();
                it.distance = (s->transform() ? s->transform()->position().z : 0.f) - camZ;
                it.order = ++seq;
                items.push_back(it);
            }
            for (SkeletonRenderer* s : skeletons) {
                GameObject* go = s->gameObject();
                if (!go || !cam->Sees(go->layer())) continue;
                Item it;
                it.skeleton = s;
                it.sortingOrder = s->sortingOrder();
                it.distance = (s->transform() ? s->transform()->position().z : 0.f) - camZ;
                it.order = ++seq;
                items.push_back(it);
            }
            std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
                if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
                if (a.distance != b.distance) return a.distance > b.distance;  // farther first
                if ((a.canvas != nullptr) != (b.canvas != nullptr)) return a.canvas == nullptr;
                return a.order < b.order;
            });
            Projector proj = MakeProjector(cam, outW, outH);
            for (auto& it : items) {
                if (it.canvas)
                    DrawCanvas(it.canvas, proj, vp);
                else if (it.skeleton)
                    DrawSkeleton(it.skeleton, proj, vp);
                else
                    DrawSprite(it.sprite, proj, vp);
            }
            Flush();
        }

        // Overlays on top of every camera.
        items.clear();
        for (Canvas* c : units) {
            Canvas* root = c->rootCanvas();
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
            Projector overlay = MakeProjector(nullptr, outW, outH);
            for (auto& it : items) DrawCanvas(it.canvas, overlay, full);
        }
        Flush();
        batchTexture = nullptr;
        SDL_RenderSetClipRect(r, nullptr);
        SweepPages();
        if (frame % kEvictEvery == 0) Sweep(false);
        for (auto& [k, p] : pages) textures += p.texture ? 1 : 0;
        stats.textures = textures;
        stats.texts = static_cast<int>(texts.size());
    }
};

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, std::string fontPath)
    : impl_(std::make_unique<Impl>(renderer, std::move(fontPath))) {}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::DrawFrame() {
    impl_->Draw();
    lastDrawnFrame_ = Time::frameCount();
}

const SceneRenderer::Stats& SceneRenderer::stats() const {
    return impl_->stats;
}

void SceneRenderer::SetRecordCanvasNames(bool on) {
    impl_->recordNames = on;
}

void SceneRenderer::SetPreferBlits(bool on) {
    impl_->preferBlits = on;
}

bool SceneRenderer::hasFont() const {
    return impl_->LoadFont();
}

void SceneRenderer::ClearCaches() {
    impl_->Clear();
}

}  // namespace platform
