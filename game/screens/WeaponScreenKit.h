#pragma once
// Small steps the two weapon screens take on their views' widgets: a reference that may be unset or gone,
// shown or hidden, a text by key, the click sound, an animator's or a particle effect's play.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"

namespace platform {
class Button;
class Transform;
}  // namespace platform

namespace archery::weaponkit {

inline constexpr int kClickAudio = 10002;
inline constexpr platform::Color kWhite{1, 1, 1, 1};
inline constexpr platform::Color kRed{0.95f, 0.29f, 0.24f, 1};

// The widget while it is there; null when the template left it unset or it was destroyed.
template <class T>
T* Live(const std::weak_ptr<T>& w) {
    auto p = w.lock();
    return platform::Alive(p) ? p.get() : nullptr;
}

template <class T>
void Show(const std::weak_ptr<T>& w, bool on) {
    if (auto* c = Live(w); c && c->gameObject()) c->gameObject()->SetActive(on);
}

// The widget's own switch.
template <class T>
bool Shown(const std::weak_ptr<T>& w) {
    auto* c = Live(w);
    return c && c->gameObject() && c->gameObject()->activeSelf();
}

// The text of a text-table key in the player's language.
std::string KeyText(int key, const platform::Args& args = {});

template <class T>
void SetText(const std::weak_ptr<T>& w, const std::string& text) {
    if (auto* label = Live(w)) label->SetText(text);
}

void PlayClick();
void PlaySound(int audioId);
// The "star" state of an animator on the object, when it has one.
void PlayStar(platform::GameObject* go);
// Shows the effect object and restarts every particle system under it.
void PlayParticles(platform::Transform* effect);
// The click event runs `f` (bound once).
void OnClick(const std::weak_ptr<platform::Button>& button, std::function<void()> f);

}  // namespace archery::weaponkit
