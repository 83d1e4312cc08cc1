#pragma once
// Where the desktop build draws a frame: an SDL2 window with its renderer, or an off-screen software surface
// that needs no display (the headless run's screenshot). The scene renderer and the GUI draw through the same
// SDL_Renderer either way.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/desktop/Screenshot.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace platform {

struct WindowOptions {
    int width = 540;  // a portrait phone's proportions
    int height = 960;
    std::string title = "archery";
    bool resizable = true;
    // Draws every frame into a texture first, so the last frame can still be read after it was shown
    // (a screenshot at the end of a run).
    bool keepLastFrame = false;
};

class DesktopWindow {
public:
    // Null (the reason in *error and the log) when there is no display or no renderer.
    static std::unique_ptr<DesktopWindow> Open(const WindowOptions& options, std::string* error = nullptr);
    // A software surface of the size; works without a display.
    static std::unique_ptr<DesktopWindow> OpenOffscreen(int width, int height, std::string* error = nullptr);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    bool offscreen() const { return window_ == nullptr; }
    std::uint32_t windowId() const;
    // The frame's size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    // The SDL render driver ("opengl", "software", ...).
    std::string rendererName() const;

    // Shows the frame drawn since the last call (nothing to show off-screen) and points the renderer at the
    // next one.
    void Present();
    // Takes the window's new size (after a resize); false when it did not change.
    bool Resize();
    // The pixels of the last frame drawn.
    bool ReadLastFrame(PixelImage& out);

private:
    DesktopWindow() = default;
    bool MakeFrameTexture();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* frame_ = nullptr;    // the kept frame (windows asked to keep it)
    SDL_Surface* surface_ = nullptr;  // off-screen
    bool keepLastFrame_ = false;
    bool videoInit_ = false;
    int width_ = 0, height_ = 0;
};

}  // namespace platform
