/*
 * Checks how a rect transform turns anchors, pivot, size and offset into a local rect and world
 * corners, and how canvases scale and place the root of such a tree. Most cases hang a child under
 * a 400 x 300 parent centred on the world origin, so its edges are at x = -200 and 200 and y =
 * -150 and 150. Changes to a parent are read back through the child without a frame being stepped.
 * The canvas tests install a screen first, because scale and size follow from its pixels, and
 * templates are tested for giving the same layout from JSON.
 */
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include "platform/assets/Template.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::GameObject;
using platform::Rect;
using platform::RectTransform;
using platform::Vector2;
using platform::Vector3;
using uitest::RectOf;

constexpr float kEps = 1e-3f;

void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
    EXPECT_NEAR(actual.z, expected.z, kEps) << what;
}

class RectTransformTest : public testing_support::EngineFixture {
protected:
    // A 400 x 300 parent at the world origin, pivot in the middle (its rect runs from (-200, -150)).
    std::shared_ptr<GameObject> MakeParent() {
        auto parent = GameObject::Create("parent");
        // With no parent rect for the anchors to span, sizeDelta is the whole size.
        auto* rt = parent->UseTransform<RectTransform>();
        rt->SetSizeDelta({400, 300});
        return parent;
    }
};

// The inputs come first, then the expected results. The rect is in the child's own space with the
// pivot at its origin, localPosition is that pivot seen from the parent's pivot, and the corners
// are in world space.
struct AnchorCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect rect;
    Vector3 localPosition;
    Vector3 worldBottomLeft, worldTopRight;
};

// The size is the anchor span times the parent's size, plus sizeDelta. The pivot lands at the
// anchoredPosition measured from the matching point between the anchors, and the rect is then laid
// around the pivot.
TEST_F(RectTransformTest, RectAndWorldCornersFollowAnchorsAndPivot) {
    // The bottom stretch row shows the steps. Width is 1 * 400 + 0 = 400 and height is 0 * 300 +
    // 60 = 60. A pivot of (0.5, 0) puts the rect at (-200, 0). The anchors lie on the parent's
    // bottom edge, so the pivot is at y = -150 + 5 = -145 and the top at -145 + 60 = -85.
    const AnchorCase cases[] = {
        {"centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {100, 50},
         {10, 20},
         {-50, -25, 100, 50},
         {10, 20, 0},
         {-40, -5, 0},
         {60, 45, 0}},
        {"stretch with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {-20, -10},
         {0, 0},
         {-190, -145, 380, 290},
         {0, 0, 0},
         {-190, -145, 0},
         {190, 145, 0}},
        {"top left",
         {0, 1},
         {0, 1},
         {0, 1},
         {100, 40},
         {10, -10},
         {0, -40, 100, 40},
         {-190, 140, 0},
         {-190, 100, 0},
         {-90, 140, 0}},
        {"bottom stretch",
         {0, 0},
         {1, 0},
         {0.5f, 0},
         {0, 60},
         {0, 5},
         {-200, 0, 400, 60},
         {0, -145, 0},
         {-200, -145, 0},
         {200, -85, 0}},
        {"bottom right",
         {1, 0},
         {1, 0},
         {1, 0},
         {80, 80},
         {-10, 10},
         {-80, 0, 80, 80},
         {190, -140, 0},
         {110, -140, 0},
         {190, -60, 0}},
    };
    auto parent = MakeParent();
    for (const auto& c : cases) {
        auto child = GameObject::Create(c.name, parent.get());
        auto* rt = child->UseTransform<RectTransform>();
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchoredPosition);
        Rect r = rt->rect();
        EXPECT_NEAR(r.x, c.rect.x, kEps) << c.name;
        EXPECT_NEAR(r.y, c.rect.y, kEps) << c.name;
        EXPECT_NEAR(r.width, c.rect.width, kEps) << c.name;
        EXPECT_NEAR(r.height, c.rect.height, kEps) << c.name;
        ExpectNear(rt->localPosition(), c.localPosition, c.name);
        auto corners = rt->GetWorldCorners();
        // Corners 0 and 2 are opposite each other, which is enough to fix an unrotated rect.
        ExpectNear(corners[0], c.worldBottomLeft, std::string(c.name) + " bottom left");
        ExpectNear(corners[2], c.worldTopRight, std::string(c.name) + " top right");
    }
}

TEST_F(RectTransformTest, ParentResizeKeepsChildrenOnTheirAnchors) {
    auto parent = MakeParent();
    auto child = GameObject::Create("title", parent.get());
    auto* rt = child->UseTransform<RectTransform>();
    rt->SetAnchorMin({0.5f, 1});
    rt->SetAnchorMax({0.5f, 1});
    rt->SetAnchoredPosition({0, -50});
    // The top edge is at 150, so 50 below it is 100. Reading the position before the resize also
    // means that a value cached here would show up as stale afterwards.
    ASSERT_NEAR(rt->position().y, 100, kEps);

    // Growing from 300 to 500 moves the top edge from 150 to 250.
    RectOf(parent.get())->SetSizeDelta({400, 500});
    EXPECT_NEAR(rt->anchoredPosition().y, -50, kEps);
    EXPECT_NEAR(rt->position().y, 200, kEps);  // still 50 below the parent's top edge
    // Plain-transform reads are brought along too.
    EXPECT_NEAR(child->transform()->position().y, 200, kEps);
}

// Under the pool object there is no parent rect, so the stretched content has no size and the
// title has no real top edge to hang from. The new parent has a RectTransform but no Canvas
// component, so the new layout has to come from the change of parent, not from a canvas update.
TEST_F(RectTransformTest, ContentBuiltUnderAPlainParentLaysOutAgainOnItsCanvas) {
    // As a pooled template instance: built under a plain pool object, then stretched over a canvas.
    auto pool = GameObject::Create("pool");
    auto content = GameObject::Create("content", pool.get());
    auto* crt = content->UseTransform<RectTransform>();
    crt->SetAnchorMin({0, 0});
    crt->SetAnchorMax({1, 1});
    crt->SetSizeDelta({0, 0});
    auto title = GameObject::Create("title", content.get());
    auto* trt = title->UseTransform<RectTransform>();
    trt->SetAnchorMin({0.5f, 1});
    trt->SetAnchorMax({0.5f, 1});
    trt->SetAnchoredPosition({0, -50});

    auto canvas = GameObject::Create("canvas");
    canvas->UseTransform<RectTransform>()->SetSizeDelta({1080, 1920});
    content->SetParent(canvas.get(), false);
    // Set after the move, so that the content is centred whatever the move did to its position.
    crt->SetAnchoredPosition({0, 0});

    EXPECT_NEAR(crt->rect().height, 1920, kEps);
    // The content's top edge is at 1920 / 2 = 960, and the title hangs 50 below it.
    EXPECT_NEAR(trt->position().y, 960 - 50, kEps);
    EXPECT_NEAR(trt->anchoredPosition().y, -50, kEps);
}

TEST_F(RectTransformTest, LocalPositionWrittenThroughTransformBecomesTheAnchoredPosition) {
    auto parent = MakeParent();
    auto child = GameObject::Create("child", parent.get());
    auto* rt = child->UseTransform<RectTransform>();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    // Both anchors are at the parent's corner (-200, -150), so a local position of (-150, -100) is
    // (50, 50) from them.
    child->transform()->SetLocalPosition({-150, -100, 0});
    EXPECT_NEAR(rt->anchoredPosition().x, 50, kEps);
    EXPECT_NEAR(rt->anchoredPosition().y, 50, kEps);
    // And it is kept when the parent grows.
    RectOf(parent.get())->SetSizeDelta({600, 300});
    // At a width of 600 the anchor is at x = -300, and -300 + 50 = -250.
    EXPECT_NEAR(rt->localPosition().x, -250, kEps);
}

TEST_F(RectTransformTest, OffsetsAndSizeWithCurrentAnchors) {
    auto parent = MakeParent();
    auto child = GameObject::Create("child", parent.get());
    auto* rt = child->UseTransform<RectTransform>();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    // Offsets run from the anchors to the matching corners: bottom left is (-200 + 10, -150 + 20)
    // and top right is (200 - 30, 150 - 40). Setting the second offset must leave the first corner
    // where it was.
    rt->SetOffsetMin({10, 20});
    rt->SetOffsetMax({-30, -40});
    Rect r = rt->rect();
    EXPECT_NEAR(r.width, 400 - 10 - 30, kEps);
    EXPECT_NEAR(r.height, 300 - 20 - 40, kEps);
    auto corners = rt->GetWorldCorners();
    ExpectNear(corners[0], {-190, -130, 0}, "bottom left");
    ExpectNear(corners[2], {170, 110, 0}, "top right");

    // The anchors already span 400, so a width of 100 needs a sizeDelta of 100 - 400 = -300.
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
    EXPECT_NEAR(rt->rect().width, 100, kEps);
    EXPECT_NEAR(rt->sizeDelta().x, -300, kEps);
}

TEST_F(RectTransformTest, TemplateRectMemberSetsTheRectTransform) {
    std::string error;
    auto t = platform::ObjectTemplate::Parse(R"({
        "name": "root", "rect": {"sizeDelta": [400, 300]},
        "children": [{"name": "badge",
                      "rect": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                               "sizeDelta": [40, 20], "anchoredPosition": [-5, -5]}}]})",
                                             &error);
    ASSERT_TRUE(t) << error;
    auto root = t->Instantiate();
    // The cast gives null for a plain transform, so it proves that the "rect" member chose the
    // transform's type.
    auto* badge = dynamic_cast<RectTransform*>(root->Find("badge")->transform());
    ASSERT_NE(badge, nullptr);
    auto corners = badge->GetWorldCorners();
    // The pivot is the badge's top right corner, 5 in from the parent's (200, 150); taking off 40
    // x 20 gives the other corner.
    ExpectNear(corners[2], {195, 145, 0}, "top right");
    ExpectNear(corners[0], {155, 125, 0}, "bottom left");
}

// ---- canvas scaler and the root canvas ----

struct ScalerCase {
    int screenW, screenH;
    Vector2 reference;
    platform::ScreenMatchMode mode;
    float match;
    float factor;
};

TEST_F(RectTransformTest, ScaleWithScreenSizeBlendsInLogSpace) {
    // On the 1080 x 1620 screen the width ratio is 1 and the height ratio is 1620 / 1920 =
    // 0.84375. Match 0 takes the width and match 1 the height; 0.5 gives the square root of their
    // product, 0.918559. Expand takes the smaller ratio and Shrink the larger.
    const ScalerCase cases[] = {
        {540, 960, {1080, 1920}, platform::ScreenMatchMode::MatchWidthOrHeight, 0.5f, 0.5f},
        {1080, 1620, {1080, 1920}, platform::ScreenMatchMode::MatchWidthOrHeight, 0, 1.f},
        {1080, 1620, {1080, 1920}, platform::ScreenMatchMode::MatchWidthOrHeight, 1, 0.84375f},
        // The geometric mean, not the arithmetic one (0.921875).
        {1080, 1620, {1080, 1920}, platform::ScreenMatchMode::MatchWidthOrHeight, 0.5f, 0.918559f},
        {1080, 1620, {1080, 1920}, platform::ScreenMatchMode::Expand, 0, 0.84375f},
        {1080, 1620, {1080, 1920}, platform::ScreenMatchMode::Shrink, 0, 1.f},
    };
    for (const auto& c : cases) {
        platform::CanvasScaler scaler;
        scaler.SetUiScaleMode(platform::ScaleMode::ScaleWithScreenSize);
        scaler.SetReferenceResolution(c.reference);
        scaler.SetScreenMatchMode(c.mode);
        scaler.SetMatchWidthOrHeight(c.match);
        EXPECT_NEAR(scaler.ComputeScaleFactor({float(c.screenW), float(c.screenH)}), c.factor, 1e-4f)
            << c.screenW << "x" << c.screenH << " match " << c.match;
    }
    // A zero reference would mean dividing by zero, so the factor falls back to 1.
    platform::CanvasScaler broken;
    broken.SetUiScaleMode(platform::ScaleMode::ScaleWithScreenSize);
    broken.SetReferenceResolution({0, 0});
    EXPECT_EQ(broken.ComputeScaleFactor({540, 960}), 1.f);
}

TEST_F(RectTransformTest, OverlayCanvasCoversTheScreenInCanvasUnits) {
    uitest::InstallScreen(engine(), 1080, 1620);
    // Matching the height gives 1620 / 1920 = 0.84375 pixels per unit. The canvas is then 1620 /
    // 0.84375 = 1920 units high and 1080 / 0.84375 = 1280 wide, wider than the reference.
    auto set = uitest::MakeCanvas("canvas", nullptr, {1080, 1920}, 1);
    auto* rt = RectOf(set.object.get());
    EXPECT_NEAR(set.canvas->scaleFactor(), 0.84375f, 1e-5f);
    EXPECT_NEAR(rt->rect().width, 1280, 1e-2f);
    EXPECT_NEAR(rt->rect().height, 1920, 1e-2f);
    // With a zero sizeDelta, stretched anchors make the image exactly as large as the canvas. Its
    // world corners come out in pixels, with the screen's bottom left at the world origin.
    auto full = uitest::MakeImage("full", set.object.get(), {0, 0});
    auto* frt = full->rectTransform();
    frt->SetAnchorMin({0, 0});
    frt->SetAnchorMax({1, 1});
    auto corners = frt->GetWorldCorners();
    ExpectNear(corners[0], {0, 0, 0}, "screen bottom left");
    ExpectNear(corners[2], {1080, 1620, 0}, "screen top right");
}

TEST_F(RectTransformTest, CameraCanvasFillsTheCameraViewAtItsPlaneDistance) {
    uitest::InstallScreen(engine(), 540, 960);
    // The canvas is expected 100 in front of the camera along z, so -400 gives -300, and -600
    // gives -500 after the move.
    auto cam = uitest::MakeCamera("cam", {0, -100, -400}, 24, 9.6f);
    auto set = uitest::MakeCanvas("canvas", cam, {1080, 1920}, 1);
    auto* rt = RectOf(set.object.get());
    ExpectNear(rt->position(), {0, -100, -300}, "canvas position");
    // 1920 canvas units span the camera's 19.2 world units.
    EXPECT_NEAR(rt->lossyScale().y, 0.01f, 1e-6f);
    EXPECT_NEAR(rt->rect().height, 1920, 1e-2f);

    // Moving the camera moves the canvas at the next layout.
    cam->transform()->SetLocalPosition({0, -100, -600});
    platform::Canvas::ForceUpdateCanvases();
    ExpectNear(rt->position(), {0, -100, -500}, "canvas follows its camera");
}

}  // namespace

namespace {

// The same camera and scaler setup, built from JSON. The canvas names its camera as a string, so a
// null worldCamera would mean that the name was not resolved.
TEST_F(RectTransformTest, TemplateCanvasDrawsWithItsCameraAndScaler) {
    uitest::InstallScreen(engine(), 540, 960);
    std::string error;
    auto t = platform::ObjectTemplate::Parse(R"({
        "name": "entry",
        "children": [
          {"name": "UICamera", "pos": [0, -100, 0],
           "components": [{"type": "platform::Camera", "clearFlags": "Depth", "cullingMask": 32,
                           "orthographicSize": 9.6, "farClipPlane": 200, "depth": 20}]},
          {"name": "Canvas", "layer": 5, "rect": {},
           "components": [{"type": "platform::CanvasScaler", "uiScaleMode": "ScaleWithScreenSize",
                           "referenceResolution": [1080, 1920], "matchWidthOrHeight": 1},
                          {"type": "platform::Canvas", "renderMode": "ScreenSpaceCamera", "worldCamera": "UICamera"},
                          {"type": "platform::GraphicRaycaster"}],
           "children": [{"name": "logo", "rect": {"sizeDelta": [200, 100]},
                         "components": [{"type": "platform::Image", "fillMethod": "Radial180"}]}]}]})",
                                             &error);
    ASSERT_TRUE(t) << error;
    auto entry = t->Instantiate();
    auto* canvas = entry->Find("Canvas")->GetComponent<platform::Canvas>();
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(canvas->worldCamera(), nullptr);
    EXPECT_EQ(canvas->worldCamera()->clearFlags(), platform::CameraClearFlags::Depth);
    EXPECT_EQ(canvas->worldCamera()->farClipPlane(), 200);
    // Matching the height: 960 / 1920.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    ExpectNear(RectOf(entry->Find("Canvas"))->position(), {0, -100, 100}, "canvas in front of its camera");
    auto* logo = entry->Find("Canvas/logo")->GetComponent<platform::Image>();
    EXPECT_EQ(logo->fillMethod(), platform::FillMethod::Radial180);
    // The screen centre is also the logo's centre; at half scale it covers 100 x 50 pixels there.
    // The canvas object has no graphic of its own, so the logo is the one hit.
    auto hits = platform::EventSystem::Current()->RaycastAll({270, 480});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].gameObject->Name(), "logo");
    EXPECT_NEAR(hits[0].distance, 100 - 0.3f, 1e-3f);  // from the near plane

    // An enumeration value that does not exist is reported; the rest of the template still builds.
    auto bad = platform::ObjectTemplate::Parse(
        R"({"name": "x", "rect": {}, "components": [{"type": "platform::Image", "type2": 1, "fillMethod": "Spiral"}]})",
        &error);
    // Parsing succeeds in spite of the bad value, and the image is still created. Its fill method
    // stays at Radial360, which the JSON never mentions, so the rejected value changed nothing.
    ASSERT_TRUE(bad);
    auto x = bad->Instantiate();
    ASSERT_NE(x->GetComponent<platform::Image>(), nullptr);
    EXPECT_EQ(x->GetComponent<platform::Image>()->fillMethod(), platform::FillMethod::Radial360);
    EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "unknown value \"Spiral\""));
}

}  // namespace
