#pragma once
// Textures, sprites and sprite atlases.
//
// A sprite is a rectangle of a texture. Holders keep sprites by shared pointer and read them through
// Alive(): a released sprite (Release(), or its atlas released) reads as none everywhere, so nothing shows a
// sprite whose atlas has gone.
//
// Atlas bytes (an archive entry of kind SpriteAtlas), all integers little-endian:
//   "QATL"  u16 version (1)  u16 flags (0)  u32 index length  index (UTF-8 JSON)  page PNGs back to back
// The index:
//   {"name": "common", "pixelsPerUnit": 100,
//    "pages": [{"width": 512, "height": 256, "bytes": 10423}],
//    "sprites": [{"name": "btn_ok", "page": 0, "rect": [x, y, w, h], "pivot": [0.5, 0.5],
//                 "border": [left, bottom, right, top], "pixelsPerUnit": 100}]}
// "rect" is in pixels of the page image with the origin at its top-left corner (the PNG's row order);
// "page" (default 0), "pivot" (default [0.5, 0.5]), "border" (default zeros, for sliced images) and
// "pixelsPerUnit" (default: the atlas's, itself 100 by default) may be left out. The pages' bytes follow the
// index in page order and must end exactly at the end of the data; each must be a PNG of the declared size. A
// page may hold one sprite only (its rect the whole page), so a build can make atlases without packing
// images.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace platform {

// An image as the renderer uploads it: encoded PNG bytes and their size.
class Texture2D : public Object {
    QTYPE(Texture2D, Object)
public:
    // Null with a reason when the bytes are no PNG (reads the size from the PNG header).
    static std::shared_ptr<Texture2D> FromPng(std::string name, std::string png,
                                              std::string* error = nullptr);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& png() const { return png_; }
    // Drops the bytes; holders of sprites on it see them released.
    void Release();

private:
    int width_ = 0, height_ = 0;
    std::string png_;
};

class Sprite : public Object {
    QTYPE(Sprite, Object)
public:
    struct Info {
        std::string name;
        int page = 0;
        Rect rect;                  // pixels of the page, origin top-left
        Vector2 pivot{0.5f, 0.5f};  // of the rect, 0..1 from its bottom-left
        Vector4 border;             // left, bottom, right, top pixels
        float pixelsPerUnit = 100;
    };

    static std::shared_ptr<Sprite> Create(const Info& info, std::shared_ptr<Texture2D> texture);

    // Pixel rectangle in the texture, origin at its top-left corner.
    Rect rect() const { return info_.rect; }
    Vector2 pivot() const { return info_.pivot; }
    Vector4 border() const { return info_.border; }
    float pixelsPerUnit() const { return info_.pixelsPerUnit; }
    // Size in world units (pixels over pixels per unit).
    Vector2 size() const;
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    const Info& info() const { return info_; }

    // Afterwards the sprite reads as none (IsDestroyed) and lets go of its texture.
    void Release();

private:
    Info info_;
    std::shared_ptr<Texture2D> texture_;
};

class SpriteAtlas : public Object {
    QTYPE(SpriteAtlas, Object)
public:
    struct Page {
        int width = 0, height = 0;
        std::string png;
    };

    // Null with a reason for anything but a well-formed atlas; never throws.
    static std::shared_ptr<SpriteAtlas> FromBytes(std::string_view bytes, std::string* error = nullptr);
    // Builds an atlas from parts (the content build): sprite rectangles must lie inside their page, names
    // must be unique and non-empty, pages must be PNGs of the stated size.
    static std::shared_ptr<SpriteAtlas> Create(std::string name, std::vector<Page> pages,
                                               std::vector<Sprite::Info> sprites, float pixelsPerUnit = 100,
                                               std::string* error = nullptr);
    std::string ToBytes() const;

    int spriteCount() const { return static_cast<int>(sprites_.size()); }
    int pageCount() const { return static_cast<int>(textures_.size()); }
    const std::vector<Sprite::Info>& spriteInfos() const { return sprites_; }
    const std::shared_ptr<Texture2D>& page(int i) const { return textures_.at(i); }
    bool Has(std::string_view spriteName) const;

    // A new sprite object for the name on every call (null when the atlas has none, or is released).
    std::shared_ptr<Sprite> GetSprite(std::string_view spriteName);
    // A new sprite object for every sprite, in index order.
    std::vector<std::shared_ptr<Sprite>> GetSprites();

    // Releases the pages and every sprite handed out.
    void Release();

private:
    std::shared_ptr<Sprite> Hand(const Sprite::Info& info);

    float pixelsPerUnit_ = 100;
    std::vector<Sprite::Info> sprites_;
    std::vector<std::shared_ptr<Texture2D>> textures_;
    std::vector<std::weak_ptr<Sprite>> handedOut_;
};

// The engine's late-bound atlas request notice: raised with an atlas tag and a callback to hand the atlas to.
// Nothing raises it here (every atlas is bound at build time); listeners may subscribe.
class SpriteAtlasManager {
public:
    static Event<std::string, std::function<void(std::shared_ptr<SpriteAtlas>)>>& atlasRequested();
};

}  // namespace platform
