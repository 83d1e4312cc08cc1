// The sample skeleton drawn off-screen as a screenshot draws it: compiled from its content sources, in the
// world through a camera and on a canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/anim/SkeletonComponents.h"
#include "platform/assets/Archive.h"
#include "platform/assets/AssetLoad.h"
#include "platform/io/Files.h"
#include "tests/platform/desktop/DesktopTestKit.h"
#include "tools/pipeline/SkeletonContentBuild.h"

namespace {

namespace fs = std::filesystem;
using platform::PixelImage;

constexpr std::uint32_t kTunic = 0x5c8d3f, kBlack = 0x000000;

std::shared_ptr<platform::SkeletonData> Villager() {
    fs::path dir = fs::path(ARCHERY_SOURCE_DIR) / "content/skeletons/uiproject/Villager";
    std::string json;
    EXPECT_TRUE(platform::ReadFile((dir / "skeleton.json").string(), json));
    auto images = desktoptest::PngsIn(dir);
    std::string bytes, error;
    EXPECT_TRUE(platform::BuildSkeletonBundle("Villager", json, images, bytes, error)) << error;
    auto archive = platform::LoadedArchive::Open(platform::Archive::Open(bytes, &error), "villager.skeleton");
    if (!archive) return nullptr;
    auto asset = std::dynamic_pointer_cast<platform::SkeletonAsset>(archive->LoadAsset("Villager", &error));
    EXPECT_TRUE(asset) << error;
    return asset ? asset->data() : nullptr;
}

int Differing(const PixelImage& a, const PixelImage& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) n += desktoptest::Rgb(a, x, y) != desktoptest::Rgb(b, x, y);
    return n;
}

class SkeletonDrawTest : public desktoptest::OffscreenFixture {};

TEST_F(SkeletonDrawTest, TheWalkingVillagerChangesItsPixelsBetweenFrames) {
    auto data = Villager();
    ASSERT_TRUE(data);
    // 3 units of height on screen: the villager (about 1.9 tall) stands in the middle.
    auto camera = uitest::MakeCamera("camera", {0, 0.8f, -10}, 0, 1.5f);
    camera->SetCullingMask(platform::Layers::MaskOf(platform::Layers::Default));
    camera->SetBackgroundColor({0, 0, 0, 1});
    auto role = platform::GameObject::Create("villager");
    auto renderer = role->AddComponent<platform::SkeletonRenderer>();
    renderer->player().SetStartAnimation("walk");
    renderer->SetSkeletonData(data);
    Frames(1);
    PixelImage first = Draw();
    // Its parts show in the palette's colours, inside the middle of the frame.
    EXPECT_GT(first.CountDiffering(kBlack, 0, 0, 0, kW, kH), 2000);
    EXPECT_LT(first.CountDiffering(kTunic, 8, 0, 0, kW, kH), kW * kH - 500) << "the tunic green shows";
    EXPECT_EQ(first.CountDiffering(kBlack, 0, 0, 0, kW, 20), 0) << "nothing above the hat";
    EXPECT_GE(renderer_->stats().sprites, 1);

    Frames(15);  // a quarter of the walk
    PixelImage later = Draw();
    EXPECT_GT(Differing(first, later), 200);

    // Facing the other way mirrors the picture about the skeleton's origin (the middle of the frame).
    renderer->skeleton()->scaleX = -1;
    renderer->state()->SetTimeScale(0);
    Frames(1);
    PixelImage mirrored = Draw();
    renderer->skeleton()->scaleX = 1;
    Frames(1);
    PixelImage facing = Draw();
    // Filtering makes the edges differ a little; a mirror that went wrong differs everywhere.
    auto far = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {16, 8, 0})
            if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 64)
                return true;
        return false;
    };
    int mismatched = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            mismatched += far(desktoptest::Rgb(mirrored, x, y), desktoptest::Rgb(facing, kW - 1 - x, y));
    EXPECT_LT(mismatched, first.CountDiffering(kBlack, 0, 0, 0, kW, kH) / 10);
}

TEST_F(SkeletonDrawTest, TheCanvasVariantDrawsAtItsRectTransform) {
    auto data = Villager();
    ASSERT_TRUE(data);
    auto canvas = uitest::MakeCanvas("overlay", nullptr);
    auto go = platform::GameObject::Create("aim", canvas.object.get());
    go->SetLayer(platform::Layers::UI);
    auto graphic = go->AddComponent<platform::SkeletonGraphic>();
    graphic->SetScale(100);  // 100 pixels per skeleton unit
    graphic->player().SetStartAnimation("idle");
    graphic->SetSkeletonData(data);
    auto* rt = uitest::RectOf(go.get());
    rt->SetAnchorMin({0.5f, 0});
    rt->SetAnchorMax({0.5f, 0});
    rt->SetAnchoredPosition({0, 40});
    Frames(1);
    PixelImage img = Draw();
    // Its feet 40 pixels up, its hat about 190 above them.
    EXPECT_GT(img.CountDiffering(kBlack, 0, 0, kH - 240, kW, 200), 2000);
    EXPECT_EQ(img.CountDiffering(kBlack, 0, 0, 0, kW, kH - 250), 0);
    EXPECT_EQ(img.CountDiffering(kBlack, 0, 0, kH - 35, kW, 35), 0);
    graphic->SetColor({1, 1, 1, 0});
    img = Draw();
    EXPECT_EQ(img.CountDiffering(kBlack, 0, 0, 0, kW, kH), 0) << "a transparent graphic draws nothing";
}

}  // namespace
