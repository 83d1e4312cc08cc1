/*
 * Checks that an atlas hands out sprites by name, survives a trip through its byte form, refuses
 * malformed bytes with a telling reason, and can be released while its sprites are in use.
 * MakeAtlas supplies the sample with two sprites on one page. Tests of the byte format also
 * assemble input by hand: a magic, four fixed bytes, the index length, the JSON index and then the
 * page images. Only the release test needs the engine, because it puts sprites on scene objects.
 */
#include <gtest/gtest.h>

#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/SpriteRenderer.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::SpriteAtlas;

// Builds the two-sprite sample: one sprite with borders and a centred pivot, one with a corner
// pivot and no borders. A fatal assertion cannot be used in a function that returns a value, so a
// failure is only recorded here and callers check the pointer themselves.
std::shared_ptr<SpriteAtlas> MakeAtlas() {
    std::string error;
    auto atlas = SpriteAtlas::Create("Common", {{64, 32, uitest::RedPng64x32()}},
                                     {{"btn_ok", 0, {0, 0, 32, 16}, {0.5f, 0.5f}, {4, 4, 4, 4}, 100},
                                      {"icon", 0, {32, 0, 32, 32}, {0, 0}, {}, 100}},
                                     100, &error);
    EXPECT_TRUE(atlas) << error;
    return atlas;
}

TEST(SpriteAtlasTest, HandsOutANewSpriteByNameOnEveryRequest) {
    auto atlas = MakeAtlas();
    ASSERT_TRUE(atlas);
    auto a = atlas->GetSprite("btn_ok");
    auto b = atlas->GetSprite("btn_ok");
    ASSERT_TRUE(a && b);
    // Each request makes a separate sprite object, but the objects share one texture.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->Name(), "btn_ok");
    EXPECT_EQ(a->rect(), (platform::Rect{0, 0, 32, 16}));
    EXPECT_EQ(a->texture(), b->texture());
    EXPECT_EQ(a->texture()->width(), 64);
    EXPECT_EQ(atlas->GetSprite("missing"), nullptr);
    EXPECT_EQ(atlas->GetSprites().size(), 2u);
    EXPECT_TRUE(atlas->Has("icon"));
}

TEST(SpriteAtlasTest, BytesRoundTrip) {
    auto atlas = MakeAtlas();
    ASSERT_TRUE(atlas);
    std::string bytes = atlas->ToBytes();
    std::string error;
    auto back = SpriteAtlas::FromBytes(bytes, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->Name(), "Common");
    ASSERT_EQ(back->spriteCount(), 2);
    auto s = back->GetSprite("btn_ok");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->border().x, 4);
    EXPECT_EQ(back->GetSprite("icon")->pivot(), (platform::Vector2{0, 0}));
    EXPECT_EQ(back->page(0)->png(), uitest::RedPng64x32());
    // Writing the loaded atlas again must give identical bytes, which also covers fields that are
    // not compared one by one above.
    EXPECT_EQ(back->ToBytes(), bytes);
}

TEST(SpriteAtlasTest, IndexDefaultsAreFilledIn) {
    std::string png = uitest::RedPng64x32();
    std::string index = R"({"name": "a", "pages": [{"width": 64, "height": 32, "bytes": )" +
                        std::to_string(png.size()) +
                        R"(}], "sprites": [{"name": "s", "rect": [1, 2, 3, 4]}]})";
    std::string bytes = "QATL";
    // The explicit length matters: without it the string would end at the first zero byte.
    bytes += std::string("\x01\x00\x00\x00", 4);
    uint32_t n = static_cast<uint32_t>(index.size());
    // The length is written lowest byte first, so an index of 300 bytes gives 2c 01 00 00.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
    bytes += index + png;
    std::string error;
    auto atlas = SpriteAtlas::FromBytes(bytes, &error);
    ASSERT_TRUE(atlas) << error;
    auto s = atlas->GetSprite("s");
    // The index gave only a name and a rect, so the pivot and the pixels per unit have to come
    // from the loader.
    EXPECT_EQ(s->pivot(), (platform::Vector2{0.5f, 0.5f}));
    EXPECT_EQ(s->pixelsPerUnit(), 100);
}

// Input that must be refused, with a piece of the error text that shows it was refused for the
// intended reason.
struct CorruptCase {
    const char* name;
    std::string bytes;
    const char* reason;
};

TEST(SpriteAtlasTest, MalformedAtlasesAreRefusedWithAReason) {
    std::string good = MakeAtlas()->ToBytes();
    // Wraps an index in a correct header with a matching length, so that whatever a case gets
    // wrong lies in the index or the page data alone.
    auto withIndex = [](const std::string& index, const std::string& tail) {
        std::string b = "QATL";
        b += std::string("\x01\x00\x00\x00", 4);
        uint32_t n = static_cast<uint32_t>(index.size());
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
        return b + index + tail;
    };
    std::string png = uitest::RedPng64x32();
    std::string pages =
        R"("pages": [{"width": 64, "height": 32, "bytes": )" + std::to_string(png.size()) + "}]";
    // Each case breaks one thing. The rect at x 60 with width 10 ends at 70 on a page 64 wide. The
    // differing page declares a width of 32 for an image that is 64 wide. The huge length claims
    // ffffffff bytes when nothing follows the header, so it must be refused as truncated.
    const CorruptCase cases[] = {
        {"empty", "", "not an atlas"},
        {"bad magic", "XATL" + good.substr(4), "not an atlas"},
        {"truncated", good.substr(0, good.size() - 10), "truncated"},
        {"trailing bytes", good + "x", "after the last page"},
        {"index not json", withIndex("{nope", png), "bad index"},
        {"rect outside page",
         withIndex(R"({"name": "a", )" + pages + R"(, "sprites": [{"name": "s", "rect": [60, 0, 10, 10]}]})",
                   png),
         "outside"},
        {"duplicate names",
         withIndex(
             R"({"name": "a", )" + pages +
                 R"(, "sprites": [{"name": "s", "rect": [0, 0, 1, 1]}, {"name": "s", "rect": [0, 0, 1, 1]}]})",
             png),
         "twice"},
        {"page size differs",
         withIndex(R"({"name": "a", "pages": [{"width": 32, "height": 32, "bytes": )" +
                       std::to_string(png.size()) + R"(}], "sprites": []})",
                   png),
         "the index says"},
        {"page not png",
         withIndex(R"({"name": "a", "pages": [{"width": 64, "height": 32, "bytes": 4}], "sprites": []})",
                   "abcd"),
         "not a PNG"},
        {"huge index length", std::string("QATL\x01\x00\x00\x00\xff\xff\xff\xff", 12), "truncated"},
        {"wrong member type",
         withIndex(R"({"name": "a", )" + pages + R"(, "sprites": [{"name": 5, "rect": [0, 0, 1, 1]}]})", png),
         "bad index"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(SpriteAtlas::FromBytes(c.bytes, &error), nullptr) << c.name;
        // A null result alone could come from any check, so the reason is compared too.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

class SpriteHandleTest : public testing_support::EngineFixture {};

TEST_F(SpriteHandleTest, ReleasedSpriteShowsAsNone) {
    auto atlas = MakeAtlas();
    auto canvas = uitest::MakeCanvas("canvas", nullptr);
    auto image = uitest::MakeImage("image", canvas.object.get(), {10, 10});
    auto renderer = platform::GameObject::Create("world")->AddComponent<platform::SpriteRenderer>();
    auto sprite = atlas->GetSprite("icon");
    image->SetSprite(sprite);
    renderer->SetSprite(sprite);
    ASSERT_EQ(image->sprite(), sprite);
    // The icon is 32 pixels wide at 100 pixels per unit, hence 0.32.
    EXPECT_FLOAT_EQ(renderer->localBounds().width, 0.32f);

    // The test still holds the sprite, so the object itself lives on. The image and the renderer
    // must notice the released state and report no sprite, without anyone clearing them.
    sprite->Release();
    EXPECT_EQ(image->sprite(), nullptr);
    EXPECT_EQ(image->activeSprite(), nullptr);
    EXPECT_EQ(renderer->sprite(), nullptr);
    EXPECT_EQ(renderer->localBounds().width, 0);

    // Releasing the atlas releases everything it handed out, and it hands out nothing more.
    auto other = atlas->GetSprite("btn_ok");
    image->SetSprite(other);
    // This sprite was never released directly, so the image loses it only through its atlas.
    atlas->Release();
    EXPECT_EQ(image->sprite(), nullptr);
    EXPECT_EQ(atlas->GetSprite("btn_ok"), nullptr);
}

}  // namespace
