#pragma once
// Moves every playing audio source along with frame time and forwards what it does to the backend.
//
// Installed on an engine as a service and a per-frame system:
//     platform::AudioSystem::Install(engine);                       // silent (headless, tests)
//     platform::AudioSystem::Install(engine, desktopBackend);       // real output
// A source that plays on an engine without one installs the silent one itself.
//
// Sources follow the engine's unscaled frame time times their pitch (the game's time scale does not slow
// sounds), at the start of each frame, so a source started during frame N has moved one frame time when
// frame N+1's hooks run. Looping sources wrap; others stop at the end of the clip.
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/core/Engine.h"

namespace platform {

class AudioSource;
class AudioListener;

class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(std::shared_ptr<AudioBackend> backend = nullptr);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Installs a system on the engine (the silent backend when none is given) and returns it. When the
    // engine already has one, that one is kept and only takes the given backend.
    static std::shared_ptr<AudioSystem> Install(Engine& engine,
                                                std::shared_ptr<AudioBackend> backend = nullptr);
    // The current engine's system; null when there is no engine or none is installed.
    static AudioSystem* Find();
    // The current engine's system, installing the silent one when missing; null without an engine.
    static AudioSystem* Obtain();

    AudioBackend& backend() { return *backend_; }
    // Swaps the output; every playing or paused source gets a voice on the new backend at its position.
    void SetBackend(std::shared_ptr<AudioBackend> backend);

    // The listener's global volume (0..1) and pause (paused sources keep their place).
    float masterVolume() const { return masterVolume_; }
    void SetMasterVolume(float volume);
    bool masterPaused() const { return masterPaused_; }
    void SetMasterPaused(bool paused);

    // Sources that are playing or paused.
    std::size_t ActiveSourceCount() const { return active_.size(); }
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }

    void BeginFrame() override;
    void EndFrame() override;

    // Advances every playing source by seconds (what BeginFrame does with the frame time).
    void Advance(double seconds);

    // Bookkeeping of sources and listeners.
    void Attach(AudioSource* source);
    void Detach(AudioSource* source);
    void ListenerEnabled(AudioListener* listener);
    void ListenerDisabled(AudioListener* listener);

private:
    std::shared_ptr<AudioBackend> backend_;
    Engine* engine_ = nullptr;
    std::vector<AudioSource*> active_;
    float masterVolume_ = 1;
    bool masterPaused_ = false;
    std::vector<AudioListener*> listeners_;
};

}  // namespace platform
