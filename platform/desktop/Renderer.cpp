/*
 * Ties the renderer's parts together behind SceneRenderer: one Impl owns the batch, the texture
 * caches and the scene walk, and the public methods pass their work on to them. PlainText stands
 * apart and strips known markup tags from a label in one pass.
 */
#include "platform/desktop/Renderer.h"

#include <SDL.h>

#include "platform/core/Time.h"
#include "platform/desktop/RenderBatch.h"
#include "platform/desktop/RenderTextures.h"
#include "platform/desktop/SceneWalk.h"

namespace platform {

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
                // The name ends at '=' or a space, so "<color=red>" and "</color>" both give
                // "color". For an unknown name just the '<' is copied and scanning goes on behind
                // it: "<<b>" leaves "<".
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

// The member order matters: the batch refers to the stats and the textures to the batch, so each
// is built after what it uses and destroyed before it.
struct SceneRenderer::Impl {
    Stats stats;
    bool recordNames = false;
    render::RenderBatch batch;
    render::RenderTextures textures;
    render::SceneWalk walk;

    Impl(SDL_Renderer* renderer, std::string fontPath)
        : batch(renderer, stats),
          textures(batch, std::move(fontPath)),
          walk({batch, textures, stats}, recordNames) {}
};

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, std::string fontPath)
    : impl_(std::make_unique<Impl>(renderer, std::move(fontPath))) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::DrawFrame() {
    impl_->walk.Draw();
    // Set even when Draw returns early for a target without size.
    lastDrawnFrame_ = Time::frameCount();
}

const SceneRenderer::Stats& SceneRenderer::stats() const {
    return impl_->stats;
}

void SceneRenderer::SetRecordCanvasNames(bool on) {
    impl_->recordNames = on;
}

void SceneRenderer::SetPreferBlits(bool on) {
    impl_->batch.preferBlits = on;
}

// The first call may read the font file.
bool SceneRenderer::hasFont() const {
    return impl_->textures.LoadFont();
}

void SceneRenderer::ClearCaches() {
    impl_->textures.Clear();
}

}  // namespace platform
