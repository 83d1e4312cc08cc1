// Sound clips arrive as raw bundle entries: any bytes must read as a clip or fail with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::WavData wav;
    std::string error;
    if (!platform::ParseWav(bytes, wav, &error)) {
        if (error.empty() || !wav.samples.empty()) std::abort();
        return 0;
    }
    if (wav.channels < 1 || wav.channels > 2 || wav.frequency <= 0) std::abort();
    if (wav.samples.size() % static_cast<std::size_t>(wav.channels) != 0) std::abort();
    if (wav.samples.size() * static_cast<std::size_t>(wav.bitsPerSample / 8) > size) std::abort();
    return 0;
}
