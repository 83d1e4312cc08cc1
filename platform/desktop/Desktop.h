#pragma once
// The desktop services of one run, put on an engine together: the window (or an off-screen surface), the
// scene renderer, the window input, Dear ImGui for the GUI pass and SDL2_mixer for sound.
//
//     auto window = DesktopWindow::Open(options);            // null: no display
//     Engine engine({0});                                    // real time in a window
//     auto desktop = DesktopSession::Start(engine, std::move(window), device);
//     while (...) { desktop->PollEvents(); engine.Step(); desktop->Present(); }
//     desktop->SaveScreenshot(path);
//     engine.Quit();
//     desktop.reset();                                       // after the quit hooks: sounds stop on the
//     mixer
//
// An off-screen session (a window from DesktopWindow::OpenOffscreen) only draws the scene: the GUI stays with
// the recorder and sound stays silent, as in any headless run.
#include <memory>
#include <string>

#include "platform/core/Engine.h"

namespace platform {

class DesktopInput;
class DesktopWindow;
class HeadlessDevice;
class ImGuiBackend;
class MixerAudioBackend;
class SceneRenderer;

class DesktopSession {
public:
    struct Options {
        bool sound = true;               // open the audio device (windows only)
        bool gui = true;                 // Dear ImGui for the GUI pass (windows only)
        bool recordCanvasNames = false;  // name what the screenshot shows in its log line
    };

    // Installs the services on the engine; the device (may be null) gets the frame's size as its screen.
    static std::unique_ptr<DesktopSession> Start(Engine& engine, std::unique_ptr<DesktopWindow> window,
                                                 HeadlessDevice* device, const Options& options);
    static std::unique_ptr<DesktopSession> Start(Engine& engine, std::unique_ptr<DesktopWindow> window,
                                                 HeadlessDevice* device) {
        return Start(engine, std::move(window), device, Options{});
    }
    // Gives the engine its headless GUI and silent sound back and closes the window.
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Before each frame: window events become input.
    void PollEvents();
    // Whether the next frames are drawn (off-screen runs that only keep their last frame skip the others;
    // the screenshot draws the last one when it was skipped).
    void SetDrawing(bool on);
    // After each frame: shows it.
    void Present();
    // The last frame as a PNG; false with a log line when it cannot be written. The log line names the
    // canvases drawn when the session records them.
    bool SaveScreenshot(const std::string& path);

    DesktopWindow& window() { return *window_; }
    SceneRenderer& renderer() { return *renderer_; }
    DesktopInput* input() { return input_.get(); }
    ImGuiBackend* gui() { return gui_.get(); }
    MixerAudioBackend* audio() { return audio_.get(); }

private:
    DesktopSession() = default;

    Engine* engine_ = nullptr;
    std::unique_ptr<DesktopWindow> window_;
    std::unique_ptr<SceneRenderer> renderer_;
    std::shared_ptr<ImGuiBackend> gui_;
    std::shared_ptr<MixerAudioBackend> audio_;
    std::unique_ptr<DesktopInput> input_;
};

}  // namespace platform
