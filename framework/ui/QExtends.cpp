/*
 * Caches sprites per atlas in one map shared by the whole program. Lookups by name and requests
 * for the full array fill the same entry, so both tend to hand out the same objects. When the
 * asset system releases an atlas, the installed decoder takes the entry out, releases its sprites
 * and then the atlas. The map has no lock, so its users must not run at the same time.
 */
#include "framework/ui/QExtends.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/assets/AssetLoad.h"
#include "platform/ui/Sprite.h"

namespace qelto {

namespace {

// Keyed by address; the weak pointer tells a live atlas from a new one that took a freed one's address.
struct AtlasCache {
    std::weak_ptr<platform::SpriteAtlas> atlas;
    bool hasNames = false;
    std::unordered_map<std::string, std::shared_ptr<platform::Sprite>> names;
    bool hasSprites = false;
    std::vector<std::shared_ptr<platform::Sprite>> sprites;
};

std::unordered_map<const platform::SpriteAtlas*, AtlasCache>& Caches() {
    static std::unordered_map<const platform::SpriteAtlas*, AtlasCache> caches;
    return caches;
}

// The cache of a live atlas; a stale entry under its address is dropped first.
AtlasCache& CacheOf(const std::shared_ptr<platform::SpriteAtlas>& atlas) {
    auto& caches = Caches();
    auto it = caches.find(atlas.get());
    // An expired weak pointer locks to null, which differs from the live atlas, so sprites of the
    // earlier atlas at this address are never served.
    if (it != caches.end() && it->second.atlas.lock() != atlas) {
        caches.erase(it);
        it = caches.end();
    }
    if (it == caches.end()) {
        it = caches.emplace(atlas.get(), AtlasCache{}).first;
        it->second.atlas = atlas;
    }
    return it->second;
}

// Runs during static initialization, so the decoder is set without an explicit call.
const bool kDecoderInstalledAtStartUp = [] {
    QExtends::InstallAtlasDecoder();
    return true;
}();

}  // namespace

std::shared_ptr<platform::Sprite> QExtends::GetSpriteOptimize(
    const std::shared_ptr<platform::SpriteAtlas>& atlas, std::string_view spriteName) {
    if (!platform::Alive(atlas)) return nullptr;
    AtlasCache& cache = CacheOf(atlas);
    std::string name(spriteName);
    if (!cache.hasNames) {
        cache.hasNames = true;
    } else if (auto it = cache.names.find(name); it != cache.names.end()) {
        // A cached miss or a released sprite gives null without asking the atlas again; only
        // dropping the whole entry allows a new request.
        return platform::Alive(it->second) ? it->second : nullptr;
    }
    auto sprite = atlas->GetSprite(spriteName);
    cache.names[name] = sprite;
    return sprite;
}

int QExtends::GetSpritesOptimize(const std::shared_ptr<platform::SpriteAtlas>& atlas,
                                 std::vector<std::shared_ptr<platform::Sprite>>& sprites) {
    sprites.clear();
    if (!platform::Alive(atlas)) return 0;
    AtlasCache& cache = CacheOf(atlas);
    if (!cache.hasSprites) {
        cache.hasSprites = true;
        cache.sprites = atlas->GetSprites();
        // The names map now holds entries, so later name lookups must consult it. The emplace
        // below leaves names cached earlier untouched, and callers holding those sprites keep
        // matching the cache.
        cache.hasNames = true;
        for (const auto& sprite : cache.sprites)
            if (sprite) cache.names.emplace(sprite->info().name, sprite);
    }
    sprites = cache.sprites;
    return static_cast<int>(sprites.size());
}

std::vector<std::shared_ptr<platform::Sprite>> QExtends::DisposeOptimize(const platform::SpriteAtlas* atlas) {
    std::vector<std::shared_ptr<platform::Sprite>> out;
    auto& caches = Caches();
    auto it = caches.find(atlas);
    if (!atlas || it == caches.end()) return out;
    // The entry leaves the map before the sprites are returned, so a later request for this atlas
    // starts with an empty cache.
    AtlasCache cache = std::move(it->second);
    caches.erase(it);
    if (cache.hasNames)
        for (auto& [name, sprite] : cache.names) out.push_back(sprite);
    // Sprites usually sit in both containers. Comparing pointers lists each array sprite once, so
    // one cached as a name and in the array isn't added again here.
    if (cache.hasSprites)
        for (auto& sprite : cache.sprites)
            if (std::find(out.begin(), out.end(), sprite) == out.end()) out.push_back(sprite);
    return out;
}

std::size_t QExtends::cachedAtlasCount() {
    return Caches().size();
}

void QExtends::InstallAtlasDecoder() {
    // Put back when someone cleared the slot (tests do); otherwise once.
    static bool installed = false;
    if (installed && platform::FindAssetDecoder(platform::AssetKind::SpriteAtlas)) return;
    installed = true;
    platform::AssetDecoder decoder;
    decoder.decode = [](const platform::AssetSource& source,
                        std::string& error) -> std::shared_ptr<platform::Object> {
        return platform::SpriteAtlas::FromBytes(source.bytes, &error);
    };
    // The sprites are released before the atlas they came from, and a null entry from a cached
    // miss is skipped.
    decoder.release = [](platform::Object& asset) {
        auto* atlas = dynamic_cast<platform::SpriteAtlas*>(&asset);
        if (!atlas) return;
        for (auto& sprite : DisposeOptimize(atlas))
            if (sprite) sprite->Release();
        atlas->Release();
    };
    platform::SetAssetDecoder(platform::AssetKind::SpriteAtlas, std::move(decoder));
}

}  // namespace qelto
