/*
 * Keeps a table of voices keyed by handle and makes no sound. StartVoice adds an entry and gives
 * out its number; the other voice calls look that number up to change or erase the entry, and Find
 * reads it back. A number that is not in the table is ignored.
 */
#include "platform/audio/AudioBackend.h"

namespace platform {

AudioVoice SilentAudioBackend::StartVoice(const std::shared_ptr<const AudioClip>& clip, double position,
                                          const VoiceSettings& settings) {
    AudioVoice id = next_++;
    // The counter wraps from 4294967295 to 0, which means no voice, so it moves on to 1.
    if (next_ == 0) next_ = 1;
    voices_[id] = Voice{clip, position, settings, false};
    return id;
}

void SilentAudioBackend::UpdateVoice(AudioVoice voice, const VoiceSettings& settings) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.settings = settings;
}

void SilentAudioBackend::SeekVoice(AudioVoice voice, double position) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.startPosition = position;
}

void SilentAudioBackend::PauseVoice(AudioVoice voice, bool paused) {
    if (auto it = voices_.find(voice); it != voices_.end()) it->second.paused = paused;
}

void SilentAudioBackend::StopVoice(AudioVoice voice) {
    voices_.erase(voice);
}

void SilentAudioBackend::SetMaster(float volume, bool paused) {
    masterVolume_ = volume;
    masterPaused_ = paused;
}

const SilentAudioBackend::Voice* SilentAudioBackend::Find(AudioVoice voice) const {
    auto it = voices_.find(voice);
    return it == voices_.end() ? nullptr : &it->second;
}

}  // namespace platform
