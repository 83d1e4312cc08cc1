/*
 * Attaches a window, a renderer and optional GUI, sound and input to an engine, and detaches them
 * again when the session ends. Start builds them in order of dependency, since later parts receive
 * pointers to earlier ones. An offscreen window gets the renderer alone. The session keeps a plain
 * pointer to the engine and uses it in its destructor, so the engine must outlive it.
 */
#include "platform/desktop/Desktop.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/desktop/ImGuiBackend.h"
#include "platform/desktop/Input.h"
#include "platform/desktop/MixerAudioBackend.h"
#include "platform/desktop/Renderer.h"
#include "platform/desktop/Window.h"
#include "platform/device/Device.h"
#include "platform/gui/GuiSystem.h"
#include "platform/gui/HeadlessGui.h"

namespace platform {

std::unique_ptr<DesktopSession> DesktopSession::Start(Engine& engine, std::unique_ptr<DesktopWindow> window,
                                                      HeadlessDevice* device, const Options& options) {
    // Checked before the engine or device is touched, so a failed start leaves both as they were.
    if (!window) return nullptr;
    std::unique_ptr<DesktopSession> s(new DesktopSession());
    s->engine_ = &engine;
    s->window_ = std::move(window);
    if (device) {
        // The facts are copied, changed and set back whole, so those other than the screen size
        // keep their values.
        DeviceFacts facts = device->Facts();
        facts.SetScreen(s->window_->width(), s->window_->height());
        device->SetFacts(std::move(facts));
    }
    s->renderer_ = std::make_unique<SceneRenderer>(s->window_->renderer());
    s->renderer_->SetRecordCanvasNames(options.recordCanvasNames);
    // The engine receives a raw pointer while the session keeps ownership, which is why the
    // destructor removes the system before freeing the renderer.
    engine.AddSystem(s->renderer_.get());
    if (!s->window_->offscreen()) {
        if (options.gui) {
            s->gui_ = std::make_shared<ImGuiBackend>(s->window_->window(), s->window_->renderer());
            GuiSystem::Install(engine, s->gui_);
        }
        if (options.sound) {
            s->audio_ = MixerAudioBackend::Open();
            // Without an audio backend the session still starts, and the engine keeps whatever
            // sound service it had.
            if (s->audio_) AudioSystem::Install(engine, s->audio_);
        }
        // Comes last because it takes the window and the GUI backend; the latter is null when
        // options.gui is off.
        s->input_ = std::make_unique<DesktopInput>(engine, s->window_.get(), s->gui_.get(), device);
    }
    return s;
}

DesktopSession::~DesktopSession() {
    // Nothing may keep drawing into or playing through what goes now.
    if (gui_)
        if (auto* gs = engine_->services().Find<GuiSystem>())
            gs->SetBackend(std::make_shared<HeadlessGuiBackend>(
                Vector2{static_cast<float>(window_->width()), static_cast<float>(window_->height())}));
    if (audio_)
        if (auto* as = engine_->services().Find<AudioSystem>())
            as->SetBackend(std::make_shared<SilentAudioBackend>());
    // From here the order matters: the renderer leaves the engine before it is freed, input goes
    // before the window and GUI it was given pointers to, and the window goes last because the
    // renderer and GUI were built on its handles.
    engine_->RemoveSystem(renderer_.get());
    input_.reset();
    gui_.reset();
    audio_.reset();
    renderer_.reset();
    window_.reset();
}

void DesktopSession::PollEvents() {
    // Offscreen sessions have no input, so polling does nothing there.
    if (input_) input_->Poll();
}

void DesktopSession::Present() {
    window_->Present();
}

void DesktopSession::SetDrawing(bool on) {
    renderer_->SetDrawEveryFrame(on);
}

// Returns false when the frame cannot be read or the PNG cannot be written. In an offscreen
// session the frame is drawn first if the renderer's last drawn frame is not the current one, so
// at frame 12 with the last drawing at 10 the image shows frame 12.
bool DesktopSession::SaveScreenshot(const std::string& path) {
    // A frame that was not drawn is drawn now, as it stands at the end of that frame.
    if (window_->offscreen() && renderer_->lastDrawnFrame() != Time::frameCount()) renderer_->DrawFrame();
    PixelImage image;
    if (!window_->ReadLastFrame(image)) {
        Log::Error("screenshot " + path + " not written: the frame cannot be read");
        return false;
    }
    if (!WritePng(image, path)) return false;
    std::string drawn;
    for (const auto& name : renderer_->stats().canvasNames) drawn += (drawn.empty() ? "" : ", ") + name;
    Log::Info("screenshot " + path + " written (" + std::to_string(image.width) + "x" +
              std::to_string(image.height) + "); canvases drawn: " + (drawn.empty() ? "none" : drawn));
    return true;
}

}  // namespace platform
