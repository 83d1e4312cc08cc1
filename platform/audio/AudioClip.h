#pragma once
// Audio clips: PCM sound held in memory, made from WAV bytes (a bundle's raw entry) or from samples.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace platform {

// The decoded content of a WAV file. Samples are interleaved 16-bit signed (8-bit input is widened).
struct WavData {
    int channels = 0;
    int frequency = 0;      // sample frames per second
    int bitsPerSample = 0;  // as stored in the file: 8 or 16
    std::vector<std::int16_t> samples;
    std::size_t FrameCount() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

// True when the bytes start like a RIFF/WAVE file (a cheap test before a full parse).
bool IsWavData(std::string_view bytes);

// Reads uncompressed PCM WAV: 8 or 16 bits, 1 or 2 channels, any positive rate (WAVE_FORMAT_PCM or the
// extensible form with a PCM sub-format). False with the reason on anything else, truncated files included;
// never throws.
bool ParseWav(std::string_view bytes, WavData& out, std::string* error = nullptr);

class AudioClip : public Object {
    QTYPE(AudioClip, Object)
public:
    AudioClip() = default;

    // Null (and an error log naming the clip) when the bytes are not a WAV file this reader takes.
    static std::shared_ptr<AudioClip> FromWav(std::string_view bytes, std::string name,
                                              std::string* error = nullptr);
    // A clip of interleaved 16-bit samples; null when channels or frequency are not positive.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int channels, int frequency,
                                                  std::vector<std::int16_t> samples);
    // A clip of silence lasting the given seconds (tests, placeholders).
    static std::shared_ptr<AudioClip> Silence(std::string name, double seconds, int frequency = 22050,
                                              int channels = 1);

    // Seconds.
    float length() const { return static_cast<float>(lengthSeconds_); }
    double lengthExact() const { return lengthSeconds_; }
    // Sample frames (one per channel group), as an engine's clip counts them.
    int samples() const { return static_cast<int>(frames_); }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // The bit depth of the source file (16 for clips made from samples).
    int sourceBits() const { return sourceBits_; }
    // Interleaved 16-bit samples, for a backend that mixes real output.
    const std::vector<std::int16_t>& data() const { return data_; }

private:
    void Assign(int channels, int frequency, int bits, std::vector<std::int16_t> samples);

    int channels_ = 0;
    int frequency_ = 0;
    int sourceBits_ = 16;
    std::size_t frames_ = 0;
    double lengthSeconds_ = 0;
    std::vector<std::int16_t> data_;
};

}  // namespace platform
