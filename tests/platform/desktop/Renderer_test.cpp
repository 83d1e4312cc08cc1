#include "platform/desktop/Renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Mask.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Sprite.h"
#include "tests/platform/desktop/DesktopTestKit.h"

namespace {

using desktoptest::Rgb;
using desktoptest::RgbAt;
using platform::Color;
using platform::GameObject;
using platform::Image;
using platform::PixelImage;
using platform::Vector2;

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF,
                        kBlack = 0x000000, kGrey = 0x404040;

// A panel as the UI module builds one: its own orthographic camera (depth only, the UI layer) at its level's
// place, and a camera-mode canvas scaled from a 540 x 960 reference.
struct Panel {
    std::shared_ptr<platform::Camera> camera;
    uitest::CanvasSet canvas;
    GameObject* root() const { return canvas.object.get(); }
};

Panel MakePanel(const std::string& name, float depth, int level) {
    Panel p;
    p.camera =
        uitest::MakeCamera(name + "_camera", {0, -100, -200.f * static_cast<float>(level + 1)}, depth, 4.8f);
    p.camera->SetClearFlags(platform::CameraClearFlags::Depth);
    p.canvas = uitest::MakeCanvas(name + "_canvas", p.camera, {540, 960}, 1);
    return p;
}

// An image stretched over a part of its parent (anchors, bottom-left origin).
std::shared_ptr<Image> Fill(GameObject* parent, const std::string& name, Color color, Vector2 aMin,
                            Vector2 aMax) {
    auto image = uitest::MakeImage(name, parent, {0, 0});
    auto* rt = uitest::RectOf(image->gameObject());
    rt->SetAnchorMin(aMin);
    rt->SetAnchorMax(aMax);
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    image->SetColor(color);
    return image;
}

Color FromRgb(std::uint32_t c) {
    return {static_cast<float>(c >> 16 & 0xFF) / 255.f, static_cast<float>(c >> 8 & 0xFF) / 255.f,
            static_cast<float>(c & 0xFF) / 255.f, 1};
}

bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 6) {
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

class DesktopRendererTest : public desktoptest::OffscreenFixture {};

TEST_F(DesktopRendererTest, PanelsDrawByCameraDepthAndTheLoadingPanelCoversThem) {
    // The loading panel is made first and the lower panel last: only depth decides.
    auto base = uitest::MakeCamera("ui_camera", {0, 0, -10}, 0, 4.8f);
    base->SetClearFlags(platform::CameraClearFlags::SolidColor);
    base->SetBackgroundColor(FromRgb(kGrey));
    Panel loading = MakePanel("QFirstLoadingPanel", 28, 2);
    Panel upper = MakePanel("Upper", 24, 1);
    Panel lower = MakePanel("Lower", 20, 0);
    Fill(lower.root(), "red", FromRgb(kRed), {0, 0}, {0.66f, 0.8f});
    Fill(upper.root(), "green", FromRgb(kGreen), {0.33f, 0}, {1, 0.8f});
    Fill(loading.root(), "blue", FromRgb(kBlue), {0, 0.4f}, {1, 0.6f});
    // Seen by nobody: the lower panel's camera draws only the UI layer.
    auto stray = uitest::MakeCanvas("stray", lower.camera);
    stray.object->SetLayer(platform::Layers::Default);
    Fill(stray.object.get(), "yellow", FromRgb(0xFFFF00), {0, 0}, {1, 1});
    Frames(1);

    PixelImage img = Draw();
    EXPECT_EQ(RgbAt(img, 0.5f, 0.1f), kGrey);   // above both panels: the clear colour
    EXPECT_EQ(RgbAt(img, 0.1f, 0.8f), kRed);    // the lower panel alone
    EXPECT_EQ(RgbAt(img, 0.5f, 0.8f), kGreen);  // the upper panel covers the lower one
    EXPECT_EQ(RgbAt(img, 0.9f, 0.8f), kGreen);
    EXPECT_EQ(RgbAt(img, 0.1f, 0.5f), kBlue);  // the loading panel covers both
    EXPECT_EQ(RgbAt(img, 0.5f, 0.5f), kBlue);
    EXPECT_EQ(renderer_->stats().cameras, 4);

    // Raising the lower panel above the upper one swaps them where they overlap.
    lower.camera->SetDepth(26);
    img = Draw();
    EXPECT_EQ(RgbAt(img, 0.5f, 0.8f), kRed);
    EXPECT_EQ(RgbAt(img, 0.9f, 0.8f), kGreen);
    EXPECT_EQ(RgbAt(img, 0.5f, 0.5f), kBlue);

    // A closed panel (camera and canvas disabled) draws nothing.
    loading.camera->SetEnabled(false);
    loading.canvas.canvas->SetEnabled(false);
    img = Draw();
    EXPECT_EQ(RgbAt(img, 0.5f, 0.5f), kRed);
}

TEST_F(DesktopRendererTest, HierarchyOrderInsideACanvasAndSortingOrderBetweenOverlays) {
    auto first = uitest::MakeCanvas("first", nullptr);
    first.canvas->SetSortingOrder(5);
    Fill(first.object.get(), "red", FromRgb(kRed), {0, 0}, {1, 0.5f});
    auto second = uitest::MakeCanvas("second", nullptr);
    second.canvas->SetSortingOrder(1);
    auto back = Fill(second.object.get(), "green", FromRgb(kGreen), {0, 0}, {1, 1});
    Fill(back->gameObject(), "blue_child", FromRgb(kBlue), {0.5f, 0.5f}, {1, 1});  // drawn after its parent
    Frames(1);

    PixelImage img = Draw();
    EXPECT_EQ(RgbAt(img, 0.25f, 0.75f), kRed);  // sorting order 5 over 1, though enabled first
    EXPECT_EQ(RgbAt(img, 0.25f, 0.25f), kGreen);
    EXPECT_EQ(RgbAt(img, 0.75f, 0.25f), kBlue);  // the child over its parent

    // An inactive object hides its subtree; a transparent colour draws nothing.
    back->gameObject()->children()[0]->SetActive(false);
    first.object->children()[0]->GetComponent<Image>()->SetColor({1, 0, 0, 0});
    img = Draw();
    EXPECT_EQ(RgbAt(img, 0.75f, 0.25f), kGreen);
    EXPECT_EQ(RgbAt(img, 0.25f, 0.75f), kGreen);
}

TEST_F(DesktopRendererTest, ClickAtAButtonOnScreenReachesItAndNotTheOneBehind) {
    Panel lower = MakePanel("Lower", 20, 0);
    Panel upper = MakePanel("Upper", 24, 1);
    auto backImage = Fill(lower.root(), "back", FromRgb(kRed), {0.1f, 0.1f}, {0.9f, 0.9f});
    auto frontImage = Fill(upper.root(), "front", FromRgb(kGreen), {0.4f, 0.4f}, {0.6f, 0.6f});
    auto back = backImage->gameObject()->AddComponent<platform::Button>();
    auto front = frontImage->gameObject()->AddComponent<platform::Button>();
    int backClicks = 0, frontClicks = 0;
    back->onClick().AddListener([&] { ++backClicks; });
    front->onClick().AddListener([&] { ++frontClicks; });
    Frames(1);

    // Where the renderer put each colour, as a player would see it.
    PixelImage img = Draw();
    auto find = [&](std::uint32_t colour, Vector2& at) {
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (Rgb(img, x, y) == colour) {
                    at = {x + 0.5f,
                          static_cast<float>(img.height) - (y + 0.5f)};  // screen: bottom-left origin
                    return true;
                }
        return false;
    };
    Vector2 greenAt, redAt;
    ASSERT_TRUE(find(kGreen, greenAt));
    ASSERT_TRUE(find(kRed, redAt));
    int green = img.width * img.height - img.CountDiffering(kGreen, 0, 0, 0, img.width, img.height);
    EXPECT_NEAR(green, 54 * 96, 54 + 96) << "the front button is 20% of the screen each way";

    // Just inside the top-left corner of each colour found.
    auto* events = platform::EventSystem::Current();
    events->Tap(greenAt + Vector2{2, -2}, 0);
    Frames(2);
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0);
    events->Tap(redAt + Vector2{2, -2}, 0);
    Frames(2);
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 1);
}

TEST_F(DesktopRendererTest, FilledImagesShowTheirPart) {
    struct Case {
        platform::FillMethod method;
        float amount;
        int origin;
        bool clockwise;
        float expected;  // of the rect's pixels; -1: whatever the image's own test says
    } cases[] = {
        {platform::FillMethod::Radial360, 0.5f, 0, true, 0.5f},
        {platform::FillMethod::Radial360, 0.25f, 2, false, 0.25f},
        {platform::FillMethod::Radial360, 0.75f, 1, true, 0.75f},
        {platform::FillMethod::Radial360, 0.6f, 3, true, -1},
        {platform::FillMethod::Radial180, 0.5f, 0, true, 0.5f},
        {platform::FillMethod::Radial90, 0.5f, 0, false, 0.5f},
        {platform::FillMethod::Radial90, 0.3f, 2, true, -1},
        {platform::FillMethod::Radial180, 0.2f, 1, false, -1},
        {platform::FillMethod::Horizontal, 0.3f, 1, true, 0.3f},
        {platform::FillMethod::Vertical, 0.75f, 0, true, 0.75f},
        {platform::FillMethod::Radial360, 0.f, 0, true, 0.f},
        {platform::FillMethod::Radial360, 1.f, 0, true, 1.f},
    };
    auto canvas = uitest::MakeCanvas("overlay", nullptr);
    auto image = uitest::MakeImage("bar", canvas.object.get(), {120, 120});
    image->SetType(platform::ImageType::Filled);
    auto* rt = uitest::RectOf(image->gameObject());
    Frames(1);
    const int x0 = kW / 2 - 60, y0 = kH / 2 - 60;  // the image's pixels, top-left origin
    for (const auto& c : cases) {
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillClockwise(c.clockwise);
        image->SetFillAmount(c.amount);
        PixelImage img = Draw();
        int lit = 0, disagree = 0, want = 0;
        for (int y = y0; y < y0 + 120; ++y)
            for (int x = x0; x < x0 + 120; ++x) {
                bool on = img.At(x, y)[0] > 127;
                lit += on;
                platform::Vector3 local = rt->InverseTransformPoint({x + 0.5f, kH - (y + 0.5f), 0});
                bool shown = image->FillContains({local.x, local.y});
                want += shown;
                if (on != shown) ++disagree;
            }
        const char* name = platform::EnumName(c.method);
        if (c.expected >= 0) {
            EXPECT_NEAR(lit / 14400.0, c.expected, 0.02) << name << " " << c.amount;
        }
        EXPECT_NEAR(lit / 14400.0, want / 14400.0, 0.02) << name << " " << c.amount;
        EXPECT_LT(disagree, 300) << name << " " << c.amount << ": the drawn part is where the image says";
        // Nothing outside the rect.
        EXPECT_EQ(img.CountDiffering(kBlack, 8, 0, 0, kW, y0), 0) << name;
    }
}

TEST_F(DesktopRendererTest, CanvasGroupAlphaFadesEverythingBelowIt) {
    auto canvas = uitest::MakeCanvas("overlay", nullptr);
    auto outer = Fill(canvas.object.get(), "outer", FromRgb(kWhite), {0, 0}, {1, 0.5f});
    auto inner = Fill(outer->gameObject(), "inner", FromRgb(kWhite), {0, 0}, {0.5f, 1});
    auto group = outer->gameObject()->AddComponent<platform::CanvasGroup>();
    group->SetAlpha(0.5f);
    auto innerGroup = inner->gameObject()->AddComponent<platform::CanvasGroup>();
    innerGroup->SetAlpha(0.5f);
    Frames(1);
    PixelImage img = Draw();
    EXPECT_TRUE(Near(RgbAt(img, 0.75f, 0.75f), 0x808080)) << std::hex << RgbAt(img, 0.75f, 0.75f);
    // Inner: its own half-white over the outer's half-white: 0.5 + 0.25 * (1 - 0.5) of white.
    EXPECT_TRUE(Near(RgbAt(img, 0.25f, 0.75f), 0xA0A0A0, 8)) << std::hex << RgbAt(img, 0.25f, 0.75f);
    EXPECT_EQ(RgbAt(img, 0.5f, 0.25f), kBlack);
    group->SetAlpha(0);
    img = Draw();
    EXPECT_EQ(img.CountDiffering(kBlack, 0, 0, 0, kW, kH), 0) << "a zero-alpha group hides its subtree";
}

TEST_F(DesktopRendererTest, MasksClipTheirChildren) {
    auto canvas = uitest::MakeCanvas("overlay", nullptr);
    auto window = Fill(canvas.object.get(), "window", FromRgb(kBlue), {0.25f, 0.25f}, {0.75f, 0.5f});
    auto mask = window->gameObject()->AddComponent<platform::Mask>();
    mask->SetShowMaskGraphic(false);
    Fill(window->gameObject(), "content", FromRgb(kRed), {-1, -1}, {2, 2});
    auto strip = Fill(canvas.object.get(), "strip", FromRgb(kGreen), {0, 0.6f}, {1, 0.9f});
    strip->gameObject()->AddComponent<platform::RectMask2D>()->SetPadding({54, 0, 54, 0});  // l, b, r, t
    Fill(strip->gameObject(), "wide", FromRgb(kWhite), {-1, 0.25f}, {2, 0.75f});
    Frames(1);

    PixelImage img = Draw();
    // The red content shows exactly inside the mask's rect; the mask's own graphic is hidden.
    EXPECT_EQ(img.CountDiffering(kRed, 0, kW / 4 + 1, kH / 2 + 1, kW / 2 - 2, kH / 4 - 2), 0);
    EXPECT_EQ(RgbAt(img, 0.1f, 0.6f), kBlack);
    EXPECT_EQ(RgbAt(img, 0.9f, 0.7f), kBlack);
    EXPECT_EQ(RgbAt(img, 0.5f, 0.8f), kBlack);
    // The rect mask clips its child and its own graphic to its rect less the padding.
    EXPECT_EQ(RgbAt(img, 0.5f, 0.25f), kWhite);
    EXPECT_EQ(RgbAt(img, 0.5f, 0.12f), kGreen);
    EXPECT_EQ(RgbAt(img, 0.1f, 0.25f), kBlack);
    EXPECT_EQ(RgbAt(img, 0.9f, 0.12f), kBlack);
    // An unmaskable child is not clipped.
    window->gameObject()->children()[0]->GetComponent<Image>()->SetMaskable(false);
    img = Draw();
    EXPECT_EQ(RgbAt(img, 0.5f, 0.9f), kRed);
}

TEST_F(DesktopRendererTest, SpritesComeFromTheirAtlasPage) {
    std::string png = desktoptest::PngBytes(desktoptest::Quadrants(64, 64, kRed, kGreen, kBlue, kWhite));
    ASSERT_FALSE(png.empty());
    std::string error;
    auto atlas = platform::SpriteAtlas::Create("test", {{64, 64, png}},
                                               {{"whole", 0, {0, 0, 64, 64}, {0.5f, 0.5f}, {}, 100},
                                                {"top_right", 0, {32, 0, 32, 32}, {0.5f, 0.5f}, {}, 100}},
                                               100, &error);
    ASSERT_TRUE(atlas) << error;
    auto canvas = uitest::MakeCanvas("overlay", nullptr);
    auto whole = Fill(canvas.object.get(), "whole", FromRgb(kWhite), {0, 0.5f}, {1, 1});
    whole->SetSprite(atlas->GetSprite("whole"));
    auto part = Fill(canvas.object.get(), "part", FromRgb(kWhite), {0, 0}, {1, 0.5f});
    part->SetSprite(atlas->GetSprite("top_right"));
    Frames(1);

    PixelImage img;
    for (bool blits : {false, true}) {
        renderer_->SetPreferBlits(blits);
        img = Draw();
        // The page's top-left quadrant shows at the image's top-left, and so on.
        EXPECT_EQ(RgbAt(img, 0.2f, 0.1f), kRed) << blits;
        EXPECT_EQ(RgbAt(img, 0.8f, 0.1f), kGreen) << blits;
        EXPECT_EQ(RgbAt(img, 0.2f, 0.4f), kBlue) << blits;
        EXPECT_EQ(RgbAt(img, 0.8f, 0.4f), kWhite) << blits;
        // The sprite's rect only (filtering blends a few pixels at its edges).
        EXPECT_EQ(img.CountDiffering(kGreen, 0, 10, kH / 2 + 10, kW - 20, kH / 2 - 20), 0) << blits;
        EXPECT_EQ(renderer_->stats().textures, 1) << "one page, uploaded once";
    }

    // Tiled: the sprite at its own size (64 px over the canvas's 100 px per unit at a sprite's 100: 64 units)
    // repeated from the bottom-left corner.
    part->SetType(platform::ImageType::Tiled);
    part->SetSprite(atlas->GetSprite("whole"));
    img = Draw();
    for (int tile = 0; tile < 4; ++tile) {
        int x = tile * 64;
        EXPECT_EQ(Rgb(img, x + 16, kH - 16), kBlue) << tile;  // each tile's bottom-left quadrant
        EXPECT_EQ(Rgb(img, x + 48, kH - 48), kGreen) << tile;
    }
    part->SetType(platform::ImageType::Simple);
    part->SetSprite(atlas->GetSprite("top_right"));

    // The image's colour tints the sprite; once the atlas is released the images have no sprite and show
    // their plain colour, as images without a sprite do.
    part->SetColor({1, 0, 0, 1});
    img = Draw();
    EXPECT_EQ(RgbAt(img, 0.5f, 0.75f), kBlack);
    atlas->Release();
    img = Draw();
    EXPECT_EQ(img.CountDiffering(kWhite, 0, 0, 0, kW, kH / 2), 0);
    EXPECT_EQ(img.CountDiffering(kRed, 0, 0, kH / 2, kW, kH / 2), 0);
    EXPECT_EQ(renderer_->stats().textures, 0) << "the page's texture went with it";
}

TEST_F(DesktopRendererTest, ChineseTextRendersItsGlyphs) {
    ASSERT_TRUE(renderer_->hasFont()) << "fonts-wqy-microhei is installed by scripts/setup.sh";
    auto canvas = uitest::MakeCanvas("overlay", nullptr);
    auto go = GameObject::Create("label", canvas.object.get());
    auto text = go->AddComponent<platform::Text>();
    auto* rt = uitest::RectOf(go.get());
    rt->SetSizeDelta({260, 60});
    text->SetFontSize(40);
    text->SetAlignment(platform::TextAnchor::MiddleCenter);
    text->SetColor({1, 0, 0, 1});
    text->SetText("开始游戏");
    Frames(1);
    const int x0 = kW / 2 - 130, y0 = kH / 2 - 30;

    PixelImage a;
    for (bool blits : {false, true}) {
        renderer_->SetPreferBlits(blits);
        a = Draw();
        int glyphs = a.CountDiffering(kBlack, 40, x0, y0, 260, 60);
        EXPECT_GT(glyphs, 400) << "four Chinese characters at 40 px";
        EXPECT_EQ(a.CountDiffering(kBlack, 0, 0, 0, kW, y0 - 4), 0) << "nothing outside the label";
        // Red text: no pixel has more green than red.
        int wrongColour = 0;
        for (int y = y0; y < y0 + 60; ++y)
            for (int x = x0; x < x0 + 260; ++x) wrongColour += a.At(x, y)[1] > a.At(x, y)[0];
        EXPECT_EQ(wrongColour, 0);
    }

    // Other characters give other pixels (not the same missing-glyph boxes).
    text->SetText("游戏开始");
    PixelImage b = Draw();
    int changed = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) changed += a.rgba[i] != b.rgba[i];
    EXPECT_GT(changed, 100);

    // Markup is not shown.
    text->SetText("<color=#ff0000>开始游戏</color>");
    PixelImage c = Draw();
    EXPECT_EQ(c.rgba, a.rgba);
    text->SetText("");
    EXPECT_EQ(Draw().CountDiffering(kBlack, 0, 0, 0, kW, kH), 0);
}

TEST_F(DesktopRendererTest, LongChineseTextWrapsInsideItsRect) {
    auto canvas = uitest::MakeCanvas("overlay", nullptr);
    auto go = GameObject::Create("label", canvas.object.get());
    auto text = go->AddComponent<platform::Text>();
    uitest::RectOf(go.get())->SetSizeDelta({100, 200});
    text->SetFontSize(20);
    text->SetText("正在加载资源请稍候片刻马上就好");  // no spaces to break at
    Frames(1);
    PixelImage img = Draw();
    const int x0 = kW / 2 - 50, y0 = kH / 2 - 100;
    EXPECT_EQ(img.CountDiffering(kBlack, 0, 0, 0, x0 - 1, kH), 0) << "kept inside the rect's width";
    EXPECT_EQ(img.CountDiffering(kBlack, 0, x0 + 101, 0, kW - x0 - 101, kH), 0);
    int lines = 0;
    bool inLine = false;
    for (int y = y0; y < y0 + 200; ++y) {
        bool any = img.CountDiffering(kBlack, 40, x0, y, 100, 1) > 0;
        if (any && !inLine) ++lines;
        inLine = any;
    }
    EXPECT_GE(lines, 3) << "15 characters of 20 px in a 100 px wide rect";
}

TEST_F(DesktopRendererTest, TrianglesAndRectangleCopiesDrawTheSamePicture) {
    // Everything at once: panels, a sliced and a plain sprite, a fill, a group and a mask. Sampled without
    // filtering (which SDL's software triangles never do), from a page whose colours change only at the
    // slice lines (where stretching cannot move them), so both ways must match but for a pixel at edges.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    PixelImage page = desktoptest::Quadrants(64, 64, kRed, kRed, kRed, kRed);
    for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x)
            page.rgba[(static_cast<size_t>(y) * 64 + x) * 4 + 1] = 255;  // a yellow centre
    std::string png = desktoptest::PngBytes(page);
    auto atlas = platform::SpriteAtlas::Create(
        "test", {{64, 64, png}}, {{"whole", 0, {0, 0, 64, 64}, {0.5f, 0.5f}, {16, 16, 16, 16}, 100}}, 100);
    ASSERT_TRUE(atlas);
    Panel lower = MakePanel("Lower", 20, 0);
    Panel upper = MakePanel("Upper", 24, 1);
    auto sliced = Fill(lower.root(), "sliced", FromRgb(kWhite), {0, 0}, {1, 0.5f});
    sliced->SetSprite(atlas->GetSprite("whole"));
    sliced->SetType(platform::ImageType::Sliced);
    auto plain = Fill(upper.root(), "plain", FromRgb(0xFFC080), {0.1f, 0.6f}, {0.6f, 0.9f});
    plain->SetSprite(atlas->GetSprite("whole"));
    plain->gameObject()->AddComponent<platform::CanvasGroup>()->SetAlpha(0.6f);
    auto bar = Fill(upper.root(), "bar", FromRgb(kGreen), {0.1f, 0.52f}, {0.9f, 0.56f});
    bar->SetType(platform::ImageType::Filled);
    bar->SetFillMethod(platform::FillMethod::Horizontal);
    bar->SetFillAmount(0.37f);
    auto window = Fill(upper.root(), "window", FromRgb(kBlue), {0.5f, 0.1f}, {0.9f, 0.4f});
    window->gameObject()->AddComponent<platform::Mask>();
    Fill(window->gameObject(), "content", FromRgb(kRed), {-0.5f, 0.5f}, {0.5f, 1.5f});
    Frames(1);

    renderer_->SetPreferBlits(false);
    PixelImage triangles = Draw();
    renderer_->SetPreferBlits(true);
    PixelImage blits = Draw();
    ASSERT_EQ(triangles.rgba.size(), blits.rgba.size());
    int off = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (!Near(Rgb(triangles, x, y), Rgb(blits, x, y), 24)) ++off;
    // Edges may land a pixel apart (some lines' worth); nothing else may differ.
    EXPECT_LT(off, 2 * (kW + kH)) << off << " pixels differ";
    EXPECT_GT(triangles.DistinctColours(), 6);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
}

TEST(DesktopPlainTextTest, KnownTagsGoOtherBracketsStay) {
    struct Case {
        const char* in;
        bool rich;
        const char* out;
    } cases[] = {
        {"<color=#FF0000>红</color>字", true, "红字"},
        {"<b>bold</b> <i>it</i> <size=20>big</size>", true, "bold it big"},
        {"a < b and c > d", true, "a < b and c > d"},
        {"<unknown>x</unknown>", true, "<unknown>x</unknown>"},
        {"<color=#FF0000>kept</color>", false, "<color=#FF0000>kept</color>"},
        {"unclosed <color", true, "unclosed <color"},
        {"", true, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::PlainText(c.in, c.rich), c.out) << c.in;
}

TEST(DesktopScreenshotTest, PngRoundTripsAndFailuresAreReported) {
    testing_support::TempDir dir;
    PixelImage img = desktoptest::Quadrants(6, 4, kRed, kGreen, kBlue, kWhite);
    auto path = (dir.path() / "shot.png").string();
    ASSERT_TRUE(platform::WritePng(img, path));
    PixelImage back;
    ASSERT_TRUE(platform::ReadPng(path, back));
    EXPECT_EQ(back.width, 6);
    EXPECT_EQ(back.height, 4);
    EXPECT_EQ(back.rgba, img.rgba);
    EXPECT_EQ(back.DistinctColours(), 4);

    std::string error;
    EXPECT_FALSE(platform::WritePng(img, (dir.path() / "no" / "such" / "shot.png").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(platform::WritePng(PixelImage{}, (dir.path() / "empty.png").string(), &error));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.png"));
    for (auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().extension(), ".png") << "no half-written file is left behind";
    EXPECT_FALSE(platform::ReadPng((dir.path() / "missing.png").string(), back, &error));
}

}  // namespace
