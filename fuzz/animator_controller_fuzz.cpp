// Animation controllers are content read from bundles and templates: any text must parse cleanly or fail
// with a reason, and a parsed controller must survive its own JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/anim/AnimatorController.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    auto c = platform::AnimatorController::Parse(text, &error);
    if (!c) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (int l = 0; l < c->layerCount(); ++l) {
        const auto* layer = c->layer(l);
        if (!layer || layer->states.empty()) std::abort();
        if (layer->defaultState < 0 || layer->defaultState >= static_cast<int>(layer->states.size()))
            std::abort();
        for (const auto& s : layer->states)
            if (s.next >= static_cast<int>(layer->states.size())) std::abort();
    }
    auto again = platform::AnimatorController::FromJson(c->ToJson(), &error);
    if (!again || again->ToJson() != c->ToJson()) std::abort();
    return 0;
}
