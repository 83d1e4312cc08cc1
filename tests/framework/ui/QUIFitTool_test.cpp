/*
 * Runs the fit tool frame by frame on a headless 1080 x 1920 screen with a safe area, and checks
 * how far and in which frames it moves an element. Element builds a scaled canvas with a bar
 * carrying the tool, tests change the device through facts(), and Frames lets the tool act. Fits
 * come in a series of four, ten frames apart, and are computed from the element's starting place,
 * so they do not add up.
 */
#include "framework/ui/QUIFitTool.h"

#include <gtest/gtest.h>

#include "platform/assets/Template.h"
#include "platform/core/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/EngineFixture.h"

namespace {

using qelto::QUIFitTool;
using qelto::Side;

// Lies far from any place a fit gives in these tests, so finding it unchanged after a frame means
// that no fit ran.
const platform::Vector2 kSentinel{-999, -999};

class QUIFitToolTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The device is kept so that tests can turn the screen or move the notch later. The safe
        // area set below is position, then size: 1080 - 88 - 40 = 952 wide and 1920 - 60 - 100 =
        // 1760 high.
        device_ = uitest::InstallScreen(engine(), 1080, 1920);
        // A notch of 88 pixels on the left, 40 on the right, 60 at the bottom and 100 at the top.
        facts().safeArea = {88, 60, 1080 - 88 - 40, 1920 - 60 - 100};
    }
    platform::DeviceFacts& facts() { return device_->MutableFacts(); }

    // A canvas scaled 2 (1080 x 1920 against 540 x 960) with a fitted element at (10, 20).
    QUIFitTool* Element(Side side, platform::ScaleMode mode = platform::ScaleMode::ScaleWithScreenSize) {
        // Width and height both give a ratio of 2, so the balance between them does not affect the
        // scale.
        canvas_ = uitest::MakeCanvas("canvas", nullptr, {540, 960}, 0.5f);
        canvas_.scaler->SetUiScaleMode(mode);
        auto go = platform::GameObject::Create("bar", canvas_.object.get());
        rect_ = go->UseTransform<platform::RectTransform>();
        // Placed before the tool is added, since this is the position that fits start from and
        // that destruction restores.
        rect_->SetAnchoredPosition({10, 20});
        auto tool = go->AddComponent<QUIFitTool>();
        // Set after AddComponent but before a frame has run, which is early enough for the first
        // fit.
        tool->fitSide = side;
        return tool.get();
    }
    // Runs one frame; true when the element was fitted in it.
    bool FittedInFrame() {
        // Overwriting the position does not disturb the series, because a fit starts from the
        // remembered place and not from the current one.
        rect_->SetAnchoredPosition(kSentinel);
        Frames(1);
        return !(rect_->anchoredPosition() == kSentinel);
    }

    std::shared_ptr<platform::HeadlessDevice> device_;
    uitest::CanvasSet canvas_;
    platform::RectTransform* rect_ = nullptr;
};

TEST_F(QUIFitToolTest, EachSideMovesByItsBorderInCanvasUnits) {
    struct Case {
        Side side;
        platform::Vector2 expected;
    };
    // The left case is 88 pixels at a canvas scale of 2: 44 canvas units to the right.
    for (const Case& c : {Case{Side::Left, {54, 20}}, Case{Side::Right, {-10, 20}},
                          Case{Side::Bottom, {10, 50}}, Case{Side::Top, {10, -30}}}) {
        // The other sides follow the same sum: right 10 - 40 / 2 = -10, bottom 20 + 60 / 2 = 50,
        // top 20 - 100 / 2 = -30.
        auto* tool = Element(c.side);
        Frames(1);
        EXPECT_FLOAT_EQ(tool->realScale(), 2) << static_cast<int>(c.side);
        EXPECT_EQ(rect_->anchoredPosition(), c.expected) << static_cast<int>(c.side);
        // Takes the tool and rect_ with it; the next Element call replaces both pointers.
        platform::GameObject::DestroyImmediate(canvas_.object);
    }
}

TEST_F(QUIFitToolTest, FitsFourTimesTenFramesApartAfterEachRotation) {
    auto* tool = Element(Side::Left);
    std::vector<int> fitted;
    // The first FittedInFrame call runs the frame after the current one, so that frame counts as
    // 0.
    const int start = platform::Time::frameCount() + 1;
    for (int i = 0; i < 45; ++i) {
        // A rotation in the middle of the series does not restart it.
        if (i == 5) facts().orientation = platform::ScreenOrientation::LandscapeLeft;
        if (FittedInFrame()) fitted.push_back(platform::Time::frameCount() - start);
    }
    // No fit appears in frames 31 to 44 although the screen was turned in frame 5: the tool takes
    // over the new orientation when the series ends and sees no change afterwards.
    EXPECT_EQ(fitted, (std::vector<int>{0, 10, 20, 30}));
    EXPECT_EQ(tool->currentOrientation(), platform::ScreenOrientation::LandscapeLeft)
        << "the orientation current when the series ended";
    EXPECT_EQ(tool->adjustCount(), 0);

    // Rotating back starts a new series in that frame.
    facts().orientation = platform::ScreenOrientation::Portrait;
    fitted.clear();
    const int again = platform::Time::frameCount() + 1;
    // Thirty-five frames cover the fit at 30 and a few more in which a fifth would show.
    for (int i = 0; i < 35; ++i)
        if (FittedInFrame()) fitted.push_back(platform::Time::frameCount() - again);
    EXPECT_EQ(fitted, (std::vector<int>{0, 10, 20, 30}));
}

TEST_F(QUIFitToolTest, LaterFitsOfASeriesSeeTheSafeAreaAsItIsThen) {
    Element(Side::Left);
    Frames(1);
    EXPECT_EQ(rect_->anchoredPosition(), (platform::Vector2{54, 20}));
    // The first fit was in frame 0 of the series, so the change waits through nine frames for the
    // one in frame 10. Then 120 / 2 = 60 is added to the starting 10, giving 70; adding it to the
    // last fit would give 114.
    facts().safeArea.x = 120;
    Frames(9);
    EXPECT_EQ(rect_->anchoredPosition(), (platform::Vector2{54, 20}));
    Frames(1);
    EXPECT_EQ(rect_->anchoredPosition(), (platform::Vector2{70, 20}))
        << "from the start, not from the last fit";
}

TEST_F(QUIFitToolTest, UnsupportedScaleModeWarnsAndKeepsTheStartingPlace) {
    // Only the scale mode differs from the working setup, so the warning and the unmoved element
    // both stem from it.
    Element(Side::Left, platform::ScaleMode::ConstantPixelSize);
    Frames(1);
    EXPECT_TRUE(log().Contains("当前不支持 ConstantPixelSize的适配方案……"));
    EXPECT_EQ(rect_->anchoredPosition(), (platform::Vector2{10, 20}));
}

TEST_F(QUIFitToolTest, MissingCanvasScalerOrRectTransformIsAnErrorNotACrash) {
    // No canvas above.
    auto lone = platform::GameObject::Create("lone");
    lone->UseTransform<platform::RectTransform>();
    lone->AddComponent<QUIFitTool>();
    // A canvas without a scaler.
    auto bare = uitest::MakeCanvas("bare", nullptr);
    auto child = platform::GameObject::Create("child", bare.object.get());
    child->UseTransform<platform::RectTransform>();
    child->AddComponent<QUIFitTool>();
    // A plain transform under a scaled canvas.
    auto scaled = uitest::MakeCanvas("scaled", nullptr, {540, 960});
    auto plain = platform::GameObject::Create("plain", scaled.object.get());
    plain->AddComponent<QUIFitTool>();
    // All three broken setups go through the same frame, so an error in one must not keep the
    // others from reporting theirs.
    Frames(1);
    EXPECT_TRUE(log().Contains("在父节点中找不到 Canvas组件,无法执行适配逻辑……"));
    EXPECT_TRUE(log().Contains("在父节点中找不到 CanvasScale组件,无法执行适配逻辑……"));
    EXPECT_TRUE(log().Contains("QUIFitTool on scaled/plain has no RectTransform"));
}

TEST_F(QUIFitToolTest, DestroyingTheToolPutsTheElementBack) {
    auto* tool = Element(Side::Left);
    Frames(1);
    ASSERT_EQ(rect_->anchoredPosition(), (platform::Vector2{54, 20}));
    // Needs a shared pointer, while Element returned a raw one. No frame runs afterwards, so the
    // element is put back inside this call; tool must not be used from here on.
    platform::Component::DestroyImmediate(
        std::static_pointer_cast<platform::Component>(tool->shared_from_this()));
    EXPECT_EQ(rect_->anchoredPosition(), (platform::Vector2{10, 20}));
}

TEST_F(QUIFitToolTest, TheSideComesFromTemplatesByNameOrNumber) {
    // The first value keeps its quotes and reaches the template as a JSON string, the second as a
    // bare number.
    for (const char* side : {R"("Bottom")", "2"}) {
        std::string error;
        auto tpl = platform::ObjectTemplate::Parse(
            std::string(R"({"name": "x", "components": [{"type": "qelto::QUIFitTool", "fitSide": )") + side +
                "}]}",
            &error);
        ASSERT_TRUE(tpl) << error;
        auto go = tpl->Instantiate();
        ASSERT_TRUE(go->GetComponent<QUIFitTool>()) << side;
        EXPECT_EQ(go->GetComponent<QUIFitTool>()->fitSide, Side::Bottom) << side;
    }
}

}  // namespace
