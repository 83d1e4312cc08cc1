#pragma once
// Immediate-mode GUI calls, made from a component's OnGuiPass (or anything it drives):
//
//     Gui::BeginArea(rect, "User ID=" + id, Gui::skin().GetStyle("window"));
//     scroll = Gui::BeginScrollView(scroll, {Gui::Width(w), Gui::Height(h)});
//     Gui::BeginHorizontal();
//     Gui::Space(20);
//     if (Gui::Button("Apply", {Gui::MinWidth(54)})) Apply();
//     Gui::EndHorizontal();
//     Gui::EndScrollView();
//     Gui::EndArea();
//
// Groups stack vertically unless inside BeginHorizontal. A button returns true in the pass in which it was
// pressed; a toggle returns its new value; a text field returns its new text. Calls outside a GUI pass do
// nothing (a warning once per frame). The pass, the keys and the backend belong to the engine's GuiSystem.
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/gui/GuiTypes.h"

namespace platform {

class Gui {
public:
    using Options = std::initializer_list<GuiOption>;

    static GuiOption Width(float pixels) { return {GuiOption::Kind::Width, pixels}; }
    static GuiOption Height(float pixels) { return {GuiOption::Kind::Height, pixels}; }
    static GuiOption MinWidth(float pixels) { return {GuiOption::Kind::MinWidth, pixels}; }
    static GuiOption MinHeight(float pixels) { return {GuiOption::Kind::MinHeight, pixels}; }
    static GuiOption MaxWidth(float pixels) { return {GuiOption::Kind::MaxWidth, pixels}; }
    static GuiOption MaxHeight(float pixels) { return {GuiOption::Kind::MaxHeight, pixels}; }
    static GuiOption ExpandWidth(bool on) { return {GuiOption::Kind::ExpandWidth, on ? 1.f : 0.f}; }
    static GuiOption ExpandHeight(bool on) { return {GuiOption::Kind::ExpandHeight, on ? 1.f : 0.f}; }
    static GuiLayout Fold(Options options);

    static void BeginArea(const Rect& rect);
    static void BeginArea(const Rect& rect, std::string_view title);
    static void BeginArea(const Rect& rect, std::string_view title, const GuiStyle& style);
    static void EndArea();

    static Vector2 BeginScrollView(Vector2 scroll, Options options = {});
    static void EndScrollView();

    static void BeginHorizontal(Options options = {});
    static void BeginHorizontal(const GuiStyle& style, Options options = {});
    static void EndHorizontal();

    static void Space(float pixels);
    static void FlexibleSpace();

    static void Label(std::string_view text, Options options = {});
    static void Label(std::string_view text, const GuiStyle& style, Options options = {});
    // At a fixed place, outside the layout.
    static void Label(const Rect& rect, std::string_view text);
    static void Label(const Rect& rect, std::string_view text, const GuiStyle& style);

    static bool Button(std::string_view text, Options options = {});
    static bool Button(std::string_view text, const GuiStyle& style, Options options = {});

    static bool Toggle(bool value, std::string_view text, Options options = {});
    static bool Toggle(bool value, std::string_view text, const GuiStyle& style, Options options = {});

    static std::string TextField(std::string_view text, Options options = {});
    static std::string TextArea(std::string_view text, Options options = {});
    // Names the next text field or area (what a test types into, instead of the label before it).
    static void SetNextControlName(std::string_view name);

    // Tint of the text of the widgets that follow; white at the start of every pass.
    static Color contentColor();
    static void SetContentColor(Color color);

    static const GuiSkin& skin() { return GuiSkin::Default(); }
    // The event of this pass: a key going down or up, or a plain repaint.
    static const GuiEvent& currentEvent();
    static bool InPass();
};

}  // namespace platform
