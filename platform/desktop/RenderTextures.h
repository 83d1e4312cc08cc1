#pragma once
// The renderer's textures: atlas pages decoded once per texture (SDL2_image), and texts laid out and
// rendered with SDL2_ttf into textures kept while they are drawn. The font file is read once, through the
// platform's file reader.
#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/desktop/RenderBatch.h"
#include "platform/ui/Sprite.h"

namespace platform::render {

inline constexpr int kMaxFontPixels = 512;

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

// How a text is laid out: font size and style (1 bold, 2 italic), wrap width in pixels (0: none), alignment
// (0 left, 1 centre, 2 right), line spacing, and for auto-sized texts the size range and the height to fit.
struct TextLayout {
    int pixels = 0;
    int style = 0;
    int wrap = 0;
    int align = 0;
    float spacing = 1;
    int autoMin = 0, autoMax = 0;
    int fitHeight = 0;
};

class RenderTextures {
public:
    // The batch is flushed before a font it may still need goes.
    RenderTextures(RenderBatch& batch, std::string fontPath);
    ~RenderTextures();
    RenderTextures(const RenderTextures&) = delete;
    RenderTextures& operator=(const RenderTextures&) = delete;

    // A texture's page; null when it cannot be decoded (logged once).
    const PageTexture* Page(const std::shared_ptr<Texture2D>& texture);
    // The text rendered white; null when there is no font or nothing to show.
    const TextTexture* Text(const std::string& text, const TextLayout& layout);
    // The font is read on first use; false (one error in the log) without it.
    bool LoadFont();

    // Around each frame's drawing: after it, pages of released textures go and, every few frames, texts not
    // drawn lately.
    void BeginFrame() { ++frame_; }
    void EndFrame();
    // Drops every texture.
    void Clear();
    int pageCount() const;
    int textCount() const { return static_cast<int>(texts_.size()); }

private:
    TTF_Font* Font(int pixels, int style);
    void Compose(TTF_Font* f, const std::vector<std::string>& lines, int align, float spacing,
                 TextTexture& out);
    void SweepPages();
    void SweepTexts(bool hard);

    RenderBatch& batch_;
    std::string fontPath_;
    std::string fontData_;
    bool fontTried_ = false;
    long long frame_ = 0;
    std::unordered_map<int, TTF_Font*> fonts_;
    std::unordered_map<int, PageTexture> pages_;  // by texture instance id
    std::unordered_map<std::string, TextTexture> texts_;
};

}  // namespace platform::render
