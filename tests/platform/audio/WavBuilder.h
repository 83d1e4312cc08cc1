#pragma once
// Builds WAV files byte by byte, so tests can make well-formed and broken ones.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace audiotest {

inline void Put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
inline void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct WavSpec {
    WavSpec(std::uint16_t format_ = 1, std::uint16_t channels_ = 1, std::uint32_t rate_ = 22050,
            std::uint16_t bits_ = 16, int blockAlignDelta_ = 0, std::string extraChunkBefore_ = {},
            bool extensible_ = false)
        : format(format_),
          channels(channels_),
          rate(rate_),
          bits(bits_),
          blockAlignDelta(blockAlignDelta_),
          extraChunkBefore(std::move(extraChunkBefore_)),
          extensible(extensible_) {}
    std::uint16_t format = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;
    int blockAlignDelta = 0;       // added to the correct block alignment
    std::string extraChunkBefore;  // a whole chunk (id, size, body) put before "fmt "
    bool extensible = false;       // WAVE_FORMAT_EXTENSIBLE with a PCM sub-format
};

inline std::string Chunk(const char* id, const std::string& body) {
    std::string s(id, 4);
    Put32(s, static_cast<std::uint32_t>(body.size()));
    s += body;
    if (body.size() & 1) s.push_back('\0');
    return s;
}

inline std::string FmtBody(const WavSpec& w) {
    std::string f;
    std::uint16_t align = static_cast<std::uint16_t>(w.channels * (w.bits / 8) + w.blockAlignDelta);
    Put16(f, w.extensible ? 0xFFFE : w.format);
    Put16(f, w.channels);
    Put32(f, w.rate);
    Put32(f, w.rate * align);
    Put16(f, align);
    Put16(f, w.bits);
    if (w.extensible) {
        Put16(f, 22);
        Put16(f, w.bits);
        Put32(f, w.channels == 2 ? 3 : 4);
        Put16(f, w.format);  // the sub-format's first two bytes
        const unsigned char tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        f.append(reinterpret_cast<const char*>(tail), sizeof tail);
    }
    return f;
}

// A whole file around the given raw sample bytes.
inline std::string Wav(const WavSpec& w, const std::string& data) {
    std::string body = "WAVE" + w.extraChunkBefore + Chunk("fmt ", FmtBody(w)) + Chunk("data", data);
    std::string s = "RIFF";
    Put32(s, static_cast<std::uint32_t>(body.size()));
    return s + body;
}

inline std::string Samples16(const std::vector<std::int16_t>& samples) {
    std::string s;
    for (auto v : samples) Put16(s, static_cast<std::uint16_t>(v));
    return s;
}

// Silence of n sample frames in the layout w describes.
inline std::string SilentData(const WavSpec& w, std::size_t frames) {
    std::size_t bytes = frames * w.channels * (w.bits / 8);
    return std::string(bytes, w.bits == 8 ? '\x80' : '\0');
}

}  // namespace audiotest
