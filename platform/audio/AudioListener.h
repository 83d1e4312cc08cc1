#pragma once
// The ears of the scene. Its static volume and pause act on every source of the running engine.
#include "platform/core/Component.h"

namespace platform {

class AudioSystem;

class AudioListener : public Component {
    QTYPE(AudioListener, Component)
public:
    AudioListener() = default;
    ~AudioListener() override;

    // Global volume 0..1 and pause of the current engine's audio (1 and false without an engine).
    static float volume();
    static void SetVolume(float volume);
    static bool pause();
    static void SetPause(bool paused);

    void OnEnabled() override;
    void OnDisabled() override;
    bool WantsFrameHooks() const override { return false; }

private:
    friend class AudioSystem;
    AudioSystem* system_ = nullptr;
};

}  // namespace platform
