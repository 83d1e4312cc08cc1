/*
 * Turns WAV bytes or ready samples into clips of interleaved 16-bit PCM. FromWav has ParseWav fill
 * a WavData and moves its samples into the clip, while Silence builds zeros and goes through
 * FromSamples. Both routes end in Assign, which divides by the channel count and the rate, so
 * these must be checked as positive before it runs. ParseWav reports through its result and error
 * text; the clip makers log the failure and return null.
 */
#include "platform/audio/AudioClip.h"

#include <cmath>
#include <cstring>

#include "platform/core/Log.h"

namespace platform {
namespace {

// Rates above this are not sound a game plays; refusing them keeps a corrupt header from meaning anything.
constexpr std::uint32_t kMaxFrequency = 1'000'000;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The tail shared by every WAVE_FORMAT_EXTENSIBLE sub-format GUID.
constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint16_t U16(const unsigned char* p) {
    // Low byte first whatever the host's order, so the bytes 0x44 0xAC give 0xAC44, or 44100.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const unsigned char* p) {
    // Each byte is widened before its shift, as a top byte of 0x80 or more would otherwise be
    // shifted into the sign bit of an int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

bool IsWavData(std::string_view bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

bool ParseWav(std::string_view bytes, WavData& out, std::string* error) {
    // Cleared first and filled only after every check has passed, so a failed parse leaves it
    // empty.
    out = WavData{};
    if (!IsWavData(bytes)) return Fail(error, "not a RIFF/WAVE file");
    const auto* base = reinterpret_cast<const unsigned char*>(bytes.data());
    // The stored size leaves out the 8 bytes of the tag and the size itself. The sum is 64-bit
    // because 0xFFFFFFFF + 8 would wrap to 7 in 32 bits and pass for a tiny file.
    std::uint64_t riffEnd = static_cast<std::uint64_t>(U32(base + 4)) + 8;
    if (riffEnd < 12) return Fail(error, "RIFF size too small");
    // Extra bytes after the RIFF end are accepted and not read.
    if (riffEnd > bytes.size()) return Fail(error, "truncated: RIFF size exceeds the file");

    const unsigned char* fmt = nullptr;
    std::uint32_t fmtSize = 0;
    const unsigned char* data = nullptr;
    std::uint32_t dataSize = 0;
    std::uint64_t pos = 12;
    while (pos + 8 <= riffEnd) {
        const unsigned char* id = base + pos;
        std::uint32_t size = U32(base + pos + 4);
        std::uint64_t body = pos + 8;
        // Once this passes, the whole chunk lies inside the buffer, so the reads below only have
        // to check the chunk's own size.
        if (body + size > riffEnd) {
            return Fail(error, "truncated: chunk '" + std::string(reinterpret_cast<const char*>(id), 4) +
                                   "' runs past the end");
        }
        // The first chunk of each kind counts; repeats and unknown chunks are stepped over.
        // Decoding waits until after the loop, so 'data' may come before 'fmt '.
        if (std::memcmp(id, "fmt ", 4) == 0 && !fmt) {
            fmt = base + body;
            fmtSize = size;
        } else if (std::memcmp(id, "data", 4) == 0 && !data) {
            data = base + body;
            dataSize = size;
        }
        // Chunks are word aligned; a missing final pad byte is tolerated.
        pos = body + size + (size & 1u);
    }
    if (!fmt) return Fail(error, "no 'fmt ' chunk");
    if (!data) return Fail(error, "no 'data' chunk");
    if (fmtSize < 16) return Fail(error, "'fmt ' chunk too short");

    std::uint16_t format = U16(fmt);
    std::uint16_t channels = U16(fmt + 2);
    std::uint32_t frequency = U32(fmt + 4);
    std::uint16_t blockAlign = U16(fmt + 12);
    std::uint16_t bits = U16(fmt + 14);
    if (format == kFormatExtensible) {
        if (fmtSize < 40) return Fail(error, "extensible 'fmt ' chunk too short");
        // The sub-format takes bytes 24 to 39, hence the 40 needed above: a two-byte format code,
        // then the fixed 14-byte tail.
        const unsigned char* guid = fmt + 24;
        if (U16(guid) != kFormatPcm || std::memcmp(guid + 2, kGuidTail, sizeof kGuidTail) != 0)
            return Fail(error, "extensible format is not PCM");
    } else if (format != kFormatPcm) {
        return Fail(error, "format " + std::to_string(format) + " is not PCM");
    }
    if (channels != 1 && channels != 2)
        return Fail(error, std::to_string(channels) + " channels (1 or 2 taken)");
    if (bits != 8 && bits != 16)
        return Fail(error, std::to_string(bits) + " bits per sample (8 or 16 taken)");
    if (frequency == 0 || frequency > kMaxFrequency)
        return Fail(error, "sample rate " + std::to_string(frequency));
    // 16-bit stereo needs 2 * 2 = 4. With channels and bits already limited, a match also means
    // blockAlign is 1, 2 or 4, so the remainder below cannot divide by zero.
    if (blockAlign != channels * (bits / 8)) return Fail(error, "block alignment does not match the format");
    if (dataSize % blockAlign != 0) return Fail(error, "data is not a whole number of sample frames");

    out.channels = channels;
    out.frequency = static_cast<int>(frequency);
    out.bitsPerSample = bits;
    std::size_t count = dataSize / (bits / 8);
    out.samples.resize(count);
    if (bits == 8) {
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        for (std::size_t i = 0; i < count; ++i)
            out.samples[i] = static_cast<std::int16_t>((data[i] - 128) * 256);
    } else {
        // The cast reads the 16 bits as signed, so 0xFFFF becomes -1.
        for (std::size_t i = 0; i < count; ++i) out.samples[i] = static_cast<std::int16_t>(U16(data + 2 * i));
    }
    return true;
}

void AudioClip::Assign(int channels, int frequency, int bits, std::vector<std::int16_t> samples) {
    channels_ = channels;
    frequency_ = frequency;
    sourceBits_ = bits;
    data_ = std::move(samples);
    // A trailing partial frame is not counted: 5 stereo samples make 2 frames, though data_ keeps
    // all 5.
    frames_ = data_.size() / static_cast<std::size_t>(channels);
    // 44100 frames at a rate of 22050 last 2 seconds, whatever the channel count.
    lengthSeconds_ = static_cast<double>(frames_) / frequency;
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string_view bytes, std::string name, std::string* error) {
    WavData wav;
    std::string why;
    if (!ParseWav(bytes, wav, &why)) {
        Log::Error("Audio clip '" + name + "' cannot be read: " + why);
        if (error) *error = why;
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->SetName(std::move(name));
    clip->Assign(wav.channels, wav.frequency, wav.bitsPerSample, std::move(wav.samples));
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int channels, int frequency,
                                                  std::vector<std::int16_t> samples) {
    if (channels <= 0 || frequency <= 0) {
        Log::Error("Audio clip '" + name + "' needs a positive channel count and rate");
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->SetName(std::move(name));
    clip->Assign(channels, frequency, 16, std::move(samples));
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Silence(std::string name, double seconds, int frequency, int channels) {
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    if (!(seconds >= 0) || seconds > 3600 || frequency <= 0 || channels <= 0 || channels > 8) {
        Log::Error("Audio clip '" + name + "': bad silence length or format");
        return nullptr;
    }
    // Rounded to the nearest frame, since cutting off could lose one when the product falls just
    // under a whole number.
    auto frames = static_cast<std::size_t>(std::llround(seconds * frequency));
    return FromSamples(std::move(name), channels, frequency,
                       std::vector<std::int16_t>(frames * static_cast<std::size_t>(channels), 0));
}

}  // namespace platform
