/*
 * Turns atlas bytes or loose parts into textures and sprite records, and writes them back.
 * FromBytes decodes the header, the JSON index and the page images, then passes them to Create,
 * where pages and sprites are checked for both routes. GetSprite and GetSprites build fresh
 * sprites that share their page's texture, and the atlas remembers them by weak pointer. Release
 * follows those pointers to release the sprites still held, then empties the textures. ToBytes
 * writes the PNG bytes, so it belongs before Release.
 */
#include "platform/ui/Sprite.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "platform/io/Fields.h"

namespace platform {
namespace {

constexpr char kMagic[4] = {'Q', 'A', 'T', 'L'};
constexpr std::uint16_t kVersion = 1;
// Magic 4, version 2, flags 2 and index length 4 add up to 12 bytes; the index starts right after
// them.
constexpr std::size_t kHeaderSize = 12;
constexpr int kMaxPages = 1024;  // a build without a packer may give every sprite its own page
constexpr int kMaxPageSide = 16384;
constexpr std::size_t kMaxSprites = 1u << 20;

// PNG stores numbers high byte first, the atlas header low byte first, hence readers for both.
// Bytes 00 00 02 00 read here as 512.
std::uint32_t ReadBE32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint32_t ReadLE32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
std::uint16_t ReadLE16(const unsigned char* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
void PutLE32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void PutLE16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

// Width and height from the PNG signature and its IHDR chunk.
bool PngSize(std::string_view png, int& width, int& height, std::string& error) {
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes reach just to the end of the height: signature 8, chunk length 4, chunk type 4,
    // width 4, height 4. With fewer, the reads below would run past the data.
    if (png.size() < 24 || std::memcmp(png.data(), sig, 8) != 0) {
        error = "not a PNG image";
        return false;
    }
    auto* p = reinterpret_cast<const unsigned char*>(png.data());
    // IHDR must be the first chunk, with a body of 13 bytes, so width and height sit at the fixed
    // offsets 16 and 20. The pixel data is not decoded here.
    if (ReadBE32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) {
        error = "PNG image without a header chunk";
        return false;
    }
    std::uint32_t w = ReadBE32(p + 16), h = ReadBE32(p + 20);
    if (w == 0 || h == 0 || w > kMaxPageSide || h > kMaxPageSide) {
        error = "PNG image of unusable size " + std::to_string(w) + "x" + std::to_string(h);
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool Finite(float v) {
    return std::isfinite(v);
}

bool CheckSprites(const std::vector<Sprite::Info>& sprites, const std::vector<SpriteAtlas::Page>& pages,
                  std::string& error) {
    std::unordered_set<std::string> names;
    for (auto& s : sprites) {
        if (s.name.empty()) {
            error = "a sprite without a name";
            return false;
        }
        // insert reports false in second when the name is already in the set. Lookups by name stop
        // at the first match, so a second sprite of that name could not be reached.
        if (!names.insert(s.name).second) {
            error = "sprite \"" + s.name + "\" appears twice";
            return false;
        }
        // Has to come before pages[s.page] is read; Hand later indexes the textures with the same
        // number and relies on this test.
        if (s.page < 0 || s.page >= static_cast<int>(pages.size())) {
            error = "sprite \"" + s.name + "\" names page " + std::to_string(s.page) + " of " +
                    std::to_string(pages.size());
            return false;
        }
        const auto& pg = pages[s.page];
        const Rect& r = s.rect;
        // The finite tests are needed because comparisons with NaN are false and would let it
        // through. A rectangle may touch the edge: on a page 512 wide, x 500 with width 12 passes
        // and width 13 fails.
        if (!Finite(r.x) || !Finite(r.y) || !Finite(r.width) || !Finite(r.height) || r.x < 0 || r.y < 0 ||
            r.width <= 0 || r.height <= 0 || r.x + r.width > pg.width || r.y + r.height > pg.height) {
            error = "sprite \"" + s.name + "\" lies outside its page";
            return false;
        }
        // The pivot only has to be finite, so one outside 0..1 is accepted; borders must also not
        // be negative.
        if (!Finite(s.pivot.x) || !Finite(s.pivot.y) || !Finite(s.border.x) || !Finite(s.border.y) ||
            !Finite(s.border.z) || !Finite(s.border.w) || s.border.x < 0 || s.border.y < 0 ||
            s.border.z < 0 || s.border.w < 0) {
            error = "sprite \"" + s.name + "\" has a bad pivot or border";
            return false;
        }
        if (!Finite(s.pixelsPerUnit) || s.pixelsPerUnit <= 0) {
            error = "sprite \"" + s.name + "\" has a bad pixelsPerUnit";
            return false;
        }
    }
    return true;
}

}  // namespace

// ---- Texture2D ----

std::shared_ptr<Texture2D> Texture2D::FromPng(std::string name, std::string png, std::string* error) {
    int w = 0, h = 0;
    std::string why;
    if (!PngSize(png, w, h, why)) {
        if (error) *error = why;
        return nullptr;
    }
    auto t = std::make_shared<Texture2D>();
    t->SetName(std::move(name));
    t->width_ = w;
    t->height_ = h;
    t->png_ = std::move(png);
    return t;
}

void Texture2D::Release() {
    destroyed_ = true;
    // Swapping with an empty temporary lets go of the memory, where clear() may keep the capacity.
    // Width and height stay readable.
    std::string().swap(png_);
}

// ---- Sprite ----

std::shared_ptr<Sprite> Sprite::Create(const Info& info, std::shared_ptr<Texture2D> texture) {
    auto s = std::make_shared<Sprite>();
    s->SetName(info.name);
    s->info_ = info;
    s->texture_ = std::move(texture);
    return s;
}

Vector2 Sprite::size() const {
    // Create takes any Info unchecked, so a zero, negative or NaN value falls back to 100 here. At
    // 100, a rectangle of 200 by 50 pixels measures 2 by 0.5 units.
    float ppu = info_.pixelsPerUnit > 0 ? info_.pixelsPerUnit : 100;
    return {info_.rect.width / ppu, info_.rect.height / ppu};
}

void Sprite::Release() {
    destroyed_ = true;
    // Only this sprite's share goes; the texture lives on while the atlas or another sprite holds
    // it.
    texture_.reset();
}

// ---- SpriteAtlas ----

std::shared_ptr<SpriteAtlas> SpriteAtlas::Create(std::string name, std::vector<Page> pages,
                                                 std::vector<Sprite::Info> sprites, float pixelsPerUnit,
                                                 std::string* error) {
    // Uses name by reference, so name is copied, not moved, into the atlas below: later messages
    // and the texture names still need it.
    auto fail = [&](const std::string& why) -> std::shared_ptr<SpriteAtlas> {
        if (error) *error = "sprite atlas \"" + name + "\": " + why;
        return nullptr;
    };
    if (name.empty()) return fail("no name");
    if (!Finite(pixelsPerUnit) || pixelsPerUnit <= 0) return fail("bad pixelsPerUnit");
    if (pages.empty()) return fail("no page");
    if (static_cast<int>(pages.size()) > kMaxPages) return fail("too many pages");
    if (sprites.size() > kMaxSprites) return fail("too many sprites");
    auto atlas = std::make_shared<SpriteAtlas>();
    atlas->SetName(name);
    atlas->pixelsPerUnit_ = pixelsPerUnit;
    for (size_t i = 0; i < pages.size(); ++i) {
        int w = 0, h = 0;
        std::string why;
        if (!PngSize(pages[i].png, w, h, why)) return fail("page " + std::to_string(i) + ": " + why);
        if (w != pages[i].width || h != pages[i].height)
            return fail("page " + std::to_string(i) + " is " + std::to_string(w) + "x" + std::to_string(h) +
                        ", the index says " + std::to_string(pages[i].width) + "x" +
                        std::to_string(pages[i].height));
    }
    std::string why;
    if (!CheckSprites(sprites, pages, why)) return fail(why);
    // The moves empty pages[i].png, so this comes after all checks. FromPng repeats the header
    // test these bytes have just passed, so no null lands in textures_ and no error text is asked
    // for. Page 0 of atlas "common" is named "common#0".
    for (size_t i = 0; i < pages.size(); ++i)
        atlas->textures_.push_back(
            Texture2D::FromPng(name + "#" + std::to_string(i), std::move(pages[i].png), nullptr));
    atlas->sprites_ = std::move(sprites);
    return atlas;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::FromBytes(std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<SpriteAtlas> {
        if (error) *error = "sprite atlas: " + why;
        return nullptr;
    };
    // The size test comes first: it keeps the header reads in bounds and the subtraction from
    // bytes.size() below from wrapping.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0) return fail("not an atlas");
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (ReadLE16(p + 4) != kVersion) return fail("unknown version " + std::to_string(ReadLE16(p + 4)));
    if (ReadLE16(p + 6) != 0) return fail("unknown flags");
    std::uint64_t indexLength = ReadLE32(p + 8);
    if (indexLength > bytes.size() - kHeaderSize) return fail("truncated index");
    std::string parseError;
    auto index = ParseJson(bytes.substr(kHeaderSize, indexLength), &parseError);
    if (!index) return fail("bad index: " + parseError);
    try {
        const Json& j = *index;
        if (!j.is_object()) return fail("the index is not an object");
        std::string name = j.value("name", std::string());
        float ppu = j.value("pixelsPerUnit", 100.f);
        const Json& pagesJson = j.at("pages");
        const Json& spritesJson = j.at("sprites");
        if (!pagesJson.is_array() || !spritesJson.is_array()) return fail("pages and sprites must be arrays");
        // Tested here as well as in Create, so an oversized list is refused before any page is
        // copied.
        if (pagesJson.size() > static_cast<size_t>(kMaxPages)) return fail("too many pages");
        if (spritesJson.size() > kMaxSprites) return fail("too many sprites");
        std::vector<Page> pages;
        // Runs over the page data and never passes bytes.size(). With 1000 bytes and an index of
        // 200 it starts at 212; pages of 500 and 288 bytes take it to 712 and 1000.
        std::uint64_t offset = kHeaderSize + indexLength;
        for (auto& pj : pagesJson) {
            Page page;
            page.width = pj.at("width").get<int>();
            page.height = pj.at("height").get<int>();
            auto size = pj.at("bytes").get<std::uint64_t>();
            // Comparing with what is left avoids the sum offset + size, which a huge declared size
            // could wrap round.
            if (size > bytes.size() - offset) return fail("truncated page data");
            page.png.assign(bytes.substr(offset, size));
            offset += size;
            pages.push_back(std::move(page));
        }
        if (offset != bytes.size()) return fail("data after the last page");
        std::vector<Sprite::Info> sprites;
        sprites.reserve(spritesJson.size());
        for (auto& sj : spritesJson) {
            Sprite::Info s;
            s.name = sj.at("name").get<std::string>();
            s.page = sj.value("page", 0);
            s.rect = sj.at("rect").get<Rect>();
            if (auto it = sj.find("pivot"); it != sj.end()) s.pivot = it->get<Vector2>();
            if (auto it = sj.find("border"); it != sj.end()) s.border = it->get<Vector4>();
            s.pixelsPerUnit = sj.value("pixelsPerUnit", ppu);
            sprites.push_back(std::move(s));
        }
        return Create(std::move(name), std::move(pages), std::move(sprites), ppu, error);
    } catch (const std::exception& e) {
        // Missing keys and values of the wrong type throw from the JSON calls above and end here
        // as a null result with a reason.
        return fail(std::string("bad index: ") + e.what());
    }
}

std::string SpriteAtlas::ToBytes() const {
    Json index = Json::object();
    index["name"] = Name();
    index["pixelsPerUnit"] = detail::ShortFloat(pixelsPerUnit_);
    Json pages = Json::array();
    for (auto& t : textures_)
        pages.push_back(Json{{"width", t->width()}, {"height", t->height()}, {"bytes", t->png().size()}});
    index["pages"] = std::move(pages);
    Json sprites = Json::array();
    for (auto& s : sprites_) {
        Json sj = Json::object();
        sj["name"] = s.name;
        sj["page"] = s.page;
        sj["rect"] = s.rect;
        sj["pivot"] = s.pivot;
        sj["border"] = s.border;
        sj["pixelsPerUnit"] = detail::ShortFloat(s.pixelsPerUnit);
        sprites.push_back(std::move(sj));
    }
    index["sprites"] = std::move(sprites);
    std::string text = DumpJson(index);
    std::string out(kMagic, 4);
    PutLE16(out, kVersion);
    PutLE16(out, 0);
    PutLE32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
    // Same order as the entries in "pages", because positions are not stored: a reader finds a
    // page by adding up the sizes before it.
    for (auto& t : textures_) out += t->png();
    return out;
}

bool SpriteAtlas::Has(std::string_view spriteName) const {
    for (auto& s : sprites_)
        if (s.name == spriteName) return true;
    return false;
}

std::shared_ptr<Sprite> SpriteAtlas::Hand(const Sprite::Info& info) {
    auto sprite = Sprite::Create(info, textures_[info.page]);
    // Forget sprites nobody holds any more, now and then, so the list stays as long as the live ones.
    if (handedOut_.size() >= 64 && (handedOut_.size() & (handedOut_.size() - 1)) == 0) {
        // n & (n - 1) is zero for a power of two: 128 & 127 is 0, 100 & 99 is 96. If all 64 are
        // live, the next sweep waits until 128, so the cost per sprite stays small.
        std::erase_if(handedOut_, [](const std::weak_ptr<Sprite>& w) { return w.expired(); });
    }
    handedOut_.push_back(sprite);
    return sprite;
}

std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view spriteName) {
    if (IsDestroyed()) return nullptr;
    for (auto& s : sprites_)
        if (s.name == spriteName) return Hand(s);
    return nullptr;
}

std::vector<std::shared_ptr<Sprite>> SpriteAtlas::GetSprites() {
    std::vector<std::shared_ptr<Sprite>> out;
    if (IsDestroyed()) return out;
    out.reserve(sprites_.size());
    for (auto& s : sprites_) out.push_back(Hand(s));
    return out;
}

void SpriteAtlas::Release() {
    if (destroyed_) return;
    destroyed_ = true;
    // lock() gives null for sprites already gone. sprites_ and textures_ stay filled, so the
    // counts and Has still answer after release, while GetSprite gives null.
    for (auto& w : handedOut_)
        if (auto s = w.lock()) s->Release();
    handedOut_.clear();
    for (auto& t : textures_) t->Release();
}

Event<std::string, std::function<void(std::shared_ptr<SpriteAtlas>)>>& SpriteAtlasManager::atlasRequested() {
    static Event<std::string, std::function<void(std::shared_ptr<SpriteAtlas>)>> e;
    return e;
}

}  // namespace platform
