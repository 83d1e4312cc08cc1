/*
 * Plays voices through SDL_mixer's global channels, from sample data converted once per clip.
 * StartVoice converts the clip and lets Play wrap the remaining samples in a chunk and claim a
 * channel; the other voice calls then act on that channel only while channelOwner_ still names the
 * voice. That table is what keeps a finished voice from touching a channel the mixer has since
 * given to another. EndFrame has to run regularly, because it restarts loops that have run out and
 * drops conversions that are no longer needed.
 */
#include "platform/desktop/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstring>

#include "platform/audio/AudioClip.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"

namespace platform {
namespace {

// SDL_mixer keeps one device for the whole process, so this flag is shared by all instances: Open
// sets it on success and the destructor clears it.
bool deviceOpen = false;

// Maps 0..1 to the mixer's 0..128, so 0.5 gives 64. NaN and infinities become silence before they
// can reach lround.
int MixVolume(float v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::lround(Clamp01(v) * MIX_MAX_VOLUME));
}

}  // namespace

struct MixerAudioBackend::Pcm {
    // Weak, so a cached conversion does not keep its clip alive; EndFrame uses its expiry to know
    // when the entry can go.
    std::weak_ptr<const AudioClip> owner;
    std::vector<Uint8> bytes;  // the device format
};

std::shared_ptr<MixerAudioBackend> MixerAudioBackend::Open(const Options& options, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<MixerAudioBackend> {
        if (error) *error = why;
        Log::Warning("desktop audio: " + why + "; sounds stay silent");
        return nullptr;
    };
    if (deviceOpen) return fail("the audio device is already open");
    if (options.frequency <= 0 || options.channels <= 0 || options.channels > 8 || options.chunkSize <= 0 ||
        options.voices <= 0)
        return fail("bad audio options");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(std::string("no audio: ") + SDL_GetError());
    if (Mix_OpenAudio(options.frequency, AUDIO_S16SYS, options.channels, options.chunkSize) != 0) {
        std::string why = Mix_GetError();
        // Balances the SDL_InitSubSystem above; from here on the destructor would do it, but no
        // instance exists yet.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail("no audio device: " + why);
    }
    deviceOpen = true;
    std::shared_ptr<MixerAudioBackend> b(new MixerAudioBackend());
    Uint16 format = 0;
    // The device's own values are read back because they need not match the request, and Convert
    // and Play calculate with these. For 16-bit stereo a frame is 16 / 8 * 2 = 4 bytes.
    Mix_QuerySpec(&b->frequency_, &format, &b->channels_);
    b->format_ = format;
    b->frameBytes_ = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * b->channels_;
    int got = Mix_AllocateChannels(options.voices);
    // Indexed by mixer channel; 0 means no owner, which is why voice ids never take that value.
    b->channelOwner_.assign(static_cast<size_t>(got > 0 ? got : 0), 0);
    Mix_MasterVolume(MIX_MAX_VOLUME);
    Log::Info(
        "desktop audio: " + std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") +
        ", " + std::to_string(b->frequency_) + " Hz, " + std::to_string(b->channels_) + " channels, " +
        std::to_string(got) + " voices");
    return b;
}

MixerAudioBackend::~MixerAudioBackend() {
    // Channels stop first, since they read samples that belong to the Pcm objects released below.
    Mix_HaltChannel(-1);
    for (auto& [id, v] : voices_)
        if (v.chunk) Mix_FreeChunk(v.chunk);
    voices_.clear();
    pcm_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceOpen = false;
}

std::shared_ptr<MixerAudioBackend::Pcm> MixerAudioBackend::Convert(
    const std::shared_ptr<const AudioClip>& clip) {
    if (!clip || clip->data().empty() || clip->channels() <= 0 || clip->frequency() <= 0) return nullptr;
    if (auto it = pcm_.find(clip->InstanceId()); it != pcm_.end()) {
        // An entry counts only if it was made from this very clip object. Otherwise it is
        // replaced, while voices still playing the old samples keep them through their own shared
        // pointer.
        if (it->second->owner.lock() == clip) return it->second;
        pcm_.erase(it);
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip->channels()), clip->frequency(),
                          format_, static_cast<Uint8>(channels_), frequency_) < 0) {
        Log::Error("desktop audio: clip " + clip->Name() + " cannot be converted: " + SDL_GetError());
        return nullptr;
    }
    auto pcm = std::make_shared<Pcm>();
    pcm->owner = clip;
    size_t inBytes = clip->data().size() * sizeof(std::int16_t);
    // SDL converts in place, so the buffer needs room for the largest intermediate size, len_mult
    // times the input. The final length is len_cvt, to which the buffer is cut afterwards: mono at
    // 22050 Hz grows about fourfold as stereo at 44100 Hz in the same sample format.
    pcm->bytes.resize(inBytes * static_cast<size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(pcm->bytes.data(), clip->data().data(), inBytes);
    cvt.buf = pcm->bytes.data();
    cvt.len = static_cast<int>(inBytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        Log::Error("desktop audio: clip " + clip->Name() + " cannot be converted: " + SDL_GetError());
        return nullptr;
    }
    pcm->bytes.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
    pcm->bytes.shrink_to_fit();
    pcm_[clip->InstanceId()] = pcm;
    return pcm;
}

bool MixerAudioBackend::OwnsChannel(AudioVoice id, const Voice& v) const {
    return v.channel >= 0 && v.channel < static_cast<int>(channelOwner_.size()) &&
           channelOwner_[v.channel] == id;
}

// Forgets the channel without halting it or clearing channelOwner_; callers that give up a channel
// they own clear its entry first, while v.channel is still known.
void MixerAudioBackend::Release(Voice& v) {
    if (v.chunk) {
        Mix_FreeChunk(v.chunk);  // a quick-loaded chunk leaves its samples alone
        v.chunk = nullptr;
    }
    v.channel = -1;
}

// The chunk points straight into the Pcm bytes, so v.pcm must outlive it. At 44100 Hz with 4-byte
// frames, position 1.5 starts at frame 66150, byte 264600. A negative or non-finite position
// starts at 0. On false the voice has no new chunk or channel.
bool MixerAudioBackend::Play(AudioVoice id, Voice& v, double position, bool loopWhole) {
    if (!v.pcm || frameBytes_ <= 0) return false;
    size_t total = v.pcm->bytes.size() / static_cast<size_t>(frameBytes_);
    double frames = std::isfinite(position) && position > 0 ? position * frequency_ : 0;
    size_t start = loopWhole ? 0 : static_cast<size_t>(std::min<double>(frames, static_cast<double>(total)));
    if (start >= total) return false;  // at the end: nothing left to sound
    Uint8* data = v.pcm->bytes.data() + start * static_cast<size_t>(frameBytes_);
    Uint32 len = static_cast<Uint32>((total - start) * static_cast<size_t>(frameBytes_));
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(data, len);
    if (!chunk) return false;
    // The mixer repeats the whole chunk, so a chunk that begins inside the clip would repeat only
    // its tail. Such a start plays once, and EndFrame begins the full loop.
    bool loopsHere = v.settings.loop && start == 0;
    int channel = Mix_PlayChannel(-1, chunk, loopsHere ? -1 : 0);
    if (channel < 0 || channel >= static_cast<int>(channelOwner_.size())) {
        if (channel >= 0) Mix_HaltChannel(channel);
        Mix_FreeChunk(chunk);
        // Warns once per backend, as a looping voice without a channel is tried again at every
        // EndFrame.
        if (!warnedFull_) {
            Log::Warning("desktop audio: every mixer channel is busy; a sound plays silently");
            warnedFull_ = true;
        }
        return false;
    }
    // The channel's previous voice (finished, since the mixer only reuses idle channels) loses it.
    if (AudioVoice old = channelOwner_[channel]; old != 0 && old != id)
        if (auto it = voices_.find(old); it != voices_.end()) it->second.channel = -1;
    channelOwner_[channel] = id;
    v.chunk = chunk;
    v.channel = channel;
    v.partialLoop = v.settings.loop && start != 0;
    Mix_Volume(channel, MixVolume(v.settings.volume));
    ApplyPause(id, v);
    return true;
}

void MixerAudioBackend::ApplyPause(AudioVoice id, Voice& v) {
    if (!OwnsChannel(id, v)) return;
    // Three independent reasons hold a channel, and it resumes only when none is left. Writing the
    // pitch test as a negation makes NaN hold too.
    bool hold = v.paused || masterPaused_ || !(v.settings.pitch > 0);
    if (hold)
        Mix_Pause(v.channel);
    else
        Mix_Resume(v.channel);
}

AudioVoice MixerAudioBackend::StartVoice(const std::shared_ptr<const AudioClip>& clip, double position,
                                         const VoiceSettings& settings) {
    auto pcm = Convert(clip);
    if (!pcm) return 0;
    AudioVoice id = next_++;
    // Skips 0 when the counter wraps, because 0 is the result for a failed start and the mark of a
    // free channel.
    if (next_ == 0) next_ = 1;
    Voice v;
    v.pcm = std::move(pcm);
    v.settings = settings;
    if (!Play(id, v, position, false)) {
        Release(v);
        return 0;
    }
    voices_[id] = std::move(v);
    return id;
}

// The settings are stored even without a channel, so a voice that has finished and is now set to
// loop is picked up by EndFrame.
void MixerAudioBackend::UpdateVoice(AudioVoice voice, const VoiceSettings& settings) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    Voice& v = it->second;
    v.settings = settings;
    if (OwnsChannel(voice, v)) {
        Mix_Volume(v.channel, MixVolume(settings.volume));
        ApplyPause(voice, v);
    }
}

void MixerAudioBackend::SeekVoice(AudioVoice voice, double position) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    Voice& v = it->second;
    // Halting and clearing ownership come before Release, which resets v.channel. The voice may
    // then land on a different channel, and its pause state is applied again by Play.
    if (OwnsChannel(voice, v)) Mix_HaltChannel(v.channel);
    if (v.channel >= 0 && v.channel < static_cast<int>(channelOwner_.size()) &&
        channelOwner_[v.channel] == voice)
        channelOwner_[v.channel] = 0;
    Release(v);
    Play(voice, v, position, false);
}

void MixerAudioBackend::PauseVoice(AudioVoice voice, bool paused) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    it->second.paused = paused;
    ApplyPause(voice, it->second);
}

void MixerAudioBackend::StopVoice(AudioVoice voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    Voice& v = it->second;
    if (OwnsChannel(voice, v)) {
        Mix_HaltChannel(v.channel);
        channelOwner_[v.channel] = 0;
    }
    Release(v);
    voices_.erase(it);
}

void MixerAudioBackend::SetMaster(float volume, bool paused) {
    master_ = volume;
    Mix_MasterVolume(MixVolume(volume));
    // The volume is already set by now; only a change of the pause flag needs the walk over the
    // voices.
    if (paused == masterPaused_) return;
    masterPaused_ = paused;
    for (auto& [id, v] : voices_) ApplyPause(id, v);
}

void MixerAudioBackend::EndFrame() {
    for (auto& [id, v] : voices_) {
        bool finished = !OwnsChannel(id, v) || Mix_Playing(v.channel) == 0;
        // A paused voice is left alone and restarts in the first EndFrame after it is unpaused.
        // Play does not add or remove voices, so calling it inside this loop is valid.
        if (!finished || !v.settings.loop || v.paused) continue;
        // A loop that has run out (it started inside the clip, or became a loop later): from the start.
        if (OwnsChannel(id, v)) channelOwner_[v.channel] = 0;
        Release(v);
        Play(id, v, 0, true);
    }
    // Clips nobody plays any more and whose clip has gone.
    for (auto it = pcm_.begin(); it != pcm_.end();) {
        // A use count of 1 means only the cache holds the samples. A clip that is still alive
        // keeps its conversion, so playing it again costs no second one.
        if (it->second.use_count() == 1 && it->second->owner.expired())
            it = pcm_.erase(it);
        else
            ++it;
    }
}

bool MixerAudioBackend::IsSounding(AudioVoice voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !OwnsChannel(voice, it->second)) return false;
    // A paused channel still counts as playing for the mixer, so both tests are needed.
    return Mix_Playing(it->second.channel) != 0 && Mix_Paused(it->second.channel) == 0;
}

int MixerAudioBackend::ChannelVolume(AudioVoice voice) const {
    auto it = voices_.find(voice);
    if (it == voices_.end() || !OwnsChannel(voice, it->second)) return -1;
    // A volume of -1 makes the mixer report the current value without changing it.
    return Mix_Volume(it->second.channel, -1);
}

int MixerAudioBackend::masterVolume() const {
    return Mix_MasterVolume(-1);
}

}  // namespace platform
