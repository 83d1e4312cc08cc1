// Sprite atlases arrive inside downloaded bundles: any bytes must load cleanly or fail with a reason, and a
// loaded atlas must write itself back to bytes that load to the same atlas.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/Sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto atlas = platform::SpriteAtlas::FromBytes(bytes, &error);
    if (!atlas) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (const auto& info : atlas->spriteInfos()) {
        auto sprite = atlas->GetSprite(info.name);
        if (!sprite || !sprite->texture()) std::abort();
        const auto& page = sprite->texture();
        if (info.rect.x + info.rect.width > page->width() || info.rect.y + info.rect.height > page->height())
            std::abort();
    }
    auto again = platform::SpriteAtlas::FromBytes(atlas->ToBytes(), &error);
    if (!again || again->spriteCount() != atlas->spriteCount()) std::abort();
    atlas->Release();
    return 0;
}
