#pragma once
// Small steps every screen takes on its view's widgets: a widget reference that may be unset or gone,
// shown or hidden, a text by key, the click sound, a screen opened or closed by type through the UI module.
#include <memory>
#include <string>
#include <utility>

#include "framework/core/Q.h"
#include "framework/core/QTools.h"
#include "framework/services/QAudioModule.h"
#include "framework/ui/QUIModule.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Selectable.h"

namespace archery::widgets {

inline constexpr int kClickAudio = 10002;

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

template <class T>
void SetText(const std::weak_ptr<T>& w, std::string text) {
    if (auto* label = Live(w)) label->SetText(std::move(text));
}

template <class T>
void SetKey(const std::weak_ptr<T>& w, int key, const platform::Args& args = {}) {
    if (auto* label = Live(w)) label->SetText(qelto::QTools::GetLanguageText(key, args));
}

inline void PlayClick() {
    if (auto audio = qelto::Q::AudioModule()) audio->Play(kClickAudio);
}

// Runs the panel's handler on a click while the panel is alive.
template <class P>
void Bind(const std::weak_ptr<platform::Button>& button, const std::shared_ptr<P>& panel,
          void (P::*handler)()) {
    if (auto* b = Live(button))
        b->onClick().AddListener([self = std::weak_ptr<P>(panel), handler] {
            if (auto p = self.lock()) ((*p).*handler)();
        });
}

template <class Panel>
void OpenScreen(const platform::Args& args = {}) {
    if (auto ui = qelto::Q::UIModule())
        ui->OpenPanel<Panel>(false, nullptr, args);
    else
        platform::Log::Error(std::string("no UI module to open ") + Panel::StaticType().FullName());
}

template <class Panel>
void CloseScreen() {
    if (auto ui = qelto::Q::UIModule()) ui->ClosePanel<Panel>();
}

}  // namespace archery::widgets
