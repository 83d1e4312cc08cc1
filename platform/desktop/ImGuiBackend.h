#pragma once
// The GUI pass through Dear ImGui, drawn with the SDL renderer after the scene: an area is a window, a scroll
// view a child region, a horizontal group puts its items on one line, a toggle is a checkbox, a text area a
// multi-line input. Widgets outside any area go into a borderless, see-through window at the top-left corner
// that is only as large as they are (so the rest of the screen still reaches the game).
//
// With a window, input comes from Dear ImGui's SDL2 platform backend (feed it every event through
// ProcessEvent). Off-screen (tests, headless), the display is the renderer's output and the mouse is set with
// SetMouse.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gui/GuiBackend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
struct ImGuiContext;
struct ImDrawData;

namespace platform {

// Draws Dear ImGui's draw lists with SDL_RenderGeometryRaw (textures are SDL_Texture pointers).
void RenderImGuiDrawData(ImDrawData* data, SDL_Renderer* renderer);

class ImGuiBackend : public GuiBackend {
public:
    struct Options {
        std::string fontPath;  // empty: the default Chinese-capable font; unreadable: Dear ImGui's own font
        float fontSize = 16;
        bool chineseGlyphs = true;  // the common simplified Chinese characters besides Latin
    };

    ImGuiBackend(SDL_Window* window, SDL_Renderer* renderer, const Options& options);
    ImGuiBackend(SDL_Window* window, SDL_Renderer* renderer) : ImGuiBackend(window, renderer, Options{}) {}
    ~ImGuiBackend() override;
    ImGuiBackend(const ImGuiBackend&) = delete;
    ImGuiBackend& operator=(const ImGuiBackend&) = delete;

    // Passes an SDL event on (window runs); true when Dear ImGui takes it (the mouse over one of its windows,
    // or typing into a field), so the game should not.
    bool ProcessEvent(const SDL_Event& event);
    bool WantsMouse() const;
    bool WantsKeyboard() const;
    // Off-screen input: the mouse position in pixels from the top-left corner and the left button.
    void SetMouse(Vector2 position, bool leftDown);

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

    // Triangles drawn by the last pass.
    int lastTriangles() const { return lastTriangles_; }

private:
    enum class Kind { Screen, Area, Scroll, Horizontal };
    struct Group {
        Kind kind;
        int items = 0;
        Vector2 origin;  // areas: their top-left corner on screen
    };

    void MakeCurrent() const;
    void BeforeItem();
    void EnsureScreenWindow();
    void StyleItem(const GuiItem& item);
    void UnstyleItem();
    Vector2 AreaOrigin() const;

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    ImGuiContext* context_ = nullptr;
    SDL_Texture* fontTexture_ = nullptr;
    bool platformInit_ = false;
    bool inPass_ = false;
    float fontSize_ = 16;
    std::vector<Group> stack_;
    int areaCount_ = 0;
    int scrollCount_ = 0;
    int styleColours_ = 0;
    bool fontScaled_ = false;
    std::unordered_map<int, Vector2> scrolls_;  // what each scroll view returned last
    unsigned long long lastCounter_ = 0;
    int lastTriangles_ = 0;
};

}  // namespace platform
