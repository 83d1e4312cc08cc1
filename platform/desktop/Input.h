#pragma once
// Window input for the engine: the mouse acts as one finger (press, drag and release become touch 0 of the
// UI event system, the wheel scrolls), keys go to the GUI pass's key queue, closing the window asks the
// application to quit, losing focus pauses it and getting focus back resumes it, and a resize changes the
// screen the UI lays out on. Dear ImGui sees every event first; what it takes (the mouse over one of its
// windows, typing into one of its fields) does not reach the game.
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/gui/Keys.h"

union SDL_Event;

namespace platform {

class DesktopWindow;
class HeadlessDevice;
class ImGuiBackend;

// The engine's key for an SDL key code; KeyCode::None for keys it has no code for.
KeyCode KeyCodeFromSdl(int sdlKey);

class DesktopInput {
public:
    // The window, GUI and device may be null (no resizing, no GUI capture, no screen facts to keep).
    DesktopInput(Engine& engine, DesktopWindow* window, ImGuiBackend* gui, HeadlessDevice* device);

    // Takes every queued SDL event.
    void Poll();
    void Handle(const SDL_Event& event);

    bool touching() const { return touching_; }
    // Whether the pause in force came from a focus loss.
    bool pausedByFocus() const { return pausedByFocus_; }

private:
    // Window pixels (top-left origin) to screen pixels (bottom-left origin).
    Vector2 ToScreen(int x, int y) const;
    void FocusLost();
    void FocusGained();
    void Resized();

    Engine& engine_;
    DesktopWindow* window_;
    ImGuiBackend* gui_;
    HeadlessDevice* device_;
    bool touching_ = false;
    bool pausedByFocus_ = false;
    Vector2 last_;
};

}  // namespace platform
