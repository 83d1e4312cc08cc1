/*
 * Checks the sprite cache that QExtends keeps for atlases: lookups by name and of whole arrays,
 * disposal, and what is left after a release or an unload. The cache is shared by all tests in the
 * process, so the fixture disposes of the atlases it made, and the unload test compares counts
 * instead of expecting a fixed one. Atlases are built in memory from a one-page picture; the last
 * test instead loads one from an archive in order to unload it.
 */
#include "framework/ui/QExtends.h"

#include <gtest/gtest.h>

#include "platform/assets/AssetLoad.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"
#include "tests/framework/ui/PanelFixture.h"
#include "tests/support/EngineFixture.h"

namespace {

using qelto::QExtends;

std::shared_ptr<platform::SpriteAtlas> MakeAtlas(const std::string& name,
                                                 const std::vector<std::string>& sprites) {
    std::vector<platform::Sprite::Info> infos;
    for (const auto& s : sprites) {
        platform::Sprite::Info info;
        info.name = s;
        // The sprites all use the same corner of the page; the tests compare objects and names,
        // not pictures.
        info.rect = {0, 0, 32, 32};
        infos.push_back(info);
    }
    std::string error;
    auto atlas = platform::SpriteAtlas::Create(name, {{64, 32, uitest::RedPng64x32()}}, infos, 100, &error);
    EXPECT_TRUE(atlas) << error;
    return atlas;
}

class QExtendsTest : public testing_support::EngineFixture {
protected:
    // The cache is static and would outlive the test, so its entries are dropped before the engine
    // goes down.
    void TearDown() override {
        for (auto& a : atlases_) QExtends::DisposeOptimize(a.get());
        EngineFixture::TearDown();
    }
    std::shared_ptr<platform::SpriteAtlas> Atlas(const std::vector<std::string>& sprites) {
        atlases_.push_back(MakeAtlas("ui", sprites));
        return atlases_.back();
    }
    std::vector<std::shared_ptr<platform::SpriteAtlas>> atlases_;
};

TEST_F(QExtendsTest, EachAtlasAndNameYieldsOneSpriteUntilDisposed) {
    auto atlas = Atlas({"a", "b"});
    auto first = QExtends::GetSpriteOptimize(atlas, "a");
    ASSERT_TRUE(first);
    EXPECT_EQ(QExtends::GetSpriteOptimize(atlas, "a"), first)
        << "the atlas hands out a new object per request";
    EXPECT_NE(QExtends::GetSpriteOptimize(atlas, "b"), first);
    EXPECT_EQ(QExtends::GetSpriteOptimize(atlas, "missing"), nullptr);

    // Another atlas with the same sprite names has its own sprites.
    auto other = Atlas({"a"});
    // Both atlases are even called "ui", so the cache has to tell them apart by object and not by
    // name.
    EXPECT_NE(QExtends::GetSpriteOptimize(other, "a"), first);

    auto released = QExtends::DisposeOptimize(atlas.get());
    // A name the atlas does not have is remembered too, as a null entry, and is counted here.
    EXPECT_EQ(released.size(), 3u) << "a, b and the cached miss";
    EXPECT_NE(std::find(released.begin(), released.end(), first), released.end());
    auto again = QExtends::GetSpriteOptimize(atlas, "a");
    ASSERT_TRUE(again);
    EXPECT_NE(again, first) << "asked of the atlas again";
    EXPECT_TRUE(QExtends::DisposeOptimize(nullptr).empty());
}

TEST_F(QExtendsTest, WholeArraysShareTheSpritesHandedOutByName) {
    auto atlas = Atlas({"a", "b", "c"});
    // Cached before the array is fetched, so "b" exists twice: this sprite under its name and
    // another one in the array. Names "a" and "c" take theirs from the array.
    auto byName = QExtends::GetSpriteOptimize(atlas, "b");
    std::vector<std::shared_ptr<platform::Sprite>> all;
    EXPECT_EQ(QExtends::GetSpritesOptimize(atlas, all), 3);
    EXPECT_EQ(QExtends::GetSpriteOptimize(atlas, "a"), all[0]) << "the array's sprites are cached by name";
    EXPECT_EQ(QExtends::GetSpriteOptimize(atlas, "b"), byName) << "a name already cached keeps its sprite";
    std::vector<std::shared_ptr<platform::Sprite>> twice;
    QExtends::GetSpritesOptimize(atlas, twice);
    EXPECT_EQ(twice, all);
    // Both tables go, each sprite listed once.
    EXPECT_EQ(QExtends::DisposeOptimize(atlas.get()).size(), 4u);
}

TEST_F(QExtendsTest, ReleasedAtlasesAndSpritesGiveNone) {
    auto atlas = Atlas({"a"});
    auto sprite = QExtends::GetSpriteOptimize(atlas, "a");
    auto image = platform::GameObject::Create("img")->AddComponent<platform::Image>();
    image->SetSprite(sprite);
    sprite->Release();
    // A released sprite is not replaced by a fresh one from the atlas; the lookup gives null, and
    // so does the image that held it.
    EXPECT_EQ(QExtends::GetSpriteOptimize(atlas, "a"), nullptr);
    EXPECT_EQ(image->sprite(), nullptr);
    atlas->Release();
    EXPECT_EQ(QExtends::GetSpriteOptimize(atlas, "b"), nullptr);
}

// Unloading an atlas's archive with its objects (what the load module does when it unloads the bundle)
// releases every cached sprite, so an image still holding one shows none.
TEST_F(QExtendsTest, UnloadingTheAtlasReleasesItsCachedSpritesEverywhere) {
    // Has to come before LoadAsset, which reads the atlas through this decoder.
    QExtends::InstallAtlasDecoder();
    std::string error;
    auto archive = platform::Archive::Open(paneltest::AtlasArchive("Common", {"icon"}), &error);
    ASSERT_TRUE(archive) << error;
    auto loaded = platform::LoadedArchive::Open(std::move(archive), "common.spriteatlas");
    auto atlas = std::dynamic_pointer_cast<platform::SpriteAtlas>(loaded->LoadAsset("Common", &error));
    ASSERT_TRUE(atlas) << error;
    auto sprite = QExtends::GetSpriteOptimize(atlas, "icon");
    auto image = platform::GameObject::Create("img")->AddComponent<platform::Image>();
    image->SetSprite(sprite);
    ASSERT_EQ(image->sprite(), sprite);
    // Taken as a reference point, because atlases cached elsewhere may be in the count.
    const std::size_t cached = QExtends::cachedAtlasCount();

    // True unloads the loaded objects along with the archive. The test still holds pointers to the
    // atlas and the sprite, so it can ask them whether they are destroyed.
    loaded->Unload(true);
    EXPECT_TRUE(atlas->IsDestroyed());
    EXPECT_TRUE(sprite->IsDestroyed());
    EXPECT_EQ(image->sprite(), nullptr);
    EXPECT_EQ(QExtends::cachedAtlasCount(), cached - 1) << "the cache let go of the atlas";
}

}  // namespace
