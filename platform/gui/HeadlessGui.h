#pragma once
// The headless GUI backend: lays the calls out (a simple, deterministic layout in screen pixels) and records
// them, so a test or a headless run can read what was drawn, in order, with texts, styles and colours, and
// act on the next pass: press a button, click a toggle or type into a field, found by its label.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/GuiBackend.h"

namespace platform {

enum class GuiRecordKind {
    Area,
    EndArea,
    ScrollView,
    EndScrollView,
    Horizontal,
    EndHorizontal,
    Space,
    FlexibleSpace,
    Label,
    Button,
    Toggle,
    TextField,
    TextArea,
};
const char* GuiRecordKindName(GuiRecordKind kind);

struct GuiRecord {
    GuiRecordKind kind = GuiRecordKind::Label;
    std::string text;        // label, button or toggle text, area title; fields: the text after this pass
    std::string style;       // the style's name
    Color color;             // the content colour it was drawn with
    int fontSize = 0;        // of the style (0 default)
    Rect rect;               // laid out, screen pixels from the top left
    int depth = 0;           // groups around it
    int occurrence = 0;      // n-th of its kind with this text (fields: with this field label)
    bool value = false;      // toggles: the state after the call; buttons: pressed in this pass
    std::string fieldLabel;  // fields: the control name or the label before it in its group
    GuiLayout layout;        // the options it was given
    Vector2 scroll;          // scroll views: the position returned
    Vector2 contentSize;     // scroll views: the size of what they hold
};

class HeadlessGuiBackend : public GuiBackend {
public:
    explicit HeadlessGuiBackend(Vector2 screenSize = {540, 960});
    void SetScreenSize(Vector2 size) { screen_ = size; }
    Vector2 screenSize() const { return screen_; }

    // GuiBackend.
    void BeginPass(const GuiEvent& event) override;
    void EndPass() override;
    void BeginArea(const Rect& rect, const GuiItem& title) override;
    void EndArea() override;
    Vector2 BeginScrollView(Vector2 scroll, const GuiItem& view) override;
    void EndScrollView() override;
    void BeginHorizontal(const GuiItem& row) override;
    void EndHorizontal() override;
    void Space(float pixels) override;
    void FlexibleSpace() override;
    void Label(const GuiItem& item) override;
    void LabelAt(const Rect& rect, const GuiItem& item) override;
    bool Button(const GuiItem& item) override;
    bool Toggle(const GuiItem& item, bool value) override;
    std::string TextField(const GuiItem& item, std::string_view text, bool multiline) override;

    // What was drawn: the last completed pass, and the one in progress.
    const std::vector<GuiRecord>& lastPass() const { return last_; }
    const std::vector<GuiRecord>& currentPass() const { return current_; }
    int passCount() const { return passes_; }
    const GuiEvent& lastEvent() const { return lastEvent_; }

    // Queries read the last completed pass.
    // The n-th record of the kind with exactly this text; null when there is none.
    const GuiRecord* Find(GuiRecordKind kind, std::string_view text, int occurrence = 0) const;
    // The first record of the kind whose text contains the fragment.
    const GuiRecord* FindContaining(GuiRecordKind kind, std::string_view fragment) const;
    // The texts of every record of the kind, in drawing order.
    std::vector<std::string> Texts(GuiRecordKind kind) const;
    // One line per record, indented by depth: kind, text, style, colour (when not white), rect.
    std::string Dump() const;

    // Actions for the next pass; each returns whether the last pass drew such a widget. An action that finds
    // no widget in the next pass is dropped with a warning.
    bool PressButton(std::string_view text, int occurrence = 0);
    bool ClickToggle(std::string_view text, int occurrence = 0);
    // Replaces the whole text of the field with this label (see GuiItem::fieldLabel).
    bool TypeInto(std::string_view fieldLabel, std::string text, int occurrence = 0);
    // The index-th text field or area of the pass, in drawing order.
    bool TypeIntoField(int index, std::string text);
    // The index-th scroll view of the pass.
    bool ScrollTo(int index, Vector2 scroll);

    // Width of a text at a font size: half the size per ASCII character, the size per other character.
    static float MeasureText(std::string_view text, int fontSize);

private:
    struct Group {
        GuiRecordKind kind;
        int record;
        bool horizontal;
        Rect inner;
        float cursorX, cursorY;
        float extent = 0;  // vertical: widest child; horizontal: tallest child
        std::vector<int> flexible;
    };
    struct Action {
        enum class Kind { Press, Click, Type, TypeIndex, Scroll } kind;
        std::string text;
        int occurrence = 0;
        std::string value;
        Vector2 scroll;
        bool done = false;
    };

    GuiRecord& Add(GuiRecordKind kind, const GuiItem& item);
    Rect Place(Vector2 natural, const GuiLayout& layout);
    Vector2 Natural(const GuiItem& item, std::string_view text, int lines = 1) const;
    // The innermost group; the screen's root when called outside a pass.
    Group& Top();
    Action* TakeAction(Action::Kind kind, std::string_view text, int occurrence);

    Vector2 screen_;
    bool inPass_ = false;
    int passes_ = 0;
    GuiEvent lastEvent_;
    std::vector<GuiRecord> current_, last_;
    std::vector<Group> groups_;
    std::vector<Action> pending_;  // for the next pass
    std::vector<Action> actions_;  // of the pass in progress
    int fieldIndex_ = 0;
    int scrollIndex_ = 0;
};

}  // namespace platform
