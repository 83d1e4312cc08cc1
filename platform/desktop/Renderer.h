#pragma once
// Draws the scene through an SDL_Renderer (a window's or an off-screen surface's).
//
// Order: the target is cleared to black; every enabled camera in depth order clears its viewport as its
// clear flags say and draws what its culling mask sees: world sprites, skeletons and world-space canvases,
// the screen-space-camera canvases that name it, and nested canvases that sort on their own, ordered by
// sorting order, then farther first, then the order they were enabled in. Overlay canvases (and camera
// canvases without a camera) come last, by sorting order. Inside a canvas, graphics draw in hierarchy order.
// Masks and rect masks clip what is below them to their rectangle on screen; a graphic whose mask comparison
// is NotEqual draws everywhere except inside the masks above it (a cut-out). Colours include tints and
// canvas-group alpha; filled images show their horizontal, vertical or radial part. Sprites come from their
// atlas page PNGs (SDL2_image), texts from SDL2_ttf with a font that covers Chinese. Skeletons (in the world
// and on canvases) are textured triangles, one SDL_RenderGeometry batch per atlas page (SkeletonDraw.h).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"

struct SDL_Renderer;

namespace platform {

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The text a label shows: with rich text, the markup tags it knows (color, b, i, size, material, quad) are
// removed; other angle brackets stay.
std::string PlainText(std::string_view text, bool richText);

class SceneRenderer : public EngineSystem {
public:
    struct Stats {
        int cameras = 0;
        int canvases = 0;
        int graphics = 0;  // images and texts drawn
        int sprites = 0;   // world sprites drawn
        int triangles = 0;
        int drawCalls = 0;
        int textures = 0;  // atlas pages held
        int texts = 0;     // rendered texts held
        // The objects of the canvases drawn, in drawing order (when recording them).
        std::vector<std::string> canvasNames;
    };

    // The font is read once; without it texts are skipped (one error in the log).
    explicit SceneRenderer(SDL_Renderer* renderer, std::string fontPath = kDefaultFontPath);
    ~SceneRenderer() override;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws the frame during the engine's render step, unless told to skip frames.
    void Render() override {
        if (drawEveryFrame_) DrawFrame();
    }
    // A headless run that only wants its last frame skips the others.
    void SetDrawEveryFrame(bool on) { drawEveryFrame_ = on; }
    // The engine frame last drawn (Time::frameCount() then); -1 before the first.
    long long lastDrawnFrame() const { return lastDrawnFrame_; }
    // Clears the renderer's target and draws everything (lays the canvases out first when called outside a
    // frame).
    void DrawFrame();

    const Stats& stats() const;
    // Keeps the names of the canvases each frame draws (for a screenshot's log line).
    void SetRecordCanvasNames(bool on);
    // Upright rectangles as rectangle fills and copies instead of triangles: on by default for SDL's software
    // renderer, which rasterises triangles slowly; the picture is the same either way.
    void SetPreferBlits(bool on);
    bool hasFont() const;
    // Drops every cached texture (atlas pages and texts); they are made again when next drawn.
    void ClearCaches();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool drawEveryFrame_ = true;
    long long lastDrawnFrame_ = -1;
};

}  // namespace platform
