// libFuzzer over the input-script reader: any bytes must read without crashing, every action kept must be
// one the reader promises (a frame of 0 or more, finite pointer positions, a known key, bounded texts), and
// no more actions than lines.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/ui/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        platform::Log::ClearSinks();
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto script = platform::InputScript::Parse(text, "fuzz");
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    if (script.actions().size() > lines) std::abort();
    long long last = -1;
    using Kind = platform::InputScript::Action::Kind;
    for (const auto& a : script.actions()) {
        if (a.frame < 0 || a.frame < last) std::abort();
        last = a.frame;
        if (!std::isfinite(a.at.x) || !std::isfinite(a.at.y)) std::abort();
        if (a.kind == Kind::Key && a.key == platform::KeyCode::None) std::abort();
        if ((a.kind == Kind::Tap || a.kind == Kind::Screenshot) && (a.text.empty() || a.text.size() > 1024))
            std::abort();
        if (a.line < 1 || static_cast<size_t>(a.line) > lines) std::abort();
    }
    return 0;
}
