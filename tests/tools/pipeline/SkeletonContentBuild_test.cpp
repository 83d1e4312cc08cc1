/*
 * Takes a sample skeleton from the source tree through the content build and loads the resulting
 * bundle as the engine would, down to its animations and the textures of its attachments. The
 * sample is copied into a temporary content folder, where tests may add or spoil files freely.
 * Faulty sources are tried both on BuildSkeletonBundle directly, for the exact error text, and
 * through the whole build, where the error starts with the path in the content folder.
 */
#include "tools/pipeline/SkeletonContentBuild.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/anim/SkeletonData.h"
#include "platform/assets/Archive.h"
#include "platform/assets/AssetLoad.h"
#include "platform/io/Files.h"
#include "tests/support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

// Points into the source tree through a path fixed at compile time, so the sample must still be
// there when the tests run.
const fs::path kVillager = fs::path(ARCHERY_SOURCE_DIR) / "content/skeletons/uiproject/Villager";
// The path is all lower case, although the asset inside the bundle keeps the spelling Villager.
constexpr const char* kBundle = "android/uiproject/assets/qbundles/skeletons/villager.skeleton";

// A file that can't be read marks the test as failed but does not stop it, so the caller goes on
// with whatever was read.
std::string Read(const fs::path& p) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadFile(p.string(), bytes)) << p;
    return bytes;
}

// The sample's source and part images, as the build reads them.
struct Sources {
    std::string json;
    std::vector<std::pair<std::string, std::string>> images;
    // Directory iteration has no fixed order, so the images are sorted by name; the tests below
    // count on front() being the same image each time. The file name without .png is the image's
    // name.
    Sources() {
        json = Read(kVillager / "skeleton.json");
        for (const auto& e : fs::directory_iterator(kVillager))
            if (e.path().extension() == ".png") images.emplace_back(e.path().stem().string(), Read(e.path()));
        std::sort(images.begin(), images.end());
    }
};

class SkeletonContentBuildTest : public testing_support::EngineFixture {
protected:
    void Write(const std::string& rel, const std::string& bytes) {
        testing_support::WriteAll(content_.path() / rel, bytes);
    }
    // Writes a complete content folder: config, one prefab and the sample skeleton with its
    // images. Call it before Build.
    void WriteVillager() {
        Write("config.ini", "CDN=\nUPDATE_MODE=off");
        Write("uiproject/Assets/QBundles/QPanels/Home.prefab", R"({"name":"Home"})");
        Sources s;
        Write("skeletons/uiproject/Villager/skeleton.json", s.json);
        for (const auto& [name, png] : s.images) Write("skeletons/uiproject/Villager/" + name + ".png", png);
    }
    platform::ContentBuildReport Build() {
        return platform::BuildContent({content_.path().string(), out_.path().string()});
    }
    testing_support::TempDir content_, out_;
};

TEST_F(SkeletonContentBuildTest, TheSampleCompilesIntoABundleThatDecodesWithItsAtlas) {
    WriteVillager();
    Write("skeletons/make_parts.sh", "#!/bin/sh\n");  // generators beside the folders are not content
    auto report = Build();
    ASSERT_TRUE(report.ok) << report.error;
    std::string error;
    auto archive = platform::Archive::OpenFile((out_.path() / kBundle).string(), &error);
    ASSERT_TRUE(archive) << error;
    EXPECT_EQ(archive->MainAssetName(), "Villager");
    ASSERT_TRUE(archive->Find("Villager.atlas"));
    EXPECT_EQ(archive->Find("Villager.atlas")->kind, platform::AssetKind::SpriteAtlas);

    // The archive is moved away here, so everything asked of it directly has to come first.
    auto loaded = platform::LoadedArchive::Open(std::move(archive), (out_.path() / kBundle).string());
    auto asset = std::dynamic_pointer_cast<platform::SkeletonAsset>(loaded->LoadAsset("Villager", &error));
    ASSERT_TRUE(asset) << error;
    const auto& data = asset->data();
    EXPECT_GE(data->bones().size(), 10u);
    EXPECT_LE(data->bones().size(), 30u);
    for (const char* name : {"idle", "walk", "hit", "death"}) EXPECT_TRUE(data->FindAnimation(name)) << name;
    // Each attachment must have received its texture on loading, which shows that the atlas in the
    // bundle covers what the skeleton draws.
    for (const auto& skin : data->skins())
        for (const auto& e : skin.entries) EXPECT_TRUE(e.attachment.texture) << e.attachment.name;
    // A template names it by asset path; the default resolver finds the loaded bundle.
    EXPECT_EQ(platform::SkeletonData::Resolve("Assets/QBundles/Skeletons/Villager.skeleton"), data);
    // A path for which no bundle is loaded gives null, not some other skeleton.
    EXPECT_EQ(platform::SkeletonData::Resolve("Assets/QBundles/Skeletons/Other.skeleton"), nullptr);
}

TEST_F(SkeletonContentBuildTest, BadSourcesStopTheBuildNamingTheFileAndElement) {
    Sources s;
    std::string bytes, error;
    // Drops the first image in sorted order, so the error must name exactly that one.
    std::vector<std::pair<std::string, std::string>> missing(s.images.begin() + 1, s.images.end());
    EXPECT_FALSE(platform::BuildSkeletonBundle("Villager", s.json, missing, bytes, error));
    EXPECT_EQ(error, s.images.front().first + ".png: missing; the skeleton's attachments show it");

    auto extra = s.images;
    // Reuses the bytes of a real image, so the name that no attachment uses is the one thing wrong
    // with it.
    extra.emplace_back("unused", s.images.front().second);
    EXPECT_FALSE(platform::BuildSkeletonBundle("Villager", s.json, extra, bytes, error));
    EXPECT_EQ(error, "unused.png: no attachment shows it");

    // The first bone is the root and may stand alone; arm is second and names no parent, so the
    // error points to bones/arm.
    EXPECT_FALSE(platform::BuildSkeletonBundle(
        "Villager", R"({"name": "v", "bones": [{"name": "root"}, {"name": "arm"}]})", s.images, bytes,
        error));
    EXPECT_EQ(error, "skeleton.json: bones/arm: every bone but the first needs a parent");

    // Through the build, the error leads with the skeleton's folder.
    WriteVillager();
    Write("skeletons/uiproject/Villager/notes.txt", "x");
    auto report = Build();
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.error.find("skeletons/uiproject/Villager/notes.txt: skeletons go in"), std::string::npos)
        << report.error;
    // The stray file has to go first, or it would still be there to stop the next build.
    fs::remove(content_.path() / "skeletons/uiproject/Villager/notes.txt");
    // Valid JSON with an empty bone list, so the refusal comes from the skeleton's own rules and
    // not from the JSON parser.
    Write("skeletons/uiproject/Villager/skeleton.json", R"({"name": "v", "bones": []})");
    report = Build();
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.error.find(
                  "skeletons/uiproject/Villager/skeleton.json: bones: a skeleton needs at least one bone"),
              std::string::npos)
        << report.error;
}

}  // namespace
