#pragma once
// The screen kit's widget steps under the names the level-end, pause and clue screens use. Their handlers
// play the click sound themselves, so their buttons bind without it.
#include <memory>

#include "game/screens/ScreenKit.h"

namespace archery::widgets {

using archery::CloseScreen;
using archery::kClickAudio;
using archery::OpenScreen;
using archery::PlayClick;
using archery::SetKey;
using archery::SetText;
using archery::Show;
using archery::Shown;

template <class T>
T* Live(const std::weak_ptr<T>& w) {
    return W(w);
}

// Runs the panel's handler on a click while the panel is alive.
template <class P>
void Bind(const std::weak_ptr<platform::Button>& button, const std::shared_ptr<P>& panel,
          void (P::*handler)()) {
    BindClick(
        button,
        [self = std::weak_ptr<P>(panel), handler] {
            if (auto p = self.lock()) ((*p).*handler)();
        },
        false);
}

}  // namespace archery::widgets
