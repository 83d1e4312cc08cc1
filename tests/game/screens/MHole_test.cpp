#include "game/screens/MHole.h"

#include <gtest/gtest.h>

#include "platform/assets/Template.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Selectable.h"
#include "tests/platform/desktop/DesktopTestKit.h"

namespace {

using platform::Vector2;

constexpr std::uint32_t kWhite = 0xFFFFFF, kDark = 0x202838;

// An overlay canvas (1 unit = 1 pixel) with a white button over the whole screen and, above it, the cut-out:
// an 80 x 80 hole at the screen centre whose child is the dark image covering the screen.
class MHoleTest : public desktoptest::OffscreenFixture {
protected:
    static constexpr float kHole = 80;
    static constexpr float kCx = kW / 2.f, kCy = kH / 2.f;

    void SetUp() override {
        OffscreenFixture::SetUp();
        canvas_ = uitest::MakeCanvas("overlay", nullptr);
        auto button = uitest::MakeImage("button", canvas_.object.get(), {kW, kH});
        button->SetColor({1, 1, 1, 1});
        button->gameObject()->AddComponent<platform::Button>()->onClick().AddListener([this] { ++clicks_; });

        // The cut-out as an object template holds it.
        std::string error;
        auto cutOut = platform::ObjectTemplate::Parse(R"({
            "name": "mask", "layer": 5, "rect": {"sizeDelta": [80, 80]},
            "components": [{"type": "platform::Image"},
                           {"type": "archery::MHole", "showMaskGraphic": false}],
            "children": [{"name": "dark", "layer": 5, "rect": {"sizeDelta": [810, 1440]},
                          "components": [{"type": "archery::MHoleImage",
                                          "color": [0.1255, 0.1569, 0.2196, 1]}]}]})",
                                                      &error);
        ASSERT_TRUE(cutOut) << error;
        auto mask = cutOut->Instantiate(canvas_.object.get());
        hole_ = mask->GetComponentShared<archery::MHole>();
        dark_ = mask->Find("dark")->GetComponentShared<archery::MHoleImage>();
        ASSERT_TRUE(hole_ && dark_);
        Frames(1);
    }

    // Whether a tap at the screen point (bottom-left origin) clicked the button below the overlay.
    bool TapReaches(Vector2 at) {
        int before = clicks_;
        platform::EventSystem::Current()->Tap(at, 0);
        Frames(2);
        return clicks_ > before;
    }

    uitest::CanvasSet canvas_;
    std::shared_ptr<archery::MHole> hole_;
    std::shared_ptr<archery::MHoleImage> dark_;
    int clicks_ = 0;
};

TEST_F(MHoleTest, TouchesPassOnlyInsideTheCutOut) {
    const float left = kCx - kHole / 2, top = kCy + kHole / 2;
    struct Case {
        const char* what;
        Vector2 at;
        bool reaches;
    } cases[] = {
        {"centre of the hole", {kCx, kCy}, true},
        {"inside its left edge", {left + 0.5f, kCy}, true},
        {"one pixel left of it", {left - 0.5f, kCy}, false},
        {"inside its top edge", {kCx, top - 0.5f}, true},
        {"one pixel above it", {kCx, top + 0.5f}, false},
        {"far corner", {5, 5}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(TapReaches(c.at), c.reaches) << c.what;

    // A disabled hole lets nothing through: the dark image swallows every touch.
    hole_->SetEnabled(false);
    for (const Case& c : cases) EXPECT_FALSE(TapReaches(c.at)) << c.what;
    hole_->SetEnabled(true);
    EXPECT_TRUE(TapReaches({kCx, kCy}));
}

TEST_F(MHoleTest, DarkImageHasAClearHole) {
    platform::PixelImage img = Draw();
    const int hx = static_cast<int>(kCx - kHole / 2), hy = static_cast<int>(kCy - kHole / 2);
    const int hole = static_cast<int>(kHole);
    EXPECT_EQ(img.CountDiffering(kWhite, 0, hx, hy, hole, hole), 0) << "the button shows through the hole";
    EXPECT_EQ(img.CountDiffering(kDark, 2, 0, 0, kW, hy), 0) << "dark above the hole";
    EXPECT_EQ(img.CountDiffering(kDark, 2, 0, hy + hole, kW, kH - hy - hole), 0) << "dark below";
    EXPECT_EQ(img.CountDiffering(kDark, 2, 0, hy, hx, hole), 0) << "dark left";
    EXPECT_EQ(img.CountDiffering(kDark, 2, hx + hole, hy, kW - hx - hole, hole), 0) << "dark right";
    EXPECT_EQ(renderer_->stats().graphics, 2) << "the button and the dark image, drawn around the hole";

    // A hole shrunk to nothing leaves the screen dark; with the mask off the image draws as a plain one.
    uitest::RectOf(hole_->gameObject())->SetSizeDelta({0, 0});
    Frames(1);
    EXPECT_EQ(Draw().CountDiffering(kDark, 2, 0, 0, kW, kH), 0);
    uitest::RectOf(hole_->gameObject())->SetSizeDelta({kHole, kHole});
    hole_->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(dark_->maskComparison(), platform::Graphic::MaskCompare::Equal);
    EXPECT_EQ(Draw().CountDiffering(kDark, 2, 0, 0, kW, kH), 0);
    hole_->SetEnabled(true);
    EXPECT_EQ(dark_->maskComparison(), platform::Graphic::MaskCompare::NotEqual);

    // A mask on the image's own object turns the inversion off.
    auto ownMask = dark_->gameObject()->AddComponent<platform::Mask>();
    EXPECT_EQ(dark_->maskComparison(), platform::Graphic::MaskCompare::Equal);
    ownMask->SetEnabled(false);
    EXPECT_EQ(dark_->maskComparison(), platform::Graphic::MaskCompare::NotEqual);
}

}  // namespace
