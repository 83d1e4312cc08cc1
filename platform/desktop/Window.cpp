/*
 * Sets up the SDL renderer that frames are drawn with, on a window or on a surface in memory, and
 * shows, resizes and reads back those frames. When the last frame is to be kept, drawing goes into
 * a texture that stays the render target between calls; Present copies it to the window and Resize
 * replaces it. Both factories fill the object step by step and return null on failure, leaving the
 * destructor to release whatever exists by then.
 */
#include "platform/desktop/Window.h"

#include <SDL.h>

#include "platform/core/Log.h"

namespace platform {
namespace {

// Largest width or height either factory accepts, checked before anything is created.
constexpr int kMaxSide = 16384;

// The reason reaches the log even when the caller passed no string.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    Log::Error("desktop: " + why);
    return false;
}

}  // namespace

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowOptions& options, std::string* error) {
    if (options.width <= 0 || options.height <= 0 || options.width > kMaxSide || options.height > kMaxSide) {
        Fail(error, "window size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                        " is out of range");
        return nullptr;
    }
    // SDL reads this hint when a texture is created, so it has to be set before any texture is
    // made.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // A click on an unfocused window is still a click (a touch has no focus).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Fail(error, std::string("no display: ") + SDL_GetError());
        return nullptr;
    }
    // Set only once the init has succeeded, so the destructor quits no subsystem that was never
    // started.
    w->videoInit_ = true;
    Uint32 flags = SDL_WINDOW_SHOWN | (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!w->window_) {
        Fail(error, std::string("the window cannot be opened: ") + SDL_GetError());
        return nullptr;
    }
    w->keepLastFrame_ = options.keepLastFrame;
    // The kept frame is a texture used as a render target, so the renderer has to support that;
    // the software fallback asks for it too.
    Uint32 rflags = options.keepLastFrame ? SDL_RENDERER_TARGETTEXTURE : 0;
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, rflags);
    if (!w->renderer_) {
        Log::Warning(std::string("desktop: no accelerated renderer (") + SDL_GetError() +
                     "); drawing in software");
        w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE | rflags);
    }
    if (!w->renderer_) {
        Fail(error, std::string("no renderer for the window: ") + SDL_GetError());
        return nullptr;
    }
    // Taken from the renderer rather than the options, since the system may give the window
    // another size than was asked for.
    SDL_GetRendererOutputSize(w->renderer_, &w->width_, &w->height_);
    if (w->keepLastFrame_ && !w->MakeFrameTexture()) {
        Fail(error, std::string("no frame texture: ") + SDL_GetError());
        return nullptr;
    }
    Log::Info("desktop: window " + std::to_string(w->width_) + "x" + std::to_string(w->height_) +
              ", renderer " + w->rendererName());
    return w;
}

std::unique_ptr<DesktopWindow> DesktopWindow::OpenOffscreen(int width, int height, std::string* error) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        Fail(error,
             "off-screen size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    std::unique_ptr<DesktopWindow> w(new DesktopWindow());
    w->surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!w->surface_) {
        Fail(error, std::string("no off-screen surface: ") + SDL_GetError());
        return nullptr;
    }
    // The renderer draws straight into the surface, so no video subsystem is started and
    // videoInit_ stays false.
    w->renderer_ = SDL_CreateSoftwareRenderer(w->surface_);
    if (!w->renderer_) {
        Fail(error, std::string("no off-screen renderer: ") + SDL_GetError());
        return nullptr;
    }
    w->width_ = width;
    w->height_ = height;
    return w;
}

// The order matters: the texture goes before its renderer, the renderer before the window or
// surface it draws on, and the video subsystem last.
DesktopWindow::~DesktopWindow() {
    if (frame_) SDL_DestroyTexture(frame_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (surface_) SDL_FreeSurface(surface_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::uint32_t DesktopWindow::windowId() const {
    return window_ ? SDL_GetWindowID(window_) : 0;
}

std::string DesktopWindow::rendererName() const {
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.name) return info.name;
    return "none";
}

// Needs width_ and height_ to be set already. On success the new texture is the render target, and
// its content is undefined until something is drawn.
bool DesktopWindow::MakeFrameTexture() {
    if (frame_) {
        // The old texture is unbound before it is destroyed, so the renderer isn't left drawing
        // into it.
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_DestroyTexture(frame_);
        frame_ = nullptr;
    }
    frame_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_, height_);
    if (!frame_) return false;
    return SDL_SetRenderTarget(renderer_, frame_) == 0;
}

void DesktopWindow::Present() {
    if (!window_) {
        SDL_RenderPresent(renderer_);
        return;
    }
    if (frame_) {
        // The copy has to land in the window, so the target is switched away and then put back for
        // the next frame. The texture keeps its pixels, whereas the window's back buffer is
        // undefined after a present.
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        SDL_SetRenderTarget(renderer_, frame_);
        return;
    }
    SDL_RenderPresent(renderer_);
}

bool DesktopWindow::Resize() {
    if (!window_) return false;
    // With the kept frame as the target, the renderer would report the target's (old) size.
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    if (target) SDL_SetRenderTarget(renderer_, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (target) SDL_SetRenderTarget(renderer_, target);
    // An output of zero size counts as no change, so the old size and frame stay in use.
    if (w <= 0 || h <= 0 || (w == width_ && h == height_)) return false;
    width_ = w;
    height_ = h;
    if (keepLastFrame_ && !MakeFrameTexture())
        Log::Error(std::string("desktop: no frame texture after the resize: ") + SDL_GetError());
    return true;
}

bool DesktopWindow::ReadLastFrame(PixelImage& out) {
    if (!renderer_) return false;
    if (window_ && !frame_) {
        // Without a kept frame only the frame being drawn can be read (before it is shown).
        return ReadRendererPixels(renderer_, out);
    }
    // ReadRendererPixels reads the current target, so the kept frame is bound for the read and the
    // earlier target restored even if the read fails. Off-screen there is no frame texture and the
    // surface is read directly.
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    if (frame_ && before != frame_) SDL_SetRenderTarget(renderer_, frame_);
    bool ok = ReadRendererPixels(renderer_, out);
    if (frame_ && before != frame_) SDL_SetRenderTarget(renderer_, before);
    return ok;
}

}  // namespace platform
