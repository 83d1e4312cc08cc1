#pragma once
// A sound emitter on a scene object: a clip played with volume, pitch and loop, paused, resumed and
// stopped; its position in the clip follows frame time (see AudioSystem).
#include <memory>

#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace platform {

class AudioSystem;

class AudioSource : public Component {
    QTYPE(AudioSource, Component)
public:
    AudioSource() = default;
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A different clip stops the source first (its position goes back to 0).
    void SetClip(std::shared_ptr<AudioClip> clip);

    // 0..1.
    float volume() const { return volume_; }
    void SetVolume(float volume);
    // -3..3; negative plays backwards, 0 holds the position.
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    // A muted source keeps its time but is not heard.
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    // Plays when the component becomes enabled with a clip set.
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool on) { playOnAwake_ = on; }

    // Position in the clip, seconds. Setting it while stopped makes the next Play start there.
    float time() const { return static_cast<float>(position_); }
    double timeExact() const { return position_; }
    void SetTime(double seconds);
    // Position in sample frames.
    int timeSamples() const;

    // Starts from the stored position when stopped, from the start when already playing, and resumes
    // when paused. Nothing without a clip or while disabled (with a warning).
    void Play();
    // Keeps the position; isPlaying() is false while paused.
    void Pause();
    // Resumes a paused source; nothing otherwise.
    void UnPause();
    // Back to the start, silent.
    void Stop();
    bool isPlaying() const { return state_ == State::Playing; }
    bool isPaused() const { return state_ == State::Paused; }

    // The backend voice while playing or paused (0 with none).
    AudioVoice voice() const { return voice_; }

    void VisitFields(FieldVisitor& v) override;
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;
    bool WantsFrameHooks() const override { return false; }

private:
    friend class AudioSystem;
    enum class State { Stopped, Playing, Paused };

    // Moves a playing source; false when it reached the end and stopped.
    bool Advance(double seconds);
    VoiceSettings Settings() const;
    void PushSettings();
    void StartVoice();
    void EndPlayback();
    void SanitiseFields();

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool loop_ = false;
    bool mute_ = false;
    bool playOnAwake_ = false;
    double position_ = 0;
    State state_ = State::Stopped;
    AudioVoice voice_ = 0;
    AudioSystem* system_ = nullptr;
    int activeSlot_ = -1;
};

}  // namespace platform
