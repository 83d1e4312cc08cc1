/*
 * Builds small content folders and checks what becomes of UI sources: a folder of PNG files turns
 * into one sprite atlas bundle, and animator controllers are checked in each place they may lie.
 * The fixture writes a valid folder with two sprites, tests add to it, and the helpers open the
 * package again to read the results. Cases that must fail build into a new output folder each and
 * remove their file afterwards, so that one case doesn't affect the next.
 */
#include "tools/pipeline/UiContentBuild.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/anim/AnimatorController.h"
#include "platform/assets/Archive.h"
#include "platform/assets/Manifest.h"
#include "platform/ui/Sprite.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using platform::Archive;
using platform::AssetKind;

// Lower case throughout, although the source folder is Common; Atlas() checks that the entry
// inside keeps the capital.
constexpr const char* kAtlasBundle = "android/uiproject/assets/qbundles/spriteatlas/common.spriteatlas";

// A PNG header of the given size (the atlas reads only the header).
std::string PngOfSize(int width, int height) {
    // Starts from a real PNG and overwrites its size. Width and height are at bytes 16 and 20,
    // after the 8-byte signature and the length and type of the first chunk. The checksum and the
    // pixel data are left as they were, so the result serves to read a size from but not to
    // decode.
    std::string png = uitest::RedPng64x32();
    auto put = [&](std::size_t at, std::uint32_t v) {
        // PNG numbers put the highest byte first: 120 is stored as 00 00 00 78 in hexadecimal.
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
    };
    put(16, static_cast<std::uint32_t>(width));
    put(20, static_cast<std::uint32_t>(height));
    return png;
}

class UiContentBuildTest : public ::testing::Test {
protected:
    // The two sprites differ in size and in the case of their names, so that tests can tell them
    // apart and see whether spelling is kept.
    void SetUp() override {
        Write("config.ini", "CDN=\nUPDATE_MODE=off");
        Write("uiproject/Assets/QBundles/QPanels/Home.prefab", R"({"name":"Home"})");
        Write("sprites/uiproject/Common/btn_bg.png", PngOfSize(120, 48));
        Write("sprites/uiproject/Common/Icon_Close.png", PngOfSize(48, 48));
    }
    void Write(const std::string& rel, const std::string& bytes) {
        testing_support::WriteAll(content_.path() / rel, bytes);
    }
    platform::ContentBuildReport Build() {
        return platform::BuildContent({content_.path().string(), out_.path().string()});
    }
    // Returns null after recording a failure, so a caller that goes on to use the archive must
    // check it first.
    std::unique_ptr<Archive> Bundle(const std::string& rel) {
        std::string error;
        auto archive = Archive::OpenFile((out_.path() / rel).string(), &error);
        EXPECT_TRUE(archive) << error;
        return archive;
    }
    // Reads the bundle from disk on each call, so it shows the state after the latest build.
    std::shared_ptr<platform::SpriteAtlas> Atlas() {
        auto archive = Bundle(kAtlasBundle);
        if (!archive) return nullptr;
        // Asked for in lower case, while the entry is called Common: the lookup ignores case but
        // the stored name does not lose it.
        const auto* entry = archive->Find("common");
        EXPECT_TRUE(entry);
        if (!entry) return nullptr;
        EXPECT_EQ(entry->name, "Common") << "the entry keeps the atlas's spelling";
        EXPECT_EQ(entry->kind, AssetKind::SpriteAtlas);
        std::string error;
        auto atlas = platform::SpriteAtlas::FromBytes(archive->Bytes(*entry), &error);
        EXPECT_TRUE(atlas) << error;
        return atlas;
    }

    testing_support::TempDir content_, out_;
};

TEST_F(UiContentBuildTest, SpritesOfAFolderBecomeOneAtlasBundleListedInTheManifest) {
    // Units per pixel are set for the whole atlas, border and pivot for btn_bg alone. Icon_Close
    // has no settings and must come out with the centre pivot, (0.5, 0.5).
    Write("sprites/uiproject/Common/atlas.json",
          R"({"pixelsPerUnit": 50, "sprites": {"btn_bg": {"border": [12, 12, 12, 12], "pivot": [0, 1]}}})");
    auto report = Build();
    ASSERT_TRUE(report.ok) << report.error;
    auto atlas = Atlas();
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->Name(), "Common");
    ASSERT_EQ(atlas->spriteCount(), 2);
    EXPECT_EQ(atlas->pageCount(), 2) << "images that do not decode keep a page each";
    auto bg = atlas->GetSprite("btn_bg");
    ASSERT_TRUE(bg);
    // With a page to itself the sprite starts at 0, 0 and has the size from the PNG header, 120 by
    // 48.
    EXPECT_EQ(bg->rect(), (platform::Rect{0, 0, 120, 48}));
    EXPECT_EQ(bg->border(), (platform::Vector4{12, 12, 12, 12}));
    EXPECT_EQ(bg->pivot(), (platform::Vector2{0, 1}));
    EXPECT_FLOAT_EQ(bg->pixelsPerUnit(), 50);
    auto icon = atlas->GetSprite("Icon_Close");
    ASSERT_TRUE(icon) << "sprite names keep their spelling";
    EXPECT_EQ(icon->pivot(), (platform::Vector2{0.5f, 0.5f}));

    auto manifestArchive = Bundle("android/uiproject/uiproject");
    ASSERT_TRUE(manifestArchive);
    auto manifest = platform::BundleManifest::FromArchive(*manifestArchive);
    ASSERT_TRUE(manifest);
    EXPECT_TRUE(manifest->HashOf("assets/qbundles/spriteatlas/common.spriteatlas"));

    // Generators and notes beside the atlas folders are not sprites.
    Write("sprites/make_sprites.py", "#");
    Write("sprites/uiproject/README.md", "notes");
    // A new sprite rebuilds the atlas; an unchanged one is left alone.
    auto again = Build();
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_TRUE(again.rebuilt.empty());
    Write("sprites/uiproject/Common/new.png", PngOfSize(8, 8));
    auto third = Build();
    ASSERT_TRUE(third.ok) << third.error;
    // The list must hold the atlas and nothing else: the prefab beside it has not changed and is
    // not built again.
    EXPECT_EQ(third.rebuilt, std::vector<std::string>{kAtlasBundle});
    EXPECT_EQ(Atlas()->spriteCount(), 3);
}

TEST_F(UiContentBuildTest, BadAtlasSourcesStopTheBuildNamingTheFile) {
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;
        const char* message;
    };
    // Each case adds one faulty file to the valid folder and gives a piece of the error expected.
    // The faults range from the file's content to where it lies and to settings that don't fit the
    // images.
    const Case cases[] = {
        {"not a PNG", "sprites/uiproject/Common/broken.png", "GIF89a", "broken.png: not a PNG image"},
        {"a stray file", "sprites/uiproject/Common/notes.txt", "x", "holds only PNG sprites"},
        {"a sub-folder", "sprites/uiproject/Common/more/x.png", PngOfSize(4, 4),
         "sprites/<bundle folder>/<atlas>"},
        {"settings for a missing sprite", "sprites/uiproject/Common/atlas.json",
         R"({"sprites": {"gone": {}}})", "sprite \"gone\" has no image"},
        {"settings that are no JSON", "sprites/uiproject/Common/atlas.json", "{", "atlas.json"},
        {"an unknown bundle folder", "sprites/nowhere/Other/a.png", PngOfSize(4, 4), "not a bundle folder"},
    };
    for (const Case& c : cases) {
        // A new output folder makes each build start from nothing, with no earlier result to
        // reuse.
        testing_support::TempDir fresh;
        const fs::path p = content_.path() / c.file;
        testing_support::WriteAll(p, c.bytes);
        auto report = platform::BuildContent({content_.path().string(), fresh.path().string()});
        EXPECT_FALSE(report.ok) << c.what;
        EXPECT_NE(report.error.find(c.message), std::string::npos) << c.what << ": " << report.error;
        // Leaves the folder valid again for the next case; just the file goes, not the folders
        // that hold it.
        fs::remove(p);
    }
}

// The same good source is placed under animations, among the assets of a bundle folder and under
// resources. All must pass, and the first must become a bundle of its own.
TEST_F(UiContentBuildTest, ControllersAreCheckedWhereverTheyAre) {
    const std::string good = R"({"states": [{"name": "closed"}, {"name": "opening", "length": 0.25}]})";
    Write("animations/uiproject/Panels/Pop.controller", good);
    Write("uiproject/Assets/QBundles/Anim/Plain.controller", good);
    Write("resources/UIAnimation/default/ctrl.controller", platform::AnimatorController::DefaultJson());
    auto report = Build();
    ASSERT_TRUE(report.ok) << report.error;
    // The bundle path comes from the place below the animations folder, in lower case, while the
    // entry is still found as Pop.
    auto archive = Bundle("android/uiproject/assets/qbundles/animations/panels/pop.controller");
    ASSERT_TRUE(archive);
    const auto* entry = archive->Find("Pop");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->kind, AssetKind::AnimationController);
    std::string error;
    auto controller = platform::AnimatorController::Parse(archive->Bytes(*entry), &error);
    ASSERT_TRUE(controller) << error;
    // States are numbered from 0 in the order of the source, so opening, listed second, is 1.
    EXPECT_EQ(controller->FindState(0, platform::AnimatorController::StringToHash("opening")), 1);

    // A controller with a state named twice is valid JSON but no controller.
    const std::string bad = R"({"states": [{"name": "a"}, {"name": "a"}]})";
    // Tries the same faulty controller in each of the three places, since a check missing from one
    // of them would go unnoticed otherwise.
    for (const char* file :
         {"animations/uiproject/Bad.controller", "uiproject/Assets/QBundles/Anim/Bad.controller",
          "resources/UIAnimation/Bad.controller"}) {
        testing_support::TempDir fresh;
        Write(file, bad);
        auto r = platform::BuildContent({content_.path().string(), fresh.path().string()});
        EXPECT_FALSE(r.ok) << file;
        EXPECT_NE(r.error.find("Bad.controller"), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("not a usable animation controller"), std::string::npos) << r.error;
        // All three files have the same name, so one left behind could satisfy the checks of the
        // next round and hide a place that isn't checked.
        fs::remove(content_.path() / file);
    }
}

}  // namespace
