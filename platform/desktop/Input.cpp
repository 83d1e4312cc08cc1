/*
 * Drains the SDL event queue and turns each event into calls on the engine, the UI event system
 * and the GUI key queue. Poll hands events one by one to Handle, which shows each to the ImGui
 * backend first and then uses that answer to drop presses, wheel turns and keys. The left button
 * drives a single touch whose state lives in touching_ and last_; motion and release count only
 * while that touch is down. Losing focus ends the same touch, so it reads the last position the
 * mouse events left behind.
 */
#include "platform/desktop/Input.h"

#include <SDL.h>

#include "platform/core/Log.h"
#include "platform/desktop/ImGuiBackend.h"
#include "platform/desktop/Window.h"
#include "platform/device/Device.h"
#include "platform/gui/GuiSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Screen.h"

namespace platform {

// The three ranges work by offset, so letters, digits and F1 to F12 must stay consecutive in
// KeyCode as they are in SDL: SDLK_c is 2 past SDLK_a and gives KeyCode::A + 2. Keys outside the
// ranges need a case of their own or end as None, which Handle ignores.
KeyCode KeyCodeFromSdl(int key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    switch (key) {
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KeyCode::Return;
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        default:
            return KeyCode::None;
    }
}

DesktopInput::DesktopInput(Engine& engine, DesktopWindow* window, ImGuiBackend* gui, HeadlessDevice* device)
    : engine_(engine), window_(window), gui_(gui), device_(device) {}

void DesktopInput::Poll() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
}

// Scales in two steps, then flips y. With a window of 800x600 points, a frame of 1600x1200 pixels
// and a Screen of the same size, the point (100, 50) becomes (200, 100) and then (200, 1100).
// Without a window the input counts as screen pixels already and only the flip applies.
Vector2 DesktopInput::ToScreen(int x, int y) const {
    float fx = static_cast<float>(x), fy = static_cast<float>(y);
    float outW = static_cast<float>(Screen::width()), outH = static_cast<float>(Screen::height());
    if (window_ && window_->window()) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_->window(), &ww, &wh);
        // Window points to frame pixels (a high-density display has more pixels than points).
        if (ww > 0 && wh > 0) {
            fx *= static_cast<float>(window_->width()) / ww;
            fy *= static_cast<float>(window_->height()) / wh;
        }
        // The screen the UI lays out on can differ in size from the frame, so frame pixels are
        // scaled once more.
        if (window_->width() > 0 && window_->height() > 0) {
            fx *= outW / window_->width();
            fy *= outH / window_->height();
        }
    }
    return {fx, outH - fy};
}

void DesktopInput::Handle(const SDL_Event& e) {
    // Called before the switch, so the GUI also sees events that the code below ignores.
    bool guiTakes = gui_ && gui_->ProcessEvent(e);
    switch (e.type) {
        case SDL_QUIT:
            engine_.RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            if (window_ && e.window.windowID != window_->windowId()) break;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    engine_.RequestQuit();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    FocusLost();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    FocusGained();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    Resized();
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // A press the GUI takes never sets touching_, so the motion and release that follow it
            // are dropped as well.
            if (e.button.button != SDL_BUTTON_LEFT || touching_ || guiTakes) break;
            last_ = ToScreen(e.button.x, e.button.y);
            touching_ = true;
            if (auto* es = EventSystem::Current()) es->PointerDown(last_, 0);
            break;
        case SDL_MOUSEMOTION:
            if (!touching_) break;  // a finger off the glass has no position
            last_ = ToScreen(e.motion.x, e.motion.y);
            if (auto* es = EventSystem::Current()) es->PointerMove(last_, 0);
            break;
        case SDL_MOUSEBUTTONUP:
            // guiTakes is deliberately not tested here: a drag begun in the game may end over a
            // GUI window, and skipping that release would leave touching_ set and block every
            // later press.
            if (e.button.button != SDL_BUTTON_LEFT || !touching_) break;
            last_ = ToScreen(e.button.x, e.button.y);
            touching_ = false;
            if (auto* es = EventSystem::Current()) es->PointerUp(last_, 0);
            break;
        case SDL_MOUSEWHEEL: {
            if (guiTakes) break;
            int mx = 0, my = 0;
            // The position comes from SDL's current mouse state, in the same window coordinates as
            // the button events.
            SDL_GetMouseState(&mx, &my);
            if (auto* es = EventSystem::Current())
                es->Scroll(ToScreen(mx, my), {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is dropped, so holding a key queues one KeyDown.
            if (e.key.repeat || guiTakes) break;
            KeyCode key = KeyCodeFromSdl(e.key.keysym.sym);
            if (key == KeyCode::None) break;
            if (auto* gs = GuiSystem::Find()) {
                if (e.type == SDL_KEYDOWN)
                    gs->KeyDown(key);
                else
                    gs->KeyUp(key);
            }
            break;
        }
        default:
            break;
    }
}

void DesktopInput::FocusLost() {
    if (touching_) {
        // The release will never come to this window: lift the finger where it was.
        touching_ = false;
        if (auto* es = EventSystem::Current()) es->PointerUp(last_, 0);
    }
    // When the engine is paused already, pausedByFocus_ stays as it is, so getting focus back does
    // not undo a pause made for another reason.
    if (engine_.paused()) return;
    pausedByFocus_ = true;
    engine_.Pause(true);
}

void DesktopInput::FocusGained() {
    if (!pausedByFocus_) return;
    pausedByFocus_ = false;
    engine_.Pause(false);
}

void DesktopInput::Resized() {
    if (!window_) return;
    if (!window_->Resize()) return;
    if (device_) {
        // The facts are read, changed and handed back whole, so everything except the screen size
        // keeps its value.
        DeviceFacts facts = device_->Facts();
        facts.SetScreen(window_->width(), window_->height());
        device_->SetFacts(std::move(facts));
    }
    Log::Info("desktop: window resized to " + std::to_string(window_->width()) + "x" +
              std::to_string(window_->height()));
}

}  // namespace platform
