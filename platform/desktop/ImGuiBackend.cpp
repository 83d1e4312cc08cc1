/*
 * Carries out the engine's GUI calls with Dear ImGui and draws the result through an SDL renderer.
 * A pass runs from BeginPass, which starts a frame, through the areas and widgets to EndPass,
 * which closes what is still open and draws into the current render target. The stack of open
 * groups ties the calls together: it decides where areas open, when items share a line and which
 * Dear ImGui call closes each group. With a window the SDL2 platform backend supplies input and
 * timing; without one, size and time are worked out here and the mouse is set by hand.
 */
#include "platform/desktop/ImGuiBackend.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstddef>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/desktop/Renderer.h"

namespace platform {
namespace {

ImVec4 Mul(const Color& a, const Color& b) {
    return ImVec4(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

ImVec4 ToIm(const Color& c) {
    return ImVec4(c.r, c.g, c.b, c.a);
}

bool Readable(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

}  // namespace

// Draws finished Dear ImGui lists with SDL's geometry call. The renderer's clip rectangle is saved
// first and put back at the end, since each command sets its own.
void RenderImGuiDrawData(ImDrawData* data, SDL_Renderer* renderer) {
    if (!data || !renderer || data->CmdListsCount == 0) return;
    SDL_Rect oldClip;
    bool hadClip = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
    SDL_RenderGetClipRect(renderer, &oldClip);
    ImVec2 offset = data->DisplayPos;
    ImVec2 scale = data->FramebufferScale;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        for (int c = 0; c < list->CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list->CmdBuffer[c];
            if (cmd.UserCallback) {
                // The reset marker is a special value and not a function, so calling it would
                // crash.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            // Clip rectangles come in display coordinates; they are moved by the display's origin
            // and scaled to framebuffer pixels. With an origin of 0 and a scale of 2, a left edge
            // at 10 becomes 20.
            float x0 = std::max(0.f, (cmd.ClipRect.x - offset.x) * scale.x);
            float y0 = std::max(0.f, (cmd.ClipRect.y - offset.y) * scale.y);
            float x1 = (cmd.ClipRect.z - offset.x) * scale.x, y1 = (cmd.ClipRect.w - offset.y) * scale.y;
            if (x1 <= x0 || y1 <= y0) continue;
            SDL_Rect clip{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                          static_cast<int>(y1 - y0)};
            SDL_RenderSetClipRect(renderer, &clip);
            // Indices count from the command's own vertex offset, which lets a list hold more
            // vertices than a 16-bit index can reach. This goes together with the
            // RendererHasVtxOffset flag set in the constructor.
            const ImDrawVert* v = vertices + cmd.VtxOffset;
            const char* base = reinterpret_cast<const char*>(v);
            // Position, colour and texture coordinates are read straight out of the interleaved
            // vertices, so the stride is the whole vertex for all three.
            SDL_RenderGeometryRaw(renderer, static_cast<SDL_Texture*>(cmd.GetTexID()),
                                  reinterpret_cast<const float*>(base + offsetof(ImDrawVert, pos)),
                                  static_cast<int>(sizeof(ImDrawVert)),
                                  reinterpret_cast<const SDL_Color*>(base + offsetof(ImDrawVert, col)),
                                  static_cast<int>(sizeof(ImDrawVert)),
                                  reinterpret_cast<const float*>(base + offsetof(ImDrawVert, uv)),
                                  static_cast<int>(sizeof(ImDrawVert)),
                                  list->VtxBuffer.Size - static_cast<int>(cmd.VtxOffset),
                                  indices + cmd.IdxOffset, static_cast<int>(cmd.ElemCount),
                                  static_cast<int>(sizeof(ImDrawIdx)));
        }
    }
    SDL_RenderSetClipRect(renderer, hadClip ? &oldClip : nullptr);
}

// Builds a context of its own, bakes the font into a texture and starts the platform backend if
// there is a window. The context that was current before is put back at the end, so creating a
// backend does not disturb another one.
ImGuiBackend::ImGuiBackend(SDL_Window* window, SDL_Renderer* renderer, const Options& options)
    : window_(window), renderer_(renderer), fontSize_(options.fontSize > 0 ? options.fontSize : 16) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written into the working folder
    io.LogFilename = nullptr;
    io.BackendRendererName = "archery_sdlrenderer";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    ImGui::StyleColorsDark();

    std::string path = options.fontPath.empty() ? kDefaultFontPath : options.fontPath;
    ImFont* font = nullptr;
    // Checked up front because Dear ImGui asserts on a font file it cannot open; this way the
    // built-in font takes over with a warning.
    if (Readable(path)) {
        ImFontConfig config;
        config.OversampleH = 1;  // keeps the atlas of several thousand glyphs small
        config.OversampleV = 1;
        config.PixelSnapH = true;
        // The atlas reads the ranges only when it is built, further down, so they have to outlive
        // this block. Both choices are static tables of the library.
        const ImWchar* ranges = options.chineseGlyphs ? io.Fonts->GetGlyphRangesChineseSimplifiedCommon()
                                                      : io.Fonts->GetGlyphRangesDefault();
        font = io.Fonts->AddFontFromFileTTF(path.c_str(), fontSize_, &config, ranges);
    }
    if (!font) {
        Log::Warning("desktop GUI: the font " + path +
                     " cannot be read; using Dear ImGui's own (no Chinese)");
        ImFontConfig config;
        config.SizePixels = fontSize_;
        io.Fonts->AddFontDefault(&config);
    }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Builds the atlas from the fonts added so far, so adding fonts has to come first. The pixels
    // belong to the atlas and are copied into the texture, four bytes each.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    fontTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (fontTexture_) {
        SDL_UpdateTexture(fontTexture_, nullptr, pixels, w * 4);
        SDL_SetTextureBlendMode(fontTexture_, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(fontTexture_, SDL_ScaleModeLinear);
    } else {
        Log::Error(std::string("desktop GUI: no font texture: ") + SDL_GetError());
    }
    // The texture pointer itself serves as the id, and RenderImGuiDrawData casts it back. After a
    // failure it is null, and the GUI runs on without its font texture.
    io.Fonts->SetTexID(static_cast<ImTextureID>(fontTexture_));
    if (window_) platformInit_ = ImGui_ImplSDL2_InitForSDLRenderer(window_);
    if (window_ && !platformInit_) Log::Error("desktop GUI: Dear ImGui's SDL2 backend cannot start");
    if (previous) ImGui::SetCurrentContext(previous);
}

// The platform backend keeps its state in the context, so it shuts down before the context goes.
// The renderer has to be alive still, because destroying an SDL renderer frees its textures as
// well.
ImGuiBackend::~ImGuiBackend() {
    MakeCurrent();
    if (inPass_) {
        ImGui::EndFrame();
        inPass_ = false;
    }
    if (platformInit_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
    if (fontTexture_) SDL_DestroyTexture(fontTexture_);
}

// Dear ImGui works on one global context, so the pass, widget and input calls select this one
// first. Helpers such as BeforeItem and StyleItem rely on their caller having done so. Unlike the
// constructor, this leaves the context selected.
void ImGuiBackend::MakeCurrent() const {
    ImGui::SetCurrentContext(context_);
}

// Passes the event on to Dear ImGui in any case; the result says whether the GUI claims it. The
// wishes it reads are worked out when a frame starts, so they describe the latest pass.
bool ImGuiBackend::ProcessEvent(const SDL_Event& event) {
    MakeCurrent();
    if (platformInit_) ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            // Keys are claimed only while a text field is being edited. A GUI window that merely
            // has the focus leaves them to the caller.
            return io.WantTextInput;
        default:
            return false;
    }
}

bool ImGuiBackend::WantsMouse() const {
    MakeCurrent();
    return ImGui::GetIO().WantCaptureMouse;
}

bool ImGuiBackend::WantsKeyboard() const {
    MakeCurrent();
    return ImGui::GetIO().WantTextInput;
}

// Writes the state straight into the input, where the next BeginPass picks it up. The position is
// in display pixels.
void ImGuiBackend::SetMouse(Vector2 position, bool leftDown) {
    MakeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(position.x, position.y);
    io.MouseDown[0] = leftDown;
}

void ImGuiBackend::BeginPass(const GuiEvent&) {
    MakeCurrent();
    // Dear ImGui cannot start a frame inside another, so a pass left open is finished and drawn
    // first.
    if (inPass_) EndPass();
    ImGuiIO& io = ImGui::GetIO();
    if (platformInit_) {
        ImGui_ImplSDL2_NewFrame();
    } else {
        int w = 0, h = 0;
        // Without a platform backend the display is as large as whatever is being drawn into: the
        // render target if one is set, otherwise the renderer's output.
        if (SDL_Texture* target = SDL_GetRenderTarget(renderer_))
            SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
        else
            SDL_GetRendererOutputSize(renderer_, &w, &h);
        io.DisplaySize = ImVec2(static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1)));
        Uint64 now = SDL_GetPerformanceCounter();
        double dt =
            lastCounter_ ? static_cast<double>(now - lastCounter_) / SDL_GetPerformanceFrequency() : 1.0 / 60;
        lastCounter_ = now;
        // The first pass counts as a sixtieth of a second. Later ones are kept above zero, which
        // Dear ImGui requires, and a pause of three seconds counts as only 0.25.
        io.DeltaTime = static_cast<float>(std::clamp(dt, 1e-4, 0.25));
    }
    if (platformInit_) {
        // The frame may be drawn into a texture of the window's size; keep the display at that size.
        int w = 0, h = 0;
        if (SDL_Texture* target = SDL_GetRenderTarget(renderer_)) {
            SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
            if (w > 0 && h > 0) io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
        }
    }
    ImGui::NewFrame();
    stack_.clear();
    // Areas and scroll views are numbered afresh in each pass. The same order of calls thus gives
    // them the same names, and with those their state in Dear ImGui.
    areaCount_ = 0;
    scrollCount_ = 0;
    inPass_ = true;
}

// Does nothing without an open pass, so a second call is harmless. Groups close from the innermost
// outwards, each with the call that matches how it was opened.
void ImGuiBackend::EndPass() {
    if (!inPass_) return;
    MakeCurrent();
    // Gui keeps the calls balanced; anything still open here is the screen window.
    while (!stack_.empty()) {
        Kind k = stack_.back().kind;
        stack_.pop_back();
        if (k == Kind::Horizontal)
            ImGui::EndGroup();
        else if (k == Kind::Scroll)
            ImGui::EndChild();
        else
            ImGui::End();
    }
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    // Three indices make a triangle, so 300 indices count as 100.
    lastTriangles_ = data ? data->TotalIdxCount / 3 : 0;
    RenderImGuiDrawData(data, renderer_);
    inPass_ = false;
}

// Gives the screen position of the innermost open area, looking past rows and scroll views inside
// it, or the screen's corner when there is none.
Vector2 ImGuiBackend::AreaOrigin() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
        if (it->kind == Kind::Area) return it->origin;
    return {0, 0};
}

// Dear ImGui needs a window around each widget, so the first one outside an area opens an
// invisible window at the top left. It stays at the bottom of the stack until EndPass, and later
// loose widgets join it.
void ImGuiBackend::EnsureScreenWindow() {
    if (!stack_.empty()) return;
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::Begin("##gui_screen", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    stack_.push_back({Kind::Screen, 0, {}});
}

// Has to run before a widget or nested group is emitted. Dear ImGui stacks items downwards, so
// within a row each item but the first is pulled up beside the one before: three buttons take two
// SameLine calls.
void ImGuiBackend::BeforeItem() {
    EnsureScreenWindow();
    // Taken after the screen window may have been pushed, since a push can move the stack's
    // storage.
    Group& g = stack_.back();
    if (g.kind == Kind::Horizontal && g.items > 0) ImGui::SameLine();
    ++g.items;
}

// Must be paired with UnstyleItem in the same window. The number of pushed colours, 1 or 3, and
// the font flag sit in single fields, so styled items cannot be nested.
void ImGuiBackend::StyleItem(const GuiItem& item) {
    ImGui::PushStyleColor(ImGuiCol_Text, Mul(item.style->normal.textColor, item.contentColor));
    styleColours_ = 1;
    if (item.style->normal.background) {
        ImVec4 bg = ToIm(*item.style->normal.background);
        ImGui::PushStyleColor(ImGuiCol_Button, bg);
        ImGui::PushStyleColor(ImGuiCol_FrameBg, bg);
        styleColours_ += 2;
    }
    fontScaled_ = item.style->fontSize > 0;
    // Scales the one baked font instead of loading another: a style size of 24 over a base of 16
    // gives 1.5. The scale belongs to the window, hence the reset in UnstyleItem.
    if (fontScaled_) ImGui::SetWindowFontScale(static_cast<float>(item.style->fontSize) / fontSize_);
}

void ImGuiBackend::UnstyleItem() {
    ImGui::PopStyleColor(styleColours_);
    styleColours_ = 0;
    if (fontScaled_) ImGui::SetWindowFontScale(1);
    fontScaled_ = false;
}

// Opens a fixed Dear ImGui window for the area. Nested rectangles are relative to the enclosing
// area: one at (10, 20) inside an area at (100, 50) opens at (110, 70).
void ImGuiBackend::BeginArea(const Rect& rect, const GuiItem& title) {
    MakeCurrent();
    Vector2 origin = AreaOrigin();
    origin = {origin.x + rect.x, origin.y + rect.y};
    ImGui::SetNextWindowPos(ImVec2(origin.x, origin.y), ImGuiCond_Always);
    // Dear ImGui takes a zero size as a request to fit the contents, so empty rectangles are
    // raised to one pixel.
    ImGui::SetNextWindowSize(ImVec2(std::max(rect.width, 1.f), std::max(rect.height, 1.f)), ImGuiCond_Always);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                             ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    const std::string& style = title.style->name;
    // The title bar appears only for the window style with a text. The background is dropped for
    // other styles unless they are a box or bring a colour.
    if (style != "window" || title.text.empty()) flags |= ImGuiWindowFlags_NoTitleBar;
    if (style != "window" && style != "box" && !title.style->normal.background)
        flags |= ImGuiWindowFlags_NoBackground;
    bool bg = title.style->normal.background.has_value();
    if (bg) ImGui::PushStyleColor(ImGuiCol_WindowBg, ToIm(*title.style->normal.background));
    // Only the part from ### on identifies the window, so a changing title does not turn it into a
    // new one.
    std::string name = std::string(title.text) + "###area" + std::to_string(areaCount_++);
    ImGui::Begin(name.c_str(), nullptr, flags);
    // Begin has already used the colour; popping it here keeps it away from windows opened inside
    // the area.
    if (bg) ImGui::PopStyleColor();
    stack_.push_back({Kind::Area, 0, origin});
}

// Rows and scroll views still open inside the area are closed on the way, because Dear ImGui
// insists on matching pairs. The screen window is never closed here.
void ImGuiBackend::EndArea() {
    MakeCurrent();
    while (!stack_.empty()) {
        Kind k = stack_.back().kind;
        if (k == Kind::Screen) return;  // nothing of ours to close
        stack_.pop_back();
        if (k == Kind::Area) {
            ImGui::End();
            return;
        }
        if (k == Kind::Horizontal)
            ImGui::EndGroup();
        else
            ImGui::EndChild();
    }
}

// Returns the position the caller should keep and pass in next time. Views are told apart by their
// order in the pass, and a width or height of zero takes the room that is left.
Vector2 ImGuiBackend::BeginScrollView(Vector2 scroll, const GuiItem& view) {
    MakeCurrent();
    BeforeItem();
    int id = scrollCount_++;
    float w = view.layout.width > 0 ? view.layout.width : 0;
    float h = view.layout.height > 0 ? view.layout.height : 0;
    std::string name = "##scroll" + std::to_string(id);
    ImGui::BeginChild(name.c_str(), ImVec2(w, h), false, ImGuiWindowFlags_HorizontalScrollbar);
    Vector2 result{ImGui::GetScrollX(), ImGui::GetScrollY()};
    auto it = scrolls_.find(id);
    // The stored value is what was returned last time. If that was (0, 40) and (0, 40) comes back,
    // the user's own scrolling counts and may give (0, 60). If (0, 0) comes in, the caller's wish
    // wins, as it also does for a view not seen before.
    if (it == scrolls_.end() || !(it->second == scroll)) {
        // The caller moved it: go there (Dear ImGui applies it in the next frame).
        ImGui::SetScrollX(scroll.x);
        ImGui::SetScrollY(scroll.y);
        result = scroll;
    }
    scrolls_[id] = result;
    stack_.push_back({Kind::Scroll, 0, {}});
    return result;
}

void ImGuiBackend::EndScrollView() {
    MakeCurrent();
    // A call that does not match the innermost group is ignored, as popping the wrong entry would
    // upset the closing calls that follow.
    if (stack_.empty() || stack_.back().kind != Kind::Scroll) return;
    stack_.pop_back();
    ImGui::EndChild();
}

// The whole row counts as one item of its parent, so BeforeItem runs before the new entry is
// pushed. Inside, the count starts again at zero.
void ImGuiBackend::BeginHorizontal(const GuiItem&) {
    MakeCurrent();
    BeforeItem();
    ImGui::BeginGroup();
    stack_.push_back({Kind::Horizontal, 0, {}});
}

void ImGuiBackend::EndHorizontal() {
    MakeCurrent();
    if (stack_.empty() || stack_.back().kind != Kind::Horizontal) return;
    stack_.pop_back();
    ImGui::EndGroup();
}

// The gap runs along the current group: sideways in a row, downwards elsewhere. It counts as an
// item, so Dear ImGui's usual spacing is added around it, and negative sizes become zero.
void ImGuiBackend::Space(float pixels) {
    MakeCurrent();
    bool horizontal = !stack_.empty() && stack_.back().kind == Kind::Horizontal;
    BeforeItem();
    float p = std::max(0.f, pixels);
    ImGui::Dummy(horizontal ? ImVec2(p, 0) : ImVec2(0, p));
}

void ImGuiBackend::FlexibleSpace() {
    // Dear ImGui lays out in one pass and cannot know what is left of the line yet.
}

// The text is passed with its end pointer and without formatting, so it needs no terminator and a
// percent sign shows as it is.
void ImGuiBackend::Label(const GuiItem& item) {
    MakeCurrent();
    BeforeItem();
    StyleItem(item);
    if (item.style->normal.background) {
        // The filled rectangle goes into the draw list before the text, which would otherwise be
        // hidden behind it.
        ImVec2 p = ImGui::GetCursorScreenPos();
        ImVec2 size = ImGui::CalcTextSize(item.text.data(), item.text.data() + item.text.size());
        ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + size.x, p.y + size.y),
                                                  ImGui::GetColorU32(ToIm(*item.style->normal.background)));
    }
    bool wrap = item.layout.width > 0;
    // The wrap position is measured in the window and not from the item, so the cursor's place is
    // added to the width.
    if (wrap) ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + item.layout.width);
    ImGui::TextUnformatted(item.text.data(), item.text.data() + item.text.size());
    if (wrap) ImGui::PopTextWrapPos();
    UnstyleItem();
}

// Draws at a fixed place and skips BeforeItem, so it takes no room in the layout and does not open
// the screen window. Its font size is given directly in pixels instead of through the window's
// scale.
void ImGuiBackend::LabelAt(const Rect& rect, const GuiItem& item) {
    MakeCurrent();
    Vector2 origin = AreaOrigin();
    ImVec2 pos(origin.x + rect.x, origin.y + rect.y);
    // Inside an area it belongs to the area's window; outside, to the screen (the see-through window
    // is only as large as its own widgets and would clip it).
    bool inArea = false;
    for (const auto& g : stack_) inArea = inArea || g.kind == Kind::Area;
    ImDrawList* list = inArea ? ImGui::GetWindowDrawList() : ImGui::GetForegroundDrawList();
    float size = item.style->fontSize > 0 ? static_cast<float>(item.style->fontSize) : fontSize_;
    if (item.style->normal.background)
        list->AddRectFilled(pos, ImVec2(pos.x + rect.width, pos.y + rect.height),
                            ImGui::GetColorU32(ToIm(*item.style->normal.background)));
    ImU32 colour = ImGui::GetColorU32(Mul(item.style->normal.textColor, item.contentColor));
    list->AddText(ImGui::GetFont(), size, pos, colour, item.text.data(), item.text.data() + item.text.size(),
                  rect.width > 0 ? rect.width : 0.f);
}

// True in the pass in which the button is clicked.
bool ImGuiBackend::Button(const GuiItem& item) {
    MakeCurrent();
    BeforeItem();
    StyleItem(item);
    ImVec2 size(item.layout.width > 0 ? item.layout.width : 0,
                item.layout.height > 0 ? item.layout.height : 0);
    // A minimum width counts only when no width is set. A text 50 wide with padding of 4 on each
    // side needs 58: a minimum of 40 gives 58, one of 80 gives 80. The text is measured after
    // StyleItem so that a scaled font is included.
    if (size.x == 0 && item.layout.minWidth > 0) {
        ImVec2 text = ImGui::CalcTextSize(item.text.data(), item.text.data() + item.text.size());
        size.x = std::max(item.layout.minWidth, text.x + ImGui::GetStyle().FramePadding.x * 2);
    }
    // The part after ## is not shown but counts towards the identity, so two buttons with the same
    // text stay apart as long as their occurrence differs.
    std::string label = std::string(item.text) + "##b" + std::to_string(item.occurrence);
    bool pressed = ImGui::Button(label.c_str(), size);
    UnstyleItem();
    return pressed;
}

// Works on a copy and returns the new state; the caller has to store it or the click is lost.
bool ImGuiBackend::Toggle(const GuiItem& item, bool value) {
    MakeCurrent();
    BeforeItem();
    StyleItem(item);
    std::string label = std::string(item.text) + "##t" + std::to_string(item.occurrence);
    bool v = value;
    ImGui::Checkbox(label.c_str(), &v);
    UnstyleItem();
    return v;
}

// Returns the text after this pass's typing, which the caller passes in again next time. The
// buffer is a string that Dear ImGui's string helper enlarges as needed, so the length has no
// fixed limit.
std::string ImGuiBackend::TextField(const GuiItem& item, std::string_view text, bool multiline) {
    MakeCurrent();
    BeforeItem();
    StyleItem(item);
    std::string buffer(text);
    // The identity comes from the field's label and occurrence and not from its text, which
    // changes while typing and would drop the focus.
    std::string label = "##f" + std::string(item.fieldLabel) + "#" + std::to_string(item.occurrence);
    float w =
        item.layout.width > 0 ? item.layout.width : (item.layout.minWidth > 0 ? item.layout.minWidth : 0);
    if (multiline) {
        float h = item.layout.height > 0 ? item.layout.height : ImGui::GetTextLineHeight() * 4;
        // Without a width, -1 stretches the box to the right edge, and the default height is four
        // lines. A single-line field without one keeps Dear ImGui's default width.
        ImGui::InputTextMultiline(label.c_str(), &buffer, ImVec2(w > 0 ? w : -1, h));
    } else {
        if (w > 0) ImGui::SetNextItemWidth(w);
        ImGui::InputText(label.c_str(), &buffer);
    }
    UnstyleItem();
    return buffer;
}

}  // namespace platform
