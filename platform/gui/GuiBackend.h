#pragma once
// The one interface behind the static Gui calls. Gui keeps the calls balanced (every Begin gets its End,
// even when a pass stops early), so a backend may rely on proper nesting. The headless backend lays the
// calls out and records them; a desktop backend maps them onto Dear ImGui (area → window, scroll view →
// child, horizontal → same-line group, toggle → checkbox, text area → multi-line input).
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/gui/GuiTypes.h"

namespace platform {

class GuiBackend {
public:
    virtual ~GuiBackend() = default;

    // Once per frame around the components' GUI pass.
    virtual void BeginPass(const GuiEvent& event) = 0;
    virtual void EndPass() = 0;

    // Containers. Rectangles are in screen pixels from the top-left corner.
    virtual void BeginArea(const Rect& rect, const GuiItem& title) = 0;
    virtual void EndArea() = 0;
    // Returns the scroll position after this pass's input.
    virtual Vector2 BeginScrollView(Vector2 scroll, const GuiItem& view) = 0;
    virtual void EndScrollView() = 0;
    virtual void BeginHorizontal(const GuiItem& row) = 0;
    virtual void EndHorizontal() = 0;
    // Fixed space along the current group's direction; flexible space takes what is left.
    virtual void Space(float pixels) = 0;
    virtual void FlexibleSpace() = 0;

    // Widgets.
    virtual void Label(const GuiItem& item) = 0;
    virtual void LabelAt(const Rect& rect, const GuiItem& item) = 0;
    virtual bool Button(const GuiItem& item) = 0;
    virtual bool Toggle(const GuiItem& item, bool value) = 0;
    virtual std::string TextField(const GuiItem& item, std::string_view text, bool multiline) = 0;
};

}  // namespace platform
