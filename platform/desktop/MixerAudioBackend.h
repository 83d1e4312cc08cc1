#pragma once
// The desktop sound output: SDL2_mixer channels behind the audio interface. Clips are converted once to the
// device's format; each voice plays on a mixer channel with the source's volume, and the listener's volume
// and pause apply over all of them (the mixer's master volume).
//
// What the mixer cannot do: it has no playback rate, so a voice plays at its normal speed whatever the pitch,
// and a pitch of 0 or below holds it (it cannot play backwards). A loop that starts inside the clip plays to
// the end once and then loops from the start.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioBackend.h"

struct Mix_Chunk;

namespace platform {

class MixerAudioBackend : public AudioBackend {
public:
    struct Options {
        int frequency = 44100;
        int channels = 2;
        int chunkSize = 1024;  // sample frames per mixing buffer
        int voices = 32;       // mixer channels; a start finds none free: the source plays silently
    };

    // Opens the audio device (one backend at a time); null with the reason when there is none.
    static std::shared_ptr<MixerAudioBackend> Open(const Options& options, std::string* error = nullptr);
    static std::shared_ptr<MixerAudioBackend> Open() { return Open(Options{}); }
    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&) = delete;
    MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

    const char* Name() const override { return "sdl2_mixer"; }
    AudioVoice StartVoice(const std::shared_ptr<const AudioClip>& clip, double position,
                          const VoiceSettings& settings) override;
    void UpdateVoice(AudioVoice voice, const VoiceSettings& settings) override;
    void SeekVoice(AudioVoice voice, double position) override;
    void PauseVoice(AudioVoice voice, bool paused) override;
    void StopVoice(AudioVoice voice) override;
    void SetMaster(float volume, bool paused) override;
    void EndFrame() override;

    // The device format.
    int frequency() const { return frequency_; }
    int deviceChannels() const { return channels_; }
    // What a voice does on the mixer now: sounding (on a channel, not held), its channel volume (0..128).
    bool IsSounding(AudioVoice voice) const;
    int ChannelVolume(AudioVoice voice) const;
    int masterVolume() const;
    std::size_t VoiceCount() const { return voices_.size(); }
    // Clips held in the device format.
    std::size_t ConvertedClipCount() const { return pcm_.size(); }

private:
    struct Pcm;
    struct Voice {
        std::shared_ptr<Pcm> pcm;
        Mix_Chunk* chunk = nullptr;
        int channel = -1;  // -1: not on a channel (finished, or none was free)
        VoiceSettings settings;
        bool paused = false;
        bool partialLoop = false;  // a loop started inside the clip: loops from the start once it ends
    };

    MixerAudioBackend() = default;
    std::shared_ptr<Pcm> Convert(const std::shared_ptr<const AudioClip>& clip);
    // Puts the voice on a channel from the position (seconds); false when it cannot.
    bool Play(AudioVoice id, Voice& v, double position, bool loopWhole);
    void Release(Voice& v);
    bool OwnsChannel(AudioVoice id, const Voice& v) const;
    void ApplyPause(AudioVoice id, Voice& v);

    int frequency_ = 0;
    int channels_ = 0;
    unsigned short format_ = 0;
    int frameBytes_ = 0;
    float master_ = 1;
    bool masterPaused_ = false;
    bool warnedFull_ = false;
    AudioVoice next_ = 1;
    std::unordered_map<AudioVoice, Voice> voices_;
    std::vector<AudioVoice> channelOwner_;
    std::unordered_map<int, std::shared_ptr<Pcm>> pcm_;  // by clip instance id
};

}  // namespace platform
