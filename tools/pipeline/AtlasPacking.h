#pragma once
// Packs an atlas's sprites onto shared pages, so a screen or a character draws from a few textures instead
// of one per sprite (each texture change is a draw call of its own).
//
// Shelves in order of height, up to kAtlasPageSize pixels square a page; each sprite keeps kAtlasPadding
// pixels of its own edge repeated around it, so filtering at a sprite's edge reads the sprite and never its
// neighbour. A sprite too large for a page, an image that cannot be decoded and a page that would hold one
// sprite only keep the sprite's own PNG as their page, the whole image as its rectangle.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Sprite.h"

namespace platform {

inline constexpr int kAtlasPageSize = 1024;
inline constexpr int kAtlasPadding = 2;

struct AtlasPlacement {
    int page = 0;
    int x = 0, y = 0;  // of the sprite in its page, origin top-left
};

struct AtlasLayout {
    struct PageSize {
        int width = 0, height = 0;
    };
    std::vector<PageSize> pages;
    std::vector<AtlasPlacement> sprites;  // in the order of the sizes given
};

// Where sprites of the given sizes go. Deterministic: the same sizes give the same layout.
AtlasLayout LayOutAtlas(const std::vector<std::pair<int, int>>& sizes, int pageSize = kAtlasPageSize,
                        int padding = kAtlasPadding);

struct PackedSprite {
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

// Packs the images (read as PNGs, their size from the header) onto pages; `sprites` is in the order of
// `images`. False with the reason when a page cannot be written.
bool PackAtlasPages(const std::vector<std::shared_ptr<Texture2D>>& images,
                    std::vector<SpriteAtlas::Page>& pages, std::vector<PackedSprite>& sprites,
                    std::string& error);

}  // namespace platform
