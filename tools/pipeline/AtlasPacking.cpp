/*
 * Places sprites on shared atlas pages in two stages. LayOutAtlas works on sizes alone and decides
 * positions; PackAtlasPages decodes the images, asks for that layout and paints the pixels with
 * Blit. Positions already include the padding, so a sprite's rectangle starts inside its border
 * and Blit can write outwards from it. Images that cannot be laid out, or that would sit alone on
 * a page, skip the painting and get their source PNG as a page after the shared ones.
 */
#include "tools/pipeline/AtlasPacking.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "platform/desktop/Screenshot.h"

namespace platform {

namespace {

// A row of a page. The sprite that opens it fixes its height; used is the width taken so far,
// borders included.
struct Shelf {
    int y = 0, height = 0, used = 0;
};
// height is the sum of the shelf heights, which is where a new shelf starts; width is the widest
// shelf's used.
struct OpenPage {
    std::vector<Shelf> shelves;
    int height = 0, width = 0;
};

// Copies the sprite to (x, y) and repeats its edge pixels `pad` pixels out around it.
void Blit(const PixelImage& sprite, PixelImage& page, int x, int y, int pad) {
    // Clamping picks the nearest edge pixel for the border. With pad 2 and height 10, rows -2 to
    // 11 read sprite rows 0, 0, 0, 1 to 9, 9, 9. The caller keeps x and y at least pad, and the
    // sprite not empty, since the clamp needs a valid range.
    for (int dy = -pad; dy < sprite.height + pad; ++dy) {
        const int sy = std::clamp(dy, 0, sprite.height - 1);
        for (int dx = -pad; dx < sprite.width + pad; ++dx) {
            const int sx = std::clamp(dx, 0, sprite.width - 1);
            std::memcpy(&page.rgba[(static_cast<std::size_t>(y + dy) * page.width + (x + dx)) * 4],
                        &sprite.rgba[(static_cast<std::size_t>(sy) * sprite.width + sx) * 4], 4);
        }
    }
}

}  // namespace

AtlasLayout LayOutAtlas(const std::vector<std::pair<int, int>>& sizes, int pageSize, int padding) {
    AtlasLayout layout;
    layout.sprites.resize(sizes.size());
    std::vector<std::size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    // Tallest first, so each shelf's first sprite sets a height the rest of it fits under.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Equal heights go by width, and equal sizes keep the order given because the sort is
        // stable, so the layout is repeatable.
        if (sizes[a].second != sizes[b].second) return sizes[a].second > sizes[b].second;
        return sizes[a].first > sizes[b].first;
    });
    std::vector<OpenPage> pages;
    for (std::size_t i : order) {
        // With padding 2, a 100x50 sprite takes 104x54 and lands at (2, 2) on a new page. A 60x40
        // one then takes 64x44 on the same shelf, at (106, 2), and leaves used at 168.
        const int w = sizes[i].first + 2 * padding, h = sizes[i].second + 2 * padding;
        AtlasPlacement at;
        bool placed = false;
        for (std::size_t p = 0; p < pages.size() && !placed; ++p) {
            for (Shelf& shelf : pages[p].shelves) {
                if (shelf.height >= h && pageSize - shelf.used >= w) {
                    at = {static_cast<int>(p), shelf.used + padding, shelf.y + padding};
                    shelf.used += w;
                    pages[p].width = std::max(pages[p].width, shelf.used);
                    placed = true;
                    break;
                }
            }
            // An open page gets a new shelf before the next page is tried. Width is not tested
            // here, so sprites must fit pageSize with their padding.
            if (!placed && pageSize - pages[p].height >= h) {
                pages[p].shelves.push_back({pages[p].height, h, w});
                at = {static_cast<int>(p), padding, pages[p].height + padding};
                pages[p].height += h;
                pages[p].width = std::max(pages[p].width, w);
                placed = true;
            }
        }
        if (!placed) {
            OpenPage page;
            page.shelves.push_back({0, h, w});
            page.height = h;
            page.width = w;
            pages.push_back(page);
            at = {static_cast<int>(pages.size() - 1), padding, padding};
        }
        layout.sprites[i] = at;
    }
    for (const OpenPage& p : pages) layout.pages.push_back({p.width, p.height});
    return layout;
}

bool PackAtlasPages(const std::vector<std::shared_ptr<Texture2D>>& images,
                    std::vector<SpriteAtlas::Page>& pages, std::vector<PackedSprite>& sprites,
                    std::string& error) {
    pages.clear();
    sprites.assign(images.size(), {});
    std::vector<PixelImage> decoded(images.size());
    std::vector<std::size_t> packable;
    std::vector<std::pair<int, int>> sizes;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!DecodePng(images[i]->png(), decoded[i]) || decoded[i].empty()) continue;
        const int w = decoded[i].width, h = decoded[i].height;
        // Keeps LayOutAtlas's precondition. From here on, index k counts packable sprites and
        // packable[k] leads back to the image.
        if (w + 2 * kAtlasPadding > kAtlasPageSize || h + 2 * kAtlasPadding > kAtlasPageSize) continue;
        packable.push_back(i);
        sizes.push_back({w, h});
    }
    AtlasLayout layout = LayOutAtlas(sizes);
    std::vector<int> perPage(layout.pages.size(), 0);
    for (const AtlasPlacement& at : layout.sprites) ++perPage[static_cast<std::size_t>(at.page)];

    // Shared pages first, then the sprites that keep a page of their own, each in the order given.
    std::vector<int> pageIndex(layout.pages.size(), -1);
    std::vector<bool> onShared(images.size(), false);
    for (std::size_t k = 0; k < packable.size(); ++k) {
        const AtlasPlacement& at = layout.sprites[k];
        const auto p = static_cast<std::size_t>(at.page);
        if (perPage[p] < 2) continue;
        if (pageIndex[p] < 0) {
            // Numbered at the page's first sprite, so the indexes have no gaps where a layout page
            // with one sprite was dropped.
            pageIndex[p] = static_cast<int>(pages.size());
            pages.push_back({layout.pages[p].width, layout.pages[p].height, {}});
        }
        const std::size_t i = packable[k];
        sprites[i] = {pageIndex[p], at.x, at.y, decoded[i].width, decoded[i].height};
        onShared[i] = true;
    }
    std::vector<PixelImage> canvases(pages.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        canvases[p].width = pages[p].width;
        canvases[p].height = pages[p].height;
        canvases[p].rgba.assign(static_cast<std::size_t>(pages[p].width) * pages[p].height * 4, 0);
    }
    for (std::size_t i = 0; i < images.size(); ++i)
        if (onShared[i])
            Blit(decoded[i], canvases[static_cast<std::size_t>(sprites[i].page)], sprites[i].x, sprites[i].y,
                 kAtlasPadding);
    for (std::size_t p = 0; p < pages.size(); ++p)
        if (std::string why; !EncodePng(canvases[p], pages[p].png, &why))
            return (error = "an atlas page cannot be written: " + why), false;
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Runs after the encoding, because until then pages and canvases must match index for
        // index.
        if (onShared[i]) continue;
        // Its own page: the image as it is.
        const int w = images[i]->width(), h = images[i]->height();
        sprites[i] = {static_cast<int>(pages.size()), 0, 0, w, h};
        pages.push_back({w, h, images[i]->png()});
    }
    return true;
}

}  // namespace platform
