/*
 * Checks how one tall content scrolls inside a shorter view: the mapping between normalized
 * position and content offset, pointer drags, spring-back and gliding, and a grid laid out inside
 * the content. The fixture builds the canvas, view and content afresh for each test, and the tests
 * read results from the content's anchored position or from world corners. Movement by drag or
 * velocity is read after Frames() has run, while position setters and SetLayout() are read back at
 * once.
 */
#include "platform/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Mask.h"
#include "tests/platform/ui/UiTestKit.h"
#include "tests/support/EngineFixture.h"

namespace {

using platform::RectTransform;
using platform::ScrollRect;
using platform::Vector2;

class ScrollRectTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because InstallScreen needs the engine it provides.
        EngineFixture::SetUp();
        uitest::InstallScreen(engine(), 540, 960);
        canvas = uitest::MakeCanvas("canvas", nullptr);
        // A 300 x 400 viewport at the screen centre with content 300 x 1000, anchored to its top.
        view = uitest::MakeImage("view", canvas.object.get(), {300, 400});
        view->gameObject()->AddComponent<platform::RectMask2D>();
        auto content = platform::GameObject::Create("content", view->gameObject());
        contentRt = content->UseTransform<RectTransform>();
        contentRt->SetAnchorMin({0, 1});
        contentRt->SetAnchorMax({1, 1});
        contentRt->SetPivot({0.5f, 1});
        // The anchors span the view's width, so a width delta of 0 gives 300. Both anchor heights
        // are 1, so 1000 is the height itself. With the pivot at the top, an anchored y of 0 means
        // that the two tops meet.
        contentRt->SetSizeDelta({0, 1000});
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        scroll->SetContent(std::static_pointer_cast<RectTransform>(contentRt->shared_from_this()));
        scroll->SetHorizontal(false);
    }
    uitest::CanvasSet canvas;
    std::shared_ptr<platform::Image> view;
    RectTransform* contentRt = nullptr;
    std::shared_ptr<ScrollRect> scroll;
};

TEST_F(ScrollRectTest, NormalizedPositionMapsTheContentRange) {
    // At the top the content's top meets the view's: vertical position 1.
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);
    scroll->SetVerticalNormalizedPosition(0);
    // The content is 1000 - 400 = 600 taller than the view, so position 0 lies 600 up and 0.5 lies
    // 300 up.
    EXPECT_NEAR(contentRt->anchoredPosition().y, 600, 1e-3f);
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(contentRt->anchoredPosition().y, 300, 1e-3f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.5f, 1e-4f);
}

TEST_F(ScrollRectTest, DragMovesTheContentAndClampedStopsAtTheEnd) {
    scroll->SetMovementType(platform::MovementType::Clamped);
    auto es = platform::EventSystem::Current();
    es->PointerDown({270, 480});
    // This move of 20 starts the drag and is not added to the content's offset.
    es->PointerMove({270, 500});
    es->PointerMove({270, 600});
    Frames(1);
    // The content follows the pointer from where the drag started (at y 500), one to one.
    EXPECT_NEAR(contentRt->anchoredPosition().y, 100, 1e-3f);
    // Dragging down from the top is held at the edge.
    es->PointerMove({270, 300});
    Frames(1);
    // The pointer is 200 below the start of the drag, which unclamped would put the content at
    // -200.
    EXPECT_NEAR(contentRt->anchoredPosition().y, 0, 1e-3f);
    es->PointerUp({270, 300});
    Frames(1);
}

TEST_F(ScrollRectTest, ElasticContentSpringsBackAndInertiaGlides) {
    contentRt->SetAnchoredPosition({0, -100});  // pulled past the top
    // The spring nears 0 over many frames, so the check allows half a unit.
    Frames(120);
    EXPECT_NEAR(contentRt->anchoredPosition().y, 0, 0.5f);

    // From the top there are 600 units of range ahead, so the glide has room and is not cut short
    // by the far edge.
    scroll->SetVelocity({0, 600});
    Frames(1);
    float afterOne = contentRt->anchoredPosition().y;
    EXPECT_GT(afterOne, 0);
    Frames(30);
    EXPECT_GT(contentRt->anchoredPosition().y, afterOne);
    EXPECT_LT(scroll->velocity().y, 600);
}

TEST_F(ScrollRectTest, GridLaysOutFiveToARowFromTheTopLeft) {
    auto grid = contentRt->gameObject()->AddComponent<platform::GridLayoutGroup>();
    grid->SetCellSize({50, 40});
    grid->SetSpacing({10, 5});
    grid->SetConstraint(platform::GridConstraint::FixedColumnCount);
    grid->SetConstraintCount(5);
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 7; ++i) {
        auto cell = platform::GameObject::Create("cell" + std::to_string(i), contentRt->gameObject());
        // The local shared pointer ends with each pass, so these raw pointers rely on the parent
        // keeping the cell alive.
        cells.push_back(cell->UseTransform<RectTransform>());
    }
    grid->SetLayout();
    // Content 300 wide: 5 cells need 290, the top-left alignment starts them at the left edge.
    auto c0 = cells[0]->GetWorldCorners();
    auto cview = contentRt->GetWorldCorners();
    EXPECT_NEAR(c0[1].x, cview[1].x, 1e-3f);  // top-left corners meet
    EXPECT_NEAR(c0[1].y, cview[1].y, 1e-3f);
    auto c4 = cells[4]->GetWorldCorners();
    // One column step is 50 + 10 = 60, so the fifth cell starts at 240.
    EXPECT_NEAR(c4[1].x - cview[1].x, 4 * 60, 1e-3f);
    auto c5 = cells[5]->GetWorldCorners();
    EXPECT_NEAR(c5[1].x, cview[1].x, 1e-3f);
    // The sixth cell opens the second row, one cell height and one gap down: 40 + 5.
    EXPECT_NEAR(cview[1].y - c5[1].y, 45, 1e-3f);
    EXPECT_NEAR(cells[6]->rect().width, 50, 1e-3f);
}

}  // namespace
