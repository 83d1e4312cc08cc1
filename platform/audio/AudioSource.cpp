/*
 * Runs a source as a small state machine (stopped, playing, paused) that keeps its own position in
 * seconds and tells a backend voice to follow. Play attaches the source to the system and starts
 * the voice, Advance moves the position by elapsed time and pitch, and EndPlayback is the single
 * way back to stopped. Setters store the value first and then push it to the voice if there is
 * one, so a source whose voice is 0 still keeps time.
 */
#include "platform/audio/AudioSource.h"

#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/io/Fields.h"

namespace platform {
namespace {
// Positions within this of the end count as the end, so frame times that add up to the clip's length
// end it in that frame despite rounding.
constexpr double kEndTolerance = 1e-6;
constexpr float kMaxPitch = 3;
}  // namespace

QREGISTER(AudioSource);

AudioSource::~AudioSource() {
    // Attach gave the system a raw pointer to this object, so it has to be detached before it goes
    // away.
    if (state_ != State::Stopped) EndPlayback();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    if (state_ != State::Stopped) EndPlayback();
    clip_ = std::move(clip);
    // Also needed when already stopped, as SetTime may have stored a position meant for the old
    // clip.
    position_ = 0;
}

void AudioSource::SetVolume(float volume) {
    if (std::isnan(volume)) {
        Log::Warning("Audio source '" + Name() + "': volume NaN ignored");
        return;
    }
    float v = Clamp01(volume);
    if (v == volume_) return;
    volume_ = v;
    PushSettings();
}

void AudioSource::SetPitch(float pitch) {
    // A NaN in pitch_ would turn position_ into NaN at the next Advance, and a looping source
    // would never recover from it.
    if (std::isnan(pitch)) {
        Log::Warning("Audio source '" + Name() + "': pitch NaN ignored");
        return;
    }
    float p = Clamp(pitch, -kMaxPitch, kMaxPitch);
    if (p == pitch_) return;
    pitch_ = p;
    PushSettings();
}

void AudioSource::SetLoop(bool loop) {
    if (loop == loop_) return;
    loop_ = loop;
    PushSettings();
}

void AudioSource::SetMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    PushSettings();
}

void AudioSource::SetTime(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        Log::Warning("Audio source '" + Name() + "': position " + std::to_string(seconds) + " ignored");
        return;
    }
    if (!clip_) return;
    // Asking for 10 seconds in a 4-second clip gives 4, which Play then treats as the end and
    // starts over from 0.
    position_ = std::min(seconds, clip_->lengthExact());
    if (voice_ && system_) system_->backend().SeekVoice(voice_, position_);
}

int AudioSource::timeSamples() const {
    if (!clip_) return 0;
    // The small lift makes a product such as 2204.9999999999 count as frame 2205 instead of 2204.
    return static_cast<int>(std::floor(position_ * clip_->frequency() + 1e-9));
}

VoiceSettings AudioSource::Settings() const {
    // Mute acts only on what the backend is told; volume_ is kept, so unmuting brings the old
    // level back.
    return VoiceSettings{mute_ ? 0.f : volume_, pitch_, loop_};
}

void AudioSource::PushSettings() {
    if (voice_ && system_) system_->backend().UpdateVoice(voice_, Settings());
}

void AudioSource::StartVoice() {
    if (!system_) return;
    std::shared_ptr<const AudioClip> clip = clip_;
    voice_ = system_->backend().StartVoice(clip, position_, Settings());
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        Log::Warning("Can not play a disabled audio source '" + Name() + "'");
        return;
    }
    if (!clip_) {
        Log::Warning("Audio source '" + Name() + "' has no clip to play");
        return;
    }
    if (state_ == State::Paused) {
        UnPause();
        return;
    }
    if (state_ == State::Playing) {
        position_ = 0;
        if (voice_ && system_) system_->backend().SeekVoice(voice_, 0);
        return;
    }
    if (clip_->lengthExact() <= 0) return;  // nothing to hear, nothing to wait for
    // Without this, a position left at the end would finish the sound at its first forward step.
    if (position_ >= clip_->lengthExact() - kEndTolerance) position_ = 0;
    // Only a playing or paused source holds its system, which lets go of it when it goes first.
    system_ = AudioSystem::Obtain();
    state_ = State::Playing;
    if (system_) {
        system_->Attach(this);
        StartVoice();
    }
}

void AudioSource::Pause() {
    if (state_ != State::Playing) return;
    // A paused source stays attached and keeps its voice, so UnPause needs only to flip the state
    // and release the voice.
    state_ = State::Paused;
    if (voice_ && system_) system_->backend().PauseVoice(voice_, true);
}

void AudioSource::UnPause() {
    if (state_ != State::Paused) return;
    state_ = State::Playing;
    if (voice_ && system_) system_->backend().PauseVoice(voice_, false);
}

void AudioSource::Stop() {
    position_ = 0;
    if (state_ != State::Stopped) EndPlayback();
}

void AudioSource::EndPlayback() {
    state_ = State::Stopped;
    position_ = 0;
    if (system_) {
        // The voice goes first, because the backend is reached through system_, which is cleared
        // below.
        if (voice_) system_->backend().StopVoice(voice_);
        system_->Detach(this);
    }
    system_ = nullptr;
    voice_ = 0;
}

bool AudioSource::Advance(double seconds) {
    // A paused source does not move but still reports true, so only a stopped one reads as
    // finished.
    if (state_ != State::Playing) return state_ != State::Stopped;
    double length = clip_ ? clip_->lengthExact() : 0;
    if (length <= 0) {
        EndPlayback();
        return false;
    }
    // Half a second at pitch 2 moves one second through the clip, and a negative pitch moves it
    // back.
    position_ += seconds * pitch_;
    if (pitch_ >= 0) {
        if (position_ < length - kEndTolerance) return true;
        if (!loop_) {
            EndPlayback();
            return false;
        }
        // The overshoot is kept so loops stay in time: 5.25 in a 2-second clip becomes 1.25. A
        // remainder within the tolerance of the end counts as 0.
        position_ = std::fmod(position_, length);
        if (position_ >= length - kEndTolerance) position_ = 0;
    } else {
        if (position_ >= kEndTolerance) return true;
        if (!loop_) {
            EndPlayback();
            return false;
        }
        // fmod keeps the sign, so -0.5 in a 2-second clip stays -0.5, and adding the length gives
        // 1.5.
        position_ = std::fmod(position_, length);
        if (position_ < 0) position_ += length;
    }
    return true;
}

void AudioSource::SanitiseFields() {
    // VisitFields hands out the members directly, past the setters' checks, so the ranges are
    // restored here. Unlike in the setters, infinity becomes 1 and is not clamped to a limit.
    if (!std::isfinite(volume_)) volume_ = 1;
    volume_ = Clamp01(volume_);
    if (!std::isfinite(pitch_)) pitch_ = 1;
    pitch_ = Clamp(pitch_, -kMaxPitch, kMaxPitch);
}

void AudioSource::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v("volume", volume_);
    v("pitch", pitch_);
    v("loop", loop_);
    v("mute", mute_);
    v("playOnAwake", playOnAwake_);
}

void AudioSource::OnCreated() {
    SanitiseFields();
}

void AudioSource::OnEnabled() {
    // The clip test avoids Play's warning for a source that has nothing set yet.
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisabled() {
    // Stop also resets the position, so enabling the source again does not resume where it left
    // off.
    Stop();
}

void AudioSource::OnDestroyed() {
    Stop();
}

}  // namespace platform
