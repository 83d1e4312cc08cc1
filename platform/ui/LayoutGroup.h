#pragma once
// Layout groups place the rect transforms of their active children. The UI system runs every enabled group
// once per frame before drawing (and Canvas::ForceUpdateCanvases does at once); SetLayout runs one now.
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiFields.h"

namespace platform {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};
void to_json(Json& j, const RectOffset& o);
void from_json(const Json& j, RectOffset& o);

class LayoutGroup : public Component {
    QTYPE(LayoutGroup, Component)
public:
    ~LayoutGroup() override;
    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    bool WantsFrameHooks() const override { return false; }

    RectOffset padding() const { return padding_; }
    void SetPadding(RectOffset p) { padding_ = p; }
    TextAnchor childAlignment() const { return childAlignment_; }
    void SetChildAlignment(TextAnchor a) { childAlignment_ = a; }

    virtual void SetLayout() = 0;
    static void RunAll();

protected:
    RectTransform* rectTransform() const;
    // Active children with a rect transform, in sibling order.
    std::vector<RectTransform*> RectChildren() const;
    float StartOffset(int axis, float requiredSpaceWithoutPadding) const;

    RectOffset padding_;
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
};

enum class GridCorner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
PLATFORM_ENUM_NAMES(GridCorner, {{GridCorner::UpperLeft, "UpperLeft"},
                                 {GridCorner::UpperRight, "UpperRight"},
                                 {GridCorner::LowerLeft, "LowerLeft"},
                                 {GridCorner::LowerRight, "LowerRight"}});
enum class GridAxis { Horizontal = 0, Vertical = 1 };
PLATFORM_ENUM_NAMES(GridAxis, {{GridAxis::Horizontal, "Horizontal"}, {GridAxis::Vertical, "Vertical"}});
enum class GridConstraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
PLATFORM_ENUM_NAMES(GridConstraint, {{GridConstraint::Flexible, "Flexible"},
                                     {GridConstraint::FixedColumnCount, "FixedColumnCount"},
                                     {GridConstraint::FixedRowCount, "FixedRowCount"}});

// Cells of one size in rows and columns: children are anchored to the top-left corner and placed cell by
// cell from the start corner along the start axis.
class GridLayoutGroup : public LayoutGroup {
    QTYPE(GridLayoutGroup, LayoutGroup)
public:
    void VisitFields(FieldVisitor& v) override;

    Vector2 cellSize() const { return cellSize_; }
    void SetCellSize(Vector2 s) { cellSize_ = s; }
    Vector2 spacing() const { return spacing_; }
    void SetSpacing(Vector2 s) { spacing_ = s; }
    GridCorner startCorner() const { return startCorner_; }
    void SetStartCorner(GridCorner c) { startCorner_ = c; }
    GridAxis startAxis() const { return startAxis_; }
    void SetStartAxis(GridAxis a) { startAxis_ = a; }
    GridConstraint constraint() const { return constraint_; }
    void SetConstraint(GridConstraint c) { constraint_ = c; }
    int constraintCount() const { return constraintCount_; }
    void SetConstraintCount(int n) { constraintCount_ = n < 1 ? 1 : n; }

    void SetLayout() override;

private:
    Vector2 cellSize_{100, 100};
    Vector2 spacing_{};
    GridCorner startCorner_ = GridCorner::UpperLeft;
    GridAxis startAxis_ = GridAxis::Horizontal;
    GridConstraint constraint_ = GridConstraint::Flexible;
    int constraintCount_ = 2;
};

}  // namespace platform
