#pragma once
// Event lists of UI controls (a button's onClick, a toggle's onValueChanged, ...).
//
// Two kinds of listeners: persistent calls set on object templates, and run-time listeners added in code.
// Invoke runs the persistent calls first, in list order, then the run-time listeners.
//
// A persistent call in a template is {"target": "a/b", "call": "GameObject.SetActive", "arg": false}:
// `target` is a "/"-path from the template root ("" or left out: the root itself), `call` names one of a
// fixed table of operations (PersistentOperations; code may add its own operations by name, never by
// reflection), `arg` is the operation's argument. Without `arg`, the event's own argument is passed (a
// toggle's state, a slider's value). An unknown operation is logged and dropped; a call whose target is gone
// does nothing.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/io/Fields.h"

namespace platform {

class GameObject;

class PersistentOperations {
public:
    // Runs the operation on the target object; false with a reason when the target lacks what it needs or the
    // argument has the wrong shape.
    using Operation = std::function<bool(GameObject& target, const Json& arg, std::string& error)>;

    // Built in: "GameObject.SetActive" (bool), "Animator.Play" (state name), "ParticleSystem.Play",
    // "ParticleSystem.Stop", "Selectable.SetInteractable" (bool), "Toggle.SetIsOn" (bool), "Slider.SetValue"
    // (number), "Scrollbar.SetValue" (number), "CanvasGroup.SetAlpha" (number), "Text.SetText" (text),
    // "Graphic.SetEnabled" (bool). The component-typed ones act on the target's first component of that type.
    static void Register(const std::string& name, Operation op);
    static const Operation* Find(const std::string& name);
};

struct PersistentCall {
    std::string targetPath;
    std::weak_ptr<GameObject> target;
    std::string call;
    Json arg;  // null: pass the event's argument
    bool hasArg = false;
    const PersistentOperations::Operation* operation = nullptr;

    void Invoke(const Json& dynamicArg) const;
};

namespace detail {
// Template reading and writing of persistent call lists; paths resolve when the template has been built.
void ReadPersistentCalls(const Json& j, std::vector<std::shared_ptr<PersistentCall>>& calls);
void WritePersistentCalls(Json& j, const std::vector<std::shared_ptr<PersistentCall>>& calls);
}  // namespace detail

template <class... A>
class UIEvent {
public:
    using Listener = std::function<void(A...)>;
    using Token = typename Event<A...>::Token;

    Token AddListener(Listener l) { return runtime_.Add(std::move(l)); }
    void RemoveListener(Token t) { runtime_.Remove(t); }
    // Removes the run-time listeners; persistent calls stay.
    void RemoveAllListeners() { runtime_.Clear(); }
    int GetPersistentEventCount() const { return static_cast<int>(calls_.size()); }
    int GetRuntimeListenerCount() const { return static_cast<int>(runtime_.Count()); }

    // Adds a persistent call in code (as a template would), resolved against the given object.
    void AddPersistentCall(const std::shared_ptr<GameObject>& target, const std::string& call,
                           Json arg = nullptr);

    void Invoke(A... args) const {
        if (!calls_.empty()) {
            Json dynamicArg = DynamicArg(args...);
            auto snapshot = calls_;
            for (auto& c : snapshot) c->Invoke(dynamicArg);
        }
        runtime_.Raise(args...);
    }

    std::vector<std::shared_ptr<PersistentCall>>& persistentCalls() { return calls_; }
    const std::vector<std::shared_ptr<PersistentCall>>& persistentCalls() const { return calls_; }

private:
    static Json DynamicArg() { return nullptr; }
    template <class T>
    static Json DynamicArg(const T& v) {
        Json j;
        if constexpr (std::is_same_v<T, float>)
            j = detail::ShortFloat(v);
        else
            j = v;
        return j;
    }
    template <class T, class U, class... R>
    static Json DynamicArg(const T&, const U&, const R&...) {
        return nullptr;
    }

    std::vector<std::shared_ptr<PersistentCall>> calls_;
    Event<A...> runtime_;
};

template <class... A>
void UIEvent<A...>::AddPersistentCall(const std::shared_ptr<GameObject>& target, const std::string& call,
                                      Json arg) {
    auto c = std::make_shared<PersistentCall>();
    c->target = target;
    c->call = call;
    c->hasArg = !arg.is_null();
    c->arg = std::move(arg);
    c->operation = PersistentOperations::Find(call);
    calls_.push_back(std::move(c));
}

// Template fields: an array of {target, call, arg}.
template <class... A>
void to_json(Json& j, const UIEvent<A...>& e) {
    detail::WritePersistentCalls(j, e.persistentCalls());
}
template <class... A>
void from_json(const Json& j, UIEvent<A...>& e) {
    detail::ReadPersistentCalls(j, e.persistentCalls());
}

}  // namespace platform
