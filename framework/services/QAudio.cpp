/*
 * Plays one sheet row at a time on its own audio source, as a state machine that DoUpdate steps.
 * AttachClip draws the row's chance and asks for the clip (Loading); OnClipArrived sets it on the
 * source (Ready) and normally starts it (Playing). Pause and Stop only change the state while
 * playing, and later DoUpdate calls fade the volume and halt the source. A finished or stopped
 * sound passes through InsideSleeping to Reset, which gives the clip back and leaves the player
 * Sleeping for another row. Without regular updates nothing fades, ends or is given back.
 */
#include "framework/services/QAudio.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/resources/QLoadModule.h"
#include "framework/services/QAudioModule.h"
#include "platform/assets/AssetLoad.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace qelto {

namespace {

// A fade-out below this is silence.
constexpr float kSilent = 0.001f;
// The pitch a finished sound is held at while it is let go.
constexpr float kEndPitch = 0.1f;

// Compared with a row's random value: a draw of 2499 passes a row with 2500, a draw of 2500 does
// not. Without an engine the draw is 0, which passes any row whose value is above 0.
int DrawChance() {
    auto* engine = platform::Engine::Current();
    return engine ? engine->random().Range(0, 10000) : 0;
}

// For answers that no player keeps: the use is returned by path because no _clipAsset was stored
// for it.
void GiveBackByPath(const std::string& path) {
    if (auto load = QLoadModule::Current()) load->RetrieveAsset(path, true);
}

}  // namespace

const char* EAudioStateName(EAudioState state) {
    switch (state) {
        case EAudioState::Loading:
            return "Loading";
        case EAudioState::Ready:
            return "Ready";
        case EAudioState::Playing:
            return "Playing";
        case EAudioState::Pausing:
            return "Pausing";
        case EAudioState::Stoping:
            return "Stoping";
        case EAudioState::InsideSleeping:
            return "InsideSleeping";
        case EAudioState::Sleeping:
            return "Sleeping";
    }
    return "Unknown";
}

// Without a living host the player still exists but has no source, so the other methods check the
// source before touching it and an arriving clip is given back.
QAudio::QAudio(platform::GameObject* host, std::weak_ptr<QAudioModule> owner) : _owner(std::move(owner)) {
    if (platform::Alive(host)) {
        _sources = host->AddComponent<platform::AudioSource>();
        if (_sources) _sources->SetEnabled(false);
    }
    if (!_sources) platform::Log::Warning("QAudio: no object to put an audio source on; it stays silent");
}

QAudio::~QAudio() = default;

// A row at 0.8 with global 0.5 and music 0.5 gives 0.2. The owner is held weakly; once it is gone
// its three factors count as 1.
float QAudio::targetVolume() const {
    if (!_config) return 1;
    float global = 1, music = 1, effect = 1;
    if (auto module = _owner.lock()) {
        global = module->golbalVolume();
        music = module->music_volume();
        effect = module->effect_volume();
    }
    return _config->volume * global * (_config->soundType == 0 ? music : effect);
}

bool QAudio::HasClip() const {
    return platform::Alive(_sources) && _sources->clip() != nullptr;
}

std::shared_ptr<platform::AudioClip> QAudio::ClipOf(const std::shared_ptr<platform::Object>& asset) {
    if (!platform::Alive(asset)) return nullptr;
    if (asset->Type().Is(platform::AudioClip::StaticType()))
        return std::static_pointer_cast<platform::AudioClip>(asset);
    auto raw = std::dynamic_pointer_cast<platform::RawAsset>(asset);
    if (!raw || !platform::IsWavData(raw->bytes())) return nullptr;
    // A sound played again and again (an arrow's hit) decodes once while its bundle keeps the entry.
    struct Decoded {
        std::weak_ptr<platform::Object> asset;
        std::shared_ptr<platform::AudioClip> clip;
    };
    static std::vector<Decoded> decoded;
    // The cache is shared by all players and keyed by a weak reference, so it does not keep the
    // asset alive. Entries of dead assets go at the next raw lookup, which also releases their
    // decoded clips.
    decoded.erase(std::remove_if(decoded.begin(), decoded.end(),
                                 [](const Decoded& d) { return !platform::Alive(d.asset); }),
                  decoded.end());
    for (const auto& d : decoded)
        if (d.asset.lock() == asset) return d.clip;
    auto clip = platform::AudioClip::FromWav(raw->bytes(), raw->Name());
    // A failed decode is not remembered, so the same asset is tried again next time.
    if (clip) decoded.push_back({asset, clip});
    return clip;
}

void QAudio::AttachClip(const RowPtr& row) {
    // Rows are compared by address. The same row is neither drawn against its chance again nor
    // requested again.
    if (row && row == _config) {
        Play(true);
        return;
    }
    // The old clip must go back before _config changes hands, or its use would stay counted with
    // the load module.
    if (_config) Reset();
    _config = row;
    // A fresh row is meant to be heard; a player reset while loading would otherwise never start again.
    _playWhenLoaded = true;
    if (!row || DrawChance() >= row->random) {
        _state = EAudioState::Sleeping;
        return;
    }
    int loops = AudioRowBase::NormaliseLoopCount(*row);
    // The source only knows loop on or off. The number of rounds is kept by DoUpdate, which ends
    // the sound after clip length times loopCount.
    if (platform::Alive(_sources)) _sources->SetLoop(loops > 1);
    auto load = QLoadModule::Current();
    if (!load) {
        platform::Log::Warning("QAudio: no load module for " + row->path);
        _state = EAudioState::Sleeping;
        return;
    }
    // State and serial are set before the request, so an answer delivered inside GetAsset would
    // already be accepted.
    _state = EAudioState::Loading;
    const std::uint64_t request = ++_requestSerial;
    // The weak reference lets a player die while its clip is loading; the callback then returns
    // the use itself.
    std::weak_ptr<QAudio> self = SharedAs<QAudio>();
    load->GetAsset(row->path,
                   [self, request](const std::string& path, const std::shared_ptr<platform::Object>& asset,
                                   const platform::Args&) {
                       if (auto audio = self.lock())
                           audio->OnClipArrived(request, path, asset);
                       else
                           GiveBackByPath(path);
                   });
}

void QAudio::OnClipArrived(std::uint64_t request, const std::string& path,
                           const std::shared_ptr<platform::Object>& asset) {
    // An answer counts only for the request still awaited. If a row is attached, replaced and
    // attached again, path and state match for both of its answers, and only the serial tells the
    // old one apart.
    if (isDestroyed() || request != _requestSerial || !_config || _config->path != path ||
        _state != EAudioState::Loading) {
        GiveBackByPath(path);
        return;
    }
    auto clip = ClipOf(asset);
    if (!clip || !platform::Alive(_sources)) {
        if (asset && !clip) platform::Log::Warning("QAudio: " + path + " is not an audio clip");
        _state = EAudioState::Sleeping;
        GiveBackByPath(path);
        return;
    }
    _clipAsset = asset;
    _sources->SetClip(clip);
    // The fades can be fitted only now, since the clip's length was unknown until it arrived.
    AudioRowBase::FitFadesToClip(*_config, clip->length());
    // Ready must come before Play, which in Loading would only set the flag again. With the flag
    // cleared, the player waits in Ready until somebody calls Play.
    _state = EAudioState::Ready;
    if (_playWhenLoaded) Play(true);
}

void QAudio::Rewind() {
    if (platform::Alive(_sources)) _sources->SetTime(0);
    _totalPlayTime = 0;
}

// rePlay decides whether a sound already under way goes back to its start; a Ready one starts
// there in either case. InsideSleeping and Sleeping are left as they are.
void QAudio::Play(bool rePlay) {
    if (_state == EAudioState::Loading) {
        _playWhenLoaded = true;
        return;
    }
    if (!HasClip()) return;
    auto& source = *_sources;
    source.SetEnabled(true);
    switch (_state) {
        case EAudioState::Ready:
            if (!source.isPlaying()) source.Play();
            Rewind();
            _state = EAudioState::Playing;
            break;
        case EAudioState::Playing:
            if (rePlay) Rewind();
            break;
        case EAudioState::Pausing:
            if (!source.isPlaying()) source.UnPause();
            if (rePlay) Rewind();
            _state = EAudioState::Playing;
            break;
        case EAudioState::Stoping:
            // A source still fading needs only the state change, as DoUpdate brings the volume
            // back. One that was paused before Stop has a position and is unpaused; one at 0 is
            // started anew.
            if (!source.isPlaying()) {
                if (source.time() != 0)
                    source.UnPause();
                else
                    source.Play();
            }
            if (rePlay) Rewind();
            _state = EAudioState::Playing;
            break;
        default:
            break;
    }
}

// The source itself is paused by DoUpdate after the fade. While loading there is nothing to fade,
// so only the start on arrival is called off.
void QAudio::Pause() {
    if (_state == EAudioState::Playing)
        _state = EAudioState::Pausing;
    else if (_state == EAudioState::Loading)
        _playWhenLoaded = false;
}

// Also accepts a paused player, which then goes on to be stopped and emptied instead of waiting
// for Resume.
void QAudio::Stop() {
    if (_state == EAudioState::Playing || _state == EAudioState::Pausing)
        _state = EAudioState::Stoping;
    else if (_state == EAudioState::Loading)
        _playWhenLoaded = false;
}

void QAudio::Resume() {
    if (_state != EAudioState::Pausing) return;
    // During the fade the source has not been paused yet, so there is nothing to undo but the
    // state.
    if (platform::Alive(_sources) && !_sources->isPlaying()) _sources->UnPause();
    _state = EAudioState::Playing;
}

void QAudio::DoUpdate() {
    QLogic::DoUpdate();
    const bool alive = platform::Alive(_sources);
    switch (_state) {
        case EAudioState::Playing: {
            if (!alive || !_config || !_sources->clip()) {
                _state = EAudioState::InsideSleeping;
                break;
            }
            // The player keeps its own clock over all loops, counting unscaled time only while
            // Playing, so a pause does not use up the sound's length.
            _totalPlayTime += platform::Time::unscaledDeltaTime();
            const float t = _totalPlayTime;
            const float target = targetVolume();
            const float length = _sources->clip()->length() * static_cast<float>(_config->loopCount);
            const float fadeIn = _config->fadeInTime;
            const float fadeOut = _config->fadeOutTime;
            // With a fade-in of 2 s and a target of 0.8, the volume at 0.5 s is 0.2.
            if (t <= fadeIn) {
                // No fade-in and no time yet would be 0/0: full volume.
                _sources->SetVolume(fadeIn > 0 ? t / fadeIn * target : target);
            } else if (length - fadeOut < t && t < length) {
                // With a length of 10 s and a fade-out of 2 s, 9 s gives half the target. A
                // fade-out of 0 cannot divide by zero, because no t lies both above and below
                // length.
                _sources->SetVolume((length - t) / fadeOut * target);
            } else if (t >= length) {
                // A looping source would run on past its last round, so the end is decided by the
                // clock and the source is silenced in InsideSleeping.
                _sources->SetPitch(kEndPitch);
                _state = EAudioState::InsideSleeping;
            } else if (_sources->volume() != target) {
                // Between the fades this picks up changed volume settings and restores the level
                // after a pause fade was cut short.
                _sources->SetVolume(target);
            }
            break;
        }
        case EAudioState::Pausing:
            // The fade halves per update, not per second: from 1 it takes ten updates to fall to
            // about 0.00098, and the eleventh pauses the source.
            if (HasClip() && _sources->volume() > kSilent)
                _sources->SetVolume(_sources->volume() / 2);
            else if (alive)
                _sources->Pause();
            break;
        case EAudioState::Stoping:
            if (HasClip() && _sources->volume() > kSilent) {
                _sources->SetVolume(_sources->volume() / 2);
            } else {
                if (alive) _sources->Stop();
                // The state moves on only once the source reports that it has stopped; otherwise
                // the next update tries again.
                if (!alive || !_sources->isPlaying()) _state = EAudioState::InsideSleeping;
            }
            break;
        case EAudioState::InsideSleeping:
            // Reset waits until the source is no longer playing, so the clip is not pulled away in
            // the middle of a sound. An audible source is first halved down and stopped, then
            // reset on a later update.
            if (!HasClip() || !_sources->isPlaying()) {
                if (alive) _sources->SetPitch(1);
                Reset();
            } else if (_sources->volume() > kSilent) {
                _sources->SetVolume(_sources->volume() / 2);
            } else {
                _sources->Stop();
            }
            break;
        default:
            break;
    }
}

void QAudio::GiveBackClip() {
    if (!_clipAsset) return;
    // The member is emptied before the call, so a use cannot be given back twice even if the call
    // leads back here.
    auto asset = std::move(_clipAsset);
    _clipAsset = nullptr;
    if (auto load = QLoadModule::Current()) load->RetrieveAsset(asset, true);
}

// Cuts the sound at once, without a fade. It may be called on a player that is already empty, and
// an answer still on its way finds no row and is given back.
void QAudio::Reset() {
    if (_state == EAudioState::Playing || _state == EAudioState::Pausing)
        _state = EAudioState::Stoping;
    else if (_state == EAudioState::Loading)
        _playWhenLoaded = false;
    GiveBackClip();
    if (platform::Alive(_sources)) {
        _sources->SetClip(nullptr);
        _sources->SetPitch(1);
        _sources->SetEnabled(false);
    }
    _config = nullptr;
    _totalPlayTime = 0;
    _state = EAudioState::Sleeping;
}

void QAudio::DoDestroy() {
    if (!isDestroyed()) {
        // A player destroyed while holding a clip would keep its bundle from ever unloading.
        GiveBackClip();
        // Only the component is destroyed, because the host object can carry other players'
        // sources too.
        if (platform::Alive(_sources))
            platform::Component::DestroyImmediate(std::static_pointer_cast<platform::Component>(_sources));
    }
    QLogic::DoDestroy();
}

}  // namespace qelto
