/*
 * Tests a camera rig that follows a target, sets the lens of a real camera and adds a noise-driven
 * sway. The fixture provides one camera and one target, shared by every rig that Rig creates. The
 * first test lets a frame drive the rig; the others call Advance with fixed steps, so that sway
 * and damping can be compared step by step.
 */
#include "platform/anim/CameraRig.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Screen.h"
#include "tests/support/EngineFixture.h"

namespace platform {
namespace {

class CameraRigTest : public testing_support::EngineFixture {
protected:
    // The base SetUp has to run before objects are made. The camera starts at z = -10, looking at
    // the target's plane z = 0.
    void SetUp() override {
        EngineFixture::SetUp();
        main = GameObject::Create("MainCamera");
        main->transform()->SetPosition({0, 0, -10});
        cam = main->AddComponent<Camera>();
        target = GameObject::Create("Follow");
    }

    // All rigs get the same noise settings, so two of them differ just by the gains passed in.
    std::shared_ptr<FollowCamera> Rig(const char* name, float amplitudeGain, float frequencyGain) {
        auto rig = GameObject::Create(name)->AddComponent<FollowCamera>();
        rig->SetFollow(target);
        rig->SetCamera(cam);
        rig->SetAmplitudeGain(amplitudeGain);
        rig->SetFrequencyGain(frequencyGain);
        rig->SetNoiseAmplitude({0.2f, 0.1f});
        rig->SetNoiseFrequency(1.5f);
        return rig;
    }

    std::shared_ptr<GameObject> main, target;
    std::shared_ptr<Camera> cam;
};

TEST_F(CameraRigTest, LensDrivesTheOrthographicSizeAndTheCameraFollows) {
    auto rig = Rig("QCamera", 0, 1);
    rig->SetOrthographicSize(9.6f);
    target->transform()->SetPosition({2, 3, 0});
    Frames(1);
    EXPECT_TRUE(cam->orthographic());
    EXPECT_FLOAT_EQ(cam->orthographicSize(), 9.6f);
    // The rig takes x and y from the target and leaves the camera's own depth of -10.
    EXPECT_EQ(main->transform()->position(), (Vector3{2, 3, -10}));

    // The visible height is twice the lens; the width follows the screen's aspect.
    const float halfWidth = 9.6f * Screen::width() / Screen::height();
    // The z of 10 is the distance from the camera, which lands on the plane z = 0.
    Vector3 left = cam->ScreenToWorldPoint({0, Screen::height() / 2.f, 10});
    EXPECT_NEAR(left.x, 2 - halfWidth, 1e-4);
    EXPECT_NEAR(left.y, 3, 1e-4);
    // One lens size above the centre is the top edge of the view, hence the full screen height.
    Vector3 screen = cam->WorldToScreenPoint({2, 3 + 9.6f, 0});
    EXPECT_NEAR(screen.y, Screen::height(), 1e-3);
    EXPECT_NEAR(cam->WorldToViewportPoint({2, 3, 0}).x, 0.5f, 1e-6);

    // A lens that cannot be is refused.
    rig->SetOrthographicSize(0);
    EXPECT_FLOAT_EQ(rig->orthographicSize(), 9.6f);
    EXPECT_TRUE(log().Contains(LogLevel::Warning, "lens size"));
}

TEST_F(CameraRigTest, AmplitudeGainScalesTheSway) {
    auto full = Rig("full", 1, 1);
    auto half = Rig("half", 0.5f, 1);
    auto still = Rig("still", 0, 1);
    bool moved = false;
    for (int i = 0; i < 120; ++i) {
        full->Advance(1 / 60.f);
        half->Advance(1 / 60.f);
        still->Advance(1 / 60.f);
        // At gain 1 the noise amplitudes 0.2 and 0.1 are the limits of the sway on each axis.
        EXPECT_LE(std::fabs(full->sway().x), 0.2f + 1e-6f);
        EXPECT_LE(std::fabs(full->sway().y), 0.1f + 1e-6f);
        EXPECT_NEAR(half->sway().x, full->sway().x / 2, 1e-6);
        EXPECT_NEAR(half->sway().y, full->sway().y / 2, 1e-6);
        EXPECT_EQ(still->sway(), (Vector2{0, 0}));
        if (std::fabs(full->sway().x) > 0.01f) moved = true;
    }
    // A sway stuck at zero would pass all the comparisons above, so real movement is required as
    // well.
    EXPECT_TRUE(moved);
}

TEST_F(CameraRigTest, FrequencyGainSetsTheSwaySpeed) {
    auto slow = Rig("slow", 1, 1);
    auto fast = Rig("fast", 1, 2);
    auto frozen = Rig("frozen", 1, 1);
    // Moves the noise on to a sway that is not zero; a frequency gain of 0 must then hold that
    // value instead of returning to the centre.
    frozen->Advance(0.3f);
    frozen->SetFrequencyGain(0);
    Vector2 held = frozen->sway();
    EXPECT_NE(held, (Vector2{0, 0}));
    for (int i = 0; i < 30; ++i) {
        // One step at gain 2 must match two steps at gain 1, so the gain acts as a factor on the
        // noise's time.
        fast->Advance(1 / 60.f);
        slow->Advance(1 / 60.f);
        slow->Advance(1 / 60.f);
        frozen->Advance(1 / 60.f);
        EXPECT_NEAR(fast->sway().x, slow->sway().x, 1e-5);
        EXPECT_NEAR(fast->sway().y, slow->sway().y, 1e-5);
        EXPECT_EQ(frozen->sway(), held);
    }
    // Negative gains are refused.
    fast->SetFrequencyGain(-1);
    EXPECT_FLOAT_EQ(fast->frequencyGain(), 2);
}

TEST_F(CameraRigTest, DampingApproachesTheTargetWithoutOvershoot) {
    auto rig = Rig("QCamera", 0, 1);
    rig->SetDamping(0.5f);
    // Updates the rig once with the target still at the origin, before it jumps to x = 10.
    rig->Advance(0);
    target->transform()->SetPosition({10, 0, 0});
    float last = 0;
    for (int i = 0; i < 60; ++i) {
        rig->Advance(1 / 60.f);
        float x = main->transform()->position().x;
        EXPECT_GE(x, last);
        EXPECT_LE(x, 10);
        last = x;
    }
    // 60 steps are 1 s, twice the damping time of 0.5, and less than 2% of the way may be left.
    EXPECT_GT(last, 9.8f);
}

TEST(SmoothNoiseTest, RepeatsAndStaysInRange) {
    for (double t = -3; t < 3; t += 0.01) {
        float v = SmoothNoise(4, t);
        EXPECT_GE(v, -1);
        EXPECT_LE(v, 1);
        // Exact equality: the same arguments must give the same value, with nothing random between
        // calls.
        EXPECT_EQ(v, SmoothNoise(4, t));
    }
    EXPECT_NE(SmoothNoise(4, 0.5), SmoothNoise(5, 0.5));
}

}  // namespace
}  // namespace platform
