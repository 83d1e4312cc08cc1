/*
 * Registers an enabled listener with the audio system and passes the static volume and pause on to
 * it. The getters only look for a system and fall back to defaults; the setters ask Obtain for
 * one.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioSystem.h"

namespace platform {

QREGISTER(AudioListener);

AudioListener::~AudioListener() {
    if (system_) system_->ListenerDisabled(this);
}

float AudioListener::volume() {
    auto* s = AudioSystem::Find();
    return s ? s->masterVolume() : 1.f;
}

void AudioListener::SetVolume(float volume) {
    if (auto* s = AudioSystem::Obtain()) s->SetMasterVolume(volume);
}

bool AudioListener::pause() {
    auto* s = AudioSystem::Find();
    return s && s->masterPaused();
}

void AudioListener::SetPause(bool paused) {
    if (auto* s = AudioSystem::Obtain()) s->SetMasterPaused(paused);
}

void AudioListener::OnEnabled() {
    // A repeated enable must not register the listener twice.
    if (system_) return;
    system_ = AudioSystem::Obtain();
    if (system_) system_->ListenerEnabled(this);
}

void AudioListener::OnDisabled() {
    if (system_) system_->ListenerDisabled(this);
    // Cleared so the destructor does not unregister it again.
    system_ = nullptr;
}

}  // namespace platform
