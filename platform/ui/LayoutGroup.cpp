/*
 * Keeps a list of the enabled layout groups and lets them position their children's rect
 * transforms. Enabling a group adds it to the list, disabling or destroying it removes it, and
 * RunAll calls SetLayout on those listed. The grid's SetLayout collects the active children, works
 * out columns and rows, asks StartOffset where the block of cells begins, and then sets position
 * and size child by child. Sizes are read from the group's own rectangle, so that must be settled
 * before the layout runs.
 */
#include "platform/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace platform {
namespace {
// Holds plain pointers and owns nothing; a group has to take itself out before it dies. As a
// function-local static, the list exists from its first use.
std::vector<LayoutGroup*>& Groups() {
    static std::vector<LayoutGroup*> list;
    return list;
}
}  // namespace

void to_json(Json& j, const RectOffset& o) {
    j = Json{{"left", o.left}, {"right", o.right}, {"top", o.top}, {"bottom", o.bottom}};
}

// Reads an array in the order left, right, top, bottom, or the object form that to_json writes.
// Anything else throws.
void from_json(const Json& j, RectOffset& o) {
    if (j.is_array()) {
        if (j.size() != 4) throw std::runtime_error("expected [left, right, top, bottom]");
        o = {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
        return;
    }
    if (!j.is_object()) throw std::runtime_error("expected an object or an array");
    // Members left out become 0; they do not keep the value o had before.
    o.left = j.value("left", 0);
    o.right = j.value("right", 0);
    o.top = j.value("top", 0);
    o.bottom = j.value("bottom", 0);
}

void LayoutGroup::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("padding", padding_);
    v("childAlignment", childAlignment_);
}

// Layout reads the group's own rectangle, so its object needs a RectTransform.
void LayoutGroup::OnCreated() {
    if (auto* go = gameObject()) go->UseTransform<RectTransform>();
}

// Removes the pointer from the list if it is still there. After an earlier OnDisabled this finds
// nothing and changes nothing.
LayoutGroup::~LayoutGroup() {
    OnDisabled();
}

// There is no check for duplicates, so calls must be paired with OnDisabled, or the group would be
// laid out twice per run.
void LayoutGroup::OnEnabled() {
    Groups().push_back(this);
}

void LayoutGroup::OnDisabled() {
    auto& g = Groups();
    g.erase(std::remove(g.begin(), g.end(), this), g.end());
}

void LayoutGroup::RunAll() {
    // Iterates over a copy, because a SetLayout that enables or disables a group changes the list
    // and would invalidate the loop. The copy still holds plain pointers, so no group in it may be
    // destroyed during the run.
    auto groups = Groups();
    for (auto* g : groups) g->SetLayout();
}

RectTransform* LayoutGroup::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

// Looks at the child's own active flag, not at whether its parents are active.
std::vector<RectTransform*> LayoutGroup::RectChildren() const {
    std::vector<RectTransform*> out;
    if (auto* go = gameObject())
        for (auto& child : go->children())
            if (child->activeSelf())
                if (auto* rt = dynamic_cast<RectTransform*>(child->transform())) out.push_back(rt);
    return out;
}

// Distance from the left (axis 0) or top (axis 1) edge to the first cell. The anchor value splits
// into column a % 3 and row a / 3, giving shares of 0, 0.5 or 1 of the spare space. With width
// 500, padding 10 on both sides, 320 required and anchor 4, the surplus is 160 and the result 10 +
// 80 = 90. Content that is too large makes the surplus negative and, unless the share is 0, moves
// the start back past the padding.
float LayoutGroup::StartOffset(int axis, float requiredSpaceWithoutPadding) const {
    auto* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    float required = requiredSpaceWithoutPadding + (axis == 0 ? padding_.horizontal() : padding_.vertical());
    float available = axis == 0 ? r.width : r.height;
    float surplus = available - required;
    int a = static_cast<int>(childAlignment_);
    float alignment = axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
    return (axis == 0 ? padding_.left : padding_.top) + surplus * alignment;
}

void GridLayoutGroup::VisitFields(FieldVisitor& v) {
    LayoutGroup::VisitFields(v);
    v("cellSize", cellSize_);
    v("spacing", spacing_);
    v("startCorner", startCorner_);
    v("startAxis", startAxis_);
    v("constraint", constraint_);
    // Goes through the setter so that a loaded count below 1 is raised to 1; SetLayout divides by
    // it.
    v.Visit("constraintCount",
            PropertyField<&GridLayoutGroup::constraintCount, &GridLayoutGroup::SetConstraintCount>(*this));
}

void GridLayoutGroup::SetLayout() {
    auto* rt = rectTransform();
    if (!rt) return;
    auto children = RectChildren();
    const int count = static_cast<int>(children.size());
    // The clamps below need an upper bound of at least 1, which an empty group would not give.
    if (count == 0) return;
    Rect r = rt->rect();

    int cellsX = 1, cellsY = 1;
    if (constraint_ == GridConstraint::FixedColumnCount) {
        cellsX = constraintCount_;
        // Division rounded up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
        cellsY = (count + cellsX - 1) / cellsX;
    } else if (constraint_ == GridConstraint::FixedRowCount) {
        cellsY = constraintCount_;
        cellsX = (count + cellsY - 1) / cellsY;
    } else {
        float stepX = cellSize_.x + spacing_.x, stepY = cellSize_.y + spacing_.y;
        // n cells have n - 1 gaps, so one spacing is added before dividing. Width 430 with cells
        // of 100 and spacing 10 gives 440 / 110 = 4 columns. The 0.001 keeps rounding error from
        // losing a column that fits exactly. A step of 0 or less falls back to one column.
        cellsX = stepX > 0
                     ? std::max(1, static_cast<int>(std::floor(
                                       (r.width - padding_.horizontal() + spacing_.x + 0.001f) / stepX)))
                     : 1;
        cellsY = stepY > 0 ? std::max(1, static_cast<int>(std::floor(
                                             (r.height - padding_.vertical() + spacing_.y + 0.001f) / stepY)))
                           : 1;
    }
    // The corner's value holds two flags: the remainder by 2 means right, the half means lower.
    // LowerLeft = 2 gives 0 and 1.
    int cornerX = static_cast<int>(startCorner_) % 2;
    int cornerY = static_cast<int>(startCorner_) / 2;
    int perMainAxis, actualX, actualY;
    if (startAxis_ == GridAxis::Horizontal) {
        perMainAxis = cellsX;
        // Counts the cells really occupied, so that alignment applies to the visible block: 2
        // children in a row with room for 4 are centred as 2 cells.
        actualX = std::clamp(cellsX, 1, count);
        actualY = std::clamp(cellsY, 1, (count + perMainAxis - 1) / perMainAxis);
    } else {
        perMainAxis = cellsY;
        actualY = std::clamp(cellsY, 1, count);
        actualX = std::clamp(cellsX, 1, (count + perMainAxis - 1) / perMainAxis);
    }
    // Padding is left out here because StartOffset adds it.
    Vector2 required{actualX * cellSize_.x + (actualX - 1) * spacing_.x,
                     actualY * cellSize_.y + (actualY - 1) * spacing_.y};
    Vector2 start{StartOffset(0, required.x), StartOffset(1, required.y)};

    for (int i = 0; i < count; ++i) {
        int px, py;
        if (startAxis_ == GridAxis::Horizontal) {
            // With 4 cells per row, child 5 lands in column 1, row 1. The vertical axis swaps the
            // two roles.
            px = i % perMainAxis;
            py = i / perMainAxis;
        } else {
            px = i / perMainAxis;
            py = i % perMainAxis;
        }
        // Mirrors the index for a right-hand or lower start: with 3 columns, column 0 becomes 2.
        // An incomplete last row then leaves its gap on the left.
        if (cornerX == 1) px = actualX - 1 - px;
        if (cornerY == 1) py = actualY - 1 - py;
        RectTransform* child = children[i];
        // Sets the size along with the position, so a child's own width and height are replaced by
        // the cell's. Insets from the top grow downwards.
        child->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left,
                                             start.x + (cellSize_.x + spacing_.x) * px, cellSize_.x);
        child->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top,
                                             start.y + (cellSize_.y + spacing_.y) * py, cellSize_.y);
    }
}

}  // namespace platform
