#pragma once
// Value types of the immediate-mode GUI: styles and the skin, layout options, the current event.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/gui/Keys.h"

namespace platform {

struct GuiStyleState {
    Color textColor{0.9f, 0.9f, 0.9f, 1};
    // A plain fill behind the content; none draws the style's usual frame (or nothing).
    std::optional<Color> background;
};

struct GuiPadding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

struct GuiStyle {
    std::string name;
    GuiStyleState normal;
    int fontSize = 0;  // 0: the default size
    GuiPadding padding;
};

// The built-in styles. Unknown names give `none` with a warning.
struct GuiSkin {
    GuiStyle none, label, button, toggle, textField, textArea, box, window, scrollView;
    const GuiStyle& GetStyle(std::string_view name) const;
    const GuiStyle* FindStyle(std::string_view name) const;
    static const GuiSkin& Default();
};

// Layout options, folded from Gui::Width(...), Gui::MinWidth(...) and the like. Negative: not given.
struct GuiLayout {
    float width = -1, height = -1;
    float minWidth = -1, minHeight = -1;
    float maxWidth = -1, maxHeight = -1;
    int expandWidth = -1, expandHeight = -1;  // -1 not given, 0 no, 1 yes
    bool operator==(const GuiLayout&) const = default;
};

struct GuiOption {
    enum class Kind { Width, Height, MinWidth, MinHeight, MaxWidth, MaxHeight, ExpandWidth, ExpandHeight };
    Kind kind;
    float value;
};

enum class GuiEventType { Repaint = 0, KeyDown = 1, KeyUp = 2 };

// The event the current GUI pass handles. A pass handles at most one key event; more keys in one frame
// reach the following passes in order.
struct GuiEvent {
    GuiEventType type = GuiEventType::Repaint;
    KeyCode keyCode = KeyCode::None;
    bool isKey() const { return type == GuiEventType::KeyDown || type == GuiEventType::KeyUp; }
};

// One widget as the backend sees it.
struct GuiItem {
    std::string_view text;  // label, title or button text
    const GuiStyle* style;  // never null
    Color contentColor;     // tint of the text and icons
    GuiLayout layout;
    // The n-th widget of this kind with this text in the pass (0 first): a stable identity for repeated
    // labels ("Apply" on several rows) that an ImGui backend can use as "text##n".
    int occurrence = 0;
    // Text fields only: the name given with Gui::SetNextControlName, else the text of the nearest label drawn
    // before it in the same group; what a test types into.
    std::string_view fieldLabel;
};

}  // namespace platform
