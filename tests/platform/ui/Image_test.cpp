/*
 * Checks which part of a filled image is shown, what a renderer is told about it, and how size,
 * colour and mask depth are worked out. The fixture centres a 100 x 100 image on a canvas, so the
 * fill points are local and run from -50 to 50. Tests go through the image's setters and read the
 * result back with no frame stepped between. The fill method must be set before the origin,
 * because changing it puts the origin back to 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Graphic.h"
#include "platform/ui/Mask.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::FillMethod;
using platform::Image;
using platform::ImageType;
using platform::Vector2;

class ImageTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        uitest::InstallScreen(engine(), 540, 960);
        canvas = uitest::MakeCanvas("canvas", nullptr);
        image = uitest::MakeImage("image", canvas.object.get(), {100, 100});
        image->SetType(ImageType::Filled);
    }

    // Share of a grid of points over the rect that the fill shows.
    float Coverage() {
        // Samples are the middles of 10,000 unit cells, so none lies on the border or on an axis,
        // where rounding would decide. A horizontal fill of 0.25 takes in 25 columns, 2500 points.
        int shown = 0, total = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x, ++total)
                if (image->FillContains({-50 + x + 0.5f, -50 + y + 0.5f})) ++shown;
        return float(shown) / total;
    }

    uitest::CanvasSet canvas;
    std::shared_ptr<Image> image;
};

TEST_F(ImageTest, FillAmountIsClampedAndNonFiniteIgnored) {
    image->SetFillAmount(1.5f);
    EXPECT_EQ(image->fillAmount(), 1);
    image->SetFillAmount(-0.2f);
    EXPECT_EQ(image->fillAmount(), 0);
    image->SetFillAmount(0.3f);
    image->SetFillAmount(std::nanf(""));
    EXPECT_FLOAT_EQ(image->fillAmount(), 0.3f);
    // A new method starts from its first origin; origins stay in the method's range.
    image->SetFillMethod(FillMethod::Radial360);
    // Origin 2 is valid for Radial360 but past the end for Horizontal. Reading 0 afterwards tells
    // a reset from a clamp, which would have left 1.
    image->SetFillOrigin(2);
    image->SetFillMethod(FillMethod::Horizontal);
    EXPECT_EQ(image->fillOrigin(), 0);
    image->SetFillOrigin(7);
    EXPECT_EQ(image->fillOrigin(), 1);
}

struct RadialCase {
    const char* name;
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    Vector2 shownPoint, hiddenPoint;  // local points of the 100 x 100 rect
};

// Half of a 90 degree fill sweeps 45 degrees about its corner. In the bottom-left row, seen from
// (-50, -50), the shown point is 60 right and 90 up, at 56 degrees, and the hidden one is at 34;
// the clockwise sweep runs from 90 down to 45.
TEST_F(ImageTest, RadialFillShowsTheRightSector) {
    const RadialCase cases[] = {
        // From the bottom, clockwise: a quarter covers the lower-left quadrant.
        {"360 bottom cw quarter", FillMethod::Radial360, 0, true, 0.25f, {-30, -30}, {30, -30}},
        {"360 bottom ccw quarter", FillMethod::Radial360, 0, false, 0.25f, {30, -30}, {-30, -30}},
        {"360 top cw half", FillMethod::Radial360, 2, true, 0.5f, {30, 10}, {-30, 10}},
        {"360 left cw quarter", FillMethod::Radial360, 3, true, 0.25f, {-30, 30}, {-30, -30}},
        {"180 bottom cw half", FillMethod::Radial180, 0, true, 0.5f, {-30, 30}, {30, 30}},
        {"90 bottom-left cw half", FillMethod::Radial90, 0, true, 0.5f, {10, 40}, {40, 10}},
        {"90 top-right ccw half", FillMethod::Radial90, 2, false, 0.5f, {-40, 40}, {30, -40}},
    };
    for (const auto& c : cases) {
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillClockwise(c.clockwise);
        image->SetFillAmount(c.amount);
        EXPECT_TRUE(image->FillContains(c.shownPoint)) << c.name;
        EXPECT_FALSE(image->FillContains(c.hiddenPoint)) << c.name;
    }
}

// The 0.02 is needed because equal angles do not cut equal areas of a square. At 0.8 a radial fill
// is three quadrants and 18 degrees: 7500 + 0.5 * 50 * 50 * tan 18 = 7906 of 10,000 points, about
// 0.79.
TEST_F(ImageTest, FillCoversItsAmountOfTheImage) {
    const float amounts[] = {0, 0.25f, 0.5f, 0.8f, 1};
    for (FillMethod m : {FillMethod::Radial360, FillMethod::Horizontal, FillMethod::Vertical}) {
        image->SetFillMethod(m);
        for (float a : amounts) {
            image->SetFillAmount(a);
            EXPECT_NEAR(Coverage(), a, 0.02f) << platform::EnumName(m) << " " << a;
        }
    }
    image->SetType(ImageType::Simple);
    image->SetFillAmount(0);
    EXPECT_EQ(Coverage(), 1.f);  // only filled images cut
}

TEST_F(ImageTest, RadialFillStateForTheRenderer) {
    image->SetFillMethod(FillMethod::Radial360);
    image->SetFillOrigin(2);
    image->SetFillClockwise(true);
    image->SetFillAmount(0.5f);
    Image::RadialFill f;
    ASSERT_TRUE(image->GetRadialFill(f));
    EXPECT_EQ(f.center, (Vector2{0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(f.startDegrees, 90);
    EXPECT_FLOAT_EQ(f.sweepDegrees, -180);
    // A vertical fill has no sector, so its cut shows in the rect: the upper half, y from 0 to 50.
    image->SetFillMethod(FillMethod::Vertical);
    image->SetFillOrigin(1);
    EXPECT_FALSE(image->GetRadialFill(f));
    platform::Rect r = image->FilledRect();
    EXPECT_FLOAT_EQ(r.y, 0);
    EXPECT_FLOAT_EQ(r.height, 50);
}

TEST_F(ImageTest, NativeSizeUsesSpritePixelsPerCanvasUnit) {
    std::string error;
    auto atlas =
        platform::SpriteAtlas::Create("icons", {{64, 32, uitest::RedPng64x32()}},
                                      {{"coin", 0, {0, 0, 40, 30}, {0.5f, 0.5f}, {}, 200}}, 100, &error);
    ASSERT_TRUE(atlas) << error;
    image->SetType(ImageType::Simple);
    image->SetSprite(atlas->GetSprite("coin"));
    // Stretched anchors would add the canvas's own size to sizeDelta. Native size must therefore
    // bring anchorMax back to anchorMin before 20 x 15 can be the real size.
    image->rectTransform()->SetAnchorMin({0, 0});
    image->rectTransform()->SetAnchorMax({1, 1});
    image->SetNativeSize();
    // 200 sprite pixels per unit against the canvas's 100: half size.
    EXPECT_EQ(image->rectTransform()->anchorMax(), (Vector2{0, 0}));
    EXPECT_FLOAT_EQ(image->rectTransform()->sizeDelta().x, 20);
    EXPECT_FLOAT_EQ(image->rectTransform()->sizeDelta().y, 15);
}

TEST_F(ImageTest, EffectiveColorMultipliesTintAndGroups) {
    image->SetColor({1, 0.5f, 1, 0.8f});
    image->SetTint({0.5f, 1, 1, 1});
    auto group = canvas.object->AddComponent<platform::CanvasGroup>();
    group->SetAlpha(0.5f);
    platform::Color c = image->EffectiveColor();
    EXPECT_FLOAT_EQ(c.r, 0.5f);
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_FLOAT_EQ(c.a, 0.4f);
}

TEST_F(ImageTest, StencilDepthCountsMasksUpToTheCanvas) {
    auto outer = uitest::MakeImage("outer", canvas.object.get(), {200, 200});
    outer->gameObject()->AddComponent<platform::Mask>();
    auto inner = uitest::MakeImage("inner", outer->gameObject(), {100, 100});
    auto mask2 = inner->gameObject()->AddComponent<platform::Mask>();
    auto leaf = uitest::MakeImage("leaf", inner->gameObject(), {50, 50});
    // A mask counts for what lies below it, not for its own graphic: the leaf has two above it,
    // inner has one.
    EXPECT_EQ(leaf->StencilDepth(), 2);
    EXPECT_EQ(inner->StencilDepth(), 1);
    mask2->SetEnabled(false);
    EXPECT_EQ(leaf->StencilDepth(), 1);
    leaf->SetMaskable(false);
    EXPECT_EQ(leaf->StencilDepth(), 0);
    EXPECT_EQ(leaf->maskComparison(), platform::Graphic::MaskCompare::Equal);
}

}  // namespace
