/*
 * Keeps raw pointers to the sources that are playing or paused, moves them forward at the start of
 * each frame, and hands master volume and pause to an audio backend. Each listed source stores its
 * own index in activeSlot_, which lets Detach work without a search, so the list and those indices
 * must change together. The backend pointer is never null: the constructor puts a silent one in
 * place of null and SetBackend ignores null. Sources and listeners are not owned here, so the
 * destructor clears their links back to the system.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Time.h"

namespace platform {

AudioSystem::AudioSystem(std::shared_ptr<AudioBackend> backend)
    : backend_(backend ? std::move(backend) : std::make_shared<SilentAudioBackend>()) {
    backend_->SetMaster(masterVolume_, masterPaused_);
}

AudioSystem::~AudioSystem() {
    // The engine holds a plain pointer to this system, so it must be taken out before the memory
    // goes. A system built without Install has no engine_ and skips this.
    if (engine_ && Engine::Current() == engine_) engine_->RemoveSystem(this);
    for (auto* s : active_) {
        s->system_ = nullptr;
        s->voice_ = 0;
        s->activeSlot_ = -1;
    }
    for (auto* l : listeners_) l->system_ = nullptr;
}

std::shared_ptr<AudioSystem> AudioSystem::Install(Engine& engine, std::shared_ptr<AudioBackend> backend) {
    if (auto existing = engine.services().Shared<AudioSystem>()) {
        if (backend) existing->SetBackend(std::move(backend));
        return existing;
    }
    auto system = std::make_shared<AudioSystem>(std::move(backend));
    system->engine_ = &engine;
    engine.services().Set<AudioSystem>(system);
    engine.AddSystem(system.get());
    return system;
}

AudioSystem* AudioSystem::Find() {
    auto* e = Engine::Current();
    return e ? e->services().Find<AudioSystem>() : nullptr;
}

AudioSystem* AudioSystem::Obtain() {
    auto* e = Engine::Current();
    if (!e) return nullptr;
    if (auto* s = e->services().Find<AudioSystem>()) return s;
    Log::Info("Audio: no output installed, sounds play silently");
    // The returned shared_ptr is dropped here; the reference held by the service registry keeps
    // the raw pointer valid.
    return Install(*e).get();
}

void AudioSystem::SetBackend(std::shared_ptr<AudioBackend> backend) {
    if (!backend || backend == backend_) return;
    // Voice ids belong to the backend that issued them, so the old voices are stopped before
    // backend_ is replaced, and each id is zeroed before StartVoice asks the new one.
    for (auto* s : active_)
        if (s->voice_) backend_->StopVoice(s->voice_);
    backend_ = std::move(backend);
    backend_->SetMaster(masterVolume_, masterPaused_);
    for (auto* s : active_) {
        s->voice_ = 0;
        s->StartVoice();
        if (s->voice_ && s->isPaused()) backend_->PauseVoice(s->voice_, true);
    }
}

void AudioSystem::SetMasterVolume(float volume) {
    if (std::isnan(volume)) {
        Log::Warning("Audio: listener volume NaN ignored");
        return;
    }
    masterVolume_ = Clamp01(volume);
    backend_->SetMaster(masterVolume_, masterPaused_);
}

void AudioSystem::SetMasterPaused(bool paused) {
    masterPaused_ = paused;
    backend_->SetMaster(masterVolume_, masterPaused_);
}

void AudioSystem::BeginFrame() {
    Advance(Time::unscaledDeltaTime());
}

void AudioSystem::EndFrame() {
    backend_->EndFrame();
}

void AudioSystem::Advance(double seconds) {
    // Written as a negation so that NaN is refused along with zero and negative times.
    if (masterPaused_ || !(seconds > 0)) return;
    // A source that ends removes itself from this slot; the next one moves in, so the index stays.
    for (std::size_t i = 0; i < active_.size();) {
        AudioSource* s = active_[i];
        s->Advance(seconds);
        // The size is tested first because, when the last source removed itself, i equals the
        // size.
        if (i < active_.size() && active_[i] == s) ++i;
    }
}

void AudioSystem::Attach(AudioSource* source) {
    if (source->activeSlot_ >= 0) return;
    source->activeSlot_ = static_cast<int>(active_.size());
    active_.push_back(source);
}

void AudioSystem::Detach(AudioSource* source) {
    int slot = source->activeSlot_;
    if (slot < 0 || slot >= static_cast<int>(active_.size()) || active_[slot] != source) return;
    // Fills the gap with the last source, so order is not kept: detaching A from [A, B, C] leaves
    // [C, B] with C in slot 0. The source's own slot is reset last, because when it is itself the
    // last entry the line in between writes its old slot back.
    active_[slot] = active_.back();
    active_[slot]->activeSlot_ = slot;
    active_.pop_back();
    source->activeSlot_ = -1;
}

void AudioSystem::ListenerEnabled(AudioListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
    listeners_.push_back(listener);
    if (listeners_.size() > 1) {
        Log::Warning("There are " + std::to_string(listeners_.size()) +
                     " audio listeners in the scene; there should be exactly one");
    }
}

void AudioSystem::ListenerDisabled(AudioListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

}  // namespace platform
