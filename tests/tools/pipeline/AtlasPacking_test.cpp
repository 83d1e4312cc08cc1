/*
 * Checks how sprites are laid out on shared atlas pages and what pixels end up there. The layout
 * test feeds bare sizes to LayOutAtlas and checks the geometry with ExpectSound. The packing tests
 * go the whole way: Gradient makes images, they are encoded as PNG, built into an atlas, read back
 * and compared pixel by pixel through At. Images that cannot share a page must come back with
 * their PNG bytes untouched.
 */
#include "tools/pipeline/AtlasPacking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/Screenshot.h"
#include "platform/ui/Sprite.h"
#include "tests/platform/desktop/DesktopTestKit.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tools/pipeline/UiContentBuild.h"

namespace {

using platform::AtlasLayout;
using platform::PixelImage;

// Every sprite with its padding lies inside its page, and no two overlap.
void ExpectSound(const std::vector<std::pair<int, int>>& sizes, const AtlasLayout& layout, int pageSize,
                 int pad) {
    // A failed ASSERT leaves only this helper, not the calling test. It is needed here because the
    // loop indexes both lists with the same i.
    ASSERT_EQ(layout.sprites.size(), sizes.size());
    struct Box {
        int page, x0, y0, x1, y1;
    };
    std::vector<Box> boxes;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const auto& at = layout.sprites[i];
        ASSERT_GE(at.page, 0);
        ASSERT_LT(at.page, static_cast<int>(layout.pages.size()));
        // The box is half-open and includes the padding: a 60x60 sprite at 2,2 with pad 2 covers 0
        // to 64 both ways, which just fits a page of 64.
        Box b{at.page, at.x - pad, at.y - pad, at.x + sizes[i].first + pad, at.y + sizes[i].second + pad};
        const auto& page = layout.pages[static_cast<std::size_t>(at.page)];
        EXPECT_GE(b.x0, 0) << "sprite " << i;
        EXPECT_GE(b.y0, 0) << "sprite " << i;
        EXPECT_LE(b.x1, page.width) << "sprite " << i;
        EXPECT_LE(b.y1, page.height) << "sprite " << i;
        EXPECT_LE(page.width, pageSize);
        EXPECT_LE(page.height, pageSize);
        for (std::size_t j = 0; j < boxes.size(); ++j) {
            const Box& o = boxes[j];
            // Boxes on one page are apart when one ends at or before the start of the other along
            // either axis. Touching edges are allowed, so neighbours lie at least twice the
            // padding apart.
            bool apart = o.page != b.page || o.x1 <= b.x0 || b.x1 <= o.x0 || o.y1 <= b.y0 || b.y1 <= o.y0;
            EXPECT_TRUE(apart) << "sprites " << j << " and " << i << " overlap";
        }
        boxes.push_back(b);
    }
}

TEST(AtlasLayoutTest, SpritesSharePagesWithoutOverlapAndANewPageOpensOnlyWhenFull) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> sizes;
        int pageSize;
        std::size_t pages;
    };
    std::vector<std::pair<int, int>> many;
    // Fixed arithmetic gives mixed but repeatable sizes: widths from 4 to 32 and heights from 3 to
    // 33. For i = 1 the size is 12x25, as 37 % 29 is 8 and 53 % 31 is 22.
    for (int i = 0; i < 40; ++i) many.push_back({4 + (i * 37) % 29, 3 + (i * 53) % 31});
    const Case cases[] = {
        {"two small ones", {{10, 10}, {12, 8}}, 64, 1},
        {"one filling the page with its padding", {{60, 60}}, 64, 1},
        {"a full page, then one more", {{60, 60}, {4, 4}}, 64, 2},
        {"shelves of mixed heights", {{20, 30}, {20, 10}, {20, 10}, {30, 12}, {8, 30}}, 64, 1},
        {"many of all sizes, more than a page holds", many, 128, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtlasLayout layout = platform::LayOutAtlas(c.sizes, c.pageSize, 2);
        ExpectSound(c.sizes, layout, c.pageSize, 2);
        EXPECT_EQ(layout.pages.size(), c.pages);
        // The same sizes must give the same places again, or unchanged sprites would produce
        // different atlas bytes from one build to the next.
        AtlasLayout again = platform::LayOutAtlas(c.sizes, c.pageSize, 2);
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(again.sprites[i].page, layout.sprites[i].page);
            EXPECT_EQ(again.sprites[i].x, layout.sprites[i].x);
            EXPECT_EQ(again.sprites[i].y, layout.sprites[i].y);
        }
    }
}

// An image whose every pixel differs, so a misplaced rectangle shows.
PixelImage Gradient(int w, int h, std::uint8_t blue) {
    PixelImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels are stored row by row, four bytes each, so y * w + x is the pixel's index and
            // the factor 4 turns it into a byte offset.
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 8);
            p[1] = static_cast<std::uint8_t>(y * 8);
            // Blue is the same all over one image and differs between images, so a pixel taken
            // from the wrong sprite shows as well as a shifted one.
            p[2] = blue;
            p[3] = static_cast<std::uint8_t>(255 - x - y);
        }
    return img;
}

std::uint32_t At(const PixelImage& img, int x, int y) {
    const std::uint8_t* p = img.At(x, y);
    // Packs red, green, blue and alpha into one number, red on top, so that a single comparison
    // covers the whole pixel and a failure prints one value for each side.
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

TEST(AtlasPackingTest, TheBuiltAtlasDrawsEachSpriteFromASharedPageWithItsEdgeRepeatedAround) {
    const PixelImage a = Gradient(12, 7, 40), b = Gradient(5, 9, 200);
    std::string undecodable = uitest::RedPng64x32();
    // The PNG signature and the IHDR chunk take up bytes 0 to 32, so a change at byte 40 leaves
    // the width and height intact.
    undecodable[40] ^= 0x55;                        // the header still reads, the image data does not
    const PixelImage wide = Gradient(1021, 2, 90);  // too wide for a page with its padding
    std::vector<std::pair<std::string, std::string>> images = {{"a", desktoptest::PngBytes(a)},
                                                               {"broken", undecodable},
                                                               {"b", desktoptest::PngBytes(b)},
                                                               {"wide", desktoptest::PngBytes(wide)}};
    std::string bytes, error;
    ASSERT_TRUE(platform::BuildSpriteAtlas("Test", images, "", bytes, error)) << error;
    auto atlas = platform::SpriteAtlas::FromBytes(bytes, &error);
    ASSERT_TRUE(atlas) << error;
    // The order of the input puts the broken image between a and b, so sharing must not depend on
    // the two being neighbours in the list.
    ASSERT_EQ(atlas->pageCount(), 3) << "a and b together; the broken and the wide one alone";

    auto sa = atlas->GetSprite("a"), sb = atlas->GetSprite("b");
    ASSERT_TRUE(sa && sb);
    // Compares the texture objects themselves: both sprites must refer to one page, not to two
    // equal copies.
    EXPECT_EQ(sa->texture(), sb->texture());
    PixelImage page;
    ASSERT_TRUE(platform::DecodePng(sa->texture()->png(), page, &error)) << error;
    for (auto [sprite, source] : {std::pair{sa, &a}, std::pair{sb, &b}}) {
        SCOPED_TRACE(sprite->info().name);
        const platform::Rect r = sprite->rect();
        ASSERT_EQ(r.width, source->width);
        ASSERT_EQ(r.height, source->height);
        const int x0 = static_cast<int>(r.x), y0 = static_cast<int>(r.y);
        // The sprite's rectangle leaves its padding out, so the padding must fit before it. This
        // also keeps the negative offsets below from reading outside the page.
        ASSERT_GE(x0, platform::kAtlasPadding);
        ASSERT_GE(y0, platform::kAtlasPadding);
        for (int y = -platform::kAtlasPadding; y < source->height + platform::kAtlasPadding; ++y)
            for (int x = -platform::kAtlasPadding; x < source->width + platform::kAtlasPadding; ++x) {
                // Offsets in the padding are clamped to the nearest source pixel. For the 12
                // pixels wide image, x = -1 reads column 0 and x = 12 reads column 11, and a
                // corner of the padding repeats the corner pixel.
                const int sx = std::clamp(x, 0, source->width - 1), sy = std::clamp(y, 0, source->height - 1);
                ASSERT_EQ(At(page, x0 + x, y0 + y), At(*source, sx, sy)) << "at " << x << ", " << y;
            }
    }
    for (const char* alone : {"broken", "wide"}) {
        SCOPED_TRACE(alone);
        auto s = atlas->GetSprite(alone);
        ASSERT_TRUE(s);
        // The std::string makes this a comparison of text, not of pointers. The indexes follow the
        // order of the images list above.
        const std::string& original = alone == std::string("broken") ? images[1].second : images[3].second;
        EXPECT_EQ(s->texture()->png(), original) << "kept as it is";
        // An image on its own page has no padding around it, so its rectangle starts at 0,0 and
        // spans the whole texture.
        EXPECT_EQ(s->rect(), (platform::Rect{0, 0, static_cast<float>(s->texture()->width()),
                                             static_cast<float>(s->texture()->height())}));
    }
    EXPECT_EQ(atlas->GetSprite("broken")->rect().width, 64) << "its size from the header";
}

TEST(AtlasPackingTest, ALoneSpriteKeepsItsOwnImage) {
    const std::string png = desktoptest::PngBytes(Gradient(6, 6, 10));
    std::vector<platform::SpriteAtlas::Page> pages;
    std::vector<platform::PackedSprite> sprites;
    std::string error;
    ASSERT_TRUE(platform::PackAtlasPages({platform::Texture2D::FromPng("lone", png)}, pages, sprites, error))
        << error;
    ASSERT_EQ(pages.size(), 1u);
    // With nothing to share a page with, the PNG is passed through byte for byte instead of being
    // decoded and encoded again, and the sprite sits at 0 without padding.
    EXPECT_EQ(pages[0].png, png);
    EXPECT_EQ(sprites[0].x, 0);
    EXPECT_EQ(sprites[0].width, 6);
}

}  // namespace
