#pragma once
// Sprite caches: each atlas hands out one sprite object per sprite name for the life of the cache, however
// many panels, widgets and collectors ask for it. The load module empties an atlas's cache when it unloads
// the atlas's bundle (through the atlas decoder installed here), and the sprites handed out are released
// then, so every image still showing one shows none.
#include <memory>
#include <string_view>
#include <vector>

namespace platform {
class Sprite;
class SpriteAtlas;
}  // namespace platform

namespace qelto {

class QExtends {
public:
    // The atlas's sprite of that name, asked of the atlas once and cached (misses too); null for a missing
    // or released atlas, an unknown name, or a sprite that has been released since.
    static std::shared_ptr<platform::Sprite> GetSpriteOptimize(
        const std::shared_ptr<platform::SpriteAtlas>& atlas, std::string_view spriteName);
    // The atlas's whole sprite array, asked once and cached; each sprite is also entered under its own name
    // (names already cached keep their sprite). Returns the number of sprites.
    static int GetSpritesOptimize(const std::shared_ptr<platform::SpriteAtlas>& atlas,
                                  std::vector<std::shared_ptr<platform::Sprite>>& sprites);
    // Forgets everything cached for the atlas and returns the sprites that were handed out (misses included
    // as nulls), for the caller to release.
    static std::vector<std::shared_ptr<platform::Sprite>> DisposeOptimize(const platform::SpriteAtlas* atlas);

    // Atlases with a cache (tests and diagnostics).
    static std::size_t cachedAtlasCount();

    // Makes sprite-atlas bundle entries decode into atlases, and their release empty the atlas's cache and
    // release its sprites. Idempotent; runs at start-up and again wherever atlases are first needed.
    static void InstallAtlasDecoder();
};

}  // namespace qelto
