#pragma once
// What the audio sources ask of a sound output. The engine side (AudioSystem) owns every source's position
// and end, advanced by frame time, so the game behaves the same with or without real output; a backend only
// renders voices as it is told. The headless backend is silent; a desktop backend (SDL2_mixer) mixes the
// clips' samples behind the same calls.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace platform {

class AudioClip;

// A playing voice of a backend; 0 is "no voice".
using AudioVoice = std::uint32_t;

struct VoiceSettings {
    float volume = 1;  // the source's volume, 0..1 (mute gives 0 here)
    float pitch = 1;   // playback speed factor; may be negative (backwards) or 0 (held)
    bool loop = false;
    bool operator==(const VoiceSettings&) const = default;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* Name() const = 0;

    // Starts a voice of the clip at a position in seconds; 0 when the backend cannot (the source keeps its
    // time silently then). The backend may keep the clip alive while the voice plays.
    virtual AudioVoice StartVoice(const std::shared_ptr<const AudioClip>& clip, double position,
                                  const VoiceSettings& settings) = 0;
    virtual void UpdateVoice(AudioVoice voice, const VoiceSettings& settings) = 0;
    // Jumps to a position (an explicit seek, never the regular advance).
    virtual void SeekVoice(AudioVoice voice, double position) = 0;
    virtual void PauseVoice(AudioVoice voice, bool paused) = 0;
    virtual void StopVoice(AudioVoice voice) = 0;
    // The listener's volume and pause, applied over every voice.
    virtual void SetMaster(float volume, bool paused) = 0;
    // Once per frame after the sources moved, to submit batched changes.
    virtual void EndFrame() {}
};

// Plays nothing; remembers the live voices so a run or a test can see what would be heard.
class SilentAudioBackend : public AudioBackend {
public:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;
        double startPosition = 0;
        VoiceSettings settings;
        bool paused = false;
    };

    const char* Name() const override { return "silent"; }
    AudioVoice StartVoice(const std::shared_ptr<const AudioClip>& clip, double position,
                          const VoiceSettings& settings) override;
    void UpdateVoice(AudioVoice voice, const VoiceSettings& settings) override;
    void SeekVoice(AudioVoice voice, double position) override;
    void PauseVoice(AudioVoice voice, bool paused) override;
    void StopVoice(AudioVoice voice) override;
    void SetMaster(float volume, bool paused) override;

    const std::unordered_map<AudioVoice, Voice>& Voices() const { return voices_; }
    const Voice* Find(AudioVoice voice) const;
    float masterVolume() const { return masterVolume_; }
    bool masterPaused() const { return masterPaused_; }

private:
    AudioVoice next_ = 1;
    std::unordered_map<AudioVoice, Voice> voices_;
    float masterVolume_ = 1;
    bool masterPaused_ = false;
};

}  // namespace platform
