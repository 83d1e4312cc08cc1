/*
 * Lays out each GUI call with simple arithmetic and keeps a record of it, so a pass can be read
 * back and steered without a window. A stack of groups holds the layout state: a widget is placed
 * at the innermost group's cursor, which then moves on, and its record goes into current_. EndPass
 * turns current_ into last_, which the queries read. Actions queued between passes wait in
 * pending_, become actions_ in BeginPass, and are used up by the widgets they match. Groups point
 * to their records by index, because current_ may reallocate while it grows.
 */
#include "platform/gui/HeadlessGui.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/core/Log.h"

namespace platform {
namespace {

constexpr float kVerticalSpacing = 2;
constexpr float kHorizontalSpacing = 4;
constexpr int kDefaultFontSize = 14;
// Height of the content of a scroll view. BeginScrollView recognises it with isfinite when views
// are nested.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

int FontSize(const GuiStyle& style) {
    return style.fontSize > 0 ? style.fontSize : kDefaultFontSize;
}

// A negative limit means not given. The minimum is applied last and so beats the maximum: exact
// 100, max 60, min 70 gives 100, then 60, then 70.
float Apply(float value, float exact, float min, float max) {
    if (exact >= 0) value = exact;
    if (max >= 0) value = std::min(value, max);
    if (min >= 0) value = std::max(value, min);
    return value;
}

// Empty text still counts as one line, and a trailing newline opens another.
int LineCount(std::string_view text) {
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Indexed by the enum value, so the order must follow GuiRecordKind; a new kind needs its name at
// the same position.
const char* kKindNames[] = {"Area",          "EndArea",   "ScrollView",    "EndScrollView", "Horizontal",
                            "EndHorizontal", "Space",     "FlexibleSpace", "Label",         "Button",
                            "Toggle",        "TextField", "TextArea"};

}  // namespace

const char* GuiRecordKindName(GuiRecordKind kind) {
    return kKindNames[static_cast<int>(kind)];
}

HeadlessGuiBackend::HeadlessGuiBackend(Vector2 screenSize) : screen_(screenSize) {}

// The widest line counts, not the sum: at size 14, "ab\nabc" measures 14 and 21, so 21. UTF-8
// continuation bytes add nothing, which makes "é" one character of 14.
float HeadlessGuiBackend::MeasureText(std::string_view text, int fontSize) {
    float size = static_cast<float>(fontSize > 0 ? fontSize : kDefaultFontSize);
    float width = 0, line = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            width = std::max(width, line);
            line = 0;
        } else if (c < 0x80) {
            line += size / 2;
        } else if ((c & 0xC0) != 0x80) {  // the lead byte of a multi-byte character
            line += size;
        }
    }
    return std::max(width, line);
}

// Creates the root on demand, with record -1 because no record stands for the screen. The returned
// reference holds only until the next push or pop on groups_.
HeadlessGuiBackend::Group& HeadlessGuiBackend::Top() {
    if (groups_.empty())
        groups_.push_back({GuiRecordKind::Area, -1, false, Rect{0, 0, screen_.x, screen_.y}, 0, 0, 0, {}});
    return groups_.back();
}

void HeadlessGuiBackend::BeginPass(const GuiEvent& event) {
    inPass_ = true;
    lastEvent_ = event;
    current_.clear();
    // The root: everything outside an area stacks from the top-left corner of the screen.
    groups_.clear();
    Top();
    // Actions queued while this pass runs land in pending_ again and wait for the next one.
    actions_ = std::move(pending_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    pending_.clear();
    fieldIndex_ = 0;
    scrollIndex_ = 0;
}

void HeadlessGuiBackend::EndPass() {
    // A second call without a new BeginPass must not count a pass or replace last_ with an empty
    // list.
    if (!inPass_) return;
    inPass_ = false;
    ++passes_;
    for (const Action& a : actions_) {
        if (a.done) continue;
        // Ordered like Action::Kind; Type and TypeIndex both read as "field".
        static const char* what[] = {"button", "toggle", "field", "field", "scroll view"};
        Log::Warning(std::string("GUI recorder: no ") + what[static_cast<int>(a.kind)] + " '" + a.text +
                     "' #" + std::to_string(a.occurrence) + " in this pass; the action is dropped");
    }
    actions_.clear();
    groups_.clear();
    // Frees the previous records, so pointers returned by Find or FindContaining do not outlive
    // this line.
    last_ = std::move(current_);
    current_.clear();
}

// Copies the texts, since the item only holds views. The returned reference is good until the next
// Add, which may reallocate current_.
GuiRecord& HeadlessGuiBackend::Add(GuiRecordKind kind, const GuiItem& item) {
    GuiRecord r;
    r.kind = kind;
    r.text.assign(item.text);
    r.style = item.style->name;
    r.color = item.contentColor;
    r.fontSize = item.style->fontSize;
    // The root is not counted: a widget directly on the screen has depth 0, one inside an area 1.
    // Containers add their own record before pushing their group, and End records come after the
    // pop, so both share the outer depth.
    r.depth = static_cast<int>(groups_.size()) - 1;
    r.occurrence = item.occurrence;
    r.layout = item.layout;
    r.fieldLabel.assign(item.fieldLabel);
    current_.push_back(std::move(r));
    return current_.back();
}

// The text is passed apart from the item because a text field is measured by its content. A line
// takes the font size plus 4: two lines at 14 are 36 high, before padding.
Vector2 HeadlessGuiBackend::Natural(const GuiItem& item, std::string_view text, int lines) const {
    const GuiStyle& st = *item.style;
    int size = FontSize(st);
    float w = MeasureText(text, size) + st.padding.left + st.padding.right;
    float h = static_cast<float>(lines * (size + 4)) + st.padding.top + st.padding.bottom;
    return {w, h};
}

// Works on the innermost group, so a container that needs a place must call this before pushing
// its own group. The cursor also moves past a gap after the last child; EndScrollView and
// EndHorizontal subtract it again.
Rect HeadlessGuiBackend::Place(Vector2 natural, const GuiLayout& layout) {
    Group& g = Top();
    Rect r;
    if (g.horizontal) {
        r.width = Apply(natural.x, layout.width, layout.minWidth, layout.maxWidth);
        r.height = Apply(natural.y, layout.height, layout.minHeight, layout.maxHeight);
        r.x = g.cursorX;
        r.y = g.inner.y;
        g.cursorX += r.width + kHorizontalSpacing;
        g.extent = std::max(g.extent, r.height);
    } else {
        // In a column widgets stretch across unless told otherwise.
        float stretched = layout.expandWidth == 0 ? natural.x : std::max(natural.x, g.inner.width);
        r.width = Apply(stretched, layout.width, layout.minWidth, layout.maxWidth);
        r.height = Apply(natural.y, layout.height, layout.minHeight, layout.maxHeight);
        r.x = g.inner.x;
        r.y = g.cursorY;
        g.cursorY += r.height + kVerticalSpacing;
        g.extent = std::max(g.extent, r.width);
    }
    return r;
}

// An area sits where it is told, so the parent's cursor stays put. Padding larger than the area
// leaves an inner size of 0 rather than a negative one.
void HeadlessGuiBackend::BeginArea(const Rect& rect, const GuiItem& title) {
    GuiRecord& r = Add(GuiRecordKind::Area, title);
    r.rect = rect;
    const GuiPadding& p = title.style->padding;
    Rect inner{rect.x + p.left, rect.y + p.top, std::max(0.f, rect.width - p.left - p.right),
               std::max(0.f, rect.height - p.top - p.bottom)};
    groups_.push_back(
        {GuiRecordKind::Area, static_cast<int>(current_.size()) - 1, false, inner, inner.x, inner.y, 0, {}});
}

void HeadlessGuiBackend::EndArea() {
    // The root must stay, since later calls in the pass still stack on it.
    if (groups_.size() > 1) groups_.pop_back();
    GuiItem none{{}, &GuiSkin::Default().none, {}, {}, 0, {}};
    Add(GuiRecordKind::EndArea, none);
}

Vector2 HeadlessGuiBackend::BeginScrollView(Vector2 scroll, const GuiItem& view) {
    int index = scrollIndex_++;
    // There is no early exit: if several scrolls were queued for this view, the last one wins and
    // all are marked done.
    for (Action& a : actions_) {
        if (!a.done && a.kind == Action::Kind::Scroll && a.occurrence == index) {
            scroll = a.scroll;
            a.done = true;
        }
    }
    Group& parent = Top();
    // In a column the view takes the full width and the height left below the cursor: 960 high
    // with the cursor at 100 leaves 860. In a row it starts from width 0, so the options must
    // supply one.
    Vector2 natural{parent.horizontal ? 0.f : parent.inner.width,
                    std::max(0.f, parent.inner.y + parent.inner.height - parent.cursorY)};
    if (parent.horizontal) natural.y = parent.inner.height;
    if (!std::isfinite(natural.y)) natural.y = 0;  // inside another scroll view: only an explicit height
    Rect rect = Place(natural, view.layout);
    GuiRecord& r = Add(GuiRecordKind::ScrollView, view);
    r.rect = rect;
    r.scroll = scroll;
    // Shifting the content origin applies the scroll: a view at y 10 scrolled by 50 starts its
    // children at -40. The scroll is not limited here, as the content size is known only in
    // EndScrollView.
    Rect inner{rect.x - scroll.x, rect.y - scroll.y, rect.width, kUnbounded};
    groups_.push_back({GuiRecordKind::ScrollView,
                       static_cast<int>(current_.size()) - 1,
                       false,
                       inner,
                       inner.x,
                       inner.y,
                       0,
                       {}});
    return scroll;
}

void HeadlessGuiBackend::EndScrollView() {
    if (groups_.size() > 1) {
        Group g = Top();
        groups_.pop_back();
        if (g.record >= 0) {
            // Two labels 18 high move the cursor by 40; without the last gap of 2 the content is
            // 38. Subtracting inner.y cancels the scroll offset, and an empty view gives 0 instead
            // of -2.
            current_[g.record].contentSize = {g.extent,
                                              std::max(0.f, g.cursorY - kVerticalSpacing - g.inner.y)};
        }
    }
    GuiItem none{{}, &GuiSkin::Default().none, {}, {}, 0, {}};
    Add(GuiRecordKind::EndScrollView, none);
}

// Only reads the parent's cursor. The row's height depends on its children, so EndHorizontal fills
// in the rectangle and moves the parent on.
void HeadlessGuiBackend::BeginHorizontal(const GuiItem& row) {
    Group& parent = Top();
    GuiRecord& r = Add(GuiRecordKind::Horizontal, row);
    const GuiPadding& p = row.style->padding;
    float x = parent.horizontal ? parent.cursorX : parent.inner.x;
    float y = parent.horizontal ? parent.inner.y : parent.cursorY;
    float width = parent.horizontal ? std::max(0.f, parent.inner.x + parent.inner.width - parent.cursorX)
                                    : parent.inner.width;
    if (row.layout.width >= 0) width = row.layout.width;
    r.rect = Rect{x, y, width, 0};
    Rect inner{x + p.left, y + p.top, std::max(0.f, width - p.left - p.right), 0};
    groups_.push_back({GuiRecordKind::Horizontal,
                       static_cast<int>(current_.size()) - 1,
                       true,
                       inner,
                       inner.x,
                       inner.y,
                       0,
                       {}});
}

void HeadlessGuiBackend::EndHorizontal() {
    if (groups_.size() > 1 && Top().horizontal) {
        Group g = Top();
        groups_.pop_back();
        GuiRecord& row = current_[g.record];
        // The record keeps just the style's name, so the padding is looked up again; a style that
        // isn't found counts as having none.
        const GuiStyle* style = GuiSkin::Default().FindStyle(row.style);
        GuiPadding p = style ? style->padding : GuiPadding{};
        // Example without padding: a row 300 wide holds buttons of 50 and 70 with a flexible space
        // between. The cursor ends at 128, so 124 is used and 176 left; the second button moves
        // from 54 to 230 and ends exactly at 300.
        float used = std::max(0.f, g.cursorX - kHorizontalSpacing - g.inner.x);
        float left = g.inner.width - used;
        // When the children already fill or overflow the row, nothing moves.
        if (!g.flexible.empty() && left > 0) {
            // Flexible spaces share what the row has left; everything after each one moves right.
            float share = left / static_cast<float>(g.flexible.size());
            float offset = 0;
            std::size_t next = 0;
            // Walks every record added since the row opened, so nested groups shift with their
            // contents. The indexes in flexible were pushed in ascending order, which is why one
            // running position is enough.
            for (int i = g.record + 1; i < static_cast<int>(current_.size()); ++i) {
                if (next < g.flexible.size() && g.flexible[next] == i) {
                    current_[i].rect.x += offset;
                    current_[i].rect.width = share;
                    offset += share;
                    ++next;
                } else {
                    current_[i].rect.x += offset;
                }
            }
            used = g.inner.width;
        }
        float height = g.extent + p.top + p.bottom;
        // A row with flexible space keeps the width it opened with; otherwise it shrinks to its
        // children plus padding.
        float width = g.flexible.empty() ? used + p.left + p.right : row.rect.width;
        row.rect.width = width;
        row.rect.height = height;
        // The row's group is popped by now, so this is the group around it.
        Group& parent = Top();
        if (parent.horizontal) {
            parent.cursorX += row.rect.width + kHorizontalSpacing;
            parent.extent = std::max(parent.extent, height);
        } else {
            parent.cursorY += height + kVerticalSpacing;
            parent.extent = std::max(parent.extent, row.rect.width);
        }
    }
    GuiItem none{{}, &GuiSkin::Default().none, {}, {}, 0, {}};
    Add(GuiRecordKind::EndHorizontal, none);
}

// Adds no gap of its own: after a label 18 high at y 0 the cursor is at 20, and Space(20) puts the
// next widget at 40.
void HeadlessGuiBackend::Space(float pixels) {
    Group& g = Top();
    GuiItem none{{}, &GuiSkin::Default().none, {}, {}, 0, {}};
    GuiRecord& r = Add(GuiRecordKind::Space, none);
    if (g.horizontal) {
        r.rect = Rect{g.cursorX, g.inner.y, pixels, 0};
        g.cursorX += pixels;
    } else {
        r.rect = Rect{g.inner.x, g.cursorY, 0, pixels};
        g.cursorY += pixels;
    }
}

void HeadlessGuiBackend::FlexibleSpace() {
    Group& g = Top();
    GuiItem none{{}, &GuiSkin::Default().none, {}, {}, 0, {}};
    GuiRecord& r = Add(GuiRecordKind::FlexibleSpace, none);
    if (g.horizontal) {
        r.rect = Rect{g.cursorX, g.inner.y, 0, 0};
        // Remembered by index so that EndHorizontal can widen it once the remaining width is
        // known.
        g.flexible.push_back(static_cast<int>(current_.size()) - 1);
    } else {
        r.rect = Rect{g.inner.x, g.cursorY, 0, 0};
    }
}

void HeadlessGuiBackend::Label(const GuiItem& item) {
    Rect rect = Place(Natural(item, item.text, LineCount(item.text)), item.layout);
    Add(GuiRecordKind::Label, item).rect = rect;
}

// Leaves the layout cursor alone; the depth still comes from the groups open at the call.
void HeadlessGuiBackend::LabelAt(const Rect& rect, const GuiItem& item) {
    Add(GuiRecordKind::Label, item).rect = rect;
}

// Marks the first match as done, so one action serves one widget and isn't reported by EndPass.
// The pointer stays valid during the pass because actions_ doesn't grow until the next BeginPass.
HeadlessGuiBackend::Action* HeadlessGuiBackend::TakeAction(Action::Kind kind, std::string_view text,
                                                           int occurrence) {
    for (Action& a : actions_) {
        if (!a.done && a.kind == kind && a.text == text && a.occurrence == occurrence) {
            a.done = true;
            return &a;
        }
    }
    return nullptr;
}

bool HeadlessGuiBackend::Button(const GuiItem& item) {
    Rect rect = Place(Natural(item, item.text), item.layout);
    bool pressed = TakeAction(Action::Kind::Press, item.text, item.occurrence) != nullptr;
    GuiRecord& r = Add(GuiRecordKind::Button, item);
    r.rect = rect;
    r.value = pressed;
    return pressed;
}

bool HeadlessGuiBackend::Toggle(const GuiItem& item, bool value) {
    Rect rect = Place(Natural(item, item.text), item.layout);
    // One call takes one action, so two clicks queued for the same toggle don't cancel out: the
    // first flips it and the second stays unused.
    if (TakeAction(Action::Kind::Click, item.text, item.occurrence)) value = !value;
    GuiRecord& r = Add(GuiRecordKind::Toggle, item);
    r.rect = rect;
    r.value = value;
    return value;
}

std::string HeadlessGuiBackend::TextField(const GuiItem& item, std::string_view text, bool multiline) {
    // Counts single-line fields and areas together, and advances even when an action is found by
    // label, so later indexes stay right.
    int index = fieldIndex_++;
    std::string result(text);
    // An action by label goes before one by index. If both target this field, the indexed one is
    // left over and dropped in EndPass.
    if (Action* a = TakeAction(Action::Kind::Type, item.fieldLabel, item.occurrence)) {
        result = a->value;
    } else {
        for (Action& b : actions_) {
            if (!b.done && b.kind == Action::Kind::TypeIndex && b.occurrence == index) {
                result = b.value;
                b.done = true;
                break;
            }
        }
    }
    // An empty field is measured as one space, so it keeps some natural width.
    std::string_view shown = result.empty() ? std::string_view(" ") : std::string_view(result);
    Vector2 natural = Natural(item, shown, multiline ? LineCount(result) : 1);
    if (!multiline) natural.y = Natural(item, " ").y;
    Rect rect = Place(natural, item.layout);
    GuiRecord& r = Add(multiline ? GuiRecordKind::TextArea : GuiRecordKind::TextField, item);
    r.rect = rect;
    // Replaces the item's text set by Add, so the record shows the content after typing.
    r.text = result;
    return result;
}

// Counts matches itself instead of using the record's occurrence, which for fields is counted per
// label and not per content.
const GuiRecord* HeadlessGuiBackend::Find(GuiRecordKind kind, std::string_view text, int occurrence) const {
    int seen = 0;
    for (const GuiRecord& r : last_) {
        if (r.kind != kind || r.text != text) continue;
        if (seen++ == occurrence) return &r;
    }
    return nullptr;
}

// An empty fragment matches the first record of the kind.
const GuiRecord* HeadlessGuiBackend::FindContaining(GuiRecordKind kind, std::string_view fragment) const {
    for (const GuiRecord& r : last_)
        if (r.kind == kind && r.text.find(fragment) != std::string::npos) return &r;
    return nullptr;
}

std::vector<std::string> HeadlessGuiBackend::Texts(GuiRecordKind kind) const {
    std::vector<std::string> out;
    for (const GuiRecord& r : last_)
        if (r.kind == kind) out.push_back(r.text);
    return out;
}

std::string HeadlessGuiBackend::Dump() const {
    std::string out;
    char buf[160];
    for (const GuiRecord& r : last_) {
        // Depth is -1 for a record added with no group open, so it is clamped before the
        // conversion to an unsigned size.
        out.append(static_cast<std::size_t>(std::max(0, r.depth)) * 2, ' ');
        out += GuiRecordKindName(r.kind);
        if (!r.text.empty()) out += " \"" + r.text + "\"";
        if (!r.style.empty() && r.style != "none") out += " style=" + r.style;
        // Relies on the enum order: the widgets start at Label, and containers and spaces before
        // it print no colour.
        if (!(r.color == Color{1, 1, 1, 1}) && r.kind >= GuiRecordKind::Label) {
            std::snprintf(buf, sizeof buf, " color=(%.2f,%.2f,%.2f,%.2f)", r.color.r, r.color.g, r.color.b,
                          r.color.a);
            out += buf;
        }
        if (r.kind == GuiRecordKind::Toggle) out += r.value ? " on" : " off";
        std::snprintf(buf, sizeof buf, " [%g,%g %gx%g]\n", r.rect.x, r.rect.y, r.rect.width, r.rect.height);
        out += buf;
    }
    return out;
}

namespace {
// "#3": the label of an action on the fourth field of a kind.
std::string IndexLabel(int index) {
    // Serves only the dropped-action warning; the matching uses the number kept in occurrence.
    return std::string("#").append(std::to_string(index));
}

// Compares the record's own occurrence, the same number TakeAction checks in the next pass.
template <class Records>
bool Drew(const Records& records, GuiRecordKind kind, std::string_view text, int occurrence) {
    for (const GuiRecord& r : records)
        if (r.kind == kind && r.text == text && r.occurrence == occurrence) return true;
    return false;
}
}  // namespace

// Queued even when the result is false, since the next pass may draw the button for the first
// time.
bool HeadlessGuiBackend::PressButton(std::string_view text, int occurrence) {
    pending_.push_back({Action::Kind::Press, std::string(text), occurrence, {}, {}, false});
    return Drew(last_, GuiRecordKind::Button, text, occurrence);
}

bool HeadlessGuiBackend::ClickToggle(std::string_view text, int occurrence) {
    pending_.push_back({Action::Kind::Click, std::string(text), occurrence, {}, {}, false});
    return Drew(last_, GuiRecordKind::Toggle, text, occurrence);
}

bool HeadlessGuiBackend::TypeInto(std::string_view fieldLabel, std::string text, int occurrence) {
    pending_.push_back({Action::Kind::Type, std::string(fieldLabel), occurrence, std::move(text), {}, false});
    // Looks at the label rather than the content, as TextField does when it takes the action.
    for (const GuiRecord& r : last_) {
        bool field = r.kind == GuiRecordKind::TextField || r.kind == GuiRecordKind::TextArea;
        if (field && r.fieldLabel == fieldLabel && r.occurrence == occurrence) return true;
    }
    return false;
}

bool HeadlessGuiBackend::TypeIntoField(int index, std::string text) {
    // A negative index is queued too, but fields count from 0, so it matches none and ends in the
    // warning.
    pending_.push_back({Action::Kind::TypeIndex, IndexLabel(index), index, std::move(text), {}, false});
    int seen = 0;
    for (const GuiRecord& r : last_)
        if (r.kind == GuiRecordKind::TextField || r.kind == GuiRecordKind::TextArea) ++seen;
    return index >= 0 && index < seen;
}

// The count covers nested scroll views too, in the order they were opened, as scrollIndex_ does
// during the pass.
bool HeadlessGuiBackend::ScrollTo(int index, Vector2 scroll) {
    pending_.push_back({Action::Kind::Scroll, IndexLabel(index), index, {}, scroll, false});
    int seen = 0;
    for (const GuiRecord& r : last_)
        if (r.kind == GuiRecordKind::ScrollView) ++seen;
    return index >= 0 && index < seen;
}

}  // namespace platform
