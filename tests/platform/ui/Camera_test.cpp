/*
 * Checks the camera's conversions between world, viewport and screen points, then the screen facts
 * behind them. The camera tests install a 540 x 960 screen first, because pixel results and the
 * aspect ratio follow from its size. Viewport points run from 0 to 1 across the camera's view, and
 * z carries the distance in front of the camera, which the way back to the world needs.
 */
#include "platform/ui/Camera.h"

#include <gtest/gtest.h>

#include "platform/ui/RectTransform.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::Vector2;
using platform::Vector3;

class CameraTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // Comes after the base set-up, which has to provide the engine that the screen is
        // installed on.
        uitest::InstallScreen(engine(), 540, 960);
    }
};

struct ProjectionCase {
    const char* name;
    Vector3 world;
    Vector3 viewport;
};

TEST_F(CameraTest, OrthographicProjectionRoundTrips) {
    // Size 5 at (0, 0, -10) on a 540 x 960 screen: the view is 10 high and 5.625 wide.
    auto cam = uitest::MakeCamera("cam", {0, 0, -10}, 0, 5);
    // For the quarter case, x is 0.5 + 1.40625 / 5.625 = 0.75 and y is 0.5 - 2.5 / 10 = 0.25.
    // Depth counts from the camera's z of -10, so world z 0 gives 10 and world z 5 gives 15.
    const ProjectionCase cases[] = {
        {"centre", {0, 0, 0}, {0.5f, 0.5f, 10}},
        {"top right", {2.8125f, 5, 0}, {1, 1, 10}},
        {"bottom left behind", {-2.8125f, -5, 5}, {0, 0, 15}},
        {"quarter", {1.40625f, -2.5f, 0}, {0.75f, 0.25f, 10}},
    };
    for (const auto& c : cases) {
        Vector3 vp = cam->WorldToViewportPoint(c.world);
        EXPECT_NEAR(vp.x, c.viewport.x, 1e-5f) << c.name;
        EXPECT_NEAR(vp.y, c.viewport.y, 1e-5f) << c.name;
        EXPECT_NEAR(vp.z, c.viewport.z, 1e-5f) << c.name;
        Vector3 screen = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(screen.x, c.viewport.x * 540, 1e-3f) << c.name;
        EXPECT_NEAR(screen.y, c.viewport.y * 960, 1e-3f) << c.name;
        // The screen point still carries its depth, which is how the world z can be recovered.
        Vector3 back = cam->ScreenToWorldPoint(screen);
        EXPECT_NEAR(back.x, c.world.x, 1e-4f) << c.name;
        EXPECT_NEAR(back.y, c.world.y, 1e-4f) << c.name;
        EXPECT_NEAR(back.z, c.world.z, 1e-4f) << c.name;
    }
}

TEST_F(CameraTest, ViewportRectAndRotationShapeTheProjection) {
    auto cam = uitest::MakeCamera("cam", {10, 0, -10}, 0, 5);
    // The right half of the screen: 270 x 960 pixels, aspect 0.28125.
    cam->SetRect({0.5f, 0, 0.5f, 1});
    // The camera stands at x = 10, so this point is in the middle of its view: 270 + 270 / 2 = 405
    // across and 960 / 2 = 480 up.
    Vector3 s = cam->WorldToScreenPoint({10, 0, 0});
    EXPECT_NEAR(s.x, 405, 1e-3f);
    EXPECT_NEAR(s.y, 480, 1e-3f);
    EXPECT_NEAR(cam->aspect(), 0.28125f, 1e-6f);

    // Turned a quarter anticlockwise, the camera's right is the world's +y.
    cam->SetRect({0, 0, 1, 1});
    cam->transform()->SetLocalRotation(90);
    Vector3 vp = cam->WorldToViewportPoint({10, 2.8125f, 0});
    EXPECT_NEAR(vp.x, 1, 1e-5f);
    EXPECT_NEAR(vp.y, 0.5f, 1e-5f);
}

TEST_F(CameraTest, PerspectiveViewWidensWithDistance) {
    auto cam = uitest::MakeCamera("cam", {0, 0, 0}, 0, 5);
    cam->SetOrthographic(false);
    cam->SetFieldOfView(60);
    // The field of view is the full vertical angle, so half of it, 30 degrees, gives the half
    // height: about 5.77 at distance 10.
    float halfHeight = 10 * std::tan(30 * 3.14159265f / 180);  // at distance 10
    Vector3 vp = cam->WorldToViewportPoint({0, halfHeight, 10});
    EXPECT_NEAR(vp.y, 1, 1e-5f);
    Vector3 world = cam->ScreenToWorldPoint({540, 960, 20});
    // Twice the distance shows twice the height, so the top edge at 20 is at about 11.55.
    EXPECT_NEAR(world.y, 2 * halfHeight, 1e-3f);
    // The middle of the screen, whose ray runs straight along the view direction.
    auto ray = cam->ScreenPointToRay({270, 480});
    EXPECT_NEAR(ray.direction.z, 1, 1e-6f);
}

TEST_F(CameraTest, CullingMaskSelectsLayers) {
    auto cam = uitest::MakeCamera("cam", {0, 0, -10}, 0, 5);
    // The mask has one bit per layer: 32 is bit 5 alone, which lets the UI layer through and keeps
    // the default one out.
    cam->SetCullingMask(32);
    EXPECT_TRUE(cam->Sees(platform::Layers::UI));
    EXPECT_FALSE(cam->Sees(platform::Layers::Default));
    cam->SetCullingMask(0);
    EXPECT_FALSE(cam->Sees(platform::Layers::UI));
}

TEST_F(CameraTest, AllCamerasListsEnabledOnesByDepth) {
    // Made in order of falling depth, so that a list in creation order could not pass for one
    // sorted by rising depth.
    auto a = uitest::MakeCamera("a", {0, 0, -10}, 28, 5);
    auto b = uitest::MakeCamera("b", {0, 0, -10}, 24, 5);
    auto c = uitest::MakeCamera("c", {0, 0, -10}, 20, 5);
    c->SetEnabled(false);
    auto all = platform::Camera::allCameras();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], b.get());
    EXPECT_EQ(all[1], a.get());
}

struct PointCase {
    Vector2 screen;
    bool inside;
};

TEST_F(CameraTest, ScreenPointInRectThroughAPanelCamera) {
    // A panel at level 1: camera depth 24 at (0, -100, -400), its canvas 100 in front, 1080 x 1920 reference.
    auto cam = uitest::MakeCamera("panel_camera", {0, -100, -400}, 24, 9.6f);
    auto set = uitest::MakeCanvas("panel_canvas", cam, {1080, 1920}, 1);
    // Placed 300 reference units above the canvas centre, which is 480 + 300 * 0.5 = 630 pixels
    // up.
    auto button = uitest::MakeImage("button", set.object.get(), {200, 100}, {0, 300});
    auto* rt = button->rectTransform();

    // Scale 0.5: the button spans x 220..320 and y 605..655 on the screen.
    Vector3 centre = cam->WorldToScreenPoint(rt->position());
    EXPECT_NEAR(centre.x, 270, 1e-2f);
    EXPECT_NEAR(centre.y, 630, 1e-2f);
    // Points lie half a pixel to either side of the edges, so rounding does not decide a case.
    const PointCase cases[] = {
        {{270, 630}, true},     {{220.5f, 605.5f}, true}, {{319.5f, 654.5f}, true}, {{219.5f, 630}, false},
        {{320.5f, 630}, false}, {{270, 604.5f}, false},   {{270, 655.5f}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::RectTransform::RectangleContainsScreenPoint(*rt, c.screen, cam.get()), c.inside)
            << c.screen.x << "," << c.screen.y;

    Vector2 local;
    ASSERT_TRUE(
        platform::RectTransform::ScreenPointToLocalPointInRectangle(*rt, {320, 655}, cam.get(), local));
    // The screen point is the button's top right corner, so the local point is half its size of
    // 200 x 100, measured from the centre.
    EXPECT_NEAR(local.x, 100, 1e-2f);
    EXPECT_NEAR(local.y, 50, 1e-2f);

    // The viewport point of the button (as a tutorial highlight reads it).
    Vector3 vp = cam->WorldToViewportPoint(rt->position());
    EXPECT_NEAR(vp.x, 0.5f, 1e-5f);
    // 630 of 960 pixels is 0.65625.
    EXPECT_NEAR(vp.y, 0.65625f, 1e-5f);
}

}  // namespace

namespace {

TEST(ScreenTest, FactsComeFromTheDeviceServiceElseAPortraitPhone) {
    // No engine has been made yet, so the built-in portrait size answers.
    EXPECT_EQ(platform::Screen::width(), 540);
    EXPECT_EQ(platform::Screen::height(), 960);
    platform::Engine engine;
    auto device = uitest::InstallScreen(engine, 2340, 1080);
    // Changed after the device is installed and still seen below, so facts are read from the
    // service at the time of the call. The inset of 88 and the width of 2252 add up to the full
    // 2340.
    device->MutableFacts().safeArea = {88, 0, 2252, 1080};
    EXPECT_EQ(platform::Screen::width(), 2340);
    EXPECT_EQ(platform::Screen::orientation(), platform::ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(platform::Screen::safeArea(), (platform::Rect{88, 0, 2252, 1080}));
    EXPECT_EQ(platform::Screen::currentResolution().width, 2340);
    // A zero size never reaches a division.
    device->MutableFacts().screenWidth = 0;
    EXPECT_EQ(platform::Screen::width(), 1);
}

}  // namespace
