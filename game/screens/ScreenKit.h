#pragma once
// Small helpers every screen uses on the widgets its view holds: find them, show or hide them, set texts by
// key, bind clicks with the click sound, and open or close other screens by type.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/Q.h"
#include "framework/core/QTools.h"
#include "framework/ui/QUIModule.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace archery {

inline constexpr int kClickAudio = 10002;

// The widget, or null when the template left it unset or it is gone.
template <class T>
T* W(const std::weak_ptr<T>& ref) {
    auto p = ref.lock();
    return platform::Alive(p) && p->gameObject() ? p.get() : nullptr;
}

template <class T>
void Show(const std::weak_ptr<T>& ref, bool on) {
    if (auto* w = W(ref)) w->gameObject()->SetActive(on);
}
template <class T>
bool Shown(const std::weak_ptr<T>& ref) {
    auto* w = W(ref);
    return w && w->gameObject()->activeSelf();
}

template <class T>
void SetText(const std::weak_ptr<T>& ref, std::string text) {
    if (auto* w = W(ref)) w->SetText(std::move(text));
}
template <class T>
void SetKey(const std::weak_ptr<T>& ref, int key, const platform::Args& args = {}) {
    SetText(ref, qelto::QTools::GetLanguageText(key, args));
}
template <class T>
std::string TextOf(const std::weak_ptr<T>& ref) {
    auto* w = W(ref);
    return w ? w->text() : std::string();
}

// The text of a label found by name under a widget (a label the view does not hold).
template <class T>
void SetChildKey(const std::weak_ptr<T>& ref, std::string_view child, int key) {
    auto* w = W(ref);
    auto* go = w ? w->gameObject()->Find(child) : nullptr;
    auto* label = go ? go->template GetComponent<platform::Text>() : nullptr;
    if (label)
        label->SetText(qelto::QTools::GetLanguageText(key));
    else
        platform::Log::Warning("screen label \"" + std::string(child) + "\" missing");
}

void PlayClick();

// Binds the handler to the button's click; the click sound plays first unless `sound` is false.
void BindClick(const std::weak_ptr<platform::Button>& button, std::function<void()> handler,
               bool sound = true);

template <class P>
void OpenScreen(const platform::Args& args = {}) {
    if (auto ui = qelto::Q::UIModule())
        ui->OpenPanel<P>(false, nullptr, args);
    else
        platform::Log::Error(std::string("no UI module to open ") + P::StaticType().FullName());
}
template <class P>
void CloseScreen() {
    if (auto ui = qelto::Q::UIModule()) ui->ClosePanel<P>(false, nullptr, false);
}

}  // namespace archery
