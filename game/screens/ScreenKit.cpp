/*
 * Plays the common click sound and attaches click handlers to view buttons, sounding before the
 * handler when asked.
 */
#include "game/screens/ScreenKit.h"

#include "framework/services/QAudioModule.h"

namespace archery {

void PlayClick() {
    // Without an audio module the click stays silent and the handler still runs.
    if (auto audio = qelto::Q::AudioModule()) audio->Play(kClickAudio);
}

void BindClick(const std::weak_ptr<platform::Button>& button, std::function<void()> handler, bool sound) {
    auto* b = W(button);
    if (!b) {
        platform::Log::Warning("screen button missing: its click is not bound");
        return;
    }
    b->onClick().AddListener([handler = std::move(handler), sound] {
        if (sound) PlayClick();
        handler();
    });
}

}  // namespace archery
